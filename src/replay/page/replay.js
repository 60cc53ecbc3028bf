// The replay player: one presentation at a time, its changing steps applied
// to the presented picture one by one, with the energy and the overlaps.
"use strict";

const data = pageData;
const cellCount = data.rows * data.columns;
const stored = data.stored.map((bits) => Array.from(bits, (b) => (b === "1" ? 1 : -1)));

const view = {
  n: 0,          // presentation shown
  k: 0,          // changes applied, 0 = as presented
  state: [],     // the state after k changes
  timer: null,   // the play timer, while playing
  flipped: -1,   // the neuron the last step changed
  charts: [],
};

const shownMost = 6;  // overlap lines drawn at most

// The points of the charts for presentation n: the presented state, then
// the state after each change. A change of neuron r to state s moves the
// overlap sum with picture q by 2 s x(r; q). With more stored pictures than
// lines, the presented picture is drawn with the others that come nearest
// to the state at any point, by the largest |m(q)|.
function series(n) {
  const p = data.presentations[n];
  const overlap = p.overlaps.slice();
  const xs = [0], energy = [p.energy], ms = overlap.map((o) => [o / cellCount]);
  for (const [step, neuron, state, e] of p.changes) {
    xs.push(step);
    energy.push(e);
    stored.forEach((x, q) => {
      overlap[q] += 2 * state * x[neuron];
      ms[q].push(overlap[q] / cellCount);
    });
  }
  let shown = stored.map((_, q) => q);
  if (stored.length > shownMost) {
    const reach = ms.map((m) => Math.max(...m.map(Math.abs)));
    shown = [p.picture].concat(shown.filter((q) => q !== p.picture)
      .sort((a, b) => reach[b] - reach[a] || a - b).slice(0, shownMost - 1));
  }
  return { xs, energy, ms, shown };
}

