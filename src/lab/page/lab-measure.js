// pat2d-lab's measure view: a sweep of the stored pictures (damage) or of
// random ones (capacity), run in Web Workers, each with its own engine; the
// page's engine sums their pieces into the table, which the shared charts
// draw as it grows. A chart point lists its trials, and a trial opens in
// the recall view. Trials, sums and the table are the engine's. The form's
// choices travel in the link (measureLink, measureFromLink).
import { $ } from "../../common/page/base.js";
import { fieldDefault, ruleOf } from "./lab-fields.js";
import { F, answerSets, measure, measureDraw } from "../../common/page/measure.js";
import { download } from "./lab-files.js";
import { lab, sizeOption } from "./lab-state.js";
import { startEngineWorker } from "./lab-workers.js";
import { ask } from "./protocol.js";

const confirmAbove = 1e6;  // trials: a request beyond this asks first
const pieceMs = 150;       // aim for a piece of trials per worker message
const drawEveryMs = 300;   // redraw the charts at most this often, and at most a tenth of the time
const pointSeeds = 24;     // trials listed for a point

const measuring = {
  options: null,     // the engine's sweep options of the table shown
  kind: "damage",    // of the table shown: damage or capacity
  source: null,      // the stored pictures it measured: { kind, pictures }
  trials: 0,         // that the table asks for
  answerSets: 0,
  workers: [],       // running, or none
  workerCount: 0,    // that the measure started
  next: 0,           // the next trial to hand out
  done: 0,           // trials summed into the table
  started: 0,        // performance.now() at the start
  steadyAt: 0,       // performance.now() when the first piece came back, or 0
  steadyDone: 0,     // trials done then: the rate is measured from there, past the
                     // workers' start, which would make the first estimates far too long
  begun: 0,          // workers whose engine has begun the sweep
  ticker: 0,         // the progress line's clock, while running
  ended: 0,          // and at the end, or 0 while running
  partial: false,    // cancelled before every trial was done
  drawn: 0,          // performance.now() of the last drawing
  drawMs: 0,         // and how long it took
  drawPending: false,
  point: null,       // the answers whose trials are listed
  shown: false,      // the charts are of the form's choices, measured to the end
  changed: () => {}, // tells the page that the choices changed (its link)
  pointWorker: null, // runs the trials of points, for the table shown
  pointAsked: 0,     // the number of the last point asked for
  open: null,        // opens a trial in the recall view (measureInit's argument)
};

function measureKind() {
  return document.querySelector("input[name=measureKind]:checked").value;
}

// The engine's sweep options for the form, and the pictures they store.
function measureOptions() {
  const value = (id) => $(id).value;
  const ticked = (id) => [...$(id).querySelectorAll("input:checked")].map((c) => c.value)
    .join(",");
  const options = { iterations: value("mIterations"), noise: value("mNoise"),
    noiseIterations: value("mNoiseIterations"), seeds: value("mSeeds") };
  // Rules and orders are named only where they are not pat2d's alone, as
  // pat2d-sweep's table then gains its two columns. None ticked is an empty
  // list, which the engine refuses as the tool does.
  if (ticked("mRules") !== fieldDefault("sweep", "rule") ||
    ticked("mUpdates") !== fieldDefault("sweep", "update")) {
    options.rule = ticked("mRules");
    options.update = ticked("mUpdates");
  }
  // A rule of one order alone (continuous, in the sync order) runs in it
  // whatever the orders ticked: the orders left at their default are not
  // named, as the tool takes them. A rule whose state is real reads no
  // iterations: left at their default, the tool takes one of them.
  const rules = ticked("mRules").split(",").map(ruleOf);
  if (rules.some((rule) => rule.orderWhy) &&
    ticked("mUpdates") === fieldDefault("sweep", "update")) delete options.update;
  if (rules.some((rule) => rule.real) && value("mIterations") === $("mIterations").defaultValue) {
    delete options.iterations;
  }
  // The heat, where its fields are filled in: else pat2d's own recall, and
  // the table as before.
  // So are the known cells and the clamping: else every cell is known and
  // held, and the table as before.
  for (const [key, id] of [["temperature", "mTemperatures"], ["anneal", "mAnneal"],
    ["sweeps", "mSweeps"], ["known", "mKnown"], ["clamp", "mClamp"], ["beta", "mBetas"],
    ["steps", "mSteps"]]) {
    if (value(id).trim() !== "") options[key] = value(id).trim();
  }
  if (measureKind() === "capacity") {
    options.randomPictures = value("mPictures");
    options.size = sizeOption();
  } else if (lab.source.kind !== "table") {
    // The pictures as their cells: the engine takes them as they are.
    options.cells = lab.pictures;
    options.rows = lab.rows;
    options.columns = lab.columns;
    options.pictureName = "pictures.txt";
  }
  return options;
}

