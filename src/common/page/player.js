// The player of recorded recalls, shared by pat2d-replay's page and pat2d-lab:
// one presentation of a trace at a time, its changing steps applied to the
// presented picture one by one (under the sync order, a whole-network step at
// a time), with the energy and the overlaps. A trace is
// the JSON that the replay writes: the stored pictures and, per
// presentation, the presented state, its energy, steps, verdict, changing
// steps [step, neuron, state, energy], and as presented and after each
// change its overlap lines and its distance from its picture. A partial
// cue's unknown cells are '.' in the presented state, 0 in the player's
// state until a change sets them, and drawn hatched. Under a rule whose
// state is real (the trace's answers name a beta) a presentation has no
// changes but a walk: its state as grey levels, its overlaps, energy and
// heaviest pictures as presented and after each step, which replaced the
// whole state; the player moves from step to step, and draws those.
import { $, pageChart, pageColours } from "./base.js";
import { gridDraw, gridFit } from "./grid.js";

export const player = {
  data: null,    // the trace
  stored: [],    // its stored pictures, each a string of '0' and '1' cells
  cellCount: 250,
  rows: 25,      // the network's size
  columns: 10,
  n: 0,          // presentation shown
  k: 0,          // changes applied, 0 = as presented
  stops: null,   // under sync: the values of k at which a whole-network step ends, 0 first;
                 // null: every change is a step
  state: [],     // the state after k changes: +1, -1, or 0 for a cell still unknown
  before: null,  // with unknown cells presented: the state of each change's neuron before
                 // it (a change undone gives it back); null: a change undone is -state
  timer: null,   // the play timer, while playing
  flipped: new Set(),  // the neurons the last step changed, or undid
  walk: null,    // under a real state: the walk of the presentation shown, else null
  charts: [],
  chartShape: "", // what the charts were built for: their lines, widths and points
  xMost: 1,       // the right end of the charts' step axis
  onShow: null,  // called after every change of what is shown
  // Called with n when presentation n is chosen but the trace holds only its
  // counts; the page records it and loads the new trace. Null: not wanted.
  onMissing: null,
};

// The points of the charts for presentation n: the presented state, then
// the state after each change. The trace's lines are the overlap sums of
// every stored picture, or of the presented one and those that come nearest.
function playerSeries(n) {
  const p = player.data.presentations[n];
  if (p.walk) {
    return { xs: p.walk.map((w) => w.step), energy: p.walk.map((w) => w.energy),
      ms: [p.walk.map((w) => w.raw), p.walk.map((w) => w.sign)], shown: [p.picture, p.picture] };
  }
  const xs = [0].concat(p.changes.map((c) => c[0]));
  const energy = [p.energy].concat(p.changes.map((c) => c[3]));
  const ms = p.lines.map((line) => line.overlaps.map((o) => o / player.cellCount));
  return { xs, energy, ms, shown: p.lines.map((line) => line.picture) };
}

// Draws a vertical line at the current step.
const playerMarker = {
  hooks: {
    draw: [(u) => {
      const p = player.data.presentations[player.n];
      const x = player.walk ? player.walk[player.k].step
        : player.k === 0 ? 0 : p.changes[player.k - 1][0];
      const left = u.valToPos(x, "x", true);
      const ctx = u.ctx;
      ctx.save();
      ctx.strokeStyle = "#f59e0b";
      ctx.lineWidth = 2 * devicePixelRatio;
      ctx.beginPath();
      ctx.moveTo(left, u.bbox.top);
      ctx.lineTo(left, u.bbox.top + u.bbox.height);
      ctx.stroke();
      ctx.restore();
    }],
  },
};

const lineName = (q) => "picture " + q;
// The names of a walk's two overlap lines.
const walkNames = ["the real state (raw)", "its signs"];

