// pat2d-lab: one's own picture from an image file (PNG, JPEG, GIF or WebP,
// chosen, dropped on the pictures or pasted), scaled to the lab's grid in
// the browser and made black and white, previewed before it is added:
// at a threshold (Otsu's until the person moves it), or by dithering
// (Floyd-Steinberg's error diffusion), which keeps shades as a density of
// black cells, so that a subject on a shaded background stays apart from
// it where one threshold would merge them. Nothing leaves the page.
import { $ } from "../../common/page/base.js";
import { gridDraw, gridFit } from "../../common/page/grid.js";
import { lab, mostPictures } from "./lab-state.js";

// The image being imported: its grey levels at the grid's size, row by row,
// 0 black to 255 white.
const image = { grey: null, rows: 0, columns: 0, name: "", otsu: 128,
  touched: false };  // the slider was moved since the image came

const midGrey = 128;

// The threshold that best splits the grey levels into two classes (Otsu's:
// the largest variance between them), as the first level of the light one.
export function otsuThreshold(grey) {
  const counts = new Array(256).fill(0);
  for (const g of grey) counts[g]++;
  const total = grey.length;
  let sum = 0;
  for (let g = 0; g < 256; g++) sum += g * counts[g];
  let dark = 0;
  let darkSum = 0;
  let best = -1;
  let threshold = 128;
  for (let g = 0; g < 255; g++) {
    dark += counts[g];
    darkSum += g * counts[g];
    const light = total - dark;
    if (dark === 0 || light === 0) continue;
    const between = dark * light * (darkSum / dark - (sum - darkSum) / light) ** 2;
    if (between > best) {
      best = between;
      threshold = g + 1;
    }
  }
  return threshold;
}

// Grey levels (rows x columns, 0 black to 255 white) dithered by
// Floyd-Steinberg's error diffusion: each cell is black where its level,
// with the error its neighbours passed on, is below level; its own error
// goes 7/16 to the next cell of the row, 3/16, 5/16 and 1/16 to the three
// below. Rows are walked in turn from either end (serpentine), so that the
// error does not drift to one side. A uniform grey g comes out with about
// a share (level - g) / 256 + 1/2 of black cells, clipped to 0 and 1:
// half black at level itself.
export function ditherCells(grey, rows, columns, level) {
  const value = Float32Array.from(grey, (g) => g + midGrey - level);
  const out = new Array(grey.length);
  for (let r = 0; r < rows; r++) {
    const forward = r % 2 === 0;
    for (let k = 0; k < columns; k++) {
      const c = forward ? k : columns - 1 - k;
      const i = r * columns + c;
      const black = value[i] < midGrey;
      out[i] = black ? "1" : "0";
      const error = value[i] - (black ? 0 : 255);
      const step = forward ? 1 : -1;
      const spread = (dr, dc, share) => {
        const cc = c + dc * step;
        if (r + dr < rows && cc >= 0 && cc < columns) value[(r + dr) * columns + cc] += error * share;
      };
      spread(0, 1, 7 / 16);
      spread(1, -1, 3 / 16);
      spread(1, 0, 5 / 16);
      spread(1, 1, 1 / 16);
    }
  }
  return out.join("");
}

// How the image becomes black and white: "threshold" or "dither".
const way = () => document.querySelector("input[name=importWay]:checked").value;

// The image's cells: at the threshold, black ('1') where darker, or dithered.
function cells() {
  const t = Number($("threshold").value);
  if (way() === "dither") return ditherCells(image.grey, image.rows, image.columns, t);
  return Array.from(image.grey, (g) => (g < t ? "1" : "0")).join("");
}

// The slider's words: what its level means for the way chosen, and
// "automatic" while the person has not moved it.
function sayLevel() {
  const dither = way() === "dither";
  $("thresholdWords").textContent = dither ? "half black at grey level" : "black below grey level";
  $("thresholdValue").textContent = $("threshold").value;
  $("thresholdSays").textContent = image.touched ? "(set by hand)"
    : dither ? "(automatic: mid-grey)" : "(automatic: Otsu's)";
}