// Draws a vertical line at the current step.
const markerPlugin = {
  hooks: {
    draw: [(u) => {
      const p = data.presentations[view.n];
      const x = view.k === 0 ? 0 : p.changes[view.k - 1][0];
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

function buildCharts() {
  view.charts.forEach((c) => c.destroy());
  $("energyChart").textContent = "";
  $("overlapChart").textContent = "";
  const { xs, energy, ms, shown } = series(view.n);
  const p = data.presentations[view.n];
  const last = xs[xs.length - 1];
  const xScale = { time: false, range: () => [0, Math.max(1, Math.ceil(last * 1.02))] };
  const stepped = uPlot.paths.stepped({ align: 1 });
  const axes = (label, size) => [
    { label: "step", stroke: "#4b5563", grid: { stroke: "#e5e7eb" } },
    { label, stroke: "#4b5563", grid: { stroke: "#e5e7eb" }, size },
  ];
  view.charts = [
    pageChart($("energyChart"), {
      height: 210, plugins: [markerPlugin], legend: { show: false },
      scales: { x: xScale },
      axes: axes("energy", 70),
      series: [{ label: "step" }, { label: "energy", stroke: "#111827", width: 2, paths: stepped,
        points: { show: p.changes.length < 60 } }],
    }, [xs, energy]),
    pageChart($("overlapChart"), {
      height: 230, plugins: [markerPlugin], legend: { live: false },
      scales: { x: xScale, y: { range: [-1, 1] } },
      axes: axes("m(q)", 50),
      series: [{ label: "step" }].concat(shown.map((q, k) => ({
        label: "picture " + q, width: q === p.picture ? 3 : 1.5, paths: stepped,
        stroke: pageColours[stored.length > shownMost ? k : q], points: { show: false },
      }))),
    }, [xs].concat(shown.map((q) => ms[q]))),
  ];
  $("overlapTitle").textContent = stored.length > shownMost
    ? "Overlap m(q) with picture " + p.picture + " and the " + (shownMost - 1) +
      " other stored pictures that come nearest"
    : "Overlap m(q) with each stored picture";
  const quiet = p.steps - last;
  $("quiet").textContent = p.changes.length === 0
    ? "No step changed a neuron: the " + p.steps.toLocaleString("en") +
      " steps of the quiet run left the picture as it was."
    : "The last change came at step " + last.toLocaleString("en") + "; the quiet run of " +
      quiet.toLocaleString("en") + " steps after it changed nothing and is not drawn.";
}

function buildPicture() {
  const picture = $("picture");
  for (let i = 0; i < cellCount; i++) {
    const cell = document.createElement("div");
    cell.className = "cell";
    picture.appendChild(cell);
  }
}

function drawPicture() {
  const x = stored[data.presentations[view.n].picture];
  const cells = $("picture").children;
  let damage = 0;
  for (let i = 0; i < cellCount; i++) {
    const on = view.state[i] > 0, diff = view.state[i] !== x[i];
    damage += diff ? 1 : 0;
    cells[i].className = "cell" + (on ? " on" : "") + (diff ? " diff" : "") +
      (i === view.flipped ? " flip" : "");
  }
  return damage;
}

function show() {
  const p = data.presentations[view.n];
  const count = p.changes.length;
  const damage = drawPicture();
  const atEnd = view.k === count;
  const step = view.k === 0 ? 0 : p.changes[view.k - 1][0];
  const energy = view.k === 0 ? p.energy : p.changes[view.k - 1][3];
  $("step").textContent = atEnd
    ? step.toLocaleString("en") + " (of " + p.steps.toLocaleString("en") + ")"
    : step.toLocaleString("en");
  $("change").textContent = view.k + " of " + count;
  $("energy").textContent = energy.toLocaleString("en");
  $("damage").textContent = damage + (damage === 1 ? " cell" : " cells");
  $("verdict").textContent = atEnd ? p.verdict : "recalling\u2026";
  $("verdict").dataset.end = atEnd ? "1" : "0";
  $("scrub").max = count;
  $("scrub").value = view.k;
  $("picture").dataset.state = view.state.map((s) => (s > 0 ? "1" : "0")).join("");
  $("play").textContent = view.timer ? "pause" : "play";
  $("play").setAttribute("aria-label", view.timer ? "pause" : "play");
  view.charts.forEach((c) => c.redraw(false, false));
  history.replaceState(null, "", "#p=" + view.n + "&k=" + view.k);
}

// Moves to change k, applying or undoing the flips in between.
function go(k) {
  const changes = data.presentations[view.n].changes;
  k = Math.max(0, Math.min(changes.length, k));
  while (view.k < k) {
    const [, neuron, state] = changes[view.k++];
    view.state[neuron] = state;
    view.flipped = neuron;
  }
  while (view.k > k) {
    const [, neuron, state] = changes[--view.k];
    view.state[neuron] = -state;
    view.flipped = neuron;
  }
  if (k === 0) view.flipped = -1;
  show();
}

function choose(n, k) {
  pause();
  view.n = n;
  view.k = 0;
  view.flipped = -1;
  view.state = Array.from(data.presentations[n].presented, (b) => (b === "1" ? 1 : -1));
  $("presentation").value = String(n);
  buildCharts();
  go(k);
}

function pause() {
  if (view.timer) clearInterval(view.timer);
  view.timer = null;
}

function togglePlay() {
  if (view.timer) {
    pause();
    show();
    return;
  }
  const count = data.presentations[view.n].changes.length;
  if (view.k === count) go(0);
  view.timer = setInterval(() => {
    go(view.k + 1);
    if (view.k === data.presentations[view.n].changes.length) {
      pause();
      show();
    }
  }, 1000 / Number($("speed").value));
  show();
}

// "#p=7&k=12": presentation 7 after 12 changes.
function fromFragment() {
  const params = new URLSearchParams(location.hash.slice(1));
  const n = Number.parseInt(params.get("p"), 10);
  const k = Number.parseInt(params.get("k"), 10);
  return {
    n: n >= 0 && n < data.presentations.length ? n : stored.length,
    k: Number.isFinite(k) ? k : 0,
  };
}

function start() {
  const a = data.answers;
  $("settings").textContent = "The run of pat2d with answers " + a.iterations + ", " +
    a.noiseLevel + " and " + a.noiseIterations + ", seed " + a.seed + ", storing " +
    data.source + ". Choose a presentation and press play.";
  data.presentations.forEach((p, n) => {
    const option = document.createElement("option");
    option.value = String(n);
    option.textContent = p.label + " \u2014 " + p.changes.length + " changes";
    $("presentation").appendChild(option);
  });
  buildPicture();
  $("presentation").addEventListener("change", (e) => choose(Number(e.target.value), 0));
  $("scrub").addEventListener("input", (e) => { pause(); go(Number(e.target.value)); });
  $("start").addEventListener("click", () => { pause(); go(0); });
  $("back").addEventListener("click", () => { pause(); go(view.k - 1); });
  $("forward").addEventListener("click", () => { pause(); go(view.k + 1); });
  $("end").addEventListener("click", () => { pause(); go(Infinity); });
  $("play").addEventListener("click", togglePlay);
  $("speed").addEventListener("change", () => { if (view.timer) { pause(); togglePlay(); } });
  document.addEventListener("keydown", (e) => {
    const tag = e.target.tagName;
    if (e.altKey || e.ctrlKey || e.metaKey || tag === "SELECT") return;
    if (e.key === " " && tag !== "BUTTON") { e.preventDefault(); togglePlay(); }
    else if (tag === "INPUT") return;
    else if (e.key === "ArrowLeft") { e.preventDefault(); pause(); go(view.k - 1); }
    else if (e.key === "ArrowRight") { e.preventDefault(); pause(); go(view.k + 1); }
    else if (e.key === "Home") { e.preventDefault(); pause(); go(0); }
    else if (e.key === "End") { e.preventDefault(); pause(); go(Infinity); }
  });
  window.addEventListener("hashchange", () => {
    const at = fromFragment();
    if (at.n !== view.n) choose(at.n, at.k);
    else if (at.k !== view.k) go(at.k);
  });
  const at = fromFragment();
  choose(at.n, at.k);
}

start();
