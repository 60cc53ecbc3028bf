// pat2d-lab's partial cues: the run's known cells (a percentage) or hidden
// half and the clamping of the known cells, as the engine's options; and
// on a copy damaged by hand, the hide brush and the buttons that hide a
// half, which make cells unknown ('.'). At their defaults (every cell
// known, clamped) nothing of them goes to the engine, and the options,
// command and link are as they were before the lab had partial cues.
import { $ } from "../../common/page/base.js";
import { fieldDefault } from "./lab-fields.js";
import { lab } from "./lab-state.js";

// The cue as the form holds it: the texts of known and hide, and whether
// the known cells are clamped.
function form() {
  return { known: $("known").value.trim(), hide: $("hide").value, clamp: $("clamp").checked };
}

// The engine's options for the cue, by its keys: known where it is not the
// default, hide where a half is chosen, clamp "off" where unticked.
export function cueOptions() {
  const c = form();
  const options = {};
  if (c.known !== fieldDefault("run", "known")) options.known = c.known;
  if (c.hide !== "") options.hide = c.hide;
  if (!c.clamp) options.clamp = "off";
  return options;
}

// The cue's part of the link for answers a (which hold what cueOptions
// gave), by the same names.
export function cueLink(a) {
  return ["known", "hide", "clamp"].filter((name) => a[name] !== undefined)
    .map((name) => "&" + name + "=" + encodeURIComponent(a[name])).join("");
}

// The cue of answers a in words, for what the link holds; empty where
// every cell is known and held.
export function cueWords(a) {
  const parts = [];
  if (a.known !== undefined) parts.push(a.known + " % of the cells known");
  if (a.hide !== undefined) parts.push("the " + a.hide + " half hidden");
  if (a.clamp !== undefined) parts.push("known cells not clamped");
  return parts.join(", ");
}

// Sets the form to cue {known, hide, clamp} (absent: every cell known,
// nothing hidden, clamped; clamp "off" or false unticks it).
export function setCue(cue = {}) {
  $("known").value = String(cue.known ?? fieldDefault("run", "known"));
  $("hide").value = cue.hide ?? "";
  $("clamp").checked = !(cue.clamp === "off" || cue.clamp === false || cue.clamp === "0");
}

// Takes the cue from the link's params (known=P, hide=H, clamp=off) into
// the form, once the engine has taken it; returns a sentence for a
// refusal, in the engine's words, the form then at its defaults.
export function cueFromLink(params, engine) {
  const given = ["known", "hide", "clamp"].filter((name) => params.has(name));
  if (given.length === 0) return [];
  const cue = Object.fromEntries(given.map((name) => [name, params.get(name)]));
  try {
    // The engine checks the cue on a run of four neurons, which costs nothing.
    engine.summary({ iterations: 1, noiseLevel: 0, noiseIterations: 1, pictures: 1,
      size: "2x2", ...cue });
  } catch (e) {
    setCue();
    return [e.message + " (the link's; every cell is known and clamped here)."];
  }
  setCue(cue);
  return [];
}

// Whether the hide brush is on: clicks on the copy then make cells unknown.
export function hiding() {
  return lab.painting && lab.brush === "hide";
}

// The copy bits with half (top, bottom, left or right) unknown: rows / 2
// rows or columns / 2 columns, the tools' halves.
export function hideHalf(bits, half) {
  const rows = Math.floor(lab.rows / 2);
  const columns = Math.floor(lab.columns / 2);
  return Array.from(bits, (b, i) => {
    const r = Math.floor(i / lab.columns);
    const c = i % lab.columns;
    const hidden = half === "top" ? r < rows : half === "bottom" ? r >= lab.rows - rows
      : half === "left" ? c < columns : c >= lab.columns - columns;
    return hidden ? "." : b;
  }).join("");
}

// Wires the fields: a change of any of them is told to changed().
export function cueInit(changed) {
  for (const id of ["known", "hide", "clamp"]) $(id).addEventListener("change", changed);
}