// Draws the charts of the presentation shown: into the charts there are
// when they have the same lines, widths and points, else into new ones.
function playerCharts() {
  const { xs, energy, ms, shown } = playerSeries(player.n);
  const p = player.data.presentations[player.n];
  const many = shown.length < player.stored.length;
  const last = xs[xs.length - 1];
  player.xMost = Math.max(1, Math.ceil(last * 1.02));
  const shape = p.walk ? JSON.stringify(["walk", p.walk.length < 60, p.walk.length === 1])
    : JSON.stringify([many, p.changes.length < 60, p.changes.length === 0,
      shown.map((q) => q === p.picture)].concat(many ? [] : shown));
  if (player.charts.length > 0 && shape === player.chartShape) {
    const [energyChart, overlapChart] = player.charts;
    // The legend names the lines, after the step's row where it has one.
    const names = overlapChart.root.querySelectorAll(".u-legend .u-series .u-label");
    const first = names.length - shown.length;
    if (!p.walk) {
      shown.forEach((q, k) => {
        overlapChart.series[k + 1].label = lineName(q);
        names[first + k].textContent = lineName(q);
      });
    }
    energyChart.setData([xs, energy]);
    overlapChart.setData([xs].concat(ms));
  } else {
    player.charts.forEach((c) => c.destroy());
    $("energyChart").textContent = "";
    $("overlapChart").textContent = "";
    player.chartShape = shape;
    playerBuildCharts(xs, energy, ms, shown, p, many);
  }
  playerChartWords(p, last, many, shown);
}

// Builds the two charts: the energy, and the overlap lines of shown.
function playerBuildCharts(xs, energy, ms, shown, p, many) {
  const xScale = { time: false, range: () => [0, player.xMost] };
  const stepped = uPlot.paths.stepped({ align: 1 });
  const axes = (label, size) => [
    { label: "step", stroke: "#4b5563", grid: { stroke: "#e5e7eb" } },
    { label, stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size },
  ];
  player.charts = [
    pageChart($("energyChart"), {
      height: 210, plugins: [playerMarker], legend: { show: false },
      scales: { x: xScale },
      // Energies of a million and more (the dense rules') in powers of ten,
      // so that the tick labels fit beside the axis name.
      axes: axes("energy", 80).map((a, k) => (k === 1 ? { ...a,
        values: (u, vals) => vals.map((v) => (Math.abs(v) >= 1e6 ? v.toExponential(1)
          : v.toLocaleString("en"))) } : a)),
      series: [{ label: "step" }, { label: "energy", stroke: "#111827", width: 2, paths: stepped,
        points: { show: (p.walk || p.changes).length < 60 } }],
    }, [xs, energy]),
    pageChart($("overlapChart"), {
      height: 230, plugins: [playerMarker], legend: { live: false },
      scales: { x: xScale, y: { range: [-1, 1] } },
      axes: axes("m(q)", 50),
      // A walk's lines: the overlap of the real state and of its signs.
      series: [{ label: "step" }].concat(p.walk ? walkNames.map((name, k) => ({
        label: name, width: k === 0 ? 3 : 2, paths: stepped, stroke: pageColours[k],
        dash: k === 1 ? [7, 5] : undefined, points: { show: p.walk.length < 60 },
      })) : shown.map((q, k) => ({
        label: lineName(q), width: q === p.picture ? 3 : 1.5, paths: stepped,
        stroke: pageColours[many ? k : q % pageColours.length],
        // A recall that changed nothing has one point, which no line joins.
        points: { show: p.changes.length === 0 },
      }))),
    }, [xs].concat(ms)),
  ];
}

