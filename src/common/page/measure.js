// The charts of a sweep's table, for the sweep page and the lab's measure
// view. For stored pictures: per iterations value, the share of each picture
// that came back against the damage, and where the rest settled; then the
// share of recalls that stopped before a fixed point. For random pictures:
// the same shares against the load, the number of pictures stored per neuron.
// Where the table has a temperature column, every chart above is of one
// temperature, chosen in a menu, and with two temperatures or more the
// overlaps are drawn against the temperature. Where it has known-cell and
// clamp columns (a sweep of partial cues), the charts above are of one
// known share and clamping, chosen in menus, and the free cells' overlap
// is drawn against the known share. Where it has a beta column (the
// continuous rule's), the charts are of one beta, chosen in a menu; the
// mean overlaps of the real states (raw) are drawn beside those of their
// signs, and with two betas or more both are drawn against beta.
// measureDraw(data) draws the table that the engine wrote as JSON, and draws
// it again, in place, as a running sweep's table grows.
import { $, pageChart, pageColours } from "./base.js";

export const measure = {
  data: null,     // the table being drawn
  rule: 0,        // the rule and update order (indexes into data.rules and data.updates)
  update: 0,      // whose rows the charts of one choice draw
  temperature: 0, // and the temperature (an index into data.temperatures), where it has them
  known: 0,       // and the known share and clamping (indexes into data.known and
  clamp: 0,       // data.clamps), where it has them
  beta: 0,        // and the beta (an index into data.betas), where it has them
  shape: "",      // what it was swept over: a table of another shape is drawn afresh
  onPoint: null,  // called with a point's answers when a chart point is clicked
};
let measureCells = 250;  // neurons of the table's network: its pictures' cells
const perPictureMost = 6;  // restored lines drawn one per picture at most
const outcomeNames = ["restored", "inverse", "other picture", "spurious"];
const outcomeColours = ["#009e73", "#0072b2", "#e69f00", "#cc79a7"];

// Where each row field stands, by the names of the JSON's columns.
export const F = {};

// Whether a row is of the temperature chosen, where the table has them.
const atHeat = (row) => F.temperature === undefined || row[F.temperature] === measure.temperature;

// The temperature chosen, or null where the table names none.
const heatChosen = () => (F.temperature === undefined ? null
  : measure.data.temperatures[measure.temperature]);

// Words for the temperature chosen: " at temperature 0.5", or none.
const heatWords = () => (heatChosen() === null ? "" : " at temperature " + heatChosen());

// Above temperature 0 a state is seldom exactly a picture: a noisy copy
// counts as kept when its recall ended nearer its own picture than any other
// picture and any inverse (the table's nearestOwn), instead of restored.
const hotChosen = () => F.nearestOwn !== undefined && heatChosen() > 0;
const keptOf = (row) => (hotChosen() ? row[F.nearestOwn] : row[F.restored]);
const keptWords = () => (hotChosen() ? "nearest their own" : "restored");

// Whether a row is of the beta chosen, where the table has them.
const atBeta = (row) => F.beta === undefined || row[F.beta] === measure.beta;

// Words for the beta chosen, where the table has more than one: " at β 0.01", or none.
const betaWords = () => (F.beta === undefined || measure.data.betas.length < 2 ? ""
  : " at \u03b2 " + measure.data.betas[measure.beta]);

// The mean raw overlap of a row's settled states, after the clean pictures
// (clean) or the noisy copies: the table's sum, in units of 2^-32, over its trials.
const rawMean = (row, clean) => row[clean ? F.cleanRaw : F.raw] / 2 ** 32 / row[F.trials];

// Whether a row is of the known share and clamping chosen, where the table has them.
const atCue = (row) => F.known === undefined ||
  (row[F.known] === measure.known && row[F.clamp] === measure.clamp);

// Words for the known share and clamping chosen: ", 20 % known, clamped", or none.
const cueWords = () => (F.known === undefined ? ""
  : ", " + cueName(measure.known) + ", " + clampName(measure.clamp));
const cueName = (k) => (measure.data.hide ? "the " + measure.data.hide + " half hidden"
  : measure.data.known[k] + " % known");
const clampName = (c) => (measure.data.clamps[c] ? "clamped" : "not clamped");

// Whether a row is of the rule and update order chosen for the charts of one choice.
const chosen = (row) => row[F.rule] === measure.rule && row[F.update] === measure.update &&
  atHeat(row) && atCue(row) && atBeta(row);

// The name of rule k with update order u: "storkey", "dense:3 sync".
const choiceName = (k, u) => measure.data.rules[k] +
  (measure.data.updates.length > 1 || measure.data.updates[u] !== "random"
    ? " " + measure.data.updates[u] : "");

// Stored pictures, unless they are random.
const measurePictures = () => measure.data.pictures[0];

// The 95 % Wilson interval of k successes in n trials.
function wilson(k, n) {
  if (n === 0) return [null, null];
  const z = 1.959964, p = k / n, z2n = (z * z) / n;
  const centre = (p + z2n / 2) / (1 + z2n);
  const half = (z * Math.sqrt(p * (1 - p) / n + z2n / (4 * n))) / (1 + z2n);
  return [Math.max(0, centre - half), Math.min(1, centre + half)];
}

// The answer sets of one iterations value that trials have reached, each
// with its row per picture, ordered by mean damage.
export function answerSets(iterations) {
  const sets = new Map();
  for (const row of measure.data.rows) {
    if (row[F.iterations] !== iterations || !chosen(row)) continue;
    const key = row[F.noiseLevel] + "x" + row[F.noiseIterations];
    if (!sets.has(key)) sets.set(key, { nl: row[F.noiseLevel], ni: row[F.noiseIterations], rows: [] });
    sets.get(key).rows[row[F.picture]] = row;
  }
  const list = Array.from(sets.values());
  for (const s of list) {
    const trials = s.rows.reduce((t, r) => t + r[F.trials], 0);
    s.damage = s.rows.reduce((t, r) => t + r[F.damage], 0) / trials;
    s.trials = trials;
  }
  return list.sort((a, b) => a.damage - b.damage || a.nl * a.ni - b.nl * b.ni);
}

const percent = (v) => (v == null ? "\u2013" : Math.round(v * 100) + " %");

function axes(yLabel) {
  return [
    { label: "mean damage (cells of " + measureCells + ")", stroke: "#4b5563", grid: { stroke: "#e5e7eb" } },
    { label: yLabel, stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size: 52,
      values: (u, vals) => vals.map((v) => Math.round(v * 100) + "%") },
  ];
}

function legend(el, names, colours) {
  el.textContent = "";
  names.forEach((name, k) => {
    const item = document.createElement("span");
    const swatch = document.createElement("i");
    swatch.style.background = colours[k];
    item.append(swatch, name);
    el.appendChild(item);
  });
}