// The pat2d-sweep command that writes the same table.
function measureCommand(options) {
  return lab.engine.sweepCommand(options) + " --csv sweep.csv" +
    (options.cells !== undefined ? "\n# after saving the pictures as pictures.txt" : "");
}

const countText = (n) => Math.round(n).toLocaleString("en");

function durationText(seconds) {
  const whole = Math.round(seconds);
  if (seconds < 10) return seconds.toFixed(1) + " s";
  if (whole < 60) return whole + " s";
  if (whole < 3600) return Math.floor(whole / 60) + " min " + String(whole % 60).padStart(2, "0") +
    " s";
  return Math.floor(whole / 3600) + " h " + String(Math.floor(whole / 60) % 60).padStart(2, "0") +
    " min";
}

// A rate of trials: per second, or below one a second, the time a trial takes.
function rateText(perSecond) {
  if (perSecond >= 10) return countText(perSecond) + " per second";
  if (perSecond >= 1) return perSecond.toFixed(1) + " per second";
  return durationText(1 / perSecond) + " a trial";
}

function showProgress() {
  const m = measuring;
  const seconds = ((m.ended || performance.now()) - m.started) / 1000;
  const rate = seconds > 0 ? m.done / seconds : 0;
  const workers = m.workerCount + (m.workerCount === 1 ? " worker" : " workers");
  let text;
  if (m.partial) {
    text = "Partial: cancelled after " + countText(m.done) + " of " + countText(m.trials) +
      " trials; the charts and the saved table hold these trials only.";
  } else if (m.ended) {
    text = countText(m.trials) + " trials in " + durationText(seconds) + (m.trials > 0
      ? " (" + rateText(rate) + ", " + workers + ")." : ".");
  } else if (m.done === 0) {
    // Before the first trials come back: what is under way, and since when.
    text = "Under way for " + durationText(seconds) + ": " + (m.begun < m.workerCount
      ? "starting " + workers + ", each loading the engine and the pictures"
      : "the first trials are running in " + workers) + "; 0 of " + countText(m.trials) +
      " trials done.";
  } else {
    // The rate and the time left are said once a second of steady work
    // has been measured; before that, the count and the time so far.
    const steady = m.steadyAt ? (performance.now() - m.steadyAt) / 1000 : 0;
    const steadyRate = steady >= 1 ? (m.done - m.steadyDone) / steady : 0;
    text = countText(m.done) + " of " + countText(m.trials) + " trials" + (steadyRate > 0
      ? ", " + rateText(steadyRate) + ", " + durationText((m.trials - m.done) / steadyRate) +
        " left" : ", " + durationText(seconds) + " so far") + ".";
  }
  $("measureProgress").textContent = text;
  $("measureResults").dataset.partial = String(m.partial);
}

