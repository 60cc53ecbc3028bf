// pat2d-lab's fields as the engine's tables state them: the limits and
// defaults of the recall view's and the measure view's fields, the rule
// menu and the rules' boxes to compare. The page states no limit, default
// or rule of its own: a new rule of the engine is in the menu, a new limit
// in the forms.
import { $ } from "../../common/page/base.js";

const fields = { run: {}, sweep: {} };  // the engine's fields, by view and key
let rules = [];                          // the engine's rules

// The engine's row of the rule that a menu value names ("dense:3" is
// dense's): {name, about, cold, coldWhy, orderWhy, real, ...}, or an empty
// row for a name the engine lacks.
export function ruleOf(value) {
  const name = String(value).split(":")[0];
  return rules.find((rule) => rule.name === name) || {};
}

// The default of a field of the recall view ("run") or the measure view
// ("sweep"), as text, or undefined where it has none.
export function fieldDefault(view, key) {
  const field = fields[view][key];
  return field ? field.default : undefined;
}

// The rule names of the engine, a rule of degrees once a degree:
// [{value: "dense:3", about}].
function ruleChoices(rules) {
  return rules.flatMap((rule) => (rule.degreeHigh > 0
    ? Array.from({ length: rule.degreeHigh - rule.degreeLow + 1 }, (_, k) => ({
      value: rule.name + ":" + (rule.degreeLow + k),
      about: rule.about.replace(/\bN\b/g, String(rule.degreeLow + k)) }))
    : [{ value: rule.name, about: rule.about }]));
}

// Takes the fields and the rules from the engine into the page's forms:
// number inputs get their fields' limits, inputs that show a default
// (data-field in the recall view, data-list in the measure view) get it as
// their value and default value, the rule menu and the rules' boxes list
// every rule, the default one chosen.
export function fieldsInit(engine) {
  Object.assign(fields, engine.fields());
  for (const [key, field] of Object.entries(fields.run)) {
    const input = $(key);
    if (input && input.type === "number") {
      input.min = String(field.low);
      input.max = String(field.high);
    }
  }
  for (const input of document.querySelectorAll("[data-field]")) {
    input.defaultValue = fieldDefault("run", input.dataset.field);
  }
  for (const input of document.querySelectorAll("[data-list]")) {
    input.defaultValue = fieldDefault("sweep", input.dataset.list);
  }
  rules = engine.rules();
  const choices = ruleChoices(rules);
  const menu = $("rule");
  const boxes = $("mRules");
  for (const choice of choices) {
    const option = document.createElement("option");
    option.value = choice.value;
    option.textContent = choice.value + ": " + choice.about;
    option.defaultSelected = choice.value === fieldDefault("run", "rule");
    menu.appendChild(option);
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.value = choice.value;
    box.defaultChecked = choice.value === fieldDefault("sweep", "rule");
    label.append(box, " " + choice.value);
    boxes.appendChild(label);
  }
}