// Draws a chart into el, kept as el.chart, or gives that chart new data when it
// has the same series: a growing table is drawn again without building its
// charts anew. With measure.onPoint set, a click on the chart reports
// point(index, y value) of the point under the cursor, when there is one.
function measureChart(el, options, data, point) {
  el.point = point;
  if (el.chart && el.chart.series.length === options.series.length) {
    el.chart.setData(data);
    return el.chart;
  }
  if (el.chart) el.chart.destroy();
  el.textContent = "";
  const chart = pageChart(el, options, data);
  el.chart = chart;
  if (measure.onPoint && point) {
    el.classList.add("pointable");
    chart.over.addEventListener("click", () => {
      const idx = chart.cursor.idx;
      if (idx == null || chart.cursor.top < 0) return;
      const report = el.point(idx, chart.posToVal(chart.cursor.top, "y"));
      if (report) measure.onPoint(report);
    });
  }
  return chart;
}

// The values of a list once each, in the order given.
const distinct = (values) => Array.from(new Set(values));

// The names of the restored chart's lines: one per picture, or one for all
// of them when there are too many to tell apart.
function restoredNames() {
  const count = measurePictures();
  return count <= perPictureMost
    ? Array.from({ length: count }, (_, p) => "picture " + p)
    : ["all " + count + " pictures"];
}

// The answers of answer set s at iterations it, and picture p (-1: any).
const setPoint = (it, s, p) => ({ iterations: it, noiseLevel: s.nl, noiseIterations: s.ni,
  pictures: measurePictures(), picture: p, ruleAt: measure.rule, updateAt: measure.update,
  ...heatPoint() });

// The temperature of a point, where the table has them: its index and
// value; and its beta's index, where the table has them.
const heatPoint = () => ({ ...(heatChosen() === null ? {}
  : { temperatureAt: measure.temperature, temperature: heatChosen() }),
...(F.beta === undefined ? {} : { betaAt: measure.beta }) });

// Share restored per picture (or pooled over all pictures), with its Wilson
// band. A click picks the answer set and the picture whose line is nearest.
function restoredChart(el, it, sets) {
  const count = measurePictures();
  const xs = sets.map((s) => s.damage);
  const data = [xs], series = [{ label: "damage" }], bands = [], lines = [];
  // The sums of a set's rows, field by field.
  const pooled = (s) => s.rows[0].map((_, f) => s.rows.reduce((t, r) => t + r[f], 0));
  restoredNames().forEach((name, p) => {
    const rows = sets.map((s) => (count <= perPictureMost ? s.rows[p] : pooled(s)));
    const bounds = rows.map((r) => wilson(keptOf(r), r[F.trials]));
    lines.push(rows.map((r) => keptOf(r) / r[F.trials]));
    data.push(lines[p]);
    series.push({ label: name, stroke: pageColours[p], width: 2,
      value: (u, v) => percent(v) });
    data.push(bounds.map((b) => b[1]), bounds.map((b) => b[0]));
    series.push({ label: "upper", stroke: "transparent", points: { show: false } },
      { label: "lower", stroke: "transparent", points: { show: false } });
    const upper = series.length - 2;
    bands.push({ series: [upper, upper + 1], fill: pageColours[p] + "22" });
  });
  const nearest = (idx, y) => (count > perPictureMost ? -1 : lines.reduce((best, line, p) =>
    (Math.abs(line[idx] - y) < Math.abs(lines[best][idx] - y) ? p : best), 0));
  return measureChart(el, { height: 260, legend: { show: false }, series, bands,
    scales: { x: { time: false }, y: { range: [0, 1] } }, axes: axes(keptWords()) }, data,
  (idx, y) => setPoint(it, sets[idx], nearest(idx, y)));
}

// Where the noisy copies settled, pooled over the pictures.
function outcomeChart(el, it, sets) {
  const xs = sets.map((s) => s.damage);
  const data = [xs].concat(outcomeNames.map((_, k) => sets.map((s) =>
    s.rows.reduce((t, r) => t + r[F.restored + k], 0) / s.trials)));
  const series = [{ label: "damage" }].concat(outcomeNames.map((name, k) => ({
    label: name, stroke: outcomeColours[k], width: 2 })));
  return measureChart(el, { height: 260, legend: { show: false }, series,
    scales: { x: { time: false }, y: { range: [0, 1] } }, axes: axes("share") }, data,
  (idx) => setPoint(it, sets[idx], -1));
}

// Unstable stops against damage, one line per iterations value; the x values
// of all iterations values are merged, each line leaving gaps where it has none.
function unstableChart() {
  const iterations = distinct(measure.data.iterations);
  const perIt = iterations.map(answerSets);
  const xs = Array.from(new Set(perIt.flatMap((sets) => sets.map((s) => s.damage))))
    .sort((a, b) => a - b);
  const data = [xs], series = [{ label: "damage" }];
  perIt.forEach((sets, k) => {
    const at = new Map(sets.map((s) =>
      [s.damage, s.rows.reduce((t, r) => t + r[F.unstable], 0) / s.trials]));
    data.push(xs.map((x) => (at.has(x) ? at.get(x) : null)));
    series.push({ label: "iterations " + iterations[k], spanGaps: true,
      stroke: pageColours[k % 6], width: 2 });
  });
  legend($("unstableLegend"), series.slice(1).map((s) => s.label),
    iterations.map((_, k) => pageColours[k % 6]));
  measureChart($("unstableChart"), { height: 240, legend: { show: false }, series,
    scales: { x: { time: false }, y: { range: [0, 1] } }, axes: axes("unstable") }, data);
}

// The largest damage up to which every answer set restored at least share.
function reach(sets, p, share) {
  let best = null;
  for (const s of sets) {
    const r = s.rows[p];
    if (keptOf(r) / r[F.trials] < share) break;
    best = s.damage;
  }
  return best;
}

function glance() {
  const count = measurePictures();
  $("glanceKept").textContent = hotChosen()
    ? "ended nearer their own picture than any other picture or inverse"
    : "settled back into the picture itself";
  const table = $("glance");
  table.textContent = "";
  const head = table.createTHead().insertRow();
  head.insertCell().outerHTML = "<th>picture</th>";
  for (const it of distinct(measure.data.iterations)) {
    const th = document.createElement("th");
    th.textContent = "iterations " + it;
    head.appendChild(th);
  }
  const body = table.createTBody();
  const perIt = distinct(measure.data.iterations).map(answerSets);
  $("glanceBox").classList.toggle("long", count > 12);
  for (let p = 0; p < count; p++) {
    const row = body.insertRow();
    const name = row.insertCell();
    if (count <= perPictureMost) {
      const dot = document.createElement("i");
      dot.style.background = pageColours[p];
      name.append(dot);
    }
    name.append("picture " + p);
    perIt.forEach((sets) => {
      const d = sets.length > 0 ? reach(sets, p, 0.9) : null;
      const most = sets.length > 0 ? sets[sets.length - 1].damage : null;
      row.insertCell().textContent = sets.length === 0 ? "\u2013"
        : d == null || d === 0 ? "none"
          : d === most ? "\u2265 " + d.toFixed(1) + " cells (all tried)"
            : "up to " + d.toFixed(1) + " cells";
    });
  }
}

