// pat2d-lab: pictures drawn, opened or drawn at random; the network trained
// on them by the engine at every change; a damaged copy recalled in the
// shared player. Training, noise, recall, judging and parsing are the
// engine's (pat2d's C++ in WebAssembly); this script only draws and asks.
// Training and recording run in a worker, so that with many pictures and
// slow rules the page stays fluid; the latest request wins.

import { $ } from "../../common/page/base.js";
import { player, playerChoose, playerGo, playerInit, playerLoad }
  from "../../common/page/player.js";
import { measureInit } from "./lab-measure.js";
import { cellTotal, columnTotal, download, lab, mostPictures, pictureCount, startEngineWorker }
  from "./lab-state.js";

const storageKey = "pat2d-lab";

// ---- the engine's answers ---------------------------------------------------

function answers() {
  const value = (id) => $(id).value.trim();
  return { iterations: value("iterations"), noiseLevel: value("noiseLevel"),
    noiseIterations: value("noiseIterations"), seed: value("seed"), rule: value("rule"),
    update: value("update") };
}

// The engine's options for the stored pictures: none for pat2d's six, K for
// random ones, else the picture file.
function pictureOption() {
  if (lab.source.kind === "table") return {};
  if (lab.source.kind === "random") return { pictures: lab.source.count };
  return { pictures: lab.engine.grids(lab.pictures), pictureName: "pictures.txt" };
}

// The recording worker: one request at a time is with it; a request made
// meanwhile waits, and a later one takes its place. While a request is with
// it, the lab is marked aria-busy.
const recorder = {
  worker: null,
  busy: null,     // the resolve of the request with the worker, or null
  waiting: null,  // { request, resolve } to send next, or null
};

// Marks the lab busy while the worker records, for assistive technology
// and for tests that wait for the drawing.
function showBusy(busy) {
  document.querySelector("main.lab").setAttribute("aria-busy", String(busy));
}

// Sends the waiting request to the worker.
function sendWaiting() {
  const { request, resolve } = recorder.waiting;
  recorder.waiting = null;
  recorder.busy = resolve;
  showBusy(true);
  recorder.worker.postMessage(request);
}

// Asks the recording worker for request (worker.js's "play" or "recall");
// resolves to its answer, {kind: "trace", trace, ms} or {kind: "error",
// message}, or to null when a later request took its place.
function record(request) {
  return new Promise((resolve) => {
    if (recorder.waiting) recorder.waiting.resolve(null);
    recorder.waiting = { request, resolve };
    if (!recorder.busy) sendWaiting();
  });
}

function startRecorder() {
  recorder.worker = startEngineWorker();
  const answer = (reply) => {
    const resolve = recorder.busy;
    recorder.busy = null;
    if (recorder.waiting) {
      resolve(null);
      sendWaiting();
    } else {
      showBusy(false);
      resolve(reply);
    }
  };
  recorder.worker.onmessage = (e) => answer(e.data);
  recorder.worker.onerror = (e) => answer({ kind: "error",
    message: "The engine's worker failed: " + (e.message || "it could not start") });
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
  const reply = await record(whole ? { kind: "play", options, n }
    : { kind: "recall", options, copy: lab.handCopy, picture: lab.handPicture, marks });
  if (reply === null) return null;
  if (reply.kind === "error") {
    $("answerMessage").textContent = reply.message;
    return false;
  }
  const trace = reply.trace;
  $("answerMessage").textContent = "";
  $("limit").textContent = "Where theory puts this rule's limit for 250 neurons: " +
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
  return { pictures: lab.pictures.slice(), source: { ...lab.source }, current: lab.current };
}

