// Pictures on a canvas: R x C cells drawn in one pass, whatever the size,
// for the player's picture and the lab's editor. A cell is a square of
// whole device pixels, with a one-pixel gap between cells where cells are
// large enough to show one. An unknown cell (a partial cue's) is drawn
// hatched. A real state is drawn in grey levels, from white for -1 to the
// ink for +1. The cells a canvas shows are also written on it as text
// (data-cells, row by row, '.' for an unknown cell, or data-grey, two hex
// digits a cell, and data-size), for assistive tools and tests.

// The page's colours, read from its style sheet once.
let colours = null;
function gridColours() {
  if (colours === null) {
    const style = getComputedStyle(document.documentElement);
    const read = (name, fallback) => style.getPropertyValue(name).trim() || fallback;
    const on = read("--ink", "#111827");
    colours = { on, off: "#ffffff", gap: "#9ca3af",
      onRgb: /^#[0-9a-f]{6}$/i.test(on)
        ? [1, 3, 5].map((k) => Number.parseInt(on.slice(k, k + 2), 16)) : [17, 24, 39],
      badOn: read("--bad", "#c0392b"), badOff: read("--bad-light", "#f5b7b1"),
      flip: "#f59e0b", cursor: read("--accent", "#2563eb"),
      unknown: read("--unknown", "#d1d5db"), unknownLine: read("--unknown-line", "#4b5563") };
  }
  return colours;
}

// The hatching of unknown cells: thin diagonal lines on grey, a pattern
// made once for each spacing.
const hatches = new Map();
function gridHatch(ctx, spacing) {
  if (hatches.has(spacing)) return hatches.get(spacing);
  const c = gridColours();
  const tile = document.createElement("canvas");
  tile.width = tile.height = spacing;
  const t = tile.getContext("2d");
  t.fillStyle = c.unknown;
  t.fillRect(0, 0, spacing, spacing);
  t.strokeStyle = c.unknownLine;
  t.lineWidth = Math.max(1, spacing / 5);
  t.beginPath();
  // A line corner to corner, and its ends at the two other corners, so
  // that the tiles join into unbroken diagonals.
  for (const shift of [-spacing, 0, spacing]) {
    t.moveTo(shift, spacing);
    t.lineTo(shift + spacing, 0);
  }
  t.stroke();
  const pattern = ctx.createPattern(tile, "repeat");
  hatches.set(spacing, pattern);
  return pattern;
}

// Gives canvas rows x columns cells of whole CSS pixels, as large as fits in
// width CSS pixels and at most most each; returns the cell's size.
export function gridFit(canvas, rows, columns, width, most) {
  const cell = Math.max(2, Math.min(most, Math.floor((width - 1) / columns)));
  const ratio = window.devicePixelRatio || 1;
  const cssWidth = cell * columns + 1;
  const cssHeight = cell * rows + 1;
  if (canvas.dataset.fit !== [rows, columns, cell, ratio].join(" ")) {
    canvas.dataset.fit = [rows, columns, cell, ratio].join(" ");
    canvas.width = Math.round(cssWidth * ratio);
    canvas.height = Math.round(cssHeight * ratio);
    canvas.style.width = cssWidth + "px";
    canvas.style.height = cssHeight + "px";
  }
  return cell;
}

// The colour of grey level byte (0: -1, white; 255: +1, the ink).
function gridGrey(byte) {
  const ink = gridColours().onRgb;
  const mix = (k) => Math.round(255 + ((ink[k] - 255) * byte) / 255);
  return "rgb(" + mix(0) + "," + mix(1) + "," + mix(2) + ")";
}

// Calls cell(i, x, y, w, h) for every cell i, row by row, with its
// rectangle in device pixels at size pixels a cell, the gap left out on its
// lower and right side.
function gridCells(rows, columns, size, gap, cell) {
  for (let r = 0; r < rows; r++) {
    const y = Math.round(r * size) + gap;
    const h = Math.round((r + 1) * size) - Math.round(r * size) - gap;
    for (let col = 0; col < columns; col++) {
      const x = Math.round(col * size) + gap;
      const w = Math.round((col + 1) * size) - Math.round(col * size) - gap;
      cell(r * columns + col, x, y, w, h);
    }
  }
}