// A card of charts per iterations value, made when trials first reach it.
function damageView() {
  ruleChoice("damageChoice", () => {
    forgetCharts();
    damageView();
    heatView();
    knownView();
    betaView();
  });
  glance();
  const holder = $("perIterations");
  for (const it of distinct(measure.data.iterations)) {
    const sets = answerSets(it);
    if (sets.length === 0) continue;
    let card = holder.querySelector("section[data-iterations='" + it + "']");
    if (!card) {
      card = document.createElement("section");
      card.className = "card";
      card.dataset.iterations = String(it);
      card.innerHTML = "<h2></h2><div class='grid2'><div><h3>Restored, by picture</h3>" +
        "<div class='chart restored'></div><div class='legend'></div></div><div><h3>Where the " +
        "noisy copies settled</h3><div class='chart outcomes'></div><div class='legend'></div>" +
        "</div></div>";
      holder.appendChild(card);
      const legends = card.querySelectorAll(".legend");
      legend(legends[0], restoredNames(), pageColours);
      legend(legends[1], outcomeNames, outcomeColours);
    }
    // Above temperature 0 a recall makes its sweeps, and the iterations are not read.
    card.querySelector("h2").textContent = heatChosen() > 0
      ? "Iterations " + it + heatWords() + ": not read, as the recall makes its sweeps"
      // A table of betas whose one rule reads them: the continuous rule's.
      : F.beta !== undefined && measure.data.rules.length === 1
        ? "Iterations " + it + betaWords() + ": not read, as every step replaces the whole " +
          "real state"
        : "Iterations " + it + ": a quiet run of " + (measureCells * it).toLocaleString("en") +
          " steps" + heatWords() + betaWords();
    card.querySelector("h3").textContent = (hotChosen() ? "Nearest its own picture" : "Restored") +
      (measurePictures() > perPictureMost ? "" : ", by picture");
    restoredChart(card.querySelector(".restored"), it, sets);
    outcomeChart(card.querySelector(".outcomes"), it, sets);
    if (F.cleanRaw !== undefined) rawDamageChart(card, it, sets);
  }
  unstableChart();
}

// Of real states: the mean overlap of the settled states with their
// pictures against the damage, raw and of their signs, after the clean
// pictures and after the noisy copies, in a chart of the card of
// iterations it.
function rawDamageChart(card, it, sets) {
  let box = card.querySelector(".raw-overlaps");
  if (!box) {
    box = document.createElement("div");
    box.className = "raw-overlaps";
    box.innerHTML = "<h3>Overlap with the picture: the real state and its signs</h3>" +
      "<div class='chart raws'></div><div class='legend'></div><p class='muted small'>The " +
      "overlap of the settled real state \u03be with its own picture x, \u03be \u00b7 x / " +
      "N (raw), and of its signs, 1 \u2212 2d/N, averaged over the pictures and seeds of " +
      "each answer set.</p>";
    card.appendChild(box);
    legend(box.querySelector(".legend"), overlapLines(), overlapColours);
  }
  const xs = sets.map((s) => s.damage);
  const sum = (s, f) => s.rows.reduce((t, r) => t + r[f], 0);
  const lines = [
    sets.map((s) => 1 - (2 * sum(s, F.cleanDistance)) / (measureCells * s.trials)),
    sets.map((s) => 1 - (2 * sum(s, F.distance)) / (measureCells * s.trials)),
    sets.map((s) => sum(s, F.cleanRaw) / 2 ** 32 / s.trials),
    sets.map((s) => sum(s, F.raw) / 2 ** 32 / s.trials)];
  const low = Math.min(0, ...lines.flat());
  measureChart(box.querySelector(".raws"), { height: 260, legend: { show: false },
    series: [{ label: "damage" }].concat(overlapLines().map((name, k) => ({ label: name,
      stroke: overlapColours[k], width: 2, dash: k % 2 === 1 ? [7, 5] : undefined,
      value: (u, v) => v.toFixed(4) }))),
    scales: { x: { time: false }, y: { range: [low, 1] } },
    axes: [axes("")[0], { label: "overlap m", stroke: "#4b5563", grid: { stroke: "#e5e7eb" },
      size: 52, values: (u, vals) => vals.map((v) => v.toFixed(1)) }] }, [xs].concat(lines),
  (idx) => setPoint(it, sets[idx], -1));
}

// ---- capacity, with random pictures -----------------------------------------

// Restored clean pictures include those that are fixed points, so the fixed
// points are drawn over them.
const capacityNames = ["clean picture restored", "clean picture is a fixed point",
  "cells an update flips (clean)", "noisy copy restored (dashed)"];
const capacityColours = ["#56b4e9", "#0072b2", "#d55e00", "#009e73"];
const overlapNames = ["after the clean picture", "after the noisy copy (dashed)"];
const overlapColours = ["#0072b2", "#009e73", "#d55e00", "#cc79a7"];
// Of a real state: its signs', and its own raw overlaps.
const rawNames = ["raw, after the clean picture", "raw, after the noisy copy (dashed)"];
// The lines of the overlap chart: with raw overlaps, the signs' named so.
const overlapLines = () => (F.cleanRaw === undefined ? overlapNames
  : overlapNames.map((name) => "signs, " + name).concat(rawNames));
// The Hebbian network's capacity in theory for large N (Amit, Gutfreund and
// Sompolinsky): recall holds up to a load of 0.138, with an overlap near 0.967.
const hebbLoad = 0.138;
const hebbOverlap = 0.967;

// The rows of one choice of answers, by growing K.
function capacityRows(it, nl, ni, rule = measure.rule, update = measure.update) {
  return measure.data.rows.filter((r) => r[F.iterations] === it && r[F.noiseLevel] === nl &&
    r[F.noiseIterations] === ni && r[F.rule] === rule && r[F.update] === update && atHeat(r) &&
    atCue(r) && atBeta(r))
    .sort((a, b) => a[F.pictures] - b[F.pictures]);
}

