// pat2d-lab's beta and steps, which a rule whose state is real (the
// continuous rule) reads: beta as a slider on a log scale and the number it
// shows (which a link or the keyboard may set to any value the engine
// takes), and the steps of a recall. Left empty, beta is the engine's
// default (1/sqrt(N)), which the trace names, and a recall goes on until
// its state settles. Under any other rule they are disabled, and nothing of
// them goes to the engine; under a real rule the temperature and the update
// order are disabled instead, each with the engine's reason (lab-heat.js,
// showOrder). The engine checks every value and says what is wrong.
import { $ } from "../../common/page/base.js";
import { ruleOf } from "./lab-fields.js";
import { lab } from "./lab-state.js";

// The form's beta and steps, as texts.
function form() {
  return { beta: $("beta").value.trim(), steps: $("steps").value.trim() };
}

// Whether the rule chosen reads beta and steps.
export function realChosen() {
  return Boolean(ruleOf($("rule").value).real);
}

// The engine's options for beta and steps: each where its field is filled
// in, and only under a rule that reads them.
export function betaOptions() {
  if (!realChosen()) return {};
  const b = form();
  const options = {};
  if (b.beta !== "") options.beta = b.beta;
  if (b.steps !== "") options.steps = b.steps;
  return options;
}

// Their part of the link for answers a (which hold what betaOptions gave).
export function betaLink(a) {
  return ["beta", "steps"].filter((name) => a[name] !== undefined)
    .map((name) => "&" + name + "=" + encodeURIComponent(a[name])).join("");
}

// beta and steps of answers a in words, under a rule that reads them; else empty.
export function betaWords(a) {
  if (!ruleOf(a.rule).real) return "";
  return "\u03b2 " + (a.beta ?? "1/\u221aN") + ", " +
    (a.steps !== undefined ? a.steps + " steps" : "steps until settled");
}

// Sets the form to {beta, steps} (absent: empty, the engine's defaults).
export function setBeta(values = {}) {
  $("beta").value = String(values.beta ?? "");
  $("steps").value = String(values.steps ?? "");
  showBeta();
}

// The engine's refusal of beta and steps as the form holds them, under a
// rule that reads them, or null: checked on a run of one neuron, which
// costs nothing.
function betaRefusal() {
  const options = betaOptions();
  if (lab.engine === null || Object.keys(options).length === 0) return null;
  try {
    lab.engine.summary({ iterations: 1, noiseLevel: 0, noiseIterations: 1, pictures: 1,
      size: "1x1", rule: $("rule").value, ...options });
  } catch (e) {
    return e.message;
  }
  return null;
}

// The slider's position for beta: its log10, within the slider's range.
function sliderAt(beta) {
  const slider = $("betaSlider");
  return Math.min(Number(slider.max), Math.max(Number(slider.min), Math.log10(beta)));
}

// The slider follows the number, or when it is empty the beta of the run
// shown (lab.betaShown, which the trace names); the words beside them say
// what beta does, or the engine's line for a value it refuses. Under a rule
// that does not read them all three are disabled, and the words say so.
export function showBeta() {
  const real = realChosen();
  for (const id of ["betaSlider", "beta", "steps"]) $(id).disabled = !real;
  const b = form();
  const slider = $("betaSlider");
  const typed = Number(b.beta);
  const beta = b.beta !== "" ? typed : lab.betaShown;
  if (Number.isFinite(beta) && beta > 0) slider.value = String(sliderAt(beta));
  slider.setAttribute("aria-valuetext", b.beta !== "" ? b.beta
    : "the default" + (lab.betaShown ? ", " + lab.betaShown : ""));
  const refused = real ? betaRefusal() : null;
  const says = !real
    ? "\u03b2 and steps are read under a rule whose state is real alone: choose continuous."
    : refused !== null
      ? refused + ". Not in effect: the recall shown is the last valid run's."
      : "\u03b2 = " + (b.beta !== "" ? b.beta : (lab.betaShown ?? "1/\u221aN") +
        " (the default, 1/\u221aN)") + ": large, one stored picture takes the weight and " +
        "the state becomes it; small, the state settles into an average of many. " +
        (b.steps !== "" ? b.steps + " steps." : "Steps: until the state settles.");
  $("betaSays").textContent = says;
  $("betaSays").title = says;
  $("betaSays").classList.toggle("refused", refused !== null);
}

// The update order under the rule chosen: a rule of one order alone
// disables the menu, and the line under it says why, in the engine's words;
// the menu keeps its choice for the other rules.
export function showOrder() {
  const rule = ruleOf($("rule").value);
  $("update").disabled = Boolean(rule.orderWhy);
  $("orderSays").textContent = rule.orderWhy
    ? rule.name + " updates in the sync order alone: " + rule.orderWhy + "." : "";
}

// Takes beta and steps from the link's params into the form, once the
// engine has taken them under the continuous rule; returns a sentence for a
// refusal, in the engine's words, the form then at its defaults.
export function betaFromLink(params, engine) {
  const given = ["beta", "steps"].filter((name) => params.has(name));
  if (given.length === 0) return [];
  const values = Object.fromEntries(given.map((name) => [name, params.get(name)]));
  const real = engine.rules().find((rule) => rule.real);
  try {
    engine.summary({ iterations: 1, noiseLevel: 0, noiseIterations: 1, pictures: 1,
      size: "1x1", rule: real.name, ...values });
  } catch (e) {
    setBeta();
    return [e.message + " (the link's; these are the defaults)."];
  }
  setBeta(values);
  return [];
}

// Wires the fields: the slider sets the number as it moves, three
// significant digits; a change of either, once made, is told to changed().
export function betaInit(changed) {
  const slider = $("betaSlider");
  slider.addEventListener("input", () => {
    $("beta").value = String(Number((10 ** Number(slider.value)).toPrecision(3)));
    showBeta();
  });
  slider.addEventListener("change", changed);
  for (const id of ["beta", "steps"]) {
    $(id).addEventListener("input", showBeta);
    $(id).addEventListener("change", changed);
  }
  showBeta();
  showOrder();
}
