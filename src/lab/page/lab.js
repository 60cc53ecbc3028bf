// pat2d-lab: pictures drawn, opened or drawn at random; the network trained
// on them by the engine at every change; a damaged copy recalled in the
// shared player. Training, noise, recall, judging and parsing are the
// engine's (pat2d's C++ in WebAssembly); this script only draws and asks.
// Training and recording run in a worker (lab-workers.js), so that with
// many pictures and slow rules the page stays fluid; the latest request
// wins.

import { $ } from "../../common/page/base.js";
import { player, playerChoose, playerGo, playerInit, playerLoad }
  from "../../common/page/player.js";
import { gridCellAt, gridDraw, gridFit } from "../../common/page/grid.js";
import { importInit } from "./lab-import.js";
import { measureInit } from "./lab-measure.js";
import { cellCount, download, lab, mostPictures, mostSide, pictureCount, sizeOption }
  from "./lab-state.js";
import { record, recording, startRecorder } from "./lab-workers.js";

const storageKey = "pat2d-lab";

// ---- the engine's answers ---------------------------------------------------

function answers() {
  const value = (id) => $(id).value.trim();
  return { iterations: value("iterations"), noiseLevel: value("noiseLevel"),
    noiseIterations: value("noiseIterations"), seed: value("seed"), rule: value("rule"),
    update: value("update") };
}

// The engine's options for the stored pictures: none for pat2d's six, K for
// random ones, else the pictures' cells, which the worker's engine makes
// the picture file of (off the page's thread: at 64 x 64 it is megabytes).
function pictureOption() {
  if (lab.source.kind === "table") return {};
  if (lab.source.kind === "random") return { pictures: lab.source.count, size: sizeOption() };
  return { cells: lab.pictures, rows: lab.rows, columns: lab.columns,
    pictureName: "pictures.txt" };
}

// Records the run again for the current answers and shows presentation n
// after k changes (k = Infinity: the end). A recording of the whole run
// retrains the network: its clean presentations tell each picture's
// unstable neurons, and the pictures are kept and drawn again. Resolves to
// true when shown, to false when the engine refused the answers (its line
// is shown), and to null when a later recording took its place. A copy
// damaged by hand is recalled alone; with marks set, the worker also
// trains the network afresh for the pictures' fixed marks (a new rule).
async function rerun(n, k, marks = false) {
  const options = { ...answers(), ...pictureOption() };
  const whole = lab.handCopy === null;
  const reply = await (whole ? record("play", { options, n })
    : record("recall", { options, copy: lab.handCopy, picture: lab.handPicture, marks }));
  if (reply === null) return null;
  if (reply.kind === "error") {
    $("answerMessage").textContent = reply.message;
    return false;
  }
  const trace = reply.trace;
  $("answerMessage").textContent = "";
  $("limit").textContent = "Where theory puts this rule's limit for " + cellCount() +
    " neurons: " +
    trace.answers.limit + ".";
  $("energyTitle").textContent = "Energy E = " + trace.answers.energyWords;
  if (whole) {
    // A stroke being painted is newer than the pictures sent; its end
    // records again.
    if (!lab.stroking) lab.pictures = trace.stored;
    lab.flips = trace.presentations.slice(0, trace.stored.length).map((p) => p.unstable);
    keep();
    drawStrip();
    drawEditor();
  } else if (reply.flips) {
    lab.flips = reply.flips;
    drawStrip();
    drawEditor();
  }
  playerLoad(trace, n, k);
  lab.lastRecall = reply.ms;
  showTiming();
  return true;
}

function showTiming() {
  $("timing").textContent = "Last recording of the run, training included: " +
    lab.lastRecall.toFixed(1) + " ms.";
}

// After any change of the pictures: records the run again (rerun), on the
// noisy copy of the picture being edited, or on the presentation shown.
// Resolves as rerun does.
function changed(keepPresentation) {
  lab.handCopy = null;
  const count = pictureCount();
  lab.current = Math.max(0, Math.min(lab.current, count - 1));
  const n = keepPresentation ? Math.min(player.n, 2 * count - 1) : count + lab.current;
  return rerun(n, 0);
}

// ---- undo and redo ------------------------------------------------------------

function snapshot() {
  return { pictures: lab.pictures.slice(), source: { ...lab.source }, current: lab.current,
    rows: lab.rows, columns: lab.columns };
}