// Dashed lines at the loads where theory puts the end of recall: marks()
// gives each line's load, colour and label; a mark with a level instead of
// a load is a level line across the chart, labelled at its right end.
function theoryPlugin(marks) {
  return {
    hooks: {
      draw: [(u) => {
        const ctx = u.ctx;
        marks().forEach((mark, k) => {
          if (mark.level != null) {
            levelLine(u, mark);
            return;
          }
          const x = u.valToPos(mark.load, "x", true);
          if (!(x >= u.bbox.left && x <= u.bbox.left + u.bbox.width)) return;
          ctx.save();
          dashedLine(ctx, mark.colour, x, u.bbox.top, x, u.bbox.top + u.bbox.height);
          ctx.fillStyle = mark.colour === "#6b7280" ? "#4b5563" : mark.colour;
          // Left of the line and low, where the falling curves have not yet come;
          // several labels step up so that they do not overlap.
          ctx.textAlign = "right";
          ctx.fillText(mark.label, x - 4 * devicePixelRatio,
            u.bbox.top + (0.8 - 0.09 * k) * u.bbox.height);
          ctx.restore();
        });
      }],
    },
  };
}

// Strokes a dashed line in colour from (x0, y0) to (x1, y1) and sets the
// font of the label that goes with it.
function dashedLine(ctx, colour, x0, y0, x1, y1) {
  ctx.strokeStyle = colour;
  ctx.setLineDash([6 * devicePixelRatio, 4 * devicePixelRatio]);
  ctx.lineWidth = devicePixelRatio;
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  ctx.lineTo(x1, y1);
  ctx.stroke();
  ctx.font = 12 * devicePixelRatio + "px system-ui, sans-serif";
}

// A dashed level line at mark.level, its label above its right end.
function levelLine(u, mark) {
  const ctx = u.ctx;
  const y = u.valToPos(mark.level, "y", true);
  if (!(y >= u.bbox.top && y <= u.bbox.top + u.bbox.height)) return;
  ctx.save();
  dashedLine(ctx, mark.colour, u.bbox.left, y, u.bbox.left + u.bbox.width, y);
  ctx.fillStyle = "#4b5563";
  ctx.textAlign = "right";
  ctx.fillText(mark.label, u.bbox.left + u.bbox.width - 4 * devicePixelRatio,
    y - 4 * devicePixelRatio);
  ctx.restore();
}

// Theory's load for the chosen rule, when it has one on a chart.
const chosenLimit = () => {
  const limit = measure.data.limits[measure.rule] / measureCells;
  return limit > 0 ? [{ load: limit, colour: "#6b7280", label: String(+limit.toFixed(3)) }] : [];
};

// The load axis, linear, or logarithmic (log set) with ticks at 1, 2 and 5
// times the powers of ten, and at 8, where the tools' loads end.
const logTicks = [0.004, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 4, 8];
function loadAxes(yLabel, log) {
  return [
    { label: "load K / " + measureCells, stroke: "#4b5563", grid: { stroke: "#e5e7eb" },
      splits: log ? (u, axis, min, max) => logTicks.filter((t) => t >= min && t <= max)
        : undefined,
      filter: log ? (u, splits) => splits : undefined,
      values: (u, vals) => vals.map((v) => (log ? String(v) : v.toFixed(2))) },
    { label: yLabel, stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size: 52,
      values: (u, vals) => vals.map((v) => Math.round(v * 100) + "%") },
  ];
}

// The largest K up to which every K tried kept share at least 0.9.
function holdsUpTo(rows, share) {
  let best = null;
  for (const r of rows) {
    if (share(r) < 0.9) break;
    best = r[F.pictures];
  }
  return best;
}

function drawCapacity() {
  if (measure.data.random) compareView();
  const data = measure.data;
  const pick = (id, values) => ($(id) ? Number($(id).value) : values[0]);
  const it = pick("choiceIt", data.iterations);
  const nl = pick("choiceNl", data.noiseLevels);
  const ni = pick("choiceNi", data.noiseIterations);
  const rows = capacityRows(it, nl, ni);
  if (rows.length === 0) {
    forgetCharts();
    $("capacitySummary").textContent = "No trial has reached these answers yet.";
    return;
  }
  const xs = rows.map((r) => r[F.pictures] / measureCells);
  const share = (f) => rows.map((r) => r[f] / r[F.trials]);
  const lines = [share(F.cleanRestored), share(F.cleanFixed),
    rows.map((r) => r[F.cleanFlips] / r[F.trials] / measureCells),
    rows.map((r) => keptOf(r) / r[F.trials])];
  $("capacityTitle").textContent = "Clean pictures, and noisy copies " + keptWords();
  legend($("capacityLegend"), capacityNames.map((name, k) => (k === 3 && hotChosen()
    ? "noisy copy nearest its own picture (dashed)" : name)), capacityColours);
  // The noisy line is dashed: at low loads it runs on top of the clean ones.
  const series = (names, colours) => [{ label: "load" }].concat(names.map((name, k) => ({
    label: name, stroke: colours[k], width: names === capacityNames && k === 0 ? 4 : 2,
    value: (u, v) => percent(v),
    dash: names === capacityNames && k === 3 ? [7, 5] : undefined })));
  // Loads over more than a factor of 20 read best on a log axis.
  const log = xs[xs.length - 1] > 20 * xs[0];
  const x = log ? { time: false, distr: 3, log: 10 } : { time: false };
  const options = (names, colours, yLabel) => ({ height: 260, legend: { show: false },
    plugins: [theoryPlugin(chosenLimit)], series: series(names, colours),
    scales: { x, y: { range: [0, 1] } }, axes: loadAxes(yLabel, log) });
  const point = (idx) => ({ iterations: it, noiseLevel: nl, noiseIterations: ni,
    pictures: rows[idx][F.pictures], picture: -1, ruleAt: measure.rule,
    updateAt: measure.update, ...heatPoint() });
  measureChart($("capacityChart"), options(capacityNames, capacityColours, "share"),
    [xs].concat(lines), point);
  measureChart($("settledChart"), options(outcomeNames, outcomeColours, "share"),
    [xs].concat(outcomeNames.map((_, k) => share(F.restored + k))), point);
  // The mean overlap m = 1 - 2d/N of the settled states with their pictures.
  const overlap = (f) => rows.map((r) => 1 - (2 * r[f]) / (measureCells * r[F.trials]));
  const overlaps = [overlap(F.cleanDistance), overlap(F.distance)];
  // Of a real state, the raw overlaps beside those of its signs.
  if (F.cleanRaw !== undefined) {
    overlaps.push(rows.map((r) => rawMean(r, true)), rows.map((r) => rawMean(r, false)));
  }
  const hebb = data.rules[measure.rule] === "hebb";
  const low = Math.min(0, ...overlaps.flat());
  const overlapAxes = loadAxes("overlap m", log);
  overlapAxes[1].values = (u, vals) => vals.map((v) => v.toFixed(1));
  measureChart($("capacityOverlap"), { height: 260, legend: { show: false },
    // The marks of the rule chosen when the chart draws: a chart drawn
    // again in place keeps the plugin it was built with.
    plugins: [theoryPlugin(() => (measure.data.rules[measure.rule] === "hebb" ? [
      { load: hebbLoad, colour: "#6b7280", label: "\u03b1c \u2248 " + hebbLoad },
      { level: hebbOverlap, colour: "#6b7280", label: "m \u2248 " + hebbOverlap }] : []))],
    series: [{ label: "load" }].concat(overlapLines().map((name, k) => ({ label: name,
      stroke: overlapColours[k], width: 2, dash: k % 2 === 1 ? [7, 5] : undefined,
      value: (u, v) => v.toFixed(4) }))),
    scales: { x, y: { range: [low, 1] } }, axes: overlapAxes }, [xs].concat(overlaps), point);
  $("capacityOverlapTheory").hidden = !hebb;
  const fixedUpTo = holdsUpTo(rows, (r) => r[F.cleanFixed] / r[F.trials]);
  const noisyUpTo = holdsUpTo(rows, (r) => keptOf(r) / r[F.trials]);
  const say = (k, what) => (k == null
    ? "not even at K = " + rows[0][F.pictures] + " did 90\u00a0% of " + what
    : "up to K = " + k + " (load " + (k / measureCells).toFixed(3) + "), 90\u00a0% or more of " +
      what);
  $("capacitySummary").textContent = (measure.data.choiceNamed ? "Under " +
    choiceName(measure.rule, measure.update) + ", with" : "With") + " iterations " + it +
    ", noise level " + nl +
    " and noise iterations " + ni + heatWords() + ": " + say(fixedUpTo, "clean pictures were fixed points") +
    "; " + say(noisyUpTo, hotChosen() ? "noisy copies ended nearest their own picture"
      : "noisy copies came back") + ".";
  $("capacitySummary").dataset.fixed = fixedUpTo == null ? "" : String(fixedUpTo);
}