// Draws the table as it is. While trials come back it draws at most every
// drawEveryMs, and waits ten times as long as a drawing took: the workers
// share the machine's cores with the page.
function drawTable(now) {
  const m = measuring;
  const wait = Math.max(drawEveryMs, 10 * m.drawMs) - (performance.now() - m.drawn);
  if (!now && wait > 0) {
    if (!m.drawPending) {
      m.drawPending = true;
      setTimeout(() => { m.drawPending = false; drawTable(true); }, wait);
    }
    return;
  }
  m.drawn = performance.now();
  $("measureResults").hidden = false;
  measureDraw(JSON.parse(lab.engine.sweepTable("json")));
  fillPointSets();
  showProgress();
  m.drawMs = performance.now() - m.drawn;
}

// Starts a worker and begins the sweep in it; failed(message) is told
// when the worker's engine refuses it, begun() when it has begun.
function startWorker(options, failed, begun = () => {}) {
  const w = startEngineWorker();
  ask(w, "begin", { options }).then((reply) => {
    if (reply.kind === "error") failed(reply.message);
    else begun();
  }, () => {});
  return w;
}

function stopWorkers() {
  measuring.workers.forEach((w) => w.terminate());
  measuring.workers = [];
  clearInterval(measuring.ticker);
  measuring.ticker = 0;
  $("measureStart").disabled = false;
  $("measureCancel").disabled = true;
}

function finishMeasure(partial) {
  const m = measuring;
  stopWorkers();
  m.ended = performance.now();
  m.partial = partial;
  m.shown = !partial;
  m.changed();
  $("measureSave").disabled = m.done === 0;
  drawTable(true);
}

// Ends the measure, partial, with message, if worker w is one of its own.
function measureFailed(w, message) {
  if (!measuring.workers.includes(w)) return;
  $("measureMessage").textContent = message;
  finishMeasure(true);
}

// Sums worker w's piece of trials (its reply to run) into the table, and
// hands it the next piece, or ends the measure when every trial is done.
function pieceDone(w, reply) {
  const m = measuring;
  if (!m.workers.includes(w)) return;
  if (reply.kind === "error") {
    measureFailed(w, reply.message);
    return;
  }
  lab.engine.sweepMerge(reply.piece);
  m.done += reply.count;
  if (!m.steadyAt) {
    m.steadyAt = performance.now();
    m.steadyDone = m.done;
  }
  w.size = Math.max(1, Math.min(1e6, Math.round(w.size * pieceMs / Math.max(reply.ms, 1))));
  if (m.done >= m.trials) {
    finishMeasure(false);
    return;
  }
  handOut(w);
  drawTable(false);
}

// Hands worker w its next piece of trials, sized so that it takes about
// pieceMs at the rate it has shown.
function handOut(w) {
  const m = measuring;
  if (m.next >= m.trials) return;
  const count = Math.min(w.size, m.trials - m.next);
  ask(w, "run", { first: m.next, count }).then((reply) => pieceDone(w, reply),
    (e) => measureFailed(w, "A worker failed: " + e.message));
  m.next += count;
}

// Starts a worker that measures: it runs the pieces that it is handed, the
// first of one trial, so that the count moves soon however slow a trial is
// (pieceDone sizes the next ones by the time they take).
function startMeasuring(options) {
  const w = startWorker(options, (message) => measureFailed(w, message), () => {
    if (!measuring.workers.includes(w)) return;
    measuring.begun++;
    showProgress();
  });
  w.size = 1;
  return w;
}