function restore(shot) {
  lab.pictures = shot.pictures;
  setSize(shot.rows, shot.columns);
  lab.source = shot.source;
  lab.current = shot.current;
  drawNow();
  changed(false);
}

// Remembers the pictures as they are, before a change.
function remember() {
  lab.undo.push(snapshot());
  if (lab.undo.length > 200) lab.undo.shift();
  lab.redo = [];
}

function undo() {
  if (lab.undo.length === 0) return;
  lab.redo.push(snapshot());
  restore(lab.undo.pop());
}

function redo() {
  if (lab.redo.length === 0) return;
  lab.undo.push(snapshot());
  restore(lab.redo.pop());
}

// ---- the pictures ------------------------------------------------------------

function setCell(p, i, on) {
  const bits = lab.pictures[p];
  lab.pictures[p] = bits.slice(0, i) + (on ? "1" : "0") + bits.slice(i + 1);
}

// Draws the pictures as they are now, before the recording that follows a
// change: their fixed marks are left blank until it comes.
function drawNow() {
  lab.flips = [];
  lab.current = Math.max(0, Math.min(lab.current, lab.pictures.length - 1));
  drawStrip();
  drawEditor();
}

// Replaces the pictures (drawn from now on) and retrains.
function edit(change) {
  remember();
  change();
  lab.source = { kind: "drawn" };
  drawNow();
  changed(false);
}

// Draws a thumbnail: a pixel a cell, scaled up by the style sheet to fit
// the strip's 48 x 75 px box.
function drawThumb(canvas, bits) {
  if (canvas.width !== lab.columns || canvas.height !== lab.rows) {
    canvas.width = lab.columns;
    canvas.height = lab.rows;
    const scale = Math.min(48 / lab.columns, 75 / lab.rows);
    canvas.style.width = Math.round(lab.columns * scale) + "px";
    canvas.style.height = Math.round(lab.rows * scale) + "px";
  }
  const ctx = canvas.getContext("2d");
  const image = ctx.createImageData(lab.columns, lab.rows);
  for (let i = 0; i < bits.length; i++) {
    const v = bits[i] === "1" ? 17 : 255;
    image.data[4 * i] = v;
    image.data[4 * i + 1] = v;
    image.data[4 * i + 2] = v + (bits[i] === "1" ? 22 : 0);
    image.data[4 * i + 3] = 255;
  }
  ctx.putImageData(image, 0, 0);
}

// Draws the strip of stored pictures; a thumbnail whose picture is
// unchanged is kept, and only its state is written again.
function drawStrip() {
  const strip = $("strip");
  while (strip.children.length > lab.pictures.length) strip.lastChild.remove();
  lab.pictures.forEach((bits, p) => {
    let thumb = strip.children[p];
    if (!thumb) {
      thumb = document.createElement("button");
      thumb.className = "thumb";
      thumb.setAttribute("role", "option");
      const canvas = document.createElement("canvas");
      const label = document.createElement("span");
      label.textContent = String(p);
      thumb.append(canvas, label, document.createElement("span"));
      thumb.addEventListener("click", () => choosePicture(p));
      strip.appendChild(thumb);
    }
    // A thumbnail keeps the picture it shows, to draw it again only when it changed.
    if (thumb.shown !== bits) {
      drawThumb(thumb.firstChild, bits);
      thumb.shown = bits;
    }
    thumb.setAttribute("aria-selected", p === lab.current ? "true" : "false");
    // Flips not known yet (a recording is on its way) are left blank.
    const flips = lab.flips[p];
    const state = thumb.lastChild;
    if (flips === undefined) {
      thumb.title = "picture " + p;
      state.className = "flips";
      state.textContent = "";
      return;
    }
    thumb.title = "picture " + p + (flips === 0 ? ": a fixed point"
      : ": an update would change " + flips + (flips === 1 ? " cell" : " cells"));
    state.className = flips === 0 ? "fixed" : "flips";
    state.textContent = flips === 0 ? "fixed" : flips + " flip" + (flips === 1 ? "" : "s");
  });
  const count = lab.pictures.length;
  // Where the strip scrolls, say so: a phone's scrollbar shows only while
  // it scrolls.
  const more = strip.scrollHeight > strip.clientHeight + 1;
  $("stripMore").hidden = !more;
  $("stripMore").textContent = more ? "The strip scrolls: all " + count +
    " pictures are in it, two rows at a time." : "";
  const known = lab.flips.length === count;
  const fixed = lab.flips.filter((f) => f === 0).length;
  $("load").textContent = lab.rows + " \u00d7 " + lab.columns + ", K = " + count +
    ", load K / N = " + (count / cellCount()).toFixed(3) +
    (known ? "; " + fixed + " of " + count + " fixed points" : "; training\u2026");
  $("add").disabled = $("duplicate").disabled = count >= mostPictures;
  $("remove").disabled = count <= 1;
  $("undo").disabled = lab.undo.length === 0;
  $("redo").disabled = lab.redo.length === 0;
}

