// pat2d-lab: pictures drawn, opened or drawn at random; the network trained
// on them by the engine at every change; a damaged copy recalled in the
// shared player. Training, noise, recall, judging and parsing are the
// engine's (pat2d's C++ in WebAssembly); this script only draws and asks.
// Training and recording run in a worker (lab-workers.js), so that with
// many pictures and slow rules the page stays fluid; the latest request
// wins. This module wires the page: the answers, the recording shown, the
// editor (lab-editor.js), files (lab-files.js), the link (lab-link.js), the
// partial cues (lab-cue.js) and the measure view (lab-measure.js).

import { $ } from "../../common/page/base.js";
import { player, playerChoose, playerGo, playerInit, playerLoad }
  from "../../common/page/player.js";
import { drawEditor, drawStrip, edit, editorInit, redo, remember, resize, setSize, undo }
  from "./lab-editor.js";
import { cueInit, cueOptions, setCue } from "./lab-cue.js";
import { fieldDefault, fieldsInit, ruleOf } from "./lab-fields.js";
import { betaInit, betaOptions, setBeta, showBeta, showOrder } from "./lab-beta.js";
import { filesInit, openFile, openPictures, saveFile, saveState } from "./lab-files.js";
import { answersWords, copyLink, forget, keep, kept, readFragment, writeFragment }
  from "./lab-link.js";
import { heatInit, heatOptions, setHeat, showHeat } from "./lab-heat.js";
import { drawLoupe, hideCopyHalf, loupeInit, setPainting } from "./lab-loupe.js";
import { measureFromLink, measureInit } from "./lab-measure.js";
import { cellCount, lab, mostPictures, pictureCount, sizeOption } from "./lab-state.js";
import { record, recording, startRecorder } from "./lab-workers.js";

// ---- the engine's answers ---------------------------------------------------

// The answers in the form, as the engine's options name them: the heat
// only above temperature 0, the cue only where some cells are unknown or
// not clamped; no update order under a rule of one order alone, and beta
// and steps only under a rule that reads them.
function answers() {
  const value = (id) => $(id).value.trim();
  const one = Boolean(ruleOf(value("rule")).orderWhy);
  return { iterations: value("iterations"), noiseLevel: value("noiseLevel"),
    noiseIterations: value("noiseIterations"), seed: value("seed"), rule: value("rule"),
    ...(one ? {} : { update: value("update") }), ...heatOptions(), ...betaOptions(),
    ...cueOptions() };
}

// The answers of the run shown, which the command and the link give: the
// form's until a run is shown.
function shownAnswers() {
  return lab.shown ?? answers();
}

// The engine's options for the stored pictures: none for pat2d's six, K for
// random ones, else the pictures' cells, which the worker's engine makes
// the picture file of (off the page's thread: at 64 x 64 it is megabytes).
function pictureOption() {
  if (lab.source.kind === "table") return {};
  if (lab.source.kind === "random") return { pictures: lab.source.count, size: sizeOption() };
  return { cells: lab.pictures, rows: lab.rows, columns: lab.columns,
    pictureName: "pictures.txt" };
}

// ---- the recording shown -------------------------------------------------------