// Checks the form with the page's engine, which begins its table; a large
// request asks first unless confirmed. Then starts the workers.
function startMeasure(confirmed) {
  const options = measureOptions();
  let begun;
  try {
    begun = lab.engine.sweepBegin(options);
  } catch (e) {
    $("measureMessage").textContent = e.message;
    return;
  }
  // Workers: a whole number from 1 to 64; left empty, one per core.
  const workersText = $("mWorkers").value.trim();
  const count = workersText === "" ? Math.min(64, navigator.hardwareConcurrency || 2)
    : /^-?[0-9]+$/.test(workersText) ? Number(workersText) : NaN;
  if (!(count >= 1 && count <= 64)) {
    $("measureMessage").textContent = "workers: " + (Number.isNaN(count)
      ? "'" + workersText + "' is not a whole number" : count + " is outside 1 to 64");
    return;
  }
  $("measureMessage").textContent = "";
  $("measureCommand").textContent = measureCommand(options);
  if (begun.trials > confirmAbove && !confirmed) {
    $("measureConfirmText").textContent = "This asks for " + countText(begun.trials) +
      " trials, which may take a long time in a page.";
    $("measureConfirm").hidden = false;
    $("measureAnyway").focus();
    return;
  }
  $("measureConfirm").hidden = true;
  stopWorkers();
  if (measuring.pointWorker) measuring.pointWorker.terminate();
  measuring.pointWorker = null;
  $("mWorkers").value = String(count);
  Object.assign(measuring, { options, kind: measureKind(), trials: begun.trials,
    answerSets: begun.answerSets, next: 0,
    done: 0, started: performance.now(), steadyAt: 0, steadyDone: 0, begun: 0, ended: 0,
    partial: false, drawn: 0, drawMs: 0, point: null, shown: false,
    workerCount: Math.min(count, begun.trials),
    source: { kind: lab.source.kind, pictures: lab.pictures.slice(), rows: lab.rows,
      columns: lab.columns } });
  for (let k = 0; k < measuring.workerCount; k++) {
    const w = startMeasuring(options);
    measuring.workers.push(w);
    handOut(w);
  }
  $("measureStart").disabled = true;
  $("measureCancel").disabled = false;
  $("measureSave").disabled = true;
  $("pointTrials").textContent = "";
  $("pointSummary").textContent = "";
  measuring.changed();
  showProgress();
  // The line's clock moves while nothing comes back.
  measuring.ticker = setInterval(() => { if (!measuring.ended) showProgress(); }, 500);
  if (begun.trials === 0) finishMeasure(false);
}

function saveTable() {
  download(measuring.partial ? "pat2d-sweep-partial.csv" : "pat2d-sweep.csv", "text/csv",
    lab.engine.sweepTable("csv"));
}

// ---- the trials of a point ----------------------------------------------------

// A point's answers as the menu's value; its temperature only where the table has them.
// A beta's index follows, marked "b", where the table has them.
const pointKey = (p) => [p.iterations, p.noiseLevel, p.noiseIterations, p.pictures,
  p.ruleAt || 0, p.updateAt || 0].concat(p.temperatureAt === undefined ? []
  : [p.temperatureAt]).concat(p.betaAt === undefined ? [] : ["b" + p.betaAt]).join(",");

// The words for a point's rule and order, where the sweep tried several.
const pointChoice = (p) => (measure.data.rules.length * measure.data.updates.length > 1
  ? ", " + measure.data.rules[p.ruleAt || 0] + " " + measure.data.updates[p.updateAt || 0] : "");
// The words for a point's temperature, where the table has them.
// And its beta, under a rule that reads one.
const pointHeat = (p) => (measure.data.temperatures
  ? ", temperature " + measure.data.temperatures[p.temperatureAt || 0] : "") +
  (measure.data.betas && ruleOf(measure.data.rules[p.ruleAt || 0]).real
    ? ", \u03b2 " + measure.data.betas[p.betaAt || 0] : "");
const outcomeWords = ["restored", "inverse", "other picture", "spurious"];