// A menu for one answer, where the sweep tried more than one value; a menu
// that is there already keeps its choice when its values are the same.
// names, when given, are the words shown for the values; onPick is called
// with the value picked.
function choice(id, label, values, holder = "capacityChoice", names = null, onPick = null) {
  const old = $(id);
  const once = distinct(values);
  // The values and their words: a menu of other names is made again.
  const key = once.join(",") + (names ? "|" + once.map((v) => names[v]).join(",") : "");
  if (old && old.dataset.values === key) return;
  if (old) old.parentElement.remove();
  if (once.length < 2) return;
  const wrap = document.createElement("label");
  const select = document.createElement("select");
  select.id = id;
  select.dataset.values = key;
  for (const v of once) {
    const option = document.createElement("option");
    option.value = String(v);
    option.textContent = names ? names[v] : String(v);
    select.appendChild(option);
  }
  select.addEventListener("change", () => {
    if (onPick) onPick(Number(select.value));
    else drawCapacity();
  });
  wrap.append(label + " ", select);
  $(holder).appendChild(wrap);
}

// Menus for the rule, the update order and the temperature, where the
// sweep tried several, in holder; a pick draws the charts of one choice
// again with redraw.
function ruleChoice(holder, redraw) {
  const data = measure.data;
  const rules = data.rules.map((_, k) => k);
  const updates = data.updates.map((_, k) => k);
  choice(holder + "Rule", "rule", rules, holder, data.rules, (v) => {
    measure.rule = v;
    redraw();
  });
  choice(holder + "Update", "update order", updates, holder, data.updates, (v) => {
    measure.update = v;
    redraw();
  });
  if (data.temperatures) {
    choice(holder + "Temperature", "temperature", data.temperatures.map((_, k) => k), holder,
      data.temperatures, (v) => {
        measure.temperature = v;
        redraw();
      });
  }
  if (data.betas) {
    choice(holder + "Beta", "\u03b2", data.betas.map((_, k) => k), holder,
      data.betas.map(String), (v) => {
        measure.beta = v;
        redraw();
      });
  }
  if (F.known !== undefined) {
    choice(holder + "Known", "known cells", data.known.map((_, k) => k), holder,
      data.known.map((_, k) => cueName(k)), (v) => {
        measure.known = v;
        redraw();
      });
    choice(holder + "Clamp", "clamping", data.clamps.map((_, k) => k), holder,
      data.clamps.map((_, k) => clampName(k)), (v) => {
        measure.clamp = v;
        redraw();
      });
  }
}

// ---- rules compared, with random pictures -------------------------------------

// One line per rule and update order: the share of noisy copies restored, or
// of clean pictures that are fixed points, against the load on a log axis
// that reaches from 0.1 to 8, with each rule's limit in theory marked.
function compareView() {
  const data = measure.data;
  const many = data.rules.length * data.updates.length > 1;
  $("compareCard").hidden = !many && !data.choiceNamed;
  if ($("compareCard").hidden) return;
  const pick = (id, values) => ($(id) ? Number($(id).value) : values[0]);
  const it = pick("choiceIt", data.iterations);
  const nl = pick("choiceNl", data.noiseLevels);
  const ni = pick("choiceNi", data.noiseIterations);
  const lines = [];
  data.rules.forEach((_, k) => data.updates.forEach((_, u) => {
    lines.push({ k, u, rows: capacityRows(it, nl, ni, k, u), name: choiceName(k, u),
      colour: pageColours[k % 6], dash: data.updates[u] === "sync" ? [7, 5] : undefined });
  }));
  const xs = distinct(lines.flatMap((l) => l.rows.map((r) => r[F.pictures]))).sort((a, b) => a - b);
  if (xs.length === 0) return;
  const loads = xs.map((k) => k / measureCells);
  const marks = () => data.rules.map((name, k) => ({ load: data.limits[k] / measureCells,
    colour: pageColours[k % 6], label: name })).filter((m) => m.load > 0);
  // A click picks the load, and the line nearest to the click at that load.
  const point = (shares) => (idx, y) => {
    const near = lines.reduce((best, l, j) => (shares[j][idx] != null &&
      (best < 0 || Math.abs(shares[j][idx] - y) < Math.abs(shares[best][idx] - y)) ? j : best), -1);
    if (near < 0) return null;
    return { iterations: it, noiseLevel: nl, noiseIterations: ni, pictures: xs[idx], picture: -1,
      ruleAt: lines[near].k, updateAt: lines[near].u, ...heatPoint() };
  };
  const draw = (el, share, yLabel) => {
    const series = [{ label: "load" }].concat(lines.map((l) => ({ label: l.name,
      stroke: l.colour, width: 2, dash: l.dash, spanGaps: true, value: (u, v) => percent(v) })));
    const values = [loads].concat(lines.map((l) => {
      const at = new Map(l.rows.map((r) => [r[F.pictures], share(r)]));
      return xs.map((x) => (at.has(x) ? at.get(x) : null));
    }));
    const low = Math.min(0.1, loads[0]) * 0.9;
    const high = Math.max(8, loads[loads.length - 1]) * 1.1;
    const axes = loadAxes(yLabel, true);
    measureChart(el, { height: 260, legend: { show: false }, series, axes,
      plugins: [theoryPlugin(marks)],
      scales: { x: { time: false, distr: 3, log: 10, range: () => [low, high] },
        y: { range: [0, 1] } } }, values, point(values.slice(1)));
  };
  draw($("compareNoisy"), (r) => keptOf(r) / r[F.trials], keptWords());
  $("compareNoisyTitle").textContent = "Noisy copies " + keptWords();
  draw($("compareFixed"), (r) => r[F.cleanFixed] / r[F.trials], "fixed points");
  legend($("compareLegend"), lines.map((l) => l.name + (l.dash ? " (dashed)" : "")),
    lines.map((l) => l.colour));
  $("compareLimits").textContent = "Theory's limits at N = " + measureCells + ": " + data.rules.map((name, k) =>
    name + ", " + data.limitWords[k]).join("; ") + ".";
  const menus = $("choiceIt") || $("choiceNl") || $("choiceNi");
  $("compareAnswers").textContent = "Drawn at iterations " + it + ", noise level " + nl +
    " and noise iterations " + ni + heatWords() +
    (menus ? ", as chosen in the capacity charts' menus" : "") + ".";
}