// Edits picture p and shows the recall of its noisy copy: the run recorded
// already holds it, unless a copy damaged by hand is shown instead.
function choosePicture(p) {
  lab.current = p;
  drawStrip();
  drawEditor();
  showPresentation(pictureCount() + p, 0);
}

// Shows presentation n after k changes: from the trace when it holds n in
// full, else (or while a recording is on its way) from a new recording.
async function showPresentation(n, k) {
  const recorded = player.data && !recording() &&
    player.data.presentations[n] && player.data.presentations[n].presented !== undefined;
  if (lab.handCopy === null && recorded) {
    playerChoose(n, k);
  } else {
    lab.handCopy = null;
    await rerun(n, k);
  }
}

// The editor's width: the space beside its tools, 17 px a cell at most.
function drawEditor() {
  const bits = lab.pictures[lab.current];
  const editor = $("editor");
  const room = Math.min(editor.parentElement.clientWidth || 300, 432);
  gridFit(editor, lab.rows, lab.columns, room, 17);
  // The keyboard's cursor shows while the editor has the focus.
  const focused = document.activeElement === editor;
  gridDraw(editor, lab.rows, lab.columns, bits, { cursor: new Set(focused ? [lab.cursor] : []) });
  editor.setAttribute("aria-label", "picture " + lab.current + ", " + lab.rows + " \u00d7 " +
    lab.columns + " cells: arrows move the cursor (row " + Math.floor(lab.cursor / lab.columns) +
    ", column " + lab.cursor % lab.columns + ", " + (bits[lab.cursor] === "1" ? "black" : "white") +
    "), space paints the cell");
  const flips = lab.flips[lab.current];
  $("editing").textContent = "Picture " + lab.current + " of " + lab.pictures.length + ": " +
    (flips === undefined ? "training\u2026" : flips === 0 ? "a fixed point of the trained network."
      : "an update would change " + flips + " of its cells.");
}

// Painting with a pointer: the first cell touched decides the colour, the
// stroke paints it on every cell it crosses, and the network is retrained
// when the stroke ends.
function buildEditor() {
  const editor = $("editor");
  let stroke = null;  // the colour being painted, while a stroke lasts
  let last = -1;      // the cell the stroke reached last
  let frame = 0;      // the drawing asked for, while one is
  const cellAt = (e) => gridCellAt(editor, lab.rows, lab.columns, e.clientX, e.clientY);
  const paint = (i) => {
    if (i < 0 || (lab.pictures[lab.current][i] === "1") === stroke) return;
    setCell(lab.current, i, stroke);
    if (!frame) frame = requestAnimationFrame(() => { frame = 0; drawEditor(); });
  };
  // Paints every cell on the line from cell a to cell b (Bresenham's), so
  // that a fast stroke, whose events lie cells apart, leaves no gaps.
  const paintLine = (a, b) => {
    const columns = lab.columns;
    let r = Math.floor(a / columns), c = a % columns;
    const r1 = Math.floor(b / columns), c1 = b % columns;
    const dr = Math.abs(r1 - r), dc = Math.abs(c1 - c);
    const sr = r < r1 ? 1 : -1, sc = c < c1 ? 1 : -1;
    let err = dc - dr;
    for (;;) {
      paint(r * columns + c);
      if (r === r1 && c === c1) return;
      const twice = 2 * err;
      if (twice > -dr) { err -= dr; c += sc; }
      if (twice < dc) { err += dc; r += sr; }
    }
  };
  editor.addEventListener("pointerdown", (e) => {
    const i = cellAt(e);
    if (i < 0) return;
    e.preventDefault();
    editor.focus({ preventScroll: true });
    editor.setPointerCapture(e.pointerId);
    remember();
    lab.stroking = true;
    stroke = lab.pictures[lab.current][i] !== "1";
    lab.cursor = i;
    last = i;
    paint(i);
  });
  editor.addEventListener("pointermove", (e) => {
    const i = stroke === null ? -1 : cellAt(e);
    if (i < 0) return;
    paintLine(last, i);
    last = i;
  });
  const end = () => {
    if (stroke === null) return;
    stroke = null;
    last = -1;
    lab.stroking = false;
    lab.source = { kind: "drawn" };
    drawEditor();
    changed(false);
  };
  editor.addEventListener("pointerup", end);
  editor.addEventListener("pointercancel", end);
  editor.addEventListener("keydown", (e) => {
    const columns = lab.columns;
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
    if (e.key in moves && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      const next = lab.cursor + moves[e.key];
      const sideways = Math.abs(moves[e.key]) === 1 && columns > 1;
      if (next >= 0 && next < cellCount() &&
          (!sideways || Math.floor(next / columns) === Math.floor(lab.cursor / columns))) {
        lab.cursor = next;
      }
      drawEditor();
    } else if (e.key === " " || e.key === "Enter") {
      e.preventDefault();
      const i = lab.cursor;
      edit(() => setCell(lab.current, i, lab.pictures[lab.current][i] !== "1"));
    }
  });
  window.addEventListener("resize", () => drawEditor());
  editor.addEventListener("focus", () => drawEditor());
  editor.addEventListener("blur", () => drawEditor());
}