// The words around the charts: their title, and how the recall ended.
function playerChartWords(p, last, many, shown) {
  if (p.walk) {
    $("overlapTitle").textContent = "Overlap m with picture " + p.picture +
      ": of the real state, \u03be \u00b7 x / N, and of its signs (dashed)";
    $("quiet").textContent = "Every step replaces the whole real state at once by the " +
      "stored pictures weighted by the softmax of \u03b2 times their overlaps with it " +
      "(\u03b2 = " + player.data.answers.beta + "); the recall ended at step " +
      p.steps.toLocaleString("en") + ", at " + p.ended + ".";
    return;
  }
  $("overlapTitle").textContent = many
    ? "Overlap m(q) with picture " + p.picture + " and the " + (shown.length - 1) +
      " other stored pictures that come nearest"
    : "Overlap m(q) with each stored picture";
  const quiet = p.steps - last;
  // Above temperature 0 the state fluctuates for the sweeps asked for, and
  // the recall ends there; annealed, it cools to 0 over them first.
  const heat = player.data.answers || {};
  const sweeps = Number(heat.sweeps || 0).toLocaleString("en");
  const hot = heat.temperature > 0 && !p.ended;
  const prefix = heat.temperature > 0
    ? "At temperature " + heat.temperature + " the state fluctuates: the recall made " +
      sweeps + " sweeps and ended there, and every change drawn is " +
      "a flip of the state. "
    : heat.anneal > 0
      ? "Annealed: the temperature fell from " + heat.anneal + " to 0 over " +
        sweeps + " sweeps, and the recall then went on as at 0. "
      : "";
  $("quiet").textContent = prefix + (hot
    ? (p.changes.length === 0 ? "No step of the " + p.steps.toLocaleString("en") +
      " changed a neuron."
      : "The last flip came at step " + last.toLocaleString("en") + " of " +
        p.steps.toLocaleString("en") + ".")
    : p.ended
    ? "Every step updates all " + player.cellCount + " neurons at once, and the player moves a whole step at a " +
      "time; the recall ended at step " + p.steps.toLocaleString("en") + ", at " + p.ended +
      (p.ended === "a 2-cycle"
        ? ": from there the network flips between the last two states for ever (step back and " +
          "forth to see them)."
        : ".")
    : p.changes.length === 0
    ? "No step changed a neuron: the " + p.steps.toLocaleString("en") +
      " steps of the quiet run left the picture as it was."
    : "The last change came at step " + last.toLocaleString("en") + "; the quiet run of " +
      quiet.toLocaleString("en") + " steps after it changed nothing and is not drawn.");
}

// Draws the state: black and white, the cells that differ from the
// stored picture marked, and the cells of the step crossed last outlined.
function playerDraw() {
  const x = player.stored[player.data.presentations[player.n].picture];
  const picture = $("picture");
  const phone = window.innerWidth <= 420;
  gridFit(picture, player.rows, player.columns, Math.min(window.innerWidth - 72, 340),
    phone ? 14 : 17);
  if (player.walk) {
    walkDraw(picture);
    return;
  }
  const bad = new Set();
  let unknown = 0;
  for (let i = 0; i < player.cellCount; i++) {
    if (player.state[i] === 0) unknown++;
    else if ((player.state[i] > 0) !== (x[i] === "1")) bad.add(i);
  }
  gridDraw(picture, player.rows, player.columns, player.state, { bad, flip: player.flipped });
  picture.dataset.flipped = String(player.flipped.size);
  picture.setAttribute("aria-label", "the network's state, " + player.rows + " \u00d7 " +
    player.columns + " cells: " + bad.size + (bad.size === 1 ? " cell differs" : " cells differ") +
    " from stored picture " + player.data.presentations[player.n].picture +
    (unknown > 0 ? ", " + unknown + (unknown === 1 ? " cell unknown" : " cells unknown") : ""));
}

// Draws a walk's state at the step shown as grey levels, as the trace
// gives them, and says its overlaps with the presented picture.
function walkDraw(picture) {
  const p = player.data.presentations[player.n];
  const w = player.walk[player.k];
  gridDraw(picture, player.rows, player.columns, player.state, { grey: w.grey });
  picture.dataset.flipped = "0";
  picture.setAttribute("aria-label", "the network's real state as grey levels, " +
    player.rows + " \u00d7 " + player.columns + " cells, at step " + w.step +
    ": overlap " + w.raw + " with stored picture " + p.picture + ", " + w.sign + " of its signs");
}