function capacityView() {
  ruleChoice("capacityChoice", () => {
    drawCapacity();
    heatView();
    knownView();
    betaView();
  });
  choice("choiceIt", "iterations", measure.data.iterations);
  choice("choiceNl", "noise level", measure.data.noiseLevels);
  choice("choiceNi", "noise iterations", measure.data.noiseIterations);
  legend($("settledLegend"), outcomeNames, outcomeColours);
  legend($("capacityOverlapLegend"), overlapLines(), overlapColours);
  drawCapacity();
}

// ---- against the temperature ---------------------------------------------------

// The overlap that theory gives for Hebb's rule as the load K / N goes to
// 0: the largest root of m = tanh(m / T), 1 at T = 0 and 0 from T = 1 on.
function hebbOverlapAt(t) {
  if (t <= 0) return 1;
  if (t >= 1) return 0;
  let low = 0, high = 1;  // m - tanh(m / T) is below 0 short of the root, above it past it
  for (let k = 0; k < 60; k++) {
    const m = (low + high) / 2;
    if (m < Math.tanh(m / t)) low = m;
    else high = m;
  }
  return (low + high) / 2;
}

// Draws theory's overlap for Hebb's rule across the chart, dashed, when shown() says so.
function hebbCurve(shown) {
  return {
    hooks: {
      draw: [(u) => {
        if (!shown()) return;
        const ctx = u.ctx;
        const x0 = u.scales.x.min, x1 = u.scales.x.max;
        ctx.save();
        ctx.strokeStyle = "#6b7280";
        ctx.setLineDash([6 * devicePixelRatio, 4 * devicePixelRatio]);
        ctx.lineWidth = 1.5 * devicePixelRatio;
        ctx.beginPath();
        for (let k = 0; k <= 200; k++) {
          const t = x0 + ((x1 - x0) * k) / 200;
          const x = u.valToPos(t, "x", true), y = u.valToPos(hebbOverlapAt(t), "y", true);
          if (k === 0) ctx.moveTo(x, y);
          else ctx.lineTo(x, y);
        }
        ctx.stroke();
        ctx.restore();
      }],
    },
  };
}

// A sequence of colours for lines in order, as loads are: from dark blue
// through green to yellow.
const sequenceStops = [[13, 8, 135], [0, 114, 178], [0, 158, 115], [200, 170, 0]];
function sequenceColour(k, count) {
  const f = count < 2 ? 0 : (k / (count - 1)) * (sequenceStops.length - 1);
  const at = Math.min(sequenceStops.length - 2, Math.floor(f));
  const w = f - at;
  const channel = (c) => Math.round(sequenceStops[at][c] * (1 - w) + sequenceStops[at + 1][c] * w)
    .toString(16).padStart(2, "0");
  return "#" + channel(0) + channel(1) + channel(2);
}

// The lines of the charts against the temperature: with random pictures of
// several loads, one per load under the rule chosen; else one per rule and
// update order.
function heatLines() {
  const data = measure.data;
  const loads = distinct(data.pictures).sort((a, b) => a - b);
  if (data.random && loads.length > 1) {
    return loads.map((k, j) => ({ name: "K = " + k + " (load " + (k / measureCells).toFixed(3) +
      ")", colour: sequenceColour(j, loads.length), hebb: data.rules[measure.rule] === "hebb",
    of: (r) => r[F.pictures] === k && r[F.rule] === measure.rule &&
      r[F.update] === measure.update }));
  }
  const lines = [];
  data.rules.forEach((rule, k) => data.updates.forEach((_, u) => {
    lines.push({ name: choiceName(k, u), colour: pageColours[k % 6], hebb: rule === "hebb",
      dash: data.updates[u] === "sync" ? [7, 5] : undefined,
      of: (r) => r[F.rule] === k && r[F.update] === u });
  }));
  return lines;
}