// Makes rows x columns the pictures' size; the editor's cursor stays inside.
function setSize(rows, columns) {
  lab.rows = rows;
  lab.columns = columns;
  lab.cursor = Math.min(lab.cursor, rows * columns - 1);
  $("rows").value = String(rows);
  $("columns").value = String(columns);
}

// Resizes the stored pictures to the size chosen: each cell takes the
// colour of the cell at its place in the picture as it was (random pictures
// are drawn afresh at the new size).
function resize() {
  const rows = Number($("rows").value);
  const columns = Number($("columns").value);
  if (!(Number.isInteger(rows) && Number.isInteger(columns) && rows >= 1 && columns >= 1 &&
        rows <= mostSide && columns <= mostSide)) {
    $("fileMessage").textContent = "Rows and columns must be whole numbers from 1 to " +
      mostSide + ".";
    return;
  }
  $("fileMessage").textContent = "";
  if (rows === lab.rows && columns === lab.columns) return;
  remember();
  if (lab.source.kind !== "random") {
    lab.pictures = lab.pictures.map((bits) => scalePicture(bits, lab.rows, lab.columns, rows,
      columns));
    lab.source = { kind: "drawn" };
  }
  setSize(rows, columns);
  drawNow();
  changed(false);
}

// A picture of r0 x c0 cells scaled to r1 x c1, nearest cell first.
function scalePicture(bits, r0, c0, r1, c1) {
  let out = "";
  for (let r = 0; r < r1; r++) {
    const from = Math.min(r0 - 1, Math.floor(((r + 0.5) * r0) / r1));
    for (let c = 0; c < c1; c++) {
      out += bits[from * c0 + Math.min(c0 - 1, Math.floor(((c + 0.5) * c0) / c1))];
    }
  }
  return out;
}

function randomPictures() {
  const count = Number.parseInt($("randomCount").value, 10);
  if (!(count >= 1 && count <= mostPictures)) {
    $("fileMessage").textContent = "K must be a whole number from 1 to " + mostPictures + ".";
    return;
  }
  $("fileMessage").textContent = "";
  remember();
  lab.source = { kind: "random", count };
  lab.current = 0;
  changed(false);
}

// Opens a picture file (text): its pictures, of their own size, replace the
// stored ones. Images go to the import panel instead.
function openFile(file) {
  if (/^image\//.test(file.type) || /\.(png|jpe?g|gif|webp)$/i.test(file.name)) {
    importImage(file);
    return;
  }
  const reader = new FileReader();
  reader.onload = () => {
    let parsed;
    try {
      parsed = lab.engine.parse(String(reader.result), file.name);
    } catch (e) {
      $("fileMessage").textContent = e.message;
      return;
    }
    if (parsed.rows > mostSide || parsed.columns > mostSide) {
      $("fileMessage").textContent = file.name + ": its pictures are " + parsed.rows + " \u00d7 " +
        parsed.columns + "; the lab draws at most " + mostSide + " \u00d7 " + mostSide +
        " (the tools take them)";
      return;
    }
    if (parsed.pictures.length > mostPictures) {
      $("fileMessage").textContent = file.name + ": it holds " + parsed.pictures.length +
        " pictures; the lab stores at most " + mostPictures + " (the tools take them)";
      return;
    }
    $("fileMessage").textContent = "";
    remember();
    setSize(parsed.rows, parsed.columns);
    lab.pictures = parsed.pictures;
    lab.source = { kind: "drawn" };
    lab.current = 0;
    drawNow();
    changed(false);
  };
  reader.readAsText(file);
}

