// pat2d-lab's picture editor: the strip of stored pictures, the grid where
// the picture chosen is painted with a pointer or the keyboard, the
// pictures' size, and undo and redo of every change of the pictures. After
// a change it asks the page (editorInit's changed) to train and record the
// run again; it draws the fixed marks that recording brings.
import { $ } from "../../common/page/base.js";
import { gridCellAt, gridDraw, gridFit } from "../../common/page/grid.js";
import { cellCount, lab, mostPictures, mostSide } from "./lab-state.js";

// What the editor asks of the page: changed() after a change of the
// pictures, showPicture(p) when picture p is chosen in the strip.
const hooks = { changed: () => {}, showPicture: () => {} };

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
  hooks.changed();
}

// Remembers the pictures as they are, before a change.
export function remember() {
  lab.undo.push(snapshot());
  if (lab.undo.length > 200) lab.undo.shift();
  lab.redo = [];
}

// Takes the last change of the pictures back.
export function undo() {
  if (lab.undo.length === 0) return;
  lab.redo.push(snapshot());
  restore(lab.undo.pop());
}

// Makes the last change taken back again.
export function redo() {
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
export function drawNow() {
  lab.flips = [];
  lab.current = Math.max(0, Math.min(lab.current, lab.pictures.length - 1));
  drawStrip();
  drawEditor();
}

// Replaces the pictures (drawn from now on) and retrains.
export function edit(change) {
  remember();
  change();
  lab.source = { kind: "drawn" };
  drawNow();
  hooks.changed();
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
export function drawStrip() {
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
  // Two lines, each kept to one line, so that the player below keeps its place.
  const [size, marks] = $("load").children;
  size.textContent = lab.rows + " \u00d7 " + lab.columns + ", K = " + count +
    ", load K / N = " + (count / cellCount()).toFixed(3) + "; ";
  marks.textContent = known ? fixed + " of " + count + " fixed points" : "training\u2026";
  $("load").title = $("load").textContent;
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
  hooks.showPicture(p);
}

// Draws the picture being edited: its width the space beside the editor's
// tools, 17 px a cell at most.
export function drawEditor() {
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
  $("editing").title = $("editing").textContent;
}

// Sets the editor up: changed() is called after every change of the
// pictures, showPicture(p) when picture p is chosen in the strip. Painting
// with a pointer: the first cell touched decides the colour, the stroke
// paints it on every cell it crosses, and the network is retrained when the
// stroke ends.
export function editorInit({ changed, showPicture }) {
  hooks.changed = changed;
  hooks.showPicture = showPicture;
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
    hooks.changed();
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
export function setSize(rows, columns) {
  lab.rows = rows;
  lab.columns = columns;
  lab.cursor = Math.min(lab.cursor, rows * columns - 1);
  $("rows").value = String(rows);
  $("columns").value = String(columns);
}

// Resizes the stored pictures to the size chosen: each cell takes the
// colour of the cell at its place in the picture as it was (random pictures
// are drawn afresh at the new size).
export function resize() {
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
  hooks.changed();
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

