// The sweep's charts. For stored pictures: per iterations value, the share of
// each picture that came back against the damage, and where the rest
// settled; then the share of recalls that stopped before a fixed point. For
// random pictures: the same shares against the load, the number of pictures
// stored per neuron.
"use strict";

const sweep = pageData;
const cells = 250;
const pictureCount = sweep.pictures[0];  // stored pictures, unless random
const perPictureMost = 6;                // restored lines drawn one per picture at most
const outcomeNames = ["restored", "inverse", "other picture", "spurious"];
const outcomeColours = ["#009e73", "#0072b2", "#e69f00", "#cc79a7"];

// The 95 % Wilson interval of k successes in n trials.
function wilson(k, n) {
  if (n === 0) return [null, null];
  const z = 1.959964, p = k / n, z2n = (z * z) / n;
  const centre = (p + z2n / 2) / (1 + z2n);
  const half = (z * Math.sqrt(p * (1 - p) / n + z2n / (4 * n))) / (1 + z2n);
  return [Math.max(0, centre - half), Math.min(1, centre + half)];
}

// Row fields, as the page data gives them.
const F = { it: 0, nl: 1, ni: 2, pic: 3, trials: 4, restored: 5, inverse: 6, other: 7,
  spurious: 8, unstable: 9, damage: 10, changes: 11, k: 12, cleanRestored: 13, cleanFlips: 14,
  cleanFixed: 15 };

// The answer sets of one iterations value, each with its row per picture,
// ordered by mean damage.
function answerSets(iterations) {
  const sets = new Map();
  for (const row of sweep.rows) {
    if (row[F.it] !== iterations) continue;
    const key = row[F.nl] + "x" + row[F.ni];
    if (!sets.has(key)) sets.set(key, { nl: row[F.nl], ni: row[F.ni], rows: [] });
    sets.get(key).rows[row[F.pic]] = row;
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
    { label: "mean damage (cells of 250)", stroke: "#4b5563", grid: { stroke: "#e5e7eb" } },
    { label: yLabel, stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size: 52,
      values: (u, vals) => vals.map((v) => Math.round(v * 100) + "%") },
  ];
}

function legend(el, names, colours) {
  el.innerHTML = "";
  names.forEach((name, k) => {
    const item = document.createElement("span");
    const swatch = document.createElement("i");
    swatch.style.background = colours[k];
    item.append(swatch, name);
    el.appendChild(item);
  });
}

// The names of the restored chart's lines: one per picture, or one for all
// of them when there are too many to tell apart.
function restoredNames() {
  return pictureCount <= perPictureMost
    ? Array.from({ length: pictureCount }, (_, p) => "picture " + p)
    : ["all " + pictureCount + " pictures"];
}

// Share restored per picture (or pooled over all pictures), with its Wilson band.
function restoredChart(el, sets) {
  const xs = sets.map((s) => s.damage);
  const data = [xs], series = [{ label: "damage" }], bands = [];
  // The sums of a set's rows, field by field.
  const pooled = (s) => s.rows[0].map((_, f) => s.rows.reduce((t, r) => t + r[f], 0));
  restoredNames().forEach((name, p) => {
    const rows = sets.map((s) => (pictureCount <= perPictureMost ? s.rows[p] : pooled(s)));
    const bounds = rows.map((r) => wilson(r[F.restored], r[F.trials]));
    data.push(rows.map((r) => r[F.restored] / r[F.trials]));
    series.push({ label: name, stroke: pageColours[p], width: 2,
      value: (u, v) => percent(v) });
    data.push(bounds.map((b) => b[1]), bounds.map((b) => b[0]));
    series.push({ label: "upper", stroke: "transparent", points: { show: false } },
      { label: "lower", stroke: "transparent", points: { show: false } });
    const upper = series.length - 2;
    bands.push({ series: [upper, upper + 1], fill: pageColours[p] + "22" });
  });
  return pageChart(el, { height: 260, legend: { show: false }, series, bands,
    scales: { x: { time: false }, y: { range: [0, 1] } }, axes: axes("restored") }, data);
}