// The menu of answer sets that trials have reached, kept while it is the same.
function fillPointSets() {
  const data = measure.data;
  const seen = new Map();
  for (const r of data.rows) {
    const p = { iterations: r[F.iterations], noiseLevel: r[F.noiseLevel],
      noiseIterations: r[F.noiseIterations], pictures: r[F.pictures], ruleAt: r[F.rule],
      updateAt: r[F.update] };
    if (F.temperature !== undefined) {
      p.temperatureAt = r[F.temperature];
      p.temperature = data.temperatures[p.temperatureAt];
    }
    if (F.beta !== undefined) p.betaAt = r[F.beta];
    seen.set(pointKey(p), p);
  }
  const select = $("pointSet");
  const keys = Array.from(seen.keys());
  if (select.dataset.keys !== keys.join(";")) {
    const chosen = select.value;
    select.textContent = "";
    for (const [key, p] of seen) {
      const option = document.createElement("option");
      option.value = key;
      option.textContent = "iterations " + p.iterations + ", noise level " + p.noiseLevel +
        ", noise iterations " + p.noiseIterations + (data.random ? ", K = " + p.pictures : "") +
        pointChoice(p) + pointHeat(p);
      select.appendChild(option);
    }
    select.dataset.keys = keys.join(";");
    if (seen.has(chosen)) select.value = chosen;
  }
  const pictures = data.random ? 0 : data.pictures[0];
  $("pointPictureLabel").hidden = data.random;
  if ($("pointPicture").options.length !== pictures + 1) {
    $("pointPicture").textContent = "";
    for (let p = -1; p < pictures; p++) {
      const option = document.createElement("option");
      option.value = String(p);
      option.textContent = p < 0 ? "all" : String(p);
      $("pointPicture").appendChild(option);
    }
  }
}

// Asks for the first trials of point (answers, and picture p or -1 for
// all) from a worker of their own, as they may take a while with many
// pictures; the list shows the answer to the last point asked for.
function showPoint(point) {
  const m = measuring;
  m.point = point;
  $("pointSet").value = pointKey(point);
  $("pointPicture").value = String(point.picture);
  if (!m.pointWorker) {
    const worker = startWorker(m.options, (message) => {
      if (worker === m.pointWorker) $("pointSummary").textContent = message;
    });
    m.pointWorker = worker;
  }
  const worker = m.pointWorker;
  const firstSeed = measure.data.firstSeed;
  const seeds = Math.min(pointSeeds, measure.data.lastSeed - firstSeed + 1);
  const asked = ++m.pointAsked;
  // The known share and clamping chosen in the charts' menus, where the table has them.
  const cue = measure.data.clamps ? { knownAt: measure.known || 0, clampAt: measure.clamp || 0 }
    : {};
  const answers = { ...point, ...cue };
  ask(worker, "point", { answers, firstSeed, count: seeds }).then((reply) => {
    if (worker !== m.pointWorker) return;
    if (reply.kind === "error") $("pointSummary").textContent = reply.message;
    else if (asked === m.pointAsked) listTrials(m.point, reply.trials);
  }, (e) => {
    if (worker === m.pointWorker) $("pointSummary").textContent = "A worker failed: " + e.message;
  });
  $("pointSummary").textContent = "Running the trials of the point\u2026";
}

// Lists the trials of point: for each seed where the noisy copies settled;
// a trial opens in the recall view.
function listTrials(point, trials) {
  const firstSeed = measure.data.firstSeed;
  const seeds = Math.min(pointSeeds, measure.data.lastSeed - firstSeed + 1);
  const list = $("pointTrials");
  list.textContent = "";
  const shown = trials.filter((t) => point.picture < 0 || t.picture === point.picture);
  for (let s = firstSeed; s < firstSeed + seeds; s++) {
    const mine = shown.filter((t) => t.seed === s);
    const lost = mine.find((t) => t.outcome !== 0);
    const button = document.createElement("button");
    button.className = "trial " + (lost ? "lost" : "back");
    const restored = mine.length - mine.filter((t) => t.outcome !== 0).length;
    button.textContent = "seed " + s + ": " + (mine.length === 1
      ? outcomeWords[mine[0].outcome] : restored + " of " + mine.length + " restored");
    const open = lost || mine[0];
    button.title = "Open the noisy copy of picture " + open.picture + " with seed " + s +
      " in the recall view";
    button.dataset.seed = String(s);
    button.dataset.picture = String(open.picture);
    button.addEventListener("click", () => openTrial(point, s, open.picture));
    list.appendChild(button);
  }
  $("pointSummary").textContent = "The first " + seeds + " seeds of " +
    (point.picture < 0 ? "all pictures" : "picture " + point.picture) + " at iterations " +
    point.iterations + ", noise level " + point.noiseLevel + ", noise iterations " +
    point.noiseIterations + (measuring.kind === "capacity" ? ", K = " + point.pictures : "") +
    pointChoice(point) + pointHeat(point) + ". A trial opens the noisy copy of " + (point.picture < 0 ? "its first lost picture" :
      "the picture") + ".";
}