// An image opened, dropped or pasted: previewed at the lab's size in the
// import panel, then added as a picture (lab-import.js).
let importImage = () => {};

// Adds a picture imported from an image, of the lab's size when previewed.
function addImported(bits, rows, columns) {
  if (rows !== lab.rows || columns !== lab.columns) {
    $("fileMessage").textContent = "The size changed since the image was opened: open it again.";
    return;
  }
  if (lab.pictures.length >= mostPictures) return;
  edit(() => {
    lab.pictures.push(bits);
    lab.current = lab.pictures.length - 1;
  });
}

function saveFile() {
  download("pictures.txt", "text/plain", lab.engine.grids(lab.pictures, lab.rows, lab.columns));
}

// ---- keeping the pictures: local storage and the link -------------------------

// Keeps the pictures in the browser, packed as the link packs them; only
// when they changed.
let keptNow = null;
function keep() {
  const now = [lab.source.kind, lab.source.count, lab.rows, lab.columns];
  if (keptNow && now.every((v, k) => v === keptNow.choice[k]) &&
      samePictures(keptNow.pictures, lab.pictures)) return;
  keptNow = { choice: now, pictures: lab.pictures.slice() };
  try {
    localStorage.setItem(storageKey, JSON.stringify({ packed: packStored(),
      source: lab.source, rows: lab.rows, columns: lab.columns }));
  } catch {
    // A browser that keeps nothing still runs the lab.
  }
}

// The pictures kept in this browser, {pictures, source, rows, columns}, or
// null. Kept before the lab had sizes: 25 x 10 pictures as a list.
function kept() {
  try {
    const saved = JSON.parse(localStorage.getItem(storageKey));
    if (saved && saved.rows === undefined) Object.assign(saved, { rows: 25, columns: 10 });
    const side = (n) => Number.isInteger(n) && n >= 1 && n <= mostSide;
    if (saved && side(saved.rows) && side(saved.columns) && typeof saved.packed === "string") {
      saved.pictures = unpackPictures(saved.packed, saved.rows * saved.columns);
    }
    if (saved && side(saved.rows) && side(saved.columns) && Array.isArray(saved.pictures) &&
        saved.pictures.length > 0 && saved.pictures.length <= mostPictures &&
        saved.pictures.every((b) => typeof b === "string" &&
          b.length === saved.rows * saved.columns && /^[01]*$/.test(b))) {
      return saved;
    }
  } catch {
    // Nothing kept, or something unreadable: start from pat2d's six.
  }
  return null;
}

// Pictures in a link: each one's cells as bits, row by row, the first cell
// the highest bit of the first byte, in base64url without padding (a
// 25 x 10 picture in 43 characters, a 64 x 64 one in 683), back to back.
function packedLength(cells) {
  return Math.ceil((Math.ceil(cells / 8) * 4) / 3);
}

function packPictures(pictures) {
  return pictures.map((bits) => {
    const bytes = new Uint8Array(Math.ceil(bits.length / 8));
    for (let i = 0; i < bits.length; i++) if (bits[i] === "1") bytes[i >> 3] |= 128 >> (i & 7);
    let raw = "";
    for (const byte of bytes) raw += String.fromCharCode(byte);
    return btoa(raw).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }).join("");
}

// Whether two lists of pictures hold the same pictures (the pictures are
// edited in place, so the lists are compared, not their identity).
function samePictures(a, b) {
  return a !== null && a.length === b.length && a.every((bits, p) => bits === b[p]);
}

// The stored pictures packed, made again only when they changed: the link
// is written at every step the player shows.
const packed = { pictures: null, text: "" };
function packStored() {
  if (!samePictures(packed.pictures, lab.pictures)) {
    packed.pictures = lab.pictures.slice();
    packed.text = packPictures(lab.pictures);
  }
  return packed.text;
}