// Where the noisy copies settled, pooled over the pictures.
function outcomeChart(el, sets) {
  const xs = sets.map((s) => s.damage);
  const data = [xs].concat(outcomeNames.map((_, k) => sets.map((s) =>
    s.rows.reduce((t, r) => t + r[F.restored + k], 0) / s.trials)));
  const series = [{ label: "damage" }].concat(outcomeNames.map((name, k) => ({
    label: name, stroke: outcomeColours[k], width: 2 })));
  return pageChart(el, { height: 260, legend: { show: false }, series,
    scales: { x: { time: false }, y: { range: [0, 1] } }, axes: axes("share") }, data);
}

// Unstable stops against damage, one line per iterations value; the x values
// of all iterations values are merged, each line leaving gaps where it has none.
function unstableChart() {
  const perIt = sweep.iterations.map(answerSets);
  const xs = Array.from(new Set(perIt.flatMap((sets) => sets.map((s) => s.damage))))
    .sort((a, b) => a - b);
  const data = [xs], series = [{ label: "damage" }];
  perIt.forEach((sets, k) => {
    const at = new Map(sets.map((s) =>
      [s.damage, s.rows.reduce((t, r) => t + r[F.unstable], 0) / s.trials]));
    data.push(xs.map((x) => (at.has(x) ? at.get(x) : null)));
    series.push({ label: "iterations " + sweep.iterations[k], spanGaps: true,
      stroke: pageColours[k % 6], width: 2 });
  });
  legend($("unstableLegend"), series.slice(1).map((s) => s.label),
    sweep.iterations.map((_, k) => pageColours[k % 6]));
  pageChart($("unstableChart"), { height: 240, legend: { show: false }, series,
    scales: { x: { time: false }, y: { range: [0, 1] } }, axes: axes("unstable") }, data);
}

// The largest damage up to which every answer set restored at least share.
function reach(sets, p, share) {
  let best = null;
  for (const s of sets) {
    const r = s.rows[p];
    if (r[F.restored] / r[F.trials] < share) break;
    best = s.damage;
  }
  return best;
}

function glance() {
  const table = $("glance");
  const head = table.createTHead().insertRow();
  head.insertCell().outerHTML = "<th>picture</th>";
  for (const it of sweep.iterations) {
    const th = document.createElement("th");
    th.textContent = "iterations " + it;
    head.appendChild(th);
  }
  const body = table.createTBody();
  const perIt = sweep.iterations.map(answerSets);
  if (pictureCount > 12) $("glanceBox").classList.add("long");
  for (let p = 0; p < pictureCount; p++) {
    const row = body.insertRow();
    const name = row.insertCell();
    if (pictureCount <= perPictureMost) {
      const dot = document.createElement("i");
      dot.style.background = pageColours[p];
      name.append(dot);
    }
    name.append("picture " + p);
    perIt.forEach((sets) => {
      const d = reach(sets, p, 0.9);
      const most = sets[sets.length - 1].damage;
      row.insertCell().textContent = d == null || d === 0 ? "none"
        : d === most ? "\u2265 " + d.toFixed(1) + " cells (all tried)"
          : "up to " + d.toFixed(1) + " cells";
    });
  }
}

// The pictures the trials stored, in words.
function source() {
  if (sweep.random) return "random pictures drawn from each seed";
  if (sweep.pictureFile) {
    return pictureCount + (pictureCount === 1 ? " picture" : " pictures") + " from " +
      sweep.pictureFile;
  }
  return "pat2d's six pictures";
}

function damageView() {
  glance();
  const holder = $("perIterations");
  for (const it of sweep.iterations) {
    const card = document.createElement("section");
    card.className = "card";
    card.innerHTML = "<h2></h2><div class='grid2'><div><h3>Restored, by picture</h3>" +
      "<div class='chart restored'></div><div class='legend'></div></div><div><h3>Where the " +
      "noisy copies settled</h3><div class='chart outcomes'></div><div class='legend'></div>" +
      "</div></div>";
    card.querySelector("h2").textContent = "Iterations " + it + ": a quiet run of " +
      (250 * it).toLocaleString("en") + " steps";
    if (pictureCount > perPictureMost) card.querySelector("h3").textContent = "Restored";
    holder.appendChild(card);
    const sets = answerSets(it);
    const legends = card.querySelectorAll(".legend");
    restoredChart(card.querySelector(".restored"), sets);
    legend(legends[0], restoredNames(), pageColours);
    outcomeChart(card.querySelector(".outcomes"), sets);
    legend(legends[1], outcomeNames, outcomeColours);
  }
  unstableChart();
}

