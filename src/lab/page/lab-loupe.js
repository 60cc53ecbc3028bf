// pat2d-lab's damage by hand: with "paint damage by hand" on, a click on a
// cell of the player's picture flips that cell of the copy as presented,
// and the magnifier shows the cells around a point of it larger, where a
// click, a tap or space flips a cell too. On a touch screen the player's
// cells may be a few pixels wide (4 px at 64 x 64 on a phone), too small for
// a finger: there a tap on the picture moves the magnifier to that point,
// and the finger flips cells in the magnifier. With the hide brush on
// (lab-cue.js) the same clicks make cells unknown instead.
import { $ } from "../../common/page/base.js";
import { player } from "../../common/page/player.js";
import { gridCellAt, gridDraw, gridFit } from "../../common/page/grid.js";
import { hideHalf } from "./lab-cue.js";
import { lab } from "./lab-state.js";

const side = 9;          // the magnifier shows at most side x side cells
const fingerCell = 10;   // CSS pixels: a touch on smaller cells magnifies instead

const loupe = { row: 0, column: 0, cursor: 0, pointer: "mouse", recall: () => {} };

// The copy as presented that a click damages: the copy damaged by hand, or
// the presentation shown as presented; null while the trace holds only its counts.
function copyShown() {
  if (lab.handCopy !== null) return { bits: lab.handCopy, picture: lab.handPicture };
  const p = player.data ? player.data.presentations[player.n] : null;
  return p && p.presented !== undefined ? { bits: p.presented, picture: p.picture } : null;
}

// Flips cell i of the copy as presented (the copy damaged by hand from the
// presentation shown, the first time), or with the hide brush makes it
// unknown, and recalls the copy afresh. A flip of an unknown cell gives it
// the stored picture's value.
export function damageCell(i) {
  const shown = copyShown();
  if (!shown || i < 0) return;
  const copy = Array.from(shown.bits);
  if (lab.brush === "hide") {
    if (copy[i] === ".") return;
    copy[i] = ".";
  } else {
    copy[i] = copy[i] === "." ? (player.stored[shown.picture] || "0")[i] || "0"
      : copy[i] === "1" ? "0" : "1";
  }
  lab.handPicture = shown.picture;
  lab.handCopy = copy.join("");
  loupe.cursor = i;
  drawLoupe();
  loupe.recall();
}

// Makes half (top, bottom, left or right) of the copy as presented
// unknown, and recalls the copy afresh.
export function hideCopyHalf(half) {
  const shown = copyShown();
  if (!shown) return;
  lab.handPicture = shown.picture;
  lab.handCopy = hideHalf(shown.bits, half);
  drawLoupe();
  loupe.recall();
}

// The magnifier's rows and columns, and its first row and column, around
// its cursor.
function windowOf() {
  const rows = Math.min(side, lab.rows);
  const columns = Math.min(side, lab.columns);
  const r = Math.floor(loupe.cursor / lab.columns);
  const c = loupe.cursor % lab.columns;
  // The window moves only as far as the cursor needs, and stays on the grid.
  const follow = (first, at, count, most) =>
    Math.max(0, Math.min(most - count, at < first ? at : at >= first + count ? at - count + 1
      : first));
  loupe.row = follow(loupe.row, r, rows, lab.rows);
  loupe.column = follow(loupe.column, c, columns, lab.columns);
  return { rows, columns };
}