// Records the run again for the current answers and shows presentation n
// after k changes (k = Infinity: the end). A recording of the whole run
// retrains the network: its clean presentations tell each picture's
// unstable neurons, and the pictures are kept and drawn again. Resolves to
// true when shown, to false when the engine refused the answers (its line
// is shown beside the field, and the last run it took stays), and to null
// when a later recording took its place. A copy damaged by hand is
// recalled alone, its own '.' cells the unknown ones (the run's known
// cells and hidden half are not sent with it, its clamping is); with marks
// set, the worker also trains the network afresh for the pictures' fixed
// marks (a new rule).
async function rerun(n, k, marks = false) {
  const asked = answers();
  const options = { ...asked, ...pictureOption() };
  const whole = lab.handCopy === null;
  const copy = lab.handCopy;
  if (!whole) {
    delete options.known;
    delete options.hide;
  }
  const what = "Training " + options.rule + " on " + pictureCount() +
    (lab.source.kind === "random" ? " random" : "") + " pictures of " + lab.rows + " \u00d7 " +
    lab.columns + (whole ? " and recording presentation " + n
      : " and recalling the copy damaged by hand");
  const reply = await (whole ? record("play", { options, n }, what)
    : record("recall", { options, copy, picture: lab.handPicture, marks }, what));
  if (reply === null) return null;
  if (reply.kind === "error") {
    lab.refusal = { message: reply.message, field: reply.field };
    showRefusal();
    // The link holds the run shown, and now says that it is the last valid one.
    if (player.data) writeFragment(shownAnswers());
    return false;
  }
  const trace = reply.trace;
  // The trace writes the copy's unknown cells as '0'; the player starts
  // from the copy as it was presented, its unknown cells at 0.
  if (!whole) trace.presentations[0].presented = copy;
  lab.refusal = null;
  lab.shown = asked;
  lab.betaShown = trace.answers.beta ?? null;
  $("answerMessage").textContent = "";
  showRefusal();
  $("limit").textContent = "Where theory puts this rule's limit for " + cellCount() +
    " neurons: " +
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
  drawLoupe();
  lab.lastRecall = reply.ms;
  showTiming();
  return true;
}