// Opens a trial in the recall view: the pictures that were measured (K
// random ones from the seed, for capacity), the answers and the seed, and
// the noisy copy of picture p.
function openTrial(point, seed, p) {
  let source = { kind: "table" };
  let pictures = null;
  if (measuring.kind === "capacity") {
    source = { kind: "random", count: point.pictures };
  } else if (measuring.source.kind !== "table") {
    // Random pictures of the page would be drawn again from the new seed:
    // the measured ones are kept as drawn pictures.
    source = { kind: "drawn" };
    pictures = measuring.source.pictures.slice();
  }
  // The heat of the point: its temperature, or the sweep's annealing, and
  // the sweep's sweeps.
  const options = measuring.options;
  const heat = { temperature: options.anneal ?? (measure.data.temperatures
    ? measure.data.temperatures[point.temperatureAt || 0] : 0),
  anneal: options.anneal !== undefined, sweeps: options.sweeps };
  // The beta of the point and the sweep's steps, where the table has them.
  const beta = measure.data.betas && ruleOf(measure.data.rules[point.ruleAt || 0]).real
    ? { beta: measure.data.betas[point.betaAt || 0],
      steps: measure.data.steps > 0 ? measure.data.steps : undefined } : {};
  measuring.open({ source, pictures, rows: measuring.source.rows,
    columns: measuring.source.columns, picture: p, answers: { iterations: point.iterations,
    noiseLevel: point.noiseLevel, noiseIterations: point.noiseIterations, seed,
    rule: measure.data.rules[point.ruleAt || 0],
    update: measure.data.updates[point.updateAt || 0] }, heat, beta, cue: cueOfCharts() });
}

// The partial cue of the charts: the known share and clamping chosen in
// their menus, where the table has them, as the recall view's cue.
function cueOfCharts() {
  const data = measure.data;
  if (!data.clamps) return {};
  return { known: data.known && !data.hide ? data.known[measure.known] : undefined,
    hide: data.hide || undefined, clamp: data.clamps[measure.clamp] ? "on" : "off" };
}

// ---- the choices in the link --------------------------------------------------

// The form's fields and the link's names for them.
const linkFields = [["mi", "mIterations"], ["mn", "mNoise"], ["mni", "mNoiseIterations"],
  ["ms", "mSeeds"], ["mk", "mPictures"], ["mt", "mTemperatures"], ["ma", "mAnneal"],
  ["msw", "mSweeps"], ["mkn", "mKnown"], ["mcl", "mClamp"], ["mb", "mBetas"], ["mst", "mSteps"]];
const linkBoxes = [["mr", "mRules"], ["mu", "mUpdates"]];
const ticked = (id, which) => [...$(id).querySelectorAll("input")].filter(which)
  .map((c) => c.value).join(",");
// Commas and colons, the lists' own signs, stay readable in the link.
const linkText = (text) => encodeURIComponent(text).replace(/%2C/g, ",").replace(/%3A/g, ":");

// The measure view's choices for the link: the kind, the lists and the
// rules and orders ticked, each only where it is not the form's own
// default, and "measured" while the charts shown are of them; with words
// that say what it holds (empty for none).
export function measureLink() {
  let fragment = "";
  if (measureKind() !== "damage") fragment += "&measure=" + measureKind();
  for (const [name, id] of linkFields) {
    if ($(id).value !== $(id).defaultValue) fragment += "&" + name + "=" + linkText($(id).value);
  }
  for (const [name, id] of linkBoxes) {
    const now = ticked(id, (c) => c.checked);
    if (now !== ticked(id, (c) => c.defaultChecked)) fragment += "&" + name + "=" + linkText(now);
  }
  if (measuring.shown) fragment += "&measured=1";
  const words = fragment === "" ? "" : "the measure view's " + measureKind() + " choices" +
    (measuring.shown ? ", measured on opening" : "");
  return { fragment, words };
}

