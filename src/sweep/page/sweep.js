// The sweep page: the table of pat2d-sweep in the shared charts, with what
// was swept in words and the commands that replay one trial.
import { $ } from "../../common/page/base.js";
import { F, measureDraw } from "../../common/page/measure.js";

const sweep = pageData;

// The pictures the trials stored, in words.
function source() {
  const count = sweep.pictures[0];
  if (sweep.random) return "random pictures drawn from each seed";
  if (sweep.pictureFile) {
    return count + (count === 1 ? " picture" : " pictures") + " from " + sweep.pictureFile;
  }
  return "pat2d's six pictures";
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
  measureDraw(sweep);
  const trials = sweep.rows.reduce((t, r) =>
    t + (sweep.random ? r[F.trials] / r[F.pictures] : r[F.picture] === 0 ? r[F.trials] : 0), 0);
  const seeds = sweep.lastSeed - sweep.firstSeed + 1;
  $("settings").textContent = trials.toLocaleString("en") + " trials of pat2d's run: iterations " +
    listText(sweep.iterations) + (sweep.random ? "; pictures " + listText(sweep.pictures) : "") +
    "; noise levels " + listText(sweep.noiseLevels) + "; noise iterations " +
    listText(sweep.noiseIterations) + "; seeds " + sweep.firstSeed + " to " + sweep.lastSeed +
    " (" + seeds.toLocaleString("en") + " per answer set); storing " + source() +
    (sweep.choiceNamed ? "; rules " + sweep.rules.join(", ") + "; update orders " +
      sweep.updates.join(", ") : "") + ".";
  if (sweep.random) $("title").textContent = "How many pictures can one network hold?";
  const nl = sweep.noiseLevels[Math.floor(sweep.noiseLevels.length / 2)];
  const stored = sweep.random
    ? " --random-pictures " + sweep.pictures[Math.floor(sweep.pictures.length / 2)]
    : sweep.pictureFile ? " --pictures " + shellWord(sweep.pictureFile) : "";
  const named = sweep.choiceNamed ? " --rule " + sweep.rules[0] + " --update " + sweep.updates[0]
    : "";
  $("replay").textContent =
    "pat2d-replay --seed SEED" + (sweep.random ? " --random-pictures K" : stored) +
    (sweep.choiceNamed ? " --rule RULE --update ORDER" : "") +
    " ITERATIONS NOISE_LEVEL NOISE_ITERATIONS --html replay.html\n" +
    "pat2d-replay --seed " + sweep.firstSeed + stored + named + " " + sweep.iterations[0] + " " +
    nl +
    " " + sweep.noiseIterations[0] + " --html replay.html";
}

start();