// The pictures of cells cells each that text packs, or null.
function unpackPictures(text, cells) {
  const each = packedLength(cells);
  if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % each !== 0) return null;
  const pictures = [];
  for (let at = 0; at < text.length && pictures.length < mostPictures; at += each) {
    const chunk = text.slice(at, at + each).replace(/-/g, "+").replace(/_/g, "/");
    let raw;
    try {
      raw = atob(chunk + "=".repeat((4 - (chunk.length % 4)) % 4));
    } catch {
      return null;
    }
    const bits = new Array(cells);
    for (let i = 0; i < cells; i++) bits[i] = (raw.charCodeAt(i >> 3) >> (7 - (i & 7))) & 1;
    pictures.push(bits.join(""));
  }
  return pictures;
}

function writeFragment() {
  const a = answers();
  let fragment = "seed=" + a.seed + "&a=" + a.iterations + "," + a.noiseLevel + "," +
    a.noiseIterations + "&p=" + player.n + "&k=" + player.k;
  if (sizeOption()) fragment += "&size=" + sizeOption();
  if (lab.source.kind === "random") fragment += "&random=" + lab.source.count;
  if (lab.source.kind === "drawn") fragment += "&pics=" + packStored();
  if (a.rule !== "hebb") fragment += "&rule=" + encodeURIComponent(a.rule);
  if (a.update !== "random") fragment += "&update=" + a.update;
  if (lab.handCopy !== null) {
    fragment += "&copy=" + packPictures([lab.handCopy]) + "&of=" + lab.handPicture;
  }
  history.replaceState(null, "", "#" + fragment);
}

// Reads "#seed=S&a=I,N,M&p=P&k=C" (k=end: the last), with &random=K or
// &pics=... for other pictures than pat2d's six, &size=RxC for pictures of
// another size than 25 x 10 (packed or random), &rule=R&update=U for
// another rule and order, and &copy=...&of=Q for a copy of picture Q
// damaged by hand (packed as the pictures are; p is then 0); returns where
// to start, and a sentence for each part of the link that cannot be taken
// (for a rule or order, the engine's line; the page keeps its own).
function readFragment() {
  const params = new URLSearchParams(location.hash.slice(1));
  const refused = [];
  for (const id of ["rule", "update"]) {
    const value = params.get(id);
    if (value === null) continue;
    if (Array.from($(id).options).some((o) => o.value === value)) {
      $(id).value = value;
      continue;
    }
    // The menus hold every name the engine takes: the engine says what is wrong.
    try {
      lab.engine.trace({ iterations: 1, noiseLevel: 0, noiseIterations: 1, [id]: value });
    } catch (e) {
      refused.push(e.message + " (the link's; this is " + (id === "rule" ? "hebb)." : "random)."));
    }
  }
  if (params.has("seed")) $("seed").value = params.get("seed");
  const a = (params.get("a") || "").split(",");
  if (a.length === 3) {
    $("iterations").value = a[0];
    $("noiseLevel").value = a[1];
    $("noiseIterations").value = a[2];
  }
  const size = /^(\d{1,2})x(\d{1,2})$/.exec(params.get("size") || "");
  if (size && Number(size[1]) >= 1 && Number(size[1]) <= mostSide && Number(size[2]) >= 1 &&
      Number(size[2]) <= mostSide) {
    setSize(Number(size[1]), Number(size[2]));
  } else if (params.has("size")) {
    refused.push("The link's size " + params.get("size") + " is not RxC with each from 1 to " +
      mostSide + "; this is 25 \u00d7 10.");
  }
  const random = Number.parseInt(params.get("random"), 10);
  const pics = params.has("pics") ? unpackPictures(params.get("pics"), cellCount()) : null;
  if (random >= 1 && random <= mostPictures) lab.source = { kind: "random", count: random };
  else if (pics && pics.length > 0) {
    lab.source = { kind: "drawn" };
    lab.pictures = pics;
  } else if (params.has("pics")) {
    refused.push("The link's pictures cannot be read (is the link cut short?); these are " +
      "pat2d's six.");
  }
  // pat2d's six are 25 x 10, whatever size the link gives.
  if (lab.source.kind === "table") setSize(25, 10);
  const k = params.get("k");
  const copy = params.has("copy") ? unpackPictures(params.get("copy"), cellCount()) : null;
  const of = Number(params.get("of"));
  if (params.has("copy") && !(copy && copy.length === 1)) {
    refused.push("The link's copy damaged by hand cannot be read; this is pat2d's noise.");
  }
  return {
    refused,
    copy: copy && copy.length === 1 && Number.isInteger(of) && of >= 0 ? { bits: copy[0], of }
      : null,
    p: params.get("p"),
    given: params.has("seed") || params.has("a") || params.has("random") || params.has("pics") ||
      params.has("rule") || params.has("update") || params.has("size"),
    n: Number.parseInt(params.get("p"), 10),
    k: k === "end" ? Infinity : Number.parseInt(k, 10) || 0,
  };
}

