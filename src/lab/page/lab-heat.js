// pat2d-lab's heat of recall: the temperature, as a slider and the number
// it shows (which a link or the keyboard may set past the slider's end),
// the choice to anneal from it to 0 instead, and the sweeps that a recall
// above 0 makes. At 0 nothing of them goes to the engine: the recall is
// pat2d's own, and its options, command and link are as they were before
// the lab had heat. The engine checks every value and says what is wrong;
// the words under the fields never describe a heat that it refuses.
import { $ } from "../../common/page/base.js";
import { fieldDefault, ruleOf } from "./lab-fields.js";
import { lab } from "./lab-state.js";

// The sweeps of a recall above 0 where none are given, as the engine states them.
export const sweepsDefault = () => fieldDefault("run", "sweeps");

// The heat as the form holds it: {temperature, anneal, sweeps}, the texts
// of the fields and whether annealing is ticked.
function form() {
  return { temperature: $("temperature").value.trim(), anneal: $("anneal").checked,
    sweeps: $("sweeps").value.trim() };
}

// Whether the form asks for pat2d's own recall: a temperature of 0 (an
// empty or unreadable field is the engine's to refuse).
function cold(t) {
  return t !== "" && Number(t) === 0;
}

// The engine's options for the heat: none at 0; else temperature, or anneal
// when ticked, and sweeps where the field is not the default.
export function heatOptions() {
  const h = form();
  if (cold(h.temperature) || stillRule()) return {};
  const options = h.anneal ? { anneal: h.temperature } : { temperature: h.temperature };
  if (h.sweeps !== sweepsDefault()) options.sweeps = h.sweeps;
  return options;
}

// Whether the rule chosen has a real state, which no temperature reads: the
// heat is disabled under it, and kept for the other rules.
function stillRule() {
  return Boolean(ruleOf($("rule").value).real);
}

// The heat's part of the link for answers a (which hold what heatOptions
// gave), by the same names.
export function heatLink(a) {
  return ["temperature", "anneal", "sweeps"].filter((name) => a[name] !== undefined)
    .map((name) => "&" + name + "=" + encodeURIComponent(a[name])).join("");
}

// The heat of answers a in words, for what the link holds; empty at 0.
export function heatWords(a) {
  if (a.temperature === undefined && a.anneal === undefined) return "";
  return (a.anneal !== undefined ? "annealed from " + a.anneal : "temperature " + a.temperature) +
    ", " + (a.sweeps ?? sweepsDefault()) + " sweeps";
}

// The engine's refusal of the heat as the form holds it, under the rule and
// order chosen, or null: the engine checks them on a run of one neuron,
// which costs nothing (its summary, not a trace of every flip).
function heatRefusal() {
  const options = heatOptions();
  if (lab.engine === null || Object.keys(options).length === 0) return null;
  try {
    lab.engine.summary({ iterations: 1, noiseLevel: 0, noiseIterations: 1, pictures: 1,
      size: "1x1", rule: $("rule").value, update: $("update").value, ...options });
  } catch (e) {
    return e.message;
  }
  return null;
}

// Sets the form to heat {temperature, anneal, sweeps} (texts or numbers;
// absent: 0, not annealed, the default sweeps).
export function setHeat(heat = {}) {
  $("temperature").value = String(heat.temperature ?? "0");
  $("anneal").checked = Boolean(heat.anneal);
  $("sweeps").value = String(heat.sweeps ?? sweepsDefault());
  showHeat();
}

// The slider follows the number, within its range; the words beside it say
// what the heat does, or, for a heat that the engine refuses, its line and
// that the recall shown is the last valid run's; annealing and sweeps are
// offered only above 0.
export function showHeat() {
  const h = form();
  const t = Number(h.temperature);
  const slider = $("temperatureSlider");
  if (h.temperature !== "" && Number.isFinite(t)) {
    slider.value = String(Math.min(Number(slider.max), Math.max(0, t)));
  }
  const zero = cold(h.temperature);
  slider.setAttribute("aria-valuetext", zero ? "0, pat2d's own recall" : h.temperature);
  const rule = ruleOf($("rule").value);
  const still = stillRule();
  slider.disabled = still;
  $("temperature").disabled = still;
  $("anneal").disabled = zero || still;
  $("sweeps").disabled = zero || still;
  if (still) {
    const why = rule.name + " recalls at no temperature: " + rule.coldWhy + ".";
    $("heatSays").textContent = why;
    $("heatSays").title = why;
    $("heatSays").classList.remove("refused");
    return;
  }
  const refused = heatRefusal();
  const says = refused !== null
    ? refused + ". Not in effect: the recall shown is the last valid run's."
    : zero
    ? "0 is pat2d's own recall: a neuron takes the sign of its field, and a quiet run of " +
      "iterations \u00d7 N steps ends the recall."
    : h.anneal
      ? "Annealed: the recall cools from " + h.temperature + " to 0 over " + h.sweeps +
        " sweeps of N steps, then goes on as pat2d's own recall."
      : "At T = " + h.temperature + " a neuron takes +1 with the chance " +
        "1 / (1 + e^(\u22122h/T)): the state fluctuates for " + h.sweeps + " sweeps of N " +
        "steps, and iterations are not read.";
  $("heatSays").textContent = says;
  $("heatSays").title = says;
  $("heatSays").classList.toggle("refused", refused !== null);
}

// Takes the heat from the link's params (temperature=T or anneal=T0, and
// sweeps=S) into the form, once the engine has taken them; returns a
// sentence for a refusal, in the engine's words, the form then at 0.
export function heatFromLink(params, engine) {
  const given = ["temperature", "anneal", "sweeps"].filter((name) => params.has(name));
  if (given.length === 0) return [];
  const heat = Object.fromEntries(given.map((name) => [name, params.get(name)]));
  try {
    // The engine checks the heat on a run of one neuron, which costs nothing.
    engine.trace({ iterations: 1, noiseLevel: 0, noiseIterations: 1, pictures: 1, size: "1x1",
      ...heat });
  } catch (e) {
    setHeat();
    return [e.message + " (the link's; this is pat2d's own recall, at temperature 0)."];
  }
  setHeat({ temperature: heat.anneal ?? heat.temperature ?? "0", anneal: heat.anneal !== undefined,
    sweeps: heat.sweeps });
  return [];
}

// Wires the fields: the slider sets the number as it moves; a change of
// any of them, once made, is told to changed().
export function heatInit(changed) {
  const slider = $("temperatureSlider");
  slider.addEventListener("input", () => {
    $("temperature").value = String(Number(Number(slider.value).toFixed(2)));
    showHeat();
  });
  slider.addEventListener("change", changed);
  for (const id of ["temperature", "sweeps"]) {
    $(id).addEventListener("input", showHeat);
    $(id).addEventListener("change", changed);
  }
  $("anneal").addEventListener("change", () => {
    showHeat();
    changed();
  });
  showHeat();
}