// ---- capacity, with random pictures -----------------------------------------

// Restored clean pictures include those that are fixed points, so the fixed
// points are drawn over them.
const capacityNames = ["clean picture restored", "clean picture is a fixed point",
  "cells an update flips (clean)", "noisy copy restored (dashed)"];
const capacityColours = ["#56b4e9", "#0072b2", "#d55e00", "#009e73"];
const theoryLoad = 0.138;
const capacity = { charts: [] };

// The rows of one choice of answers, by growing K.
function capacityRows(it, nl, ni) {
  return sweep.rows.filter((r) => r[F.it] === it && r[F.nl] === nl && r[F.ni] === ni)
    .sort((a, b) => a[F.k] - b[F.k]);
}

// A dashed line at the load where theory puts the end of recall.
const theoryPlugin = {
  hooks: {
    draw: [(u) => {
      const x = u.valToPos(theoryLoad, "x", true);
      if (x < u.bbox.left || x > u.bbox.left + u.bbox.width) return;
      const ctx = u.ctx;
      ctx.save();
      ctx.strokeStyle = "#6b7280";
      ctx.setLineDash([6 * devicePixelRatio, 4 * devicePixelRatio]);
      ctx.lineWidth = devicePixelRatio;
      ctx.beginPath();
      ctx.moveTo(x, u.bbox.top);
      ctx.lineTo(x, u.bbox.top + u.bbox.height);
      ctx.stroke();
      ctx.fillStyle = "#4b5563";
      ctx.font = 12 * devicePixelRatio + "px system-ui, sans-serif";
      // Left of the line and low, where the falling curves have not yet come.
      ctx.textAlign = "right";
      ctx.fillText(String(theoryLoad), x - 4 * devicePixelRatio, u.bbox.top + 0.8 * u.bbox.height);
      ctx.restore();
    }],
  },
};

function loadAxes(yLabel) {
  return [
    { label: "load K / 250", stroke: "#4b5563", grid: { stroke: "#e5e7eb" },
      values: (u, vals) => vals.map((v) => v.toFixed(2)) },
    { label: yLabel, stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size: 52,
      values: (u, vals) => vals.map((v) => Math.round(v * 100) + "%") },
  ];
}

// The largest K up to which every K tried kept share at least 0.9.
function holdsUpTo(rows, share) {
  let best = null;
  for (const r of rows) {
    if (share(r) < 0.9) break;
    best = r[F.k];
  }
  return best;
}

function drawCapacity() {
  const pick = (id, values) => ($(id) ? Number($(id).value) : values[0]);
  const it = pick("choiceIt", sweep.iterations);
  const nl = pick("choiceNl", sweep.noiseLevels);
  const ni = pick("choiceNi", sweep.noiseIterations);
  const rows = capacityRows(it, nl, ni);
  const xs = rows.map((r) => r[F.k] / cells);
  const share = (f) => rows.map((r) => r[f] / r[F.trials]);
  capacity.charts.forEach((c) => c.destroy());
  $("capacityChart").textContent = "";
  $("settledChart").textContent = "";
  const lines = [share(F.cleanRestored), share(F.cleanFixed),
    rows.map((r) => r[F.cleanFlips] / r[F.trials] / cells), share(F.restored)];
  // The noisy line is dashed: at low loads it runs on top of the clean ones.
  const series = (names, colours) => [{ label: "load" }].concat(names.map((name, k) => ({
    label: name, stroke: colours[k], width: names === capacityNames && k === 0 ? 4 : 2,
    value: (u, v) => percent(v),
    dash: names === capacityNames && k === 3 ? [7, 5] : undefined })));
  const options = (names, colours, yLabel) => ({ height: 260, legend: { show: false },
    plugins: [theoryPlugin], series: series(names, colours),
    scales: { x: { time: false }, y: { range: [0, 1] } }, axes: loadAxes(yLabel) });
  capacity.charts = [
    pageChart($("capacityChart"), options(capacityNames, capacityColours, "share"),
      [xs].concat(lines)),
    pageChart($("settledChart"), options(outcomeNames, outcomeColours, "share"),
      [xs].concat(outcomeNames.map((_, k) => share(F.restored + k)))),
  ];
  const fixedUpTo = holdsUpTo(rows, (r) => r[F.cleanFixed] / r[F.trials]);
  const noisyUpTo = holdsUpTo(rows, (r) => r[F.restored] / r[F.trials]);
  const say = (k, what) => (k == null
    ? "not even at K = " + rows[0][F.k] + " did 90\u00a0% of " + what
    : "up to K = " + k + " (load " + (k / cells).toFixed(3) + "), 90\u00a0% or more of " + what);
  $("capacitySummary").textContent = "With iterations " + it + ", noise level " + nl +
    " and noise iterations " + ni + ": " + say(fixedUpTo, "clean pictures were fixed points") +
    "; " + say(noisyUpTo, "noisy copies came back") + ".";
  $("capacitySummary").dataset.fixed = fixedUpTo == null ? "" : String(fixedUpTo);
}