function restore(shot) {
  lab.pictures = shot.pictures;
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

function drawThumb(canvas, bits) {
  const ctx = canvas.getContext("2d");
  const image = ctx.createImageData(10, 25);
  for (let i = 0; i < cellTotal; i++) {
    const v = bits[i] === "1" ? 17 : 255;
    image.data.set([v, v, v + (bits[i] === "1" ? 22 : 0), 255], 4 * i);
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
      canvas.width = 10;
      canvas.height = 25;
      const label = document.createElement("span");
      label.textContent = String(p);
      thumb.append(canvas, label, document.createElement("span"));
      thumb.addEventListener("click", () => choosePicture(p));
      strip.appendChild(thumb);
    }
    if (thumb.dataset.bits !== bits) {
      drawThumb(thumb.firstChild, bits);
      thumb.dataset.bits = bits;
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
  $("load").textContent = "K = " + count + ", load K / 250 = " + (count / 250).toFixed(3) +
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
  const recorded = player.data && !recorder.busy &&
    player.data.presentations[n] && player.data.presentations[n].presented !== undefined;
  if (lab.handCopy === null && recorded) {
    playerChoose(n, k);
  } else {
    lab.handCopy = null;
    await rerun(n, k);
  }
}

function drawEditor() {
  const bits = lab.pictures[lab.current];
  const cells = $("editor").children;
  for (let i = 0; i < cellTotal; i++) {
    cells[i].className = "cell" + (bits[i] === "1" ? " on" : "") +
      (i === lab.cursor ? " cursor" : "");
  }
  $("editor").setAttribute("aria-label", "picture " + lab.current +
    ": arrows move the cursor (row " + Math.floor(lab.cursor / 10) + ", column " +
    lab.cursor % 10 + "), space paints the cell");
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
  for (let i = 0; i < cellTotal; i++) {
    const cell = document.createElement("div");
    cell.className = "cell";
    cell.dataset.i = String(i);
    editor.appendChild(cell);
  }
  let stroke = null;  // the colour being painted, while a stroke lasts
  let last = -1;      // the cell the stroke reached last
  const cellAt = (e) => {
    const el = document.elementFromPoint(e.clientX, e.clientY);
    return el && el.parentElement === editor ? Number(el.dataset.i) : -1;
  };
  const paint = (i) => {
    if (i < 0 || (lab.pictures[lab.current][i] === "1") === stroke) return;
    setCell(lab.current, i, stroke);
    editor.children[i].classList.toggle("on", stroke);
  };
  // Paints every cell on the line from cell a to cell b (Bresenham's), so
  // that a fast stroke, whose events lie cells apart, leaves no gaps.
  const paintLine = (a, b) => {
    let r = Math.floor(a / columnTotal), c = a % columnTotal;
    const r1 = Math.floor(b / columnTotal), c1 = b % columnTotal;
    const dr = Math.abs(r1 - r), dc = Math.abs(c1 - c);
    const sr = r < r1 ? 1 : -1, sc = c < c1 ? 1 : -1;
    let err = dc - dr;
    for (;;) {
      paint(r * columnTotal + c);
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
    changed(false);
  };
  editor.addEventListener("pointerup", end);
  editor.addEventListener("pointercancel", end);
  editor.addEventListener("keydown", (e) => {
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -10, ArrowDown: 10 };
    if (e.key in moves && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      const next = lab.cursor + moves[e.key];
      const sideways = Math.abs(moves[e.key]) === 1;
      if (next >= 0 && next < cellTotal &&
          (!sideways || Math.floor(next / 10) === Math.floor(lab.cursor / 10))) {
        lab.cursor = next;
      }
      drawEditor();
    } else if (e.key === " " || e.key === "Enter") {
      e.preventDefault();
      const i = lab.cursor;
      edit(() => setCell(lab.current, i, lab.pictures[lab.current][i] !== "1"));
    }
  });
}

function randomPictures() {
  const count = Number.parseInt($("randomCount").value, 10);
  if (!(count >= 1 && count <= mostPictures)) {
    $("fileMessage").textContent = "K must be a whole number from 1 to 250.";
    return;
  }
  $("fileMessage").textContent = "";
  remember();
  lab.source = { kind: "random", count };
  lab.current = 0;
  changed(false);
}

function openFile(file) {
  const reader = new FileReader();
  reader.onload = () => {
    let pictures;
    try {
      pictures = lab.engine.parse(String(reader.result), file.name);
    } catch (e) {
      $("fileMessage").textContent = e.message;
      return;
    }
    $("fileMessage").textContent = "";
    remember();
    lab.pictures = pictures;
    lab.source = { kind: "drawn" };
    lab.current = 0;
    drawNow();
    changed(false);
  };
  reader.readAsText(file);
}

function saveFile() {
  download("pictures.txt", "text/plain", lab.engine.grids(lab.pictures));
}

// ---- keeping the pictures: local storage and the link -------------------------

function keep() {
  try {
    localStorage.setItem(storageKey, JSON.stringify({ pictures: lab.pictures,
      source: lab.source }));
  } catch {
    // A browser that keeps nothing still runs the lab.
  }
}

function kept() {
  try {
    const saved = JSON.parse(localStorage.getItem(storageKey));
    if (saved && Array.isArray(saved.pictures) && saved.pictures.length > 0 &&
        saved.pictures.length <= mostPictures &&
        saved.pictures.every((b) => typeof b === "string" && /^[01]{250}$/.test(b))) {
      return saved;
    }
  } catch {
    // Nothing kept, or something unreadable: start from pat2d's six.
  }
  return null;
}

// Pictures in a link: each one's 250 cells as 32 bytes of base64url, 43
// characters, back to back.
function packPictures(pictures) {
  return pictures.map((bits) => {
    const bytes = new Uint8Array(32);
    for (let i = 0; i < cellTotal; i++) if (bits[i] === "1") bytes[i >> 3] |= 128 >> (i & 7);
    return btoa(String.fromCharCode(...bytes)).replace(/\+/g, "-").replace(/\//g, "_")
      .slice(0, 43);
  }).join("");
}

function unpackPictures(text) {
  if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 43 !== 0) return null;
  const pictures = [];
  for (let at = 0; at < text.length && pictures.length < mostPictures; at += 43) {
    const raw = atob(text.slice(at, at + 43).replace(/-/g, "+").replace(/_/g, "/") + "=");
    let bits = "";
    for (let i = 0; i < cellTotal; i++) bits += (raw.charCodeAt(i >> 3) >> (7 - (i & 7))) & 1;
    pictures.push(bits);
  }
  return pictures;
}

function writeFragment() {
  const a = answers();
  let fragment = "seed=" + a.seed + "&a=" + a.iterations + "," + a.noiseLevel + "," +
    a.noiseIterations + "&p=" + player.n + "&k=" + player.k;
  if (lab.source.kind === "random") fragment += "&random=" + lab.source.count;
  if (lab.source.kind === "drawn") fragment += "&pics=" + packPictures(lab.pictures);
  if (a.rule !== "hebb") fragment += "&rule=" + encodeURIComponent(a.rule);
  if (a.update !== "random") fragment += "&update=" + a.update;
  if (lab.handCopy !== null) {
    fragment += "&copy=" + packPictures([lab.handCopy]) + "&of=" + lab.handPicture;
  }
  history.replaceState(null, "", "#" + fragment);
}

// Reads "#seed=S&a=I,N,M&p=P&k=C" (k=end: the last), with &random=K or
// &pics=... for other pictures than pat2d's six, &rule=R&update=U for
// another rule and order, and &copy=...&of=Q for a copy of picture Q
// damaged by hand (packed as the pictures are; p is then 0); returns where
// to start, and the engine's line for a rule or order that it refuses (the
// page then keeps hebb and random).
function readFragment() {
  const params = new URLSearchParams(location.hash.slice(1));
  let refused = "";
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
      refused = e.message;
    }
  }
  if (params.has("seed")) $("seed").value = params.get("seed");
  const a = (params.get("a") || "").split(",");
  if (a.length === 3) {
    $("iterations").value = a[0];
    $("noiseLevel").value = a[1];
    $("noiseIterations").value = a[2];
  }
  const random = Number.parseInt(params.get("random"), 10);
  const pics = params.has("pics") ? unpackPictures(params.get("pics")) : null;
  if (random >= 1 && random <= mostPictures) lab.source = { kind: "random", count: random };
  else if (pics && pics.length > 0) {
    lab.source = { kind: "drawn" };
    lab.pictures = pics;
  }
  const k = params.get("k");
  const copy = params.has("copy") ? unpackPictures(params.get("copy")) : null;
  const of = Number(params.get("of"));
  return {
    refused,
    copy: copy && copy.length === 1 && Number.isInteger(of) && of >= 0 ? { bits: copy[0], of }
      : null,
    p: params.get("p"),
    given: params.has("seed") || params.has("a") || params.has("random") || params.has("pics") ||
      params.has("rule") || params.has("update"),
    n: Number.parseInt(params.get("p"), 10),
    k: k === "end" ? Infinity : Number.parseInt(k, 10) || 0,
  };
}

// Opens a trial that the measure view lists (see measureInit).
function openTrial(trial) {
  remember();
  lab.source = trial.source;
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
      : lab.source.kind === "drawn" ? "" : undefined }) + " --html replay.html";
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
    $("answerMessage").textContent = refused + " (the link's answers; these are pat2d's)";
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
  if (at.refused) {
    $("answerMessage").textContent = at.refused + " (the link's; this is hebb with random updates)";
  }

  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  $("clear").addEventListener("click", () => edit(() => {
    lab.pictures[lab.current] = "0".repeat(cellTotal);
  }));
  $("invert").addEventListener("click", () => edit(() => {
    lab.pictures[lab.current] = Array.from(lab.pictures[lab.current],
      (b) => (b === "1" ? "0" : "1")).join("");
  }));
  $("add").addEventListener("click", () => edit(() => {
    lab.pictures.push("0".repeat(cellTotal));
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
    if (!lab.painting || e.target.parentElement !== $("picture")) return;
    const i = Array.prototype.indexOf.call($("picture").children, e.target);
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