// A stored picture, small: a pixel a cell, scaled by the style to fit a
// box of 22 x 26 px.
function barThumb(canvas, bits) {
  if (canvas.width !== player.columns || canvas.height !== player.rows) {
    canvas.width = player.columns;
    canvas.height = player.rows;
    const scale = Math.min(22 / player.columns, 26 / player.rows);
    canvas.style.width = Math.max(1, Math.round(player.columns * scale)) + "px";
    canvas.style.height = Math.max(1, Math.round(player.rows * scale)) + "px";
    delete canvas.dataset.bits;
  }
  if (canvas.dataset.bits === bits) return;
  canvas.dataset.bits = bits;
  const ctx = canvas.getContext("2d");
  const image = ctx.createImageData(player.columns, player.rows);
  for (let i = 0; i < bits.length; i++) {
    const v = bits[i] === "1" ? 17 : 255;
    image.data.set([v, v, v + (bits[i] === "1" ? 22 : 0), 255], 4 * i);
  }
  ctx.putImageData(image, 0, 0);
}

// The walk's heaviest pictures at the step shown, as the trace lists them,
// each a bar as long as its weight, and how many pictures carry half of it.
function walkBars() {
  const p = player.data.presentations[player.n];
  const w = player.walk[player.k];
  const count = player.stored.length;
  $("barsTitle").textContent = count <= w.bars.length ? "Weights of the " + count +
    " stored pictures, heaviest first"
    : "The " + w.bars.length + " heaviest of the " + count.toLocaleString("en") +
      " stored pictures' weights";
  const list = $("barsList");
  while (list.children.length > w.bars.length) list.lastChild.remove();
  w.bars.forEach(([q, weight], b) => {
    let item = list.children[b];
    if (!item) {
      item = document.createElement("li");
      item.innerHTML = "<canvas aria-hidden='true'></canvas><span class='name'></span>" +
        "<span class='track' aria-hidden='true'><span class='fill'></span></span>" +
        "<span class='weight num'></span>";
      list.appendChild(item);
    }
    item.className = q === p.picture ? "own" : "";
    item.dataset.picture = String(q);
    item.dataset.weight = String(weight);
    barThumb(item.firstChild, player.stored[q]);
    item.children[1].textContent = "picture " + q;
    item.children[2].firstChild.style.width = (100 * weight).toFixed(2) + "%";
    item.children[3].textContent = weight.toFixed(3);
    item.title = "picture " + q + (q === p.picture ? ", the one presented" : "") + ": weight " +
      weight;
  });
  $("barsHalf").dataset.half = String(w.half);
  $("barsHalf").textContent = w.half === 1
    ? "Half the weight on 1 picture: picture " + w.top + " is retrieved."
    : "Half the weight on " + w.half.toLocaleString("en") + " pictures: no one picture is " +
      "retrieved, the state mixes several.";
}

// Shows a walk's step k: the readout, the bars and the controls.
function walkShow() {
  const p = player.data.presentations[player.n];
  const w = player.walk[player.k];
  const atEnd = player.k === player.walk.length - 1;
  playerDraw();
  walkBars();
  $("step").textContent = atEnd
    ? w.step.toLocaleString("en") + " (of " + p.steps.toLocaleString("en") + ")"
    : w.step.toLocaleString("en");
  $("energy").textContent = w.energy.toLocaleString("en", { maximumFractionDigits: 6 });
  $("energy").title = String(w.energy);
  $("raw").textContent = w.raw.toFixed(4);
  $("raw").title = String(w.raw);
  $("sign").textContent = w.sign.toFixed(4);
  $("sign").title = String(w.sign);
  $("verdict").textContent = atEnd ? p.verdict : "recalling\u2026";
  $("verdict").dataset.end = atEnd ? "1" : "0";
  $("scrub").max = playerLast();
  $("scrub").value = player.k;
  $("play").textContent = player.timer ? "pause" : "play";
  $("play").setAttribute("aria-label", player.timer ? "pause" : "play");
  player.charts.forEach((c) => c.redraw(false, false));
  if (player.onShow) player.onShow();
}

// Shows the rows of the readout that the presentation has: a walk's, or
// the changes'.
function playerRows() {
  const walk = player.walk !== null;
  for (const id of ["changeRow", "damageRow", "cellLegend"]) $(id).hidden = walk;
  for (const id of ["rawRow", "signRow", "greyLegend", "bars"]) $(id).hidden = !walk;
  $("energy").removeAttribute("title");
  if (walk) {
    $("wholeStep").hidden = true;
    $("cycle").hidden = true;
  }
}