// Takes the measure view's choices from the link's params into the form,
// and measures them when the link says they were measured; returns a
// sentence for each part that cannot be taken.
export function measureFromLink(params) {
  const refused = [];
  const kind = params.get("measure");
  if (kind === "damage" || kind === "capacity") {
    document.querySelector(`input[name=measureKind][value=${kind}]`).checked = true;
  } else if (kind !== null) {
    refused.push("The link's measure " + kind + " is neither damage nor capacity; this is " +
      "damage.");
  }
  $("mPicturesLabel").hidden = measureKind() !== "capacity";
  for (const [name, id] of linkFields) {
    if (params.has(name)) $(id).value = params.get(name);
  }
  for (const [name, id] of linkBoxes) {
    if (!params.has(name)) continue;
    // A name the boxes lack is said; the engine would refuse it as the tool does.
    const names = params.get(name) === "" ? [] : params.get(name).split(",");
    const boxes = [...$(id).querySelectorAll("input")];
    const unknown = names.filter((n) => !boxes.some((c) => c.value === n));
    if (unknown.length > 0) {
      refused.push("The link's " + (id === "mRules" ? "rules" : "update orders") +
        " to compare name " + unknown.join(", ") + ", which the measure view does not have; " +
        "the others are ticked.");
    }
    boxes.forEach((c) => { c.checked = names.includes(c.value); });
  }
  if (params.get("measured") === "1") startMeasure(false);
  return refused;
}

// Sets the measure view up; open(trial) opens a listed trial in the recall
// view, trial being { source, pictures (or null), picture, answers, heat, cue };
// changed() is told when its choices change, for the link.
export function measureInit(open, changed) {
  measuring.open = open;
  measuring.changed = changed;
  // A choice changed: the charts shown are no longer of the form's choices.
  const edited = () => {
    measuring.shown = false;
    changed();
  };
  for (const [, id] of linkFields) {
    $(id).addEventListener("input", edited);
  }
  for (const id of ["mRules", "mUpdates"]) $(id).addEventListener("change", edited);
  $("mWorkers").value = String(navigator.hardwareConcurrency || 2);
  const kindChanged = () => {
    $("mPicturesLabel").hidden = measureKind() !== "capacity";
  };
  document.querySelectorAll("input[name=measureKind]").forEach((r) =>
    r.addEventListener("change", () => { kindChanged(); edited(); }));
  kindChanged();
  $("measureStart").addEventListener("click", () => startMeasure(false));
  $("measureAnyway").addEventListener("click", () => startMeasure(true));
  $("measureCancel").addEventListener("click", () => finishMeasure(true));
  $("measureSave").addEventListener("click", saveTable);
  const pointFromMenus = () => {
    const items = $("pointSet").value.split(",");
    const betaItem = items.find((item) => item.startsWith("b"));
    const [iterations, noiseLevel, noiseIterations, pictures, ruleAt, updateAt, temperatureAt] =
      items.filter((item) => item !== betaItem).map(Number);
    if (!iterations) return;
    const heat = measure.data.temperatures
      ? { temperatureAt, temperature: measure.data.temperatures[temperatureAt] } : {};
    const beta = betaItem ? { betaAt: Number(betaItem.slice(1)) } : {};
    showPoint({ iterations, noiseLevel, noiseIterations, pictures, ruleAt, updateAt, ...heat,
      ...beta, picture: Number($("pointPicture").value) });
  };
  $("pointSet").addEventListener("change", pointFromMenus);
  $("pointPicture").addEventListener("change", pointFromMenus);
  measure.onPoint = showPoint;
}