// The mean overlap m = 1 - 2d/N against the temperature, after the clean
// pictures and after the noisy copies, where the table has two
// temperatures or more; at the iterations and noise chosen in its menus.
function heatView() {
  const data = measure.data;
  const temperatures = data.temperatures || [];
  $("heatView").hidden = distinct(temperatures).length < 2;
  if ($("heatView").hidden) return;
  choice("heatIt", "iterations", data.iterations, "heatChoice", null, heatView);
  choice("heatNl", "noise level", data.noiseLevels, "heatChoice", null, heatView);
  choice("heatNi", "noise iterations", data.noiseIterations, "heatChoice", null, heatView);
  const pick = (id, values) => ($(id) ? Number($(id).value) : values[0]);
  const it = pick("heatIt", data.iterations);
  const nl = pick("heatNl", data.noiseLevels);
  const ni = pick("heatNi", data.noiseIterations);
  const xs = distinct(temperatures).sort((a, b) => a - b);
  const lines = heatLines();
  // Each line's sums by temperature, over the rows of its answers (every
  // picture, for stored ones).
  const sums = lines.map(() => xs.map(() => ({ trials: 0, clean: 0, noisy: 0 })));
  for (const r of data.rows) {
    if (r[F.iterations] !== it || r[F.noiseLevel] !== nl || r[F.noiseIterations] !== ni ||
      !atCue(r) || !atBeta(r)) continue;
    const x = xs.indexOf(temperatures[r[F.temperature]]);
    lines.forEach((line, j) => {
      if (!line.of(r)) return;
      const sum = sums[j][x];
      sum.trials += r[F.trials];
      sum.clean += r[F.cleanDistance];
      sum.noisy += r[F.distance];
    });
  }
  const overlap = (sum, d) => (sum.trials === 0 ? null
    : 1 - (2 * sum[d]) / (measureCells * sum.trials));
  const hebb = lines.some((l) => l.hebb);
  for (const [id, d] of [["heatClean", "clean"], ["heatNoisy", "noisy"]]) {
    const values = [xs].concat(sums.map((line) => line.map((sum) => overlap(sum, d))));
    const low = Math.min(0, ...values.slice(1).flat().filter((v) => v !== null));
    measureChart($(id), { height: 260, legend: { show: false }, plugins: [hebbCurve(() => hebb)],
      series: [{ label: "temperature" }].concat(lines.map((l) => ({ label: l.name,
        stroke: l.colour, width: 2, dash: l.dash, spanGaps: true,
        value: (u, v) => (v == null ? "\u2013" : v.toFixed(4)) }))),
      scales: { x: { time: false }, y: { range: [low, 1] } },
      axes: [{ label: "temperature T", stroke: "#4b5563", grid: { stroke: "#e5e7eb" } },
        { label: "overlap m", stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size: 52,
          values: (u, vals) => vals.map((v) => v.toFixed(1)) }] }, values);
  }
  legend($("heatLegend"), lines.map((l) => l.name + (l.dash ? " (dashed)" : ""))
    .concat(hebb ? ["theory for Hebb's rule as K / N \u2192 0 (grey, dashed)"] : []),
  lines.map((l) => l.colour).concat(hebb ? ["#6b7280"] : []));
  const loads = lines.length > 0 && data.random && distinct(data.pictures).length > 1;
  $("heatAnswers").textContent = "Drawn at iterations " + it + ", noise level " + nl +
    " and noise iterations " + ni + cueWords() + (loads ? ", under " + choiceName(measure.rule,
      measure.update) + ", one line per load" : ", one line per rule and update order") + ".";
  $("heatTheory").hidden = !hebb;
}

// ---- against the known cells ----------------------------------------------------

// A card of two charts, after the clean pictures and after the noisy
// copies, made the first time it is asked for and placed after the element
// that after() gives: its ids begin with name (nameView, nameChoice,
// nameAnswers, nameClean, nameNoisy, nameLegend); title is its heading and
// note the words under its charts (HTML).
function chartCard(name, title, note, after) {
  if ($(name + "View")) return $(name + "View");
  const view = document.createElement("div");
  view.id = name + "View";
  view.className = "measure";
  view.innerHTML = "<section class='card'><h2>" + title + "</h2><div id='" + name +
    "Choice' class='choice'></div><p id='" + name + "Answers' class='summary'></p>" +
    "<div class='grid2'><div><h3>After the clean pictures</h3><div id='" + name +
    "Clean' class='chart'></div></div><div><h3>After the noisy copies</h3><div id='" + name +
    "Noisy' class='chart'></div></div></div><div id='" + name + "Legend' class='legend'></div>" +
    "<p class='muted small'>" + note + "</p></section>";
  after().after(view);
  return view;
}

// The card of the free cells' overlap against the known share, made after
// the heat's the first time a table of partial cues is drawn.
function knownCard() {
  return chartCard("known", "Completion: how much of the unknown cells " +
    "comes back as more cells are known", "The overlap m = 1 " +
    "&#x2212; 2d/F of a settled state with its own picture on the F cells that its " +
    "presentation left unknown (the free cells), d of them wrong, over every presentation " +
    "of every seed: 1 when the unknown cells all came back, 0 when they are no better than " +
    "chance. Clamped, the known cells keep their values through the recall; not clamped, they " +
    "may change too (dashed).", () => $("heatView"));
}

// The mean free-cell overlap against the known share, one line per
// clamping under the rule and order chosen, after the clean pictures and
// after the noisy copies; at the iterations, noise and pictures chosen in
// its menus.
function knownView() {
  const data = measure.data;
  const view = F.freeCells === undefined || data.hide ? $("knownView") : knownCard();
  if (view) view.hidden = F.freeCells === undefined || Boolean(data.hide);
  if (!view || view.hidden) return;
  const redraw = () => knownView();
  choice("knownIt", "iterations", data.iterations, "knownChoice", null, redraw);
  choice("knownNl", "noise level", data.noiseLevels, "knownChoice", null, redraw);
  choice("knownNi", "noise iterations", data.noiseIterations, "knownChoice", null, redraw);
  if (data.random) choice("knownK", "pictures K", data.pictures, "knownChoice", null, redraw);
  const pick = (id, values) => ($(id) ? Number($(id).value) : values[0]);
  const it = pick("knownIt", data.iterations);
  const nl = pick("knownNl", data.noiseLevels);
  const ni = pick("knownNi", data.noiseIterations);
  const k = pick("knownK", data.pictures);
  const xs = distinct(data.known).sort((a, b) => a - b);
  // Each clamping's sums by known share, over the rows of its answers.
  const sums = data.clamps.map(() => xs.map(() => ({ free: 0, clean: 0, noisy: 0 })));
  for (const r of data.rows) {
    if (r[F.iterations] !== it || r[F.noiseLevel] !== nl || r[F.noiseIterations] !== ni ||
      r[F.pictures] !== k || r[F.rule] !== measure.rule || r[F.update] !== measure.update ||
      !atHeat(r) || !atBeta(r)) continue;
    const sum = sums[r[F.clamp]][xs.indexOf(data.known[r[F.known]])];
    sum.free += r[F.freeCells];
    sum.clean += r[F.cleanFreeDistance];
    sum.noisy += r[F.freeDistance];
  }
  const overlap = (sum, d) => (sum.free === 0 ? null : 1 - (2 * sum[d]) / sum.free);
  const colour = (c) => (data.clamps[c] ? "#0072b2" : "#d55e00");
  for (const [id, d] of [["knownClean", "clean"], ["knownNoisy", "noisy"]]) {
    const values = [xs].concat(sums.map((line) => line.map((sum) => overlap(sum, d))));
    const low = Math.min(0, ...values.slice(1).flat().filter((v) => v !== null));
    measureChart($(id), { height: 260, legend: { show: false },
      series: [{ label: "known cells" }].concat(data.clamps.map((_, c) => ({
        label: clampName(c), stroke: colour(c), width: 2, spanGaps: true,
        dash: data.clamps[c] ? undefined : [7, 5],
        value: (u, v) => (v == null ? "–" : v.toFixed(4)) }))),
      scales: { x: { time: false }, y: { range: [low, 1] } },
      axes: [{ label: "known cells (%)", stroke: "#4b5563", grid: { stroke: "#e5e7eb" } },
        { label: "free-cell overlap", stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size: 52,
          values: (u, vals) => vals.map((v) => v.toFixed(1)) }] }, values);
  }
  legend($("knownLegend"), data.clamps.map((_, c) => clampName(c) +
    (data.clamps[c] ? "" : " (dashed)")), data.clamps.map((_, c) => colour(c)));
  $("knownAnswers").textContent = "Drawn at iterations " + it + ", noise level " + nl +
    " and noise iterations " + ni + (data.random ? ", K = " + k : "") +
    (data.choiceNamed ? ", under " + choiceName(measure.rule, measure.update) : "") +
    heatWords() + ".";
}