function playerShow() {
  if (player.walk) {
    walkShow();
    return;
  }
  const p = player.data.presentations[player.n];
  const count = p.changes.length;
  playerDraw();
  const damage = p.distances[player.k];
  const atEnd = player.k === count;
  const step = player.k === 0 ? 0 : p.changes[player.k - 1][0];
  const energy = player.k === 0 ? p.energy : p.changes[player.k - 1][3];
  $("step").textContent = atEnd
    ? step.toLocaleString("en") + " (of " + p.steps.toLocaleString("en") + ")"
    : step.toLocaleString("en");
  $("change").textContent = player.k + " of " + count;
  $("wholeStep").hidden = !player.stops;
  if (player.stops) $("wholeStepValue").textContent = playerAt() + " of " + playerLast();
  $("cycle").hidden = !(player.stops && p.ended === "a 2-cycle" &&
    playerAt() >= playerLast() - 1);
  $("energy").textContent = energy.toLocaleString("en");
  $("damage").textContent = damage + (damage === 1 ? " cell" : " cells");
  $("verdict").textContent = atEnd ? p.verdict : "recalling\u2026";
  $("verdict").dataset.end = atEnd ? "1" : "0";
  $("scrub").max = playerLast();
  $("scrub").value = playerAt();
  $("play").textContent = player.timer ? "pause" : "play";
  $("play").setAttribute("aria-label", player.timer ? "pause" : "play");
  player.charts.forEach((c) => c.redraw(false, false));
  if (player.onShow) player.onShow();
}

// Moves to change k, applying or undoing the flips in between; the cells of
// the step crossed last flash.
export function playerGo(k) {
  if (player.walk) {
    player.k = Math.max(0, Math.min(player.walk.length - 1, k));
    playerShow();
    return;
  }
  const changes = player.data.presentations[player.n].changes;
  k = Math.max(0, Math.min(changes.length, k));
  const forward = k >= player.k;
  while (player.k < k) {
    const [, neuron, state] = changes[player.k++];
    player.state[neuron] = state;
  }
  while (player.k > k) {
    const [, neuron, state] = changes[--player.k];
    player.state[neuron] = player.before ? player.before[player.k] : -state;
  }
  player.flipped = new Set();
  const edge = forward ? k - 1 : k;  // the change applied last, or undone last
  if (k > 0 && edge >= 0 && edge < changes.length) {
    const step = changes[edge][0];
    for (let j = edge; j >= 0 && changes[j][0] === step; j--) player.flipped.add(changes[j][1]);
    for (let j = edge + 1; j < changes.length && changes[j][0] === step; j++) {
      player.flipped.add(changes[j][1]);
    }
  }
  playerShow();
}

// The steps' ends of a sync recall, as values of k; null for the random order.
function playerStops(p) {
  if (!p.ended || p.walk) return null;
  const stops = [0];
  p.changes.forEach((c, k) => {
    if (k + 1 === p.changes.length || p.changes[k + 1][0] !== c[0]) stops.push(k + 1);
  });
  return stops;
}

// Where the player stands, as the scrub and the step buttons count: the
// change, or under sync the whole-network step, last reached.
function playerAt() {
  if (!player.stops) return player.k;
  let i = 0;
  while (i + 1 < player.stops.length && player.stops[i + 1] <= player.k) i++;
  return i;
}

// The last position: the number of changes, or of whole-network steps.
function playerLast() {
  return player.walk ? player.walk.length - 1 : player.stops ? player.stops.length - 1
    : player.data.presentations[player.n].changes.length;
}

// Moves to position i (see playerAt).
function playerMove(i) {
  i = Math.max(0, Math.min(playerLast(), i));
  playerGo(player.stops ? player.stops[i] : i);
}