// The level a way starts at while the slider is untouched.
function automaticLevel() {
  return way() === "dither" ? midGrey : image.otsu;
}

function drawPreview() {
  const preview = $("importPreview");
  gridFit(preview, image.rows, image.columns, 240, 12);
  const bits = cells();
  gridDraw(preview, image.rows, image.columns, bits);
  const black = bits.split("1").length - 1;
  sayLevel();
  preview.setAttribute("aria-label", image.name + " as a " + image.rows + " \u00d7 " +
    image.columns + " picture: " + black + " of " + bits.length + " cells black");
}

// Reads file as an image and scales it, its proportions kept, into the
// middle of a white grid of the lab's size.
async function greyLevels(file, rows, columns) {
  const bitmap = await createImageBitmap(file);
  const canvas = document.createElement("canvas");
  canvas.width = columns;
  canvas.height = rows;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, columns, rows);
  const scale = Math.min(columns / bitmap.width, rows / bitmap.height);
  const w = bitmap.width * scale;
  const h = bitmap.height * scale;
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(bitmap, (columns - w) / 2, (rows - h) / 2, w, h);
  bitmap.close();
  const rgba = ctx.getImageData(0, 0, columns, rows).data;
  const grey = new Uint8Array(rows * columns);
  for (let i = 0; i < grey.length; i++) {
    grey[i] = Math.round(0.299 * rgba[4 * i] + 0.587 * rgba[4 * i + 1] + 0.114 * rgba[4 * i + 2]);
  }
  return grey;
}

// Wires the import panel, dropping and pasting on the page; openFile takes
// any file (a picture file's text or an image), add(bits, rows, columns)
// stores a picture of that size.
// Returns the function that imports an image file.
export function importInit({ openFile, add }) {
  const card = document.querySelector(".pictures");
  const hasFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes("Files");
  card.addEventListener("dragover", (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    card.classList.add("dropping");
  });
  card.addEventListener("dragleave", () => card.classList.remove("dropping"));
  card.addEventListener("drop", (e) => {
    card.classList.remove("dropping");
    if (!hasFiles(e)) return;
    e.preventDefault();
    if (e.dataTransfer.files.length > 0) openFile(e.dataTransfer.files[0]);
  });
  document.addEventListener("paste", (e) => {
    const tag = e.target.tagName;
    if (tag === "INPUT" || tag === "TEXTAREA" || !e.clipboardData) return;
    const item = Array.from(e.clipboardData.items).find((i) => i.kind === "file");
    if (!item) return;
    e.preventDefault();
    openFile(item.getAsFile());
  });
  $("threshold").addEventListener("input", () => {
    image.touched = true;
    drawPreview();
  });
  document.querySelectorAll("input[name=importWay]").forEach((r) => r.addEventListener("change",
    () => {
      if (!image.touched) $("threshold").value = String(automaticLevel());
      drawPreview();
    }));
  $("importAdd").addEventListener("click", () => {
    $("importPanel").hidden = true;
    add(cells(), image.rows, image.columns);
  });
  $("importCancel").addEventListener("click", () => {
    $("importPanel").hidden = true;
  });
  return async (file) => {
    let grey;
    try {
      grey = await greyLevels(file, lab.rows, lab.columns);
    } catch {
      $("fileMessage").textContent = (file.name || "The file") + " is not an image this browser " +
        "can read (PNG, JPEG, GIF or WebP); the pictures stay as they were.";
      return;
    }
    const otsu = otsuThreshold(grey);
    Object.assign(image, { grey, rows: lab.rows, columns: lab.columns,
      name: file.name || "the pasted image", otsu, touched: false });
    $("threshold").value = String(automaticLevel());
    $("otsu").textContent = String(otsu);
    $("importName").textContent = image.name;
    $("fileMessage").textContent = "";
    $("importAdd").disabled = lab.pictures.length >= mostPictures;
    $("importPanel").hidden = false;
    drawPreview();
    $("threshold").focus({ preventScroll: true });
    $("importPanel").scrollIntoView({ block: "nearest" });
  };
}
