// The replay page: pat2d-replay's recorded run in the shared player, with the
// moment shown held in the URL fragment.
import { $ } from "../../common/page/base.js";
import { player, playerChoose, playerGo, playerInit, playerLoad } from "../../common/page/player.js";

// "#p=7&k=12": presentation 7 after 12 changes.
function fromFragment() {
  const params = new URLSearchParams(location.hash.slice(1));
  const n = Number.parseInt(params.get("p"), 10);
  const k = Number.parseInt(params.get("k"), 10);
  return {
    n: n >= 0 && n < pageData.presentations.length ? n : pageData.stored.length,
    k: Number.isFinite(k) ? k : 0,
  };
}

function start() {
  const a = pageData.answers;
  const neurons = pageData.rows * pageData.columns;
  const real = a.beta !== undefined;  // a rule whose state is real: its walk, not changes
  $("settings").textContent = "The run of pat2d with answers " + a.iterations + ", " +
    a.noiseLevel + " and " + a.noiseIterations + ", seed " + a.seed + ", storing " +
    pageData.source + (a.rule ? ", under the rule " + a.rule + " with " +
      (real ? "beta " + a.beta + ", the whole real state replaced at each step"
        : a.update === "sync" ? "all neurons updated at once (sync)" : "one random neuron a step") +
      "; theory's limit at " + neurons + " neurons: " + a.limit : "") +
    ". Choose a presentation and press play.";
  if (a.energyWords) $("energyTitle").textContent = "Energy E = " + a.energyWords;
  if (real) {
    // What the step is, the player says beside its charts; here, when it ends.
    $("footnote").textContent = "A recall ends " + (a.stepsAsked > 0
      ? "after the " + a.stepsAsked + " steps asked."
      : "at a step that moves no value by more than 1e-12, or after 1000 steps.");
  } else if (a.update === "sync") {
    $("footnote").textContent = "Each step updates every neuron at once, from the state of the " +
      "step before; only the changes are shown, step by step. The recall ends at a step that " +
      "changes nothing, at one that brings back the state of two steps before, or after " +
      neurons + " \u00d7 iterations steps.";
  } else if (neurons !== 250) {
    $("footnote").textContent = "Each step draws one neuron at random; it takes the sign of its " +
      "local field. Only the steps that change a neuron are shown. The recall ends after a quiet " +
      "run of " + neurons + " \u00d7 iterations steps that change nothing.";
  }
  playerInit();
  player.onShow = () => history.replaceState(null, "", "#p=" + player.n + "&k=" + player.k);
  window.addEventListener("hashchange", () => {
    const at = fromFragment();
    if (at.n !== player.n) playerChoose(at.n, at.k);
    else if (at.k !== player.k) playerGo(at.k);
  });
  const at = fromFragment();
  playerLoad(pageData, at.n, at.k);
}

start();
