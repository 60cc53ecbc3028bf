// The sweep page: the table of pat2d-sweep in the shared charts, with what
// was swept in words and the commands that replay one trial.
import { $ } from "../../common/page/base.js";
import { F, measureDraw } from "../../common/page/measure.js";

const sweep = pageData;

// The pictures the trials stored, in words.
function source() {
  const count = sweep.pictures[0];
  const [rows, columns] = sweep.size;
  const size = rows === 25 && columns === 10 ? "" : " of " + rows + " \u00d7 " + columns + " cells";
  if (sweep.random) return "random pictures" + size + " drawn from each seed";
  if (sweep.pictureFile) {
    return count + (count === 1 ? " picture" : " pictures") + size + " from " + sweep.pictureFile;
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
      sweep.updates.join(", ") : "") +
    (sweep.betas ? "; betas " + sweep.betas.join(", ") + " (the continuous rule's)" +
      (sweep.steps > 0 ? "; " + sweep.steps + " steps a recall" : "") : "") + ".";
  if (sweep.random) $("title").textContent = "How many pictures can one network hold?";
  $("replay").textContent = sweep.replay;
}

start();