// Opens a trial that the measure view lists (see measureInit).
function openTrial(trial) {
  remember();
  lab.source = trial.source;
  if (trial.rows) setSize(trial.rows, trial.columns);
  if (trial.pictures) lab.pictures = trial.pictures;
  for (const [id, value] of Object.entries(trial.answers)) $(id).value = String(value);
  lab.current = trial.picture;
  changed(false);
  $("picture").scrollIntoView({ block: "center" });
  $("play").focus({ preventScroll: true });
}

// ---- what the page says --------------------------------------------------------

function showCommand() {
  const a = answers();
  const p = player.data ? player.data.presentations[player.n] : null;
  if (lab.handCopy !== null) {
    $("command").textContent = "A copy damaged by hand: no tool makes this copy. Its recall " +
      "draws from seed " + a.seed + " as the first presentation of a replay would.";
    return;
  }
  // The rule and order are named where they are not pat2d's.
  const command = lab.engine.replayCommand({ ...a,
    rule: a.rule !== "hebb" ? a.rule : undefined,
    update: a.update !== "random" ? a.update : undefined,
    pictures: lab.source.kind === "random" ? lab.source.count
      : lab.source.kind === "drawn" ? "" : undefined,
    size: lab.source.kind === "random" ? sizeOption() : undefined }) + " --html replay.html";
  $("command").textContent = command + (p ? "\n# then presentation " + player.n + " (" +
    p.label + ")" : "") + (lab.source.kind === "drawn" ? "\n# after saving the pictures as " +
    "pictures.txt" : "");
}

function showStatus() {
  const what = lab.source.kind === "table" ? "pat2d's six pictures"
    : lab.source.kind === "random" ? lab.source.count + " random pictures from seed " +
      answers().seed
      : lab.pictures.length + (lab.pictures.length === 1 ? " drawn picture" : " drawn pictures");
  $("status").textContent = "Storing " + what + ". Draw or choose a picture, damage its copy, " +
    "and press play.";
}

// ---- start ----------------------------------------------------------------------