export function playerChoose(n, k) {
  playerPause();
  player.n = n;
  player.k = 0;
  player.flipped = new Set();
  player.stops = playerStops(player.data.presentations[n]);
  player.walk = player.data.presentations[n].walk || null;
  playerRows();
  const presented = player.data.presentations[n].presented;
  player.state = Array.from(presented, (b) => (b === "1" ? 1 : b === "0" ? -1 : 0));
  player.before = null;
  if (presented.includes(".")) {
    // Undoing a change gives its neuron the state it had before, which for
    // an unknown cell's first change is 0.
    const state = player.state.slice();
    player.before = player.data.presentations[n].changes.map(([, neuron, s]) => {
      const was = state[neuron];
      state[neuron] = s;
      return was;
    });
  }
  $("presentation").value = String(n);
  $("presentation").title = $("presentation").selectedOptions[0]
    ? $("presentation").selectedOptions[0].textContent : "";
  playerCharts();
  playerGo(k);
}

function playerPause() {
  if (player.timer) clearInterval(player.timer);
  player.timer = null;
}

function playerToggle() {
  if (player.timer) {
    playerPause();
    playerShow();
    return;
  }
  if (playerAt() === playerLast()) playerGo(0);
  player.timer = setInterval(() => {
    playerMove(playerAt() + 1);
    if (playerAt() === playerLast()) {
      playerPause();
      playerShow();
    }
  }, 1000 / Number($("speed").value));
  playerShow();
}

// Plays the trace data from now on, at presentation n after k changes.
export function playerLoad(data, n, k) {
  player.data = data;
  playerCells(data.rows, data.columns);
  player.stored = data.stored;
  // The menu in one assignment: thousands of presentations stay quick.
  const escape = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;");
  // Under a real state every step changes the whole state: steps are counted.
  const unit = data.answers && data.answers.beta !== undefined ? " step" : " change";
  $("presentation").innerHTML = data.presentations.map((p, m) => "<option value=\"" + m +
    "\">" + escape(p.label + " \u2014 " + p.changed + unit + (p.changed === 1 ? "" : "s") +
      (p.ended === "a 2-cycle" ? ", a 2-cycle" : "")) + "</option>").join("");
  playerChoose(Math.max(0, Math.min(data.presentations.length - 1, n)), k);
}

// Takes the network's size for the picture.
function playerCells(rows, columns) {
  player.rows = rows;
  player.columns = columns;
  player.cellCount = rows * columns;
}

// Wires the controls and keys. Keys typed in
// an element inside [data-own-keys] are left to that element.
export function playerInit() {
  playerCells(25, 10);
  window.addEventListener("resize", () => { if (player.data) playerDraw(); });
  $("presentation").addEventListener("change", (e) => {
    const n = Number(e.target.value);
    if (player.data.presentations[n].presented === undefined && player.onMissing) {
      player.onMissing(n);
    } else {
      playerChoose(n, 0);
    }
  });
  $("scrub").addEventListener("input", (e) => { playerPause(); playerMove(Number(e.target.value)); });
  $("start").addEventListener("click", () => { playerPause(); playerGo(0); });
  $("back").addEventListener("click", () => { playerPause(); playerMove(playerAt() - 1); });
  $("forward").addEventListener("click", () => { playerPause(); playerMove(playerAt() + 1); });
  $("end").addEventListener("click", () => { playerPause(); playerGo(Infinity); });
  $("play").addEventListener("click", playerToggle);
  $("speed").addEventListener("change", () => {
    if (player.timer) { playerPause(); playerToggle(); }
  });
  document.addEventListener("keydown", (e) => {
    const tag = e.target.tagName;
    if (e.altKey || e.ctrlKey || e.metaKey || tag === "SELECT" || !player.data) return;
    if (e.target.closest && e.target.closest("[data-own-keys]")) return;
    if (e.key === " " && tag !== "BUTTON") { e.preventDefault(); playerToggle(); }
    else if (tag === "INPUT" || tag === "TEXTAREA") return;
    else if (e.key === "ArrowLeft") { e.preventDefault(); playerPause(); playerMove(playerAt() - 1); }
    else if (e.key === "ArrowRight") { e.preventDefault(); playerPause(); playerMove(playerAt() + 1); }
    else if (e.key === "Home") { e.preventDefault(); playerPause(); playerGo(0); }
    else if (e.key === "End") { e.preventDefault(); playerPause(); playerGo(Infinity); }
  });
}
