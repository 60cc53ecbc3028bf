// The sweep's charts: per iterations value, the share of each picture that
// came back against the damage, and where the rest settled; then the share of
// recalls that stopped before a fixed point.
"use strict";

const sweep = pageData;
const cells = 250;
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
  spurious: 8, unstable: 9, damage: 10, changes: 11 };

// The answer sets of one iterations value, each with its six rows, ordered
// by mean damage.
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

// Share restored per picture, with its Wilson band.
function restoredChart(el, sets) {
  const xs = sets.map((s) => s.damage);
  const data = [xs], series = [{ label: "damage" }], bands = [];
  for (let p = 0; p < 6; p++) {
    const rows = sets.map((s) => s.rows[p]);
    const bounds = rows.map((r) => wilson(r[F.restored], r[F.trials]));
    data.push(rows.map((r) => r[F.restored] / r[F.trials]));
    series.push({ label: "picture " + p, stroke: pageColours[p], width: 2,
      value: (u, v) => percent(v) });
    data.push(bounds.map((b) => b[1]), bounds.map((b) => b[0]));
    series.push({ label: "upper", stroke: "transparent", points: { show: false } },
      { label: "lower", stroke: "transparent", points: { show: false } });
    const upper = series.length - 2;
    bands.push({ series: [upper, upper + 1], fill: pageColours[p] + "22" });
  }
  return pageChart(el, { height: 260, legend: { show: false }, series, bands,
    scales: { x: { time: false }, y: { range: [0, 1] } }, axes: axes("restored") }, data);
}

// Where the noisy copies settled, pooled over the six pictures.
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
  for (let p = 0; p < 6; p++) {
    const row = body.insertRow();
    const name = row.insertCell();
    const dot = document.createElement("i");
    dot.style.background = pageColours[p];
    name.append(dot, "picture " + p);
    perIt.forEach((sets) => {
      const d = reach(sets, p, 0.9);
      const most = sets[sets.length - 1].damage;
      row.insertCell().textContent = d == null || d === 0 ? "none"
        : d === most ? "\u2265 " + d.toFixed(1) + " cells (all tried)"
          : "up to " + d.toFixed(1) + " cells";
    });
  }
}

function start() {
  const trials = sweep.rows.reduce((t, r) => t + (r[F.pic] === 0 ? r[F.trials] : 0), 0);
  const seeds = sweep.lastSeed - sweep.firstSeed + 1;
  $("settings").textContent = trials.toLocaleString("en") + " trials of pat2d's run: iterations " +
    sweep.iterations.join(", ") + "; noise levels " + sweep.noiseLevels.join(", ") +
    "; noise iterations " + sweep.noiseIterations.join(", ") + "; seeds " + sweep.firstSeed +
    " to " + sweep.lastSeed + " (" + seeds.toLocaleString("en") + " per answer set).";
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
    holder.appendChild(card);
    const sets = answerSets(it);
    const legends = card.querySelectorAll(".legend");
    restoredChart(card.querySelector(".restored"), sets);
    legend(legends[0], [0, 1, 2, 3, 4, 5].map((p) => "picture " + p), pageColours);
    outcomeChart(card.querySelector(".outcomes"), sets);
    legend(legends[1], outcomeNames, outcomeColours);
  }
  unstableChart();
  const nl = sweep.noiseLevels[Math.floor(sweep.noiseLevels.length / 2)];
  $("replay").textContent =
    "pat2d-replay --seed SEED ITERATIONS NOISE_LEVEL NOISE_ITERATIONS --html replay.html\n" +
    "pat2d-replay --seed " + sweep.firstSeed + " " + sweep.iterations[0] + " " + nl + " " +
    sweep.noiseIterations[0] + " --html replay.html";
}

start();
