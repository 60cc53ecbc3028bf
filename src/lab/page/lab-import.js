// pat2d-lab: one's own picture from an image file (PNG, JPEG, GIF or WebP,
// chosen, dropped on the pictures or pasted), scaled to the lab's grid in
// the browser and made black and white at a threshold the person moves,
// starting at Otsu's. Previewed before it is added; nothing leaves the page.
import { $ } from "../../common/page/base.js";
import { gridDraw, gridFit } from "../../common/page/grid.js";
import { lab, mostPictures } from "./lab-state.js";

// The image being imported: its grey levels at the grid's size, row by row,
// 0 black to 255 white.
const image = { grey: null, rows: 0, columns: 0, name: "" };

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

// The image's cells at the threshold: black ('1') where darker.
function cells() {
  const t = Number($("threshold").value);
  return Array.from(image.grey, (g) => (g < t ? "1" : "0")).join("");
}

function drawPreview() {
  const preview = $("importPreview");
  gridFit(preview, image.rows, image.columns, 240, 12);
  const bits = cells();
  gridDraw(preview, image.rows, image.columns, bits);
  const black = bits.split("1").length - 1;
  $("thresholdValue").textContent = $("threshold").value;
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
  $("threshold").addEventListener("input", drawPreview);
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
    Object.assign(image, { grey, rows: lab.rows, columns: lab.columns,
      name: file.name || "the pasted image" });
    const otsu = otsuThreshold(grey);
    $("threshold").value = String(otsu);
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