// A menu for one answer, where the sweep tried more than one value.
function choice(id, label, values) {
  if (values.length < 2) return;
  const wrap = document.createElement("label");
  const select = document.createElement("select");
  select.id = id;
  for (const v of values) {
    const option = document.createElement("option");
    option.value = String(v);
    option.textContent = String(v);
    select.appendChild(option);
  }
  select.addEventListener("change", drawCapacity);
  wrap.append(label + " ", select);
  $("capacityChoice").appendChild(wrap);
}

function capacityView() {
  $("damageView").hidden = true;
  $("capacityView").hidden = false;
  $("title").textContent = "How many pictures can one network hold?";
  choice("choiceIt", "iterations", sweep.iterations);
  choice("choiceNl", "noise level", sweep.noiseLevels);
  choice("choiceNi", "noise iterations", sweep.noiseIterations);
  legend($("capacityLegend"), capacityNames, capacityColours);
  legend($("settledLegend"), outcomeNames, outcomeColours);
  $("footnote").textContent = "Each point counts every presentation of every seed of its " +
    "answer set: K clean and K noisy per seed. The pictures of one trial share a network, so " +
    "no bands are drawn.";
  drawCapacity();
}

// A list of values in words: "5 to 150 in steps of 5" for an even run of
// four or more, else the values themselves.
function listText(values) {
  const step = values[1] - values[0];
  const even = values.length >= 4 && step > 0 &&
    values.every((v, k) => k === 0 || v - values[k - 1] === step);
  return even
    ? values[0] + " to " + values[values.length - 1] + (step > 1 ? " in steps of " + step : "")
    : values.join(", ");
}

// A file name as one word of a shell command.
function shellWord(text) {
  return /^[\w.\/-]+$/.test(text) ? text : "'" + text.replace(/'/g, "'\\''") + "'";
}

function start() {
  const trials = sweep.rows.reduce((t, r) =>
    t + (sweep.random ? r[F.trials] / r[F.k] : r[F.pic] === 0 ? r[F.trials] : 0), 0);
  const seeds = sweep.lastSeed - sweep.firstSeed + 1;
  $("settings").textContent = trials.toLocaleString("en") + " trials of pat2d's run: iterations " +
    listText(sweep.iterations) + (sweep.random ? "; pictures " + listText(sweep.pictures) : "") +
    "; noise levels " + listText(sweep.noiseLevels) + "; noise iterations " +
    listText(sweep.noiseIterations) + "; seeds " + sweep.firstSeed + " to " + sweep.lastSeed +
    " (" + seeds.toLocaleString("en") + " per answer set); storing " + source() + ".";
  if (sweep.random) capacityView();
  else damageView();
  const nl = sweep.noiseLevels[Math.floor(sweep.noiseLevels.length / 2)];
  const stored = sweep.random
    ? " --random-pictures " + sweep.pictures[Math.floor(sweep.pictures.length / 2)]
    : sweep.pictureFile ? " --pictures " + shellWord(sweep.pictureFile) : "";
  $("replay").textContent =
    "pat2d-replay --seed SEED" + (sweep.random ? " --random-pictures K" : stored) +
    " ITERATIONS NOISE_LEVEL NOISE_ITERATIONS --html replay.html\n" +
    "pat2d-replay --seed " + sweep.firstSeed + stored + " " + sweep.iterations[0] + " " + nl +
    " " + sweep.noiseIterations[0] + " --html replay.html";
}

start();