// ---- against beta ----------------------------------------------------------------

// The card of the overlaps against beta, made after the known cells' the
// first time a table of two betas or more is drawn.
function betaCard() {
  return chartCard("beta", "\u03b2: from one picture retrieved to an " +
    "average of many", "The overlap of the " +
    "settled real state \u03be with its own picture x, \u03be \u00b7 x / N (raw), and of " +
    "its signs, 1 &#x2212; 2d/N (dashed), averaged over every presentation of every seed at " +
    "each \u03b2. With \u03b2 large the softmax gives one picture all the weight and the " +
    "state is that picture; with \u03b2 small the weight spreads over many pictures and the " +
    "state settles into their average, far from any one of them.",
  () => $("knownView") || $("heatView"));
}

// The mean overlaps, raw and of the signs, against beta, where the table
// has two betas or more: one pair of lines per rule and update order, after
// the clean pictures and after the noisy copies; at the iterations, noise
// and pictures chosen in its menus.
function betaView() {
  const data = measure.data;
  const many = F.beta !== undefined && distinct(data.betas).length >= 2;
  const view = many ? betaCard() : $("betaView");
  if (view) view.hidden = !many;
  if (!many) return;
  const redraw = () => betaView();
  choice("betaNl", "noise level", data.noiseLevels, "betaChoice", null, redraw);
  choice("betaNi", "noise iterations", data.noiseIterations, "betaChoice", null, redraw);
  if (data.random) choice("betaK", "pictures K", data.pictures, "betaChoice", null, redraw);
  const pick = (id, values) => ($(id) ? Number($(id).value) : values[0]);
  const it = data.iterations[0];
  const nl = pick("betaNl", data.noiseLevels);
  const ni = pick("betaNi", data.noiseIterations);
  const k = pick("betaK", data.pictures);
  const xs = distinct(data.betas).sort((a, b) => a - b);
  const sums = xs.map(() => ({ trials: 0, cleanRaw: 0, raw: 0, clean: 0, noisy: 0 }));
  for (const r of data.rows) {
    if (r[F.iterations] !== it || r[F.noiseLevel] !== nl || r[F.noiseIterations] !== ni ||
      r[F.pictures] !== k || r[F.rule] !== measure.rule || r[F.update] !== measure.update ||
      !atHeat(r) || !atCue(r)) continue;
    const sum = sums[xs.indexOf(data.betas[r[F.beta]])];
    sum.trials += r[F.trials];
    sum.cleanRaw += r[F.cleanRaw];
    sum.raw += r[F.raw];
    sum.clean += r[F.cleanDistance];
    sum.noisy += r[F.distance];
  }
  const mean = (sum, f) => (sum.trials === 0 ? null : sum[f] / 2 ** 32 / sum.trials);
  const signs = (sum, d) => (sum.trials === 0 ? null
    : 1 - (2 * sum[d]) / (measureCells * sum.trials));
  const names = ["raw", "signs (dashed)"];
  const colours = ["#0072b2", "#d55e00"];
  const log = xs[xs.length - 1] > 20 * xs[0];
  for (const [id, raw, d] of [["betaClean", "cleanRaw", "clean"], ["betaNoisy", "raw", "noisy"]]) {
    const values = [xs, sums.map((s) => mean(s, raw)), sums.map((s) => signs(s, d))];
    const low = Math.min(0, ...values.slice(1).flat().filter((v) => v !== null));
    measureChart($(id), { height: 260, legend: { show: false },
      series: [{ label: "\u03b2" }].concat(names.map((name, j) => ({ label: name,
        stroke: colours[j], width: 2, spanGaps: true, dash: j === 1 ? [7, 5] : undefined,
        value: (u, v) => (v == null ? "\u2013" : v.toFixed(4)) }))),
      scales: { x: log ? { time: false, distr: 3, log: 10 } : { time: false },
        y: { range: [low, 1] } },
      axes: [{ label: "\u03b2" + (log ? " (log scale)" : ""), stroke: "#4b5563",
        grid: { stroke: "#e5e7eb" },
        values: (u, vals) => vals.map((v) => (v == null ? "" : String(+v.toPrecision(3)))) },
      { label: "overlap m", stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size: 52,
        values: (u, vals) => vals.map((v) => v.toFixed(1)) }] }, values);
  }
  legend($("betaLegend"), names, colours);
  $("betaAnswers").textContent = "Drawn at noise level " + nl + " and noise iterations " + ni +
    (data.random ? ", K = " + k : "") +
    (data.choiceNamed ? ", under " + choiceName(measure.rule, measure.update) : "") +
    (data.steps > 0 ? ", " + data.steps + " steps" : ", until the state settled") +
    cueWords() + ".";
}

// Removes every chart drawn, and the cards made for them.
function forgetCharts() {
  for (const el of document.querySelectorAll(".measure .chart")) {
    if (el.chart) el.chart.destroy();
    el.chart = null;
    el.textContent = "";
  }
  $("perIterations").textContent = "";
}

// Draws the table data (the engine's JSON of a sweep): in place of what was
// drawn before, or into the same charts when it is the same sweep grown.
export function measureDraw(data) {
  const shape = JSON.stringify([data.size, data.iterations, data.pictures, data.random,
    data.pictureFile,
    data.noiseLevels, data.noiseIterations, data.firstSeed, data.lastSeed, data.rules,
    data.updates, data.temperatures, data.known, data.hide, data.clamps, data.betas]);
  if (shape !== measure.shape) {
    forgetCharts();
    // The menus start again at their first values, as the choices do.
    for (const el of document.querySelectorAll(".measure .choice")) el.textContent = "";
    measure.rule = 0;
    measure.update = 0;
    measure.temperature = 0;
    measure.known = 0;
    measure.clamp = 0;
    measure.beta = 0;
  }
  measure.shape = shape;
  measure.data = data;
  measureCells = data.size[0] * data.size[1];
  for (const el of document.querySelectorAll(".measure .neurons")) {
    el.textContent = String(measureCells);
  }
  for (const el of document.querySelectorAll(".measure .neuronsLess")) {
    el.textContent = String(measureCells - 1);
  }
  for (const name of Object.keys(F)) delete F[name];
  data.columns.forEach((name, k) => { F[name] = k; });
  $("damageView").hidden = data.random;
  $("capacityView").hidden = !data.random;
  if (data.random) capacityView();
  else damageView();
  heatView();
  knownView();
  betaView();
}