function showTiming() {
  $("timing").textContent = "Last recording of the run, training included: " +
    lab.lastRecall.toFixed(1) + " ms.";
  $("timing").title = $("timing").textContent;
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

// Shows presentation n after k changes: from the trace when it holds n in
// full, else (or while a recording is on its way) from a new recording.
async function showPresentation(n, k) {
  const recorded = player.data && !recording() &&
    player.data.presentations[n] && player.data.presentations[n].presented !== undefined;
  if (lab.handCopy === null && recorded) {
    playerChoose(n, k);
  } else {
    lab.handCopy = null;
    await rerun(n, k);
  }
}

// Stores K random pictures, K from the form, drawn by the engine from the seed.
function randomPictures() {
  const count = Number.parseInt($("randomCount").value, 10);
  if (!(count >= 1 && count <= mostPictures)) {
    $("fileMessage").textContent = "K must be a whole number from 1 to " + mostPictures + ".";
    return;
  }
  $("fileMessage").textContent = "";
  remember();
  lab.source = { kind: "random", count };
  lab.current = 0;
  changed(false);
}

// Opens a trial that the measure view lists (see measureInit).
function openTrial(trial) {
  remember();
  lab.source = trial.source;
  if (trial.rows) setSize(trial.rows, trial.columns);
  if (trial.pictures) lab.pictures = trial.pictures;
  for (const [id, value] of Object.entries(trial.answers)) $(id).value = String(value);
  setHeat(trial.heat);
  setBeta(trial.beta);
  setCue(trial.cue);
  lab.current = trial.picture;
  changed(false);
  $("picture").scrollIntoView({ block: "center" });
  $("play").focus({ preventScroll: true });
}

// ---- what the page says --------------------------------------------------------

// The fields of the answers by the engine's key for each, and where a
// refusal of each is said: the line under its row, or the heat's words.
const refusalPlaces = {
  iterations: ["iterations", "answersRefused"], noiseLevel: ["noiseLevel", "answersRefused"],
  noiseIterations: ["noiseIterations", "answersRefused"], seed: ["seed", "answersRefused"],
  rule: ["rule", "choiceRefused"], update: ["update", "choiceRefused"],
  temperature: ["temperature", "heatSays"], anneal: ["temperature", "heatSays"],
  sweeps: ["sweeps", "heatSays"], known: ["known", "cueRefused"], hide: ["hide", "cueRefused"],
  clamp: ["clamp", "cueRefused"], beta: ["beta", "betaSays"], steps: ["steps", "betaSays"],
};

// Shows the engine's verdict on the answers last asked (lab.refusal): the
// field it refused marked invalid, with the engine's line beside it (a
// refusal of no field of the form in the message line under the answers),
// and above the command a line saying that the player, the command and
// the link show the last run that it took.
function showRefusal() {
  const r = lab.refusal;
  const [bad, says] = (r && refusalPlaces[r.field]) || [null, null];
  for (const [id] of Object.values(refusalPlaces)) {
    if (id === bad) {
      $(id).setAttribute("aria-invalid", "true");
      $(id).setAttribute("aria-describedby", says);
    } else {
      $(id).removeAttribute("aria-invalid");
      $(id).removeAttribute("aria-describedby");
    }
  }
  for (const id of ["answersRefused", "choiceRefused", "cueRefused"]) {
    $(id).textContent = says === id ? r.message : "";
  }
  if (r && bad === null) $("answerMessage").textContent = r.message;
  showHeat();
  showBeta();
  showOrder();
  const last = r !== null && lab.shown !== null;
  $("lastValid").hidden = !last;
  $("lastValid").textContent = last ? "Showing the last valid run: " +
    answersWords(lab.shown) + ". The player, the command below and the link are of that " +
    "run, not of what the engine refuses." : "";
}

// Writes text into the command box as it is, for copying, each word in a
// span of its own that keeps it whole: the box wraps its lines between
// words, never within an option such as --html.
function commandText(text) {
  const box = $("command");
  box.textContent = "";
  text.split(/([ \n])/).forEach((part, k) => {
    if (k % 2 === 1 || part === "") {
      box.append(part);
      return;
    }
    const word = document.createElement("span");
    word.className = "word";
    word.textContent = part;
    box.append(word);
  });
}

// Shows the command that makes the run shown, or the note of a copy
// damaged by hand.
function showCommand() {
  const a = shownAnswers();
  const p = player.data ? player.data.presentations[player.n] : null;
  if (lab.handCopy !== null) {
    // Lines of their own, as the command's.
    commandText("# A copy damaged by hand: no tool makes this copy.\n# Its recall draws from " +
      "seed " + a.seed + " as the first presentation of a replay would.");
    return;
  }
  // The rule and order are named where they are not pat2d's. Answers that
  // the engine refuses make no command.
  let command;
  try {
    command = lab.engine.replayCommand({ ...a,
      rule: a.rule !== fieldDefault("run", "rule") ? a.rule : undefined,
      update: a.update !== fieldDefault("run", "update") ? a.update : undefined,
      pictures: lab.source.kind === "random" ? lab.source.count
        : lab.source.kind === "drawn" ? "" : undefined,
      size: lab.source.kind === "random" ? sizeOption() : undefined }) + " --html replay.html";
  } catch (e) {
    commandText("# No command for the answers as they stand:\n# " + e.message);
    return;
  }
  commandText(command + (p ? "\n# then presentation " + player.n + " (" + p.label + ")" : "") +
    (lab.source.kind === "drawn" ? "\n# after saving the pictures as pictures.txt" : ""));
}

function showStatus() {
  const what = lab.source.kind === "table" ? "pat2d's six pictures"
    : lab.source.kind === "random" ? lab.source.count + " random pictures from seed " +
      shownAnswers().seed
      : lab.pictures.length + (lab.pictures.length === 1 ? " drawn picture" : " drawn pictures");
  $("status").textContent = "Storing " + what + ". Draw or choose a picture, damage its copy, " +
    "and press play.";
  $("status").title = $("status").textContent;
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
  fieldsInit(lab.engine);
  lab.tableCount = lab.engine.train({}).stored.length;
  startRecorder();
  playerInit();
  $("busy").hidden = false;
  loupeInit({ recall: () => rerun(0, 0) });
  // The heat changes the recall alone: the network and a copy damaged by
  // hand stay.
  heatInit(() => rerun(player.n, 0));
  // So do beta and steps; under a real state they also decide which
  // neurons of a stored picture a step would change: the fixed marks follow.
  betaInit(() => rerun(player.n, 0, true));
  // So does the cue: a copy damaged by hand is recalled with its own
  // unknown cells under the clamping chosen.
  cueInit(() => rerun(player.n, 0));
  editorInit({ changed: () => changed(false),
    showPicture: (p) => showPresentation(pictureCount() + p, 0) });
  const saved = kept();
  const at = readFragment();
  if (!at.given && saved) {
    setSize(saved.rows, saved.columns);
    lab.pictures = saved.pictures;
    lab.source = saved.source && saved.source.kind ? saved.source : { kind: "drawn" };
  }
  measureInit(openTrial, () => writeFragment(shownAnswers()));
  player.onShow = () => {
    writeFragment(shownAnswers());
    showCommand();
    showStatus();
    drawLoupe();
  };
  player.onMissing = (n) => showPresentation(n, 0);
  // What the link could not give, said once the lab is shown: a
  // presentation recorded after the first clears the line.
  const said = [];
  if ((await changed(false)) === false) {
    // A link with answers the engine refuses: say so, and start from pat2d's.
    said.push(lab.refusal.message + " (the link's answers; these are pat2d's).");
    $("iterations").value = "10";
    $("noiseLevel").value = "20";
    $("noiseIterations").value = "1";
    $("seed").value = fieldDefault("run", "seed");
    setHeat();
    setBeta();
    setCue();
    await changed(false);
  }
  const count = lab.pictures.length;
  // A presentation the link names that the run does not have: say so.
  const saySkipped = (what) => said.push("The link's " + what + "; this is noisy 0.");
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
  said.push(...at.refused, ...measureFromLink(at.params));
  if (said.length > 0) $("answerMessage").textContent = said.join(" ");

  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  $("clear").addEventListener("click", () => edit(() => {
    lab.pictures[lab.current] = "0".repeat(cellCount());
  }));
  $("invert").addEventListener("click", () => edit(() => {
    lab.pictures[lab.current] = Array.from(lab.pictures[lab.current],
      (b) => (b === "1" ? "0" : "1")).join("");
  }));
  $("add").addEventListener("click", () => edit(() => {
    lab.pictures.push("0".repeat(cellCount()));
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
    setSize(25, 10);
    lab.source = { kind: "table" };
    lab.current = 0;
    changed(false);
  });
  $("random").addEventListener("click", randomPictures);
  // The sets that pat2d-pictures made, inside the page: stored as a file of
  // them opened would be.
  $("pictureSet").addEventListener("change", (e) => {
    const name = e.target.value;
    if (name === "") return;
    openPictures(document.getElementById(name).textContent, name);
    e.target.value = "";
  });
  $("open").addEventListener("change", (e) => {
    if (e.target.files.length > 0) openFile(e.target.files[0]);
    e.target.value = "";
  });
  $("save").addEventListener("click", saveFile);
  $("resize").addEventListener("click", resize);
  for (const id of ["rows", "columns"]) {
    $(id).addEventListener("keydown", (e) => { if (e.key === "Enter") resize(); });
  }
  filesInit();
  $("forget").addEventListener("click", () => {
    forget();
    $("fileMessage").textContent = "Forgotten: a reload starts from the link, or pat2d's six.";
  });
  for (const id of ["iterations", "noiseLevel", "noiseIterations"]) {
    $(id).addEventListener("change", () => rerun(player.n, 0));
  }
  // Another rule trains another network: the fixed marks follow. A copy
  // damaged by hand stays, and is recalled under the new choice.
  for (const id of ["rule", "update"]) {
    $(id).addEventListener("change", () => {
      // What the rule reads, and what it does not, shows at once.
      showOrder();
      showHeat();
      showBeta();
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
  $("paint").addEventListener("click", () =>
    setPainting(!(lab.painting && lab.brush === "flip"), "flip"));
  $("hideBrush").addEventListener("click", () =>
    setPainting(!(lab.painting && lab.brush === "hide"), "hide"));
  for (const button of document.querySelectorAll("[data-half]")) {
    button.addEventListener("click", () => hideCopyHalf(button.dataset.half));
  }
  $("noise").addEventListener("click", () => {
    lab.handCopy = null;
    rerun(pictureCount() + lab.handPicture, 0);
  });
  $("copyLink").addEventListener("click", copyLink);
  $("saveState").addEventListener("click", saveState);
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