async function start() {
  // The engine module travels as text, which the workers of the measure
  // view also start from.
  const url = URL.createObjectURL(new Blob([$("engineSource").textContent],
    { type: "text/javascript" }));
  const { load } = await import(url);
  URL.revokeObjectURL(url);
  lab.engine = await load();
  lab.tableCount = lab.engine.train({}).stored.length;
  startRecorder();
  playerInit();
  buildEditor();
  const saved = kept();
  const at = readFragment();
  if (!at.given && saved) {
    setSize(saved.rows, saved.columns);
    lab.pictures = saved.pictures;
    lab.source = saved.source && saved.source.kind ? saved.source : { kind: "drawn" };
  }
  measureInit(openTrial);
  player.onShow = () => { writeFragment(); showCommand(); showStatus(); };
  player.onMissing = (n) => showPresentation(n, 0);
  if ((await changed(false)) === false) {
    // A link with answers the engine refuses: say so, and start from pat2d's.
    const refused = $("answerMessage").textContent;
    $("iterations").value = "10";
    $("noiseLevel").value = "20";
    $("noiseIterations").value = "1";
    $("seed").value = "4711";
    await changed(false);
    $("answerMessage").textContent = refused + " (the link's answers; these are pat2d's).";
  }
  const count = lab.pictures.length;
  // A presentation the link names that the run does not have: say so.
  const saySkipped = (what) => {
    const before = $("answerMessage").textContent;
    $("answerMessage").textContent = (before ? before + " " : "") + "The link's " + what +
      "; this is noisy 0.";
  };
  if (at.copy && at.copy.of < count) {
    lab.current = at.copy.of;
    lab.handPicture = at.copy.of;
    lab.handCopy = at.copy.bits;
    drawStrip();
    drawEditor();
    await rerun(0, at.k);
  } else if (at.copy) {
    saySkipped("copy damaged by hand is of picture " + at.copy.of + ", which the " + count +
      " stored pictures do not have");
  } else if (Number.isInteger(at.n) && at.n >= 0 && at.n < 2 * count) {
    lab.current = at.n % count;
    drawStrip();
    drawEditor();
    await showPresentation(at.n, at.k);
  } else if (at.p !== null && at.p !== "") {
    saySkipped("presentation " + at.p + " is not one of this run's 0 to " + (2 * count - 1));
  } else if (at.k) {
    playerGo(at.k);
  }
  if (at.refused.length > 0) {
    $("answerMessage").textContent = [$("answerMessage").textContent].concat(at.refused)
      .filter((line) => line !== "").join(" ");
  }

  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  $("clear").addEventListener("click", () => edit(() => {
    lab.pictures[lab.current] = "0".repeat(cellCount());
  }));
  $("invert").addEventListener("click", () => edit(() => {
    lab.pictures[lab.current] = Array.from(lab.pictures[lab.current],
      (b) => (b === "1" ? "0" : "1")).join("");
  }));
  $("add").addEventListener("click", () => edit(() => {
    lab.pictures.push("0".repeat(cellCount()));
    lab.current = lab.pictures.length - 1;
  }));
  $("duplicate").addEventListener("click", () => edit(() => {
    lab.pictures.push(lab.pictures[lab.current]);
    lab.current = lab.pictures.length - 1;
  }));
  $("remove").addEventListener("click", () => edit(() => {
    lab.pictures.splice(lab.current, 1);
    lab.current = Math.max(0, lab.current - 1);
  }));
  $("table").addEventListener("click", () => {
    remember();
    setSize(25, 10);
    lab.source = { kind: "table" };
    lab.current = 0;
    changed(false);
  });
  $("random").addEventListener("click", randomPictures);
  $("open").addEventListener("change", (e) => {
    if (e.target.files.length > 0) openFile(e.target.files[0]);
    e.target.value = "";
  });
  $("save").addEventListener("click", saveFile);
  $("resize").addEventListener("click", resize);
  for (const id of ["rows", "columns"]) {
    $(id).addEventListener("keydown", (e) => { if (e.key === "Enter") resize(); });
  }
  importImage = importInit({ openFile, add: addImported });
  $("forget").addEventListener("click", () => {
    localStorage.removeItem(storageKey);
    $("fileMessage").textContent = "Forgotten: a reload starts from the link, or pat2d's six.";
  });
  for (const id of ["iterations", "noiseLevel", "noiseIterations"]) {
    $(id).addEventListener("change", () => rerun(player.n, 0));
  }
  // Another rule trains another network: the fixed marks follow. A copy
  // damaged by hand stays, and is recalled under the new choice.
  for (const id of ["rule", "update"]) {
    $(id).addEventListener("change", () => {
      if (lab.handCopy === null) {
        changed(true);
        return;
      }
      lab.flips = [];
      drawStrip();
      drawEditor();
      rerun(0, 0, true);
    });
  }
  $("seed").addEventListener("change", () => {
    // Random pictures come from the seed, so a new seed draws new ones.
    if (lab.source.kind === "random") changed(true);
    else rerun(player.n, 0);
  });
  $("paint").addEventListener("click", () => {
    lab.painting = !lab.painting;
    $("paint").setAttribute("aria-pressed", String(lab.painting));
    document.body.classList.toggle("painting", lab.painting);
  });
  $("noise").addEventListener("click", () => {
    lab.handCopy = null;
    rerun(pictureCount() + lab.handPicture, 0);
  });
  // Painting damage: a click on the player's picture flips that cell of the
  // copy as presented (the copy painted last, even before its recall is
  // shown), and the copy is recalled afresh.
  $("picture").addEventListener("click", (e) => {
    const i = gridCellAt($("picture"), lab.rows, lab.columns, e.clientX, e.clientY);
    if (!lab.painting || i < 0 || !player.data) return;
    if (lab.handCopy === null) {
      const p = player.data.presentations[player.n];
      lab.handPicture = p.picture;
      lab.handCopy = p.presented;
    }
    const copy = Array.from(lab.handCopy);
    copy[i] = copy[i] === "1" ? "0" : "1";
    lab.handCopy = copy.join("");
    rerun(0, 0);
  });
  document.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.target.tagName === "INPUT") return;
    const key = e.key.toLowerCase();
    if (key === "z" && !e.shiftKey) { e.preventDefault(); undo(); }
    else if (key === "y" || (key === "z" && e.shiftKey)) { e.preventDefault(); redo(); }
  });
}

start().catch((e) => {
  $("status").textContent = "The engine could not start: " + e.message;
  throw e;
});