// Draws a real state's grey levels (two hex digits a cell, row by row) on
// canvas: one path for each level.
function gridDrawGrey(canvas, rows, columns, grey, size, gap) {
  const ctx = canvas.getContext("2d");
  const paths = new Map();
  gridCells(rows, columns, size, gap, (i, x, y, w, h) => {
    const byte = Number.parseInt(grey.substr(2 * i, 2), 16);
    if (!paths.has(byte)) paths.set(byte, new Path2D());
    paths.get(byte).rect(x, y, w, h);
  });
  for (const [byte, path] of paths) {
    ctx.fillStyle = gridGrey(byte);
    ctx.fill(path);
  }
}

// Draws cells (a string of '0', '1' and '.', or an array of +1, -1 and 0,
// row by row; '.' and 0 are unknown) on canvas, sized by gridFit. marks, if
// given, are sets of cells: bad (drawn in the warning colours), flip and
// cursor (outlined); or grey, a real state's grey levels (two hex digits a
// cell), drawn in place of the cells.
export function gridDraw(canvas, rows, columns, cells, marks = {}) {
  const c = gridColours();
  const ctx = canvas.getContext("2d");
  const size = canvas.width / columns;  // device pixels per cell, the gap included
  const gap = size >= 6 ? Math.max(1, Math.round((window.devicePixelRatio || 1))) : 0;
  ctx.fillStyle = gap > 0 ? c.gap : c.off;
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  canvas.dataset.size = rows + "x" + columns;
  if (marks.grey) {
    gridDrawGrey(canvas, rows, columns, marks.grey, size, gap);
    canvas.dataset.grey = marks.grey;
    delete canvas.dataset.cells;
    return;
  }
  delete canvas.dataset.grey;
  const text = typeof cells === "string";
  const on = text ? (i) => cells[i] === "1" : (i) => cells[i] > 0;
  const unknown = text ? (i) => cells[i] === "." : (i) => cells[i] === 0;
  const bad = marks.bad || null;
  // One path per colour: far fewer calls than a fill per cell.
  const paths = { on: new Path2D(), off: new Path2D(), badOn: new Path2D(), badOff: new Path2D(),
    unknown: new Path2D() };
  gridCells(rows, columns, size, gap, (i, x, y, w, h) => {
    const black = on(i);
    const key = unknown(i) ? "unknown" : bad && bad.has(i) ? (black ? "badOn" : "badOff")
      : black ? "on" : "off";
    paths[key].rect(x, y, w, h);
  });
  for (const key of Object.keys(paths)) {
    ctx.fillStyle = key === "unknown"
      ? gridHatch(ctx, Math.max(4, Math.round(Math.min(size, 12) / 2))) : c[key];
    ctx.fill(paths[key]);
  }
  const outline = (set, colour) => {
    if (!set || set.size === 0) return;
    ctx.strokeStyle = colour;
    ctx.lineWidth = Math.max(2, Math.min(3 * (window.devicePixelRatio || 1), size / 3));
    const inset = ctx.lineWidth / 2 + gap;
    for (const i of set) {
      const x = Math.round((i % columns) * size);
      const y = Math.round(Math.floor(i / columns) * size);
      ctx.strokeRect(x + inset, y + inset, size - 2 * inset + gap, size - 2 * inset + gap);
    }
  };
  outline(marks.flip, c.flip);
  outline(marks.cursor, c.cursor);
  canvas.dataset.cells = text ? cells
    : Array.from(cells, (s) => (s > 0 ? "1" : s < 0 ? "0" : ".")).join("");
}

// The cell of canvas (rows x columns, drawn by gridDraw) under the point
// clientX, clientY of the viewport, or -1 for none.
export function gridCellAt(canvas, rows, columns, clientX, clientY) {
  const box = canvas.getBoundingClientRect();
  const col = Math.floor(((clientX - box.left) / box.width) * columns);
  const row = Math.floor(((clientY - box.top) / box.height) * rows);
  return row >= 0 && row < rows && col >= 0 && col < columns ? row * columns + col : -1;
}