// Draws the magnifier, if it shows: its cells of the copy, those that
// differ from the stored picture marked as the player marks them, and the
// cursor.
export function drawLoupe() {
  if ($("loupe").hidden) return;
  const shown = copyShown();
  const canvas = $("loupeGrid");
  if (!shown || shown.bits.length !== lab.rows * lab.columns) return;
  loupe.cursor = Math.min(loupe.cursor, shown.bits.length - 1);
  const { rows, columns } = windowOf();
  const stored = player.stored[shown.picture] || "";
  let bits = "";
  const bad = new Set();
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < columns; c++) {
      const i = (loupe.row + r) * lab.columns + loupe.column + c;
      if (stored && stored[i] !== shown.bits[i]) bad.add(bits.length);
      bits += shown.bits[i];
    }
  }
  const room = Math.min(canvas.parentElement.clientWidth || 300, 330);
  gridFit(canvas, rows, columns, room, 34);
  const at = (Math.floor(loupe.cursor / lab.columns) - loupe.row) * columns +
    loupe.cursor % lab.columns - loupe.column;
  const focused = document.activeElement === canvas;
  gridDraw(canvas, rows, columns, bits, { bad, cursor: new Set(focused ? [at] : []) });
  canvas.dataset.window = loupe.row + "," + loupe.column;
  const r = Math.floor(loupe.cursor / lab.columns);
  const c = loupe.cursor % lab.columns;
  $("loupeWhere").textContent = "rows " + loupe.row + "\u2013" + (loupe.row + rows - 1) +
    ", columns " + loupe.column + "\u2013" + (loupe.column + columns - 1);
  canvas.setAttribute("aria-label", "the copy's cells, rows " + loupe.row + " to " +
    (loupe.row + rows - 1) + " and columns " + loupe.column + " to " +
    (loupe.column + columns - 1) + ": arrows move the cursor (row " + r + ", column " + c + ", " +
    ({ 1: "black", 0: "white" }[shown.bits[loupe.cursor]] || "unknown") + "), space " +
    (lab.brush === "hide" ? "hides" : "flips") + " the cell");
}

// Shows the magnifier around cell i (or where it was).
function openLoupe(i) {
  $("loupe").hidden = false;
  if (i !== undefined) {
    loupe.cursor = i;
    // Centred on the cell: the window is placed afresh (windowOf keeps it on the grid).
    loupe.row = Math.floor(i / lab.columns) - Math.floor(side / 2);
    loupe.column = (i % lab.columns) - Math.floor(side / 2);
  }
  drawLoupe();
}

// Turns damage by hand on or off, with brush "flip" (damage) or "hide"
// (unknown cells); the magnifier shows while it is on.
export function setPainting(on, brush = "flip") {
  lab.painting = on;
  lab.brush = brush;
  $("paint").setAttribute("aria-pressed", String(on && brush === "flip"));
  $("hideBrush").setAttribute("aria-pressed", String(on && brush === "hide"));
  document.body.classList.toggle("painting", on);
  $("loupeHint").textContent = "The copy as presented, its cells larger: a click or a tap " +
    (brush === "hide" ? "hides a cell; arrows move the cursor, space hides."
      : "flips a cell; arrows move the cursor, space flips.");
  if (on) openLoupe();
  else $("loupe").hidden = true;
}

// Wires the player's picture and the magnifier; recall() records the copy
// damaged by hand afresh.
export function loupeInit({ recall }) {
  loupe.recall = recall;
  // The magnifier sits in the player's card, below its controls.
  document.querySelector(".card.player").appendChild($("loupe"));
  const picture = $("picture");
  picture.addEventListener("pointerdown", (e) => { loupe.pointer = e.pointerType; });
  picture.addEventListener("click", (e) => {
    const i = gridCellAt(picture, lab.rows, lab.columns, e.clientX, e.clientY);
    if (!lab.painting || i < 0 || !player.data) return;
    const cell = picture.getBoundingClientRect().width / lab.columns;
    if (loupe.pointer === "touch" && cell < fingerCell) openLoupe(i);
    else damageCell(i);
  });
  const grid = $("loupeGrid");
  grid.addEventListener("click", (e) => {
    const { rows, columns } = windowOf();
    const j = gridCellAt(grid, rows, columns, e.clientX, e.clientY);
    if (j < 0) return;
    damageCell((loupe.row + Math.floor(j / columns)) * lab.columns + loupe.column + j % columns);
  });
  grid.addEventListener("keydown", (e) => {
    const moves = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] };
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.key in moves) {
      e.preventDefault();
      const r = Math.floor(loupe.cursor / lab.columns) + moves[e.key][0];
      const c = loupe.cursor % lab.columns + moves[e.key][1];
      if (r >= 0 && r < lab.rows && c >= 0 && c < lab.columns) loupe.cursor = r * lab.columns + c;
      drawLoupe();
    } else if (e.key === " " || e.key === "Enter") {
      e.preventDefault();
      damageCell(loupe.cursor);
    } else if (e.key === "Escape") {
      $("loupe").hidden = true;
      $("paint").focus();
    }
  });
  grid.addEventListener("focus", drawLoupe);
  grid.addEventListener("blur", drawLoupe);
  $("loupeClose").addEventListener("click", () => {
    $("loupe").hidden = true;
    $("paint").focus();
  });
  window.addEventListener("resize", drawLoupe);
}
