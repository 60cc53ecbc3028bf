// The lab's heat of recall in a real browser: the temperature slider, its
// number, annealing and sweeps reach the engine (the recall shown is
// pat2d-replay's with the same options, and the command shown names them);
// a link with heat reopens with it, and a link without any opens at 0 as
// before; a bad temperature in a link shows the engine's refusal; a field
// that the engine refuses is marked with its line beside it, the words
// under the heat describe no heat refused, and the player, the command and
// the link keep the last valid run and say so; six-digit steps fit a
// phone's width and a long command wraps at a laptop's; the measure view's temperatures, anneal from and sweeps give
// pat2d-sweep's table for the same options, and with two temperatures or
// more the overlap is drawn against them, as the table has it.
//   node lab_heat.mjs PAT2D_LAB_HTML PAT2D_REPLAY PAT2D_SWEEP [SCREENSHOT_PREFIX]
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import {
  check, checkAccessible, checkQuiet, finish, labBuiltOrExit, labEngine, launchOrSkip, openPage, runTool,
} from "./browser.mjs";

const [labFile, replay, sweepTool, screenshots] =
  process.argv.slice(2).map((p) => p && resolve(p));
labBuiltOrExit(labFile);
const engine = await labEngine(labFile);
const browser = await launchOrSkip();
const dir = mkdtempSync(join(tmpdir(), "pat2d-lab-heat-"));
const opened = [];

// Runs a tool in dir; returns its standard output, checking its status.
const tool = (exe, args) => runTool(dir, exe, args);

// pat2d-replay's report for the arguments, as grids of cells '0' and '1'.
function reportGrids(args) {
  tool(replay, [...args, "--report", "r.txt"]);
  return readFileSync(join(dir, "r.txt"), "utf8").split("\n\n").filter((g) => g.trim())
    .map((g) => g.replace(/\n/g, ""));
}

// The engine's refusal of a call, in its own words.
function refusal(call) {
  try {
    call();
  } catch (e) {
    return e.message;
  }
  return "(not refused)";
}

async function open(fragment, viewport) {
  const o = await openPage(browser, labFile, fragment, viewport || { width: 1280, height: 900 });
  opened.push(o);
  await ready(o.page);
  return o.page;
}

// Waits until the engine has drawn what it was asked for, and no recording
// is on its way.
async function ready(page) {
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("Storing") && document.getElementById("picture").dataset.cells &&
    !document.querySelector("main.lab[aria-busy=true]"), null, { timeout: 60000 });
}
const text = async (page, id) => {
  await ready(page);
  return page.$eval("#" + id, (e) => e.textContent);
};
// The link as the page holds it now.
const hashOf = (page) => page.evaluate(() => location.hash);
// The heat's fields as the page shows them.
const heatOf = (page) => page.evaluate(() => ({
  temperature: document.getElementById("temperature").value,
  slider: document.getElementById("temperatureSlider").value,
  anneal: document.getElementById("anneal").checked,
  sweeps: document.getElementById("sweeps").value,
  offered: !document.getElementById("anneal").disabled && !document.getElementById("sweeps")
    .disabled,
}));
// The cells the player's picture shows, once no recording is on its way.
async function drawnCells(page) {
  await ready(page);
  return page.$eval("#picture", (e) => e.dataset.cells);
}
// A field of the answers as the page shows it, once no recording is on its
// way: marked invalid, in the bad colour, and the words that describe it.
async function fieldState(page, id) {
  await ready(page);
  return page.$eval("#" + id, (e) => {
    const by = e.getAttribute("aria-describedby");
    return { invalid: e.getAttribute("aria-invalid") === "true",
      bad: getComputedStyle(e).borderColor === "rgb(192, 57, 43)",
      says: by ? document.getElementById(by).textContent : null };
  });
}
// The state at the end of the presentation shown.
async function settledShown(page) {
  await page.click("#end");
  await ready(page);
  return page.$eval("#picture", (e) => e.dataset.cells);
}

try {
  // ---- the fields reach the engine: the recall and the command are the tools' -------
  // Each step changes the form as a person would, with the keyboard or a
  // click; the recall of noisy 2 then ends as pat2d-replay's report with the
  // same options says, and the command and the link name them.
  const page = await open("#seed=7&a=3,40,2&p=8&k=0");
  const answers = ["3", "40", "2"];
  const steps = [
    { what: "the slider moved by ten steps of the arrow key", act: async () => {
      await page.focus("#temperatureSlider");
      for (let k = 0; k < 10; k++) await page.keyboard.press("ArrowRight");
    }, heat: ["--temperature", "0.5"], link: "&temperature=0.5",
    said: "At temperature 0.5 the state fluctuates: the recall made 100 sweeps",
    form: { temperature: "0.5", slider: "0.5", anneal: false, sweeps: "100", offered: true } },
    { what: "anneal ticked with the space bar", act: async () => {
      await page.focus("#anneal");
      await page.keyboard.press(" ");
    }, heat: ["--anneal", "0.5"], link: "&anneal=0.5",
    said: "Annealed: the temperature fell from 0.5 to 0 over 100 sweeps",
    form: { temperature: "0.5", slider: "0.5", anneal: true, sweeps: "100", offered: true } },
    { what: "37 sweeps typed", act: async () => {
      await page.fill("#sweeps", "37");
      await page.press("#sweeps", "Tab");
    }, heat: ["--anneal", "0.5", "--sweeps", "37"], link: "&anneal=0.5&sweeps=37",
    said: "Annealed: the temperature fell from 0.5 to 0 over 37 sweeps",
    form: { temperature: "0.5", slider: "0.5", anneal: true, sweeps: "37", offered: true } },
    { what: "anneal cleared and 1.25 typed as the temperature", act: async () => {
      await page.uncheck("#anneal");
      await page.fill("#temperature", "1.25");
      await page.press("#temperature", "Tab");
    }, heat: ["--temperature", "1.25", "--sweeps", "37"], link: "&temperature=1.25&sweeps=37",
    said: "At temperature 1.25 the state fluctuates: the recall made 37 sweeps",
    form: { temperature: "1.25", slider: "1.25", anneal: false, sweeps: "37", offered: true } },
    { what: "3 typed, past the slider's end", act: async () => {
      await page.fill("#temperature", "3");
      await page.press("#temperature", "Tab");
    }, heat: ["--temperature", "3", "--sweeps", "37"], link: "&temperature=3&sweeps=37",
    said: "At temperature 3 the state fluctuates: the recall made 37 sweeps",
    form: { temperature: "3", slider: "1.5", anneal: false, sweeps: "37", offered: true } },
    { what: "the slider back to 0 with Home", act: async () => {
      await page.focus("#temperatureSlider");
      await page.keyboard.press("Home");
    }, heat: [], link: null, said: "",
    form: { temperature: "0", slider: "0", anneal: false, sweeps: "37", offered: false } },
  ];
  for (const step of steps) {
    await step.act();
    await ready(page);
    const args = ["--seed", "7", ...step.heat, ...answers];
    const command = await text(page, "command");
    const hash = await hashOf(page);
    check(command.startsWith("pat2d-replay " + args.join(" ") + " --html"),
      step.what + ": the command names the heat: " + command);
    check(step.link ? hash.endsWith("&k=0" + step.link) : !/temperature|anneal|sweeps/.test(hash),
      step.what + ": the link carries the heat where it is not the default: " + hash);
    check(JSON.stringify(await heatOf(page)) === JSON.stringify(step.form),
      step.what + ": the fields: " + JSON.stringify(await heatOf(page)));
    // The player's words come from the trace's answers: what the engine was given.
    const quiet = await text(page, "quiet");
    check(step.said ? quiet.startsWith(step.said) : !/temperature|Annealed/.test(quiet),
      step.what + ": the recall's trace holds the heat: " + quiet);
    check(await settledShown(page) === reportGrids(args)[17],
      step.what + ": noisy 2 ends as pat2d-replay's report of " + args.join(" "));
    check(await page.$eval("#play", (b) => b.textContent) === "play" &&
      await text(page, "answerMessage") === "", step.what + ": nothing else happened");
    await page.click("#start");
  }
  // At 0 the link and the command are those of pat2d's own recall, as before.
  check(await hashOf(page) === "#seed=7&a=3,40,2&p=8&k=0" &&
    (await text(page, "heatSays")).startsWith("0 is pat2d's own recall"),
  "at 0 the link is as before the heat, and the words say pat2d's own recall");

  // ---- links: the heat reopens; a link without it opens at 0 ----------------------
  for (const [fragment, form, args, said] of [
    ["#seed=7&a=3,40,2&p=8&k=0&temperature=1.25&sweeps=37",
      { temperature: "1.25", slider: "1.25", anneal: false, sweeps: "37", offered: true },
      ["--temperature", "1.25", "--sweeps", "37"],
      "At temperature 1.25 the state fluctuates: the recall made 37 sweeps"],
    ["#seed=7&a=3,40,2&p=8&k=0&anneal=0.8",
      { temperature: "0.8", slider: "0.8", anneal: true, sweeps: "100", offered: true },
      ["--anneal", "0.8"], "Annealed: the temperature fell from 0.8 to 0 over 100 sweeps"],
    ["#seed=7&a=3,40,2&p=8&k=0&rule=storkey&update=sync&temperature=0.3",
      { temperature: "0.3", slider: "0.3", anneal: false, sweeps: "100", offered: true },
      ["--rule", "storkey", "--update", "sync", "--temperature", "0.3"],
      "At temperature 0.3 the state fluctuates: the recall made 100 sweeps"],
    ["#seed=7&a=3,40,2&p=8&k=0",
      { temperature: "0", slider: "0", anneal: false, sweeps: "100", offered: false }, [], ""],
  ]) {
    const linked = await open(fragment);
    const argsAll = ["--seed", "7", ...args, ...answers];
    check(JSON.stringify(await heatOf(linked)) === JSON.stringify(form) &&
      await text(linked, "answerMessage") === "",
    fragment + ": the fields reopen as the link has them: " + JSON.stringify(await heatOf(linked)));
    check((await text(linked, "command")).startsWith("pat2d-replay " + argsAll.join(" ")),
      fragment + ": the command: " + await text(linked, "command"));
    check(await hashOf(linked) === fragment, fragment + ": the link written again is the same: " +
      await hashOf(linked));
    const quiet = await text(linked, "quiet");
    check(said ? quiet.startsWith(said) : !/temperature|Annealed/.test(quiet),
      fragment + ": the recall's trace holds the heat: " + quiet);
    check(await settledShown(linked) === reportGrids(argsAll)[17],
      fragment + ": noisy 2 ends as pat2d-replay's report");
    await linked.close();
  }

  // ---- refusals: the engine's own words, from a link and from a field ---------------
  const run = { iterations: 1, noiseLevel: 0, noiseIterations: 1 };
  for (const [part, heat] of [
    ["&temperature=11", { temperature: "11" }],
    ["&temperature=-0.5", { temperature: "-0.5" }],
    ["&temperature=warm", { temperature: "warm" }],
    ["&temperature=0.5&anneal=0.5", { temperature: "0.5", anneal: "0.5" }],
    ["&anneal=0", { anneal: "0" }],
    ["&sweeps=50", { sweeps: "50" }],
    ["&temperature=0.5&sweeps=0", { temperature: "0.5", sweeps: "0" }],
  ]) {
    const bad = await open("#seed=7&a=3,40,2&p=8&k=0" + part);
    const said = await text(bad, "answerMessage");
    const words = refusal(() => engine.trace({ ...run, ...heat }));
    check(said === words + " (the link's; this is pat2d's own recall, at temperature 0).",
      part + ": the engine's refusal is said: " + said);
    check((await heatOf(bad)).temperature === "0" && !(await heatOf(bad)).anneal &&
      await settledShown(bad) === reportGrids(["--seed", "7", ...answers])[17],
    part + ": and the lab opens at 0");
    await bad.close();
  }
  // Under exp no temperature above 0 is taken: the run refuses it, and the
  // lab starts from pat2d's answers at 0, under exp.
  const expLink = await open("#seed=7&a=3,40,2&p=8&k=0&rule=exp&temperature=0.5");
  const expWords = refusal(() => engine.trace({ ...run, rule: "exp", temperature: 0.5 }));
  check((await text(expLink, "answerMessage")).startsWith(expWords) &&
    (await heatOf(expLink)).temperature === "0" &&
    await expLink.$eval("#rule", (e) => e.value) === "exp",
  "exp above 0 from a link: the engine's refusal, then exp at 0: " +
    await text(expLink, "answerMessage"));
  await expLink.close();
  // ---- a field the engine refuses: marked, its line beside it; the last valid run stays ----
  // From a run at 0.5, each value is typed into its field (key by key: a
  // number field takes "1e", which is no number) or chosen, and the field
  // left. The field is marked invalid, in the bad colour, with the engine's
  // line beside it; the words under the heat never describe a heat that is
  // refused; the player, the command and the link keep the last valid run
  // and say so. A good value clears it all.
  await page.fill("#temperature", "0.5");
  await page.fill("#sweeps", "100");
  await page.press("#sweeps", "Tab");
  const valid = { picture: await drawnCells(page), command: await text(page, "command"),
    hash: await hashOf(page), says: await text(page, "heatSays") };
  const atHalf = { ...run, temperature: "0.5" };
  const heatFields = ["temperature", "sweeps", "rule"];
  for (const c of [
    { id: "temperature", typed: "-1", options: { temperature: "-1" }, good: "0.5" },
    { id: "temperature", typed: "", options: { temperature: "" }, good: "0.5" },
    { id: "temperature", typed: "1e", options: { temperature: "" }, good: "0.5" },
    { id: "temperature", typed: "11", options: { temperature: "11" }, good: "0.5" },
    { id: "sweeps", typed: "-5", options: { sweeps: "-5" }, good: "100" },
    { id: "iterations", typed: "0", options: { iterations: "0" }, good: "3" },
    { id: "noiseLevel", typed: "101", options: { noiseLevel: "101" }, good: "40" },
    { id: "noiseIterations", typed: "0", options: { noiseIterations: "0" }, good: "2" },
    { id: "rule", chosen: "exp", options: { rule: "exp" }, good: "hebb" },
  ]) {
    const what = c.id + " " + (c.chosen ?? "'" + c.typed + "'");
    const line = refusal(() => engine.trace({ ...atHalf, ...c.options }));
    if (c.chosen) {
      await page.selectOption("#" + c.id, c.chosen);
    } else {
      await page.fill("#" + c.id, "");
      await page.type("#" + c.id, c.typed);
      if (heatFields.includes(c.id)) {
        check((await page.$eval("#heatSays", (e) => e.textContent)).startsWith(line),
          what + ": as it is typed, the words under the heat say the engine's line");
      }
      await page.press("#" + c.id, "Tab");
    }
    const state = await fieldState(page, c.id);
    check(state.invalid && state.bad && state.says.startsWith(line),
      what + ": marked invalid, with the engine's line beside it: " + JSON.stringify(state) +
      " for " + line);
    const says = await text(page, "heatSays");
    check(says === (heatFields.includes(c.id)
      ? line + ". Not in effect: the recall shown is the last valid run's." : valid.says),
    what + ": the words under the heat describe no heat that is refused: " + says);
    const note = await page.$eval("#lastValid", (e) => (e.hidden ? "" : e.textContent));
    check(note.startsWith("Showing the last valid run: iterations 3, noise level 40, noise " +
      "iterations 2, seed 7; rule hebb, random order, temperature 0.5, 100 sweeps."),
    what + ": a line says that the last valid run is shown: " + note);
    check(await text(page, "command") === valid.command && await hashOf(page) === valid.hash &&
      await drawnCells(page) === valid.picture && (await text(page, "linkSays"))
      .includes(" holds the last valid run, not what the engine refuses: "),
    what + ": the player, the command and the link keep the last valid run, and the link says " +
      "so: " + await text(page, "command") + " " + await hashOf(page));
    if (c.typed === "-1") {
      // What "copy link" copies is that run, as the line beside it says.
      await page.evaluate(() => {
        navigator.clipboard.writeText = async (t) => { window.copiedLink = t; };
      });
      await page.click("#copyLink");
      await page.waitForFunction(() => document.getElementById("copyLink").dataset.copied);
      check(new URL(await page.evaluate(() => window.copiedLink)).hash === valid.hash,
        "copy link copies the last valid run's link");
      await checkAccessible(page, "the lab with a refused temperature at 1280 px");
    }
    if (c.chosen) {
      await page.selectOption("#" + c.id, c.good);
    } else {
      await page.fill("#" + c.id, c.good);
      await page.press("#" + c.id, "Tab");
    }
    const cleared = await fieldState(page, c.id);
    check(!cleared.invalid && !cleared.bad && cleared.says === null &&
      await page.$eval("#lastValid", (e) => e.hidden) &&
      await text(page, "heatSays") === valid.says && await text(page, "command") === valid.command,
    what + ": a good value clears the refusal: " + JSON.stringify(cleared));
  }
  await page.fill("#temperature", "0");
  await page.press("#temperature", "Tab");
  await ready(page);
  await checkAccessible(page, "the lab with heat at 1280 px");
  if (screenshots) {
    await page.$eval(".run", (e) => e.scrollIntoView());
    await page.screenshot({ path: screenshots + "-1280.png", fullPage: true });
  }
  const phone = await open("#seed=7&a=3,40,2&p=8&k=0&anneal=1.2&sweeps=300",
    { width: 390, height: 844 });
  await checkAccessible(phone, "the lab with heat at 390 px");
  check(await phone.evaluate(() => document.documentElement.scrollWidth <= 390),
    "the heat's fields fit a phone's width");
  if (screenshots) await phone.screenshot({ path: screenshots + "-390.png", fullPage: true });
  await phone.fill("#sweeps", "0");
  await phone.press("#sweeps", "Tab");
  check((await fieldState(phone, "sweeps")).invalid &&
    await phone.evaluate(() => document.documentElement.scrollWidth <= 390),
  "a refused field at 390 px: marked, and nothing scrolls sideways");
  await checkAccessible(phone, "the lab with a refused field at 390 px");
  await phone.close();

  // ---- long recalls and long commands fit -----------------------------------------------
  // A recall at 0.5 for 3,000 sweeps counts its steps in six digits: at
  // 390 px the readout and the verdict beside the picture wrap within the
  // player's card, and nothing scrolls sideways.
  const longRecall = await open("#seed=7&a=3,40,2&p=8&k=end&temperature=0.5&sweeps=3000",
    { width: 390, height: 844 });
  const readout = await longRecall.evaluate(() => {
    const card = document.querySelector(".card.player").getBoundingClientRect();
    return { step: document.getElementById("step").textContent,
      scrollWidth: document.documentElement.scrollWidth,
      inside: [...document.querySelectorAll(".readout, .readout *")]
        .every((e) => e.getBoundingClientRect().right <= card.right) };
  });
  check(/^\d{3},\d{3} \(of 750,000\)$/.test(readout.step) && readout.scrollWidth <= 390 &&
    readout.inside, "six-digit steps at 390 px: the readout stays in its card, no sideways " +
    "scroll: " + JSON.stringify(readout));
  await longRecall.close();
  // At 1280 px a command longer than its box's width wraps between its
  // words, the whole of it shown, and is copied as it is.
  const longCommand = await open("#seed=4711&a=10,20,1&p=6&k=0&random=6&size=32x32&" +
    "rule=storkey&update=sync");
  const box = await longCommand.$eval("#command", (e) => {
    const words = [...e.querySelectorAll(".word")];
    const top = (word) => words.find((w) => w.textContent === word).getBoundingClientRect().top;
    const range = document.createRange();
    range.selectNodeContents(e);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return { text: e.textContent, copied: getSelection().toString(),
      shown: e.scrollWidth <= e.clientWidth && e.scrollHeight <= e.clientHeight,
      wrapped: top("--html") > top("pat2d-replay") };
  });
  check(box.text.startsWith("pat2d-replay --seed 4711 --size 32x32 --random-pictures 6 --rule " +
    "storkey --update sync 10 20 1 --html replay.html\n") && box.copied === box.text &&
    box.shown && box.wrapped, "a long command wraps in its box at 1280 px, all of it shown, " +
    "and copies as it is: " + JSON.stringify(box));
  await longCommand.close();

  // ---- the measure view: temperatures, anneal from, sweeps --------------------------
  const measure = await open("");
  // Fills the measure form: the kind, text fields by id, and the boxes of
  // a comma list of rules (mRules) ticked, the others cleared.
  const fill = async (kind, fields) => {
    await measure.check(`input[name=measureKind][value=${kind}]`);
    for (const [id, value] of Object.entries(fields)) {
      if (id === "mRules") {
        const wanted = value.split(",");
        for (const box of await measure.$$("#mRules input")) {
          await (wanted.includes(await box.getAttribute("value")) ? box.check() : box.uncheck());
        }
      } else {
        await measure.fill("#" + id, value);
      }
    }
  };
  // Measures and waits for the end; returns the table saved.
  const measured = async () => {
    await measure.click("#measureStart");
    await measure.waitForFunction(() => / trials in /.test(
      document.getElementById("measureProgress").textContent), null, { timeout: 120000 });
    const [download] = await Promise.all([measure.waitForEvent("download"),
      measure.click("#measureSave")]);
    return readFileSync(await download.path(), "utf8");
  };
  const lists = { mIterations: "5", mNoise: "20", mNoiseIterations: "1", mSeeds: "1:6",
    mWorkers: "2", mTemperatures: "", mAnneal: "", mSweeps: "", mRules: "hebb" };
  const seeds = ["--iterations", "5", "--seeds", "1:6"];
  const cases = [
    { kind: "capacity", fields: { mPictures: "10,40", mTemperatures: "0,0.5:1:0.5",
      mSweeps: "30" }, args: [...seeds, "--noise", "20", "--random-pictures", "10,40",
      "--temperature", "0,0.5:1:0.5", "--sweeps", "30"],
    command: "--random-pictures 10,40 --temperature 0,0.5,1 --sweeps 30",
    lines: ["K = 10 (load 0.040)", "K = 40 (load 0.160)"] },
    { kind: "damage", fields: { mNoise: "0,40", mTemperatures: "1.5,0,0.75",
      mRules: "hebb,storkey" }, args: [...seeds, "--noise", "0,40", "--rule", "hebb,storkey",
      "--update", "random", "--temperature", "1.5,0,0.75"],
    command: "--temperature 1.5,0,0.75", lines: ["hebb", "storkey"] },
    { kind: "damage", fields: { mTemperatures: "0.5" }, args: [...seeds, "--noise", "20",
      "--temperature", "0.5"], command: "--temperature 0.5", lines: null },
    { kind: "damage", fields: { mAnneal: "0.8", mSweeps: "20" }, args: [...seeds, "--noise",
      "20", "--anneal", "0.8", "--sweeps", "20"], command: "--anneal 0.8 --sweeps 20",
    lines: null },
  ];
  for (const c of cases) {
    await fill(c.kind, { ...lists, ...c.fields });
    const table = await measured();
    const args = c.args;
    check(table === tool(sweepTool, [...args, "--csv", "-"]),
      c.args.join(" ") + ": the saved table is pat2d-sweep's");
    check((await text(measure, "measureCommand")).includes(c.command),
      c.args.join(" ") + ": the command names the heat: " + await text(measure, "measureCommand"));
    const chart = await measure.evaluate(() => {
      const view = document.getElementById("heatView");
      const clean = document.getElementById("heatClean").chart;
      return { hidden: view.hidden, data: clean ? clean.data : null,
        legend: [...document.querySelectorAll("#heatLegend span")].map((s) => s.textContent) };
    });
    if (c.lines === null) {
      check(chart.hidden, c.args.join(" ") + ": one temperature or none: no chart against it");
      continue;
    }
    check(!chart.hidden && c.lines.every((name, k) => chart.legend[k] === name),
      c.args.join(" ") + ": the overlap is drawn against the temperature, a line each for " +
      c.lines.join(", ") + ": " + chart.legend.join(", "));
    // Each point is the table's mean overlap after the clean pictures at its
    // temperature (pooled over the pictures, for stored ones), at the first
    // noise level, by the sums that the engine's JSON holds.
    const [head, ...rows] = table.trimEnd().split("\n").map((l) => l.split(","));
    const at = (name) => head.indexOf(name);
    const expected = c.lines.map((_, j) => chart.data[0].map((t) => {
      const mine = rows.filter((r) => Number(r[at("temperature")]) === t &&
        Number(r[at("noise_level")]) === (c.kind === "damage" ? 0 : 20) &&
        (c.kind === "capacity" ? Number(r[at("pictures")]) === [10, 40][j]
          : r[at("rule")] === c.lines[j]));
      const trials = mine.reduce((s, r) => s + Number(r[at("trials")]), 0);
      return mine.reduce((s, r) => s + Number(r[at("clean_overlap_mean")]) *
        Number(r[at("trials")]), 0) / trials;
    }));
    const near = expected.every((line, j) => line.every((m, k) =>
      Math.abs(chart.data[j + 1][k] - m) < 1e-4));
    check(near && JSON.stringify(chart.data[0]) === JSON.stringify([...new Set(
      rows.map((r) => Number(r[at("temperature")])))].sort((a, b) => a - b)),
    c.args.join(" ") + ": the points are the table's mean overlaps by temperature, in order: " +
      JSON.stringify(chart.data) + " against " + JSON.stringify(expected));
  }
  // The charts of one choice are of the temperature chosen in their menu,
  // and a point's trials name it; a trial opens at it in the recall view.
  await fill("damage", { ...lists, mTemperatures: "0,0.5" });
  await measured();
  await measure.selectOption("#damageChoiceTemperature", "1");
  check((await text(measure, "perIterations"))
    .includes("Iterations 5 at temperature 0.5: not read"),
  "the menu's temperature heads the charts: " + await text(measure, "perIterations"));
  const option = await measure.$eval("#pointSet", (s) => [...s.options].map((o) =>
    [o.value, o.textContent]).find(([value]) => value.endsWith(",1")));
  check(option !== undefined && option[1].endsWith(", temperature 0.5"),
    "the answers menu names the temperature: " + JSON.stringify(option));
  await measure.selectOption("#pointSet", option[0]);
  await measure.waitForFunction(() => document.querySelectorAll("#pointTrials .trial").length > 0 &&
    /temperature 0\.5/.test(document.getElementById("pointSummary").textContent));
  await measure.click("#pointTrials .trial");
  await ready(measure);
  check((await heatOf(measure)).temperature === "0.5" &&
    (await text(measure, "command")).includes("--temperature 0.5 5 20 1"),
  "a trial at 0.5 opens at 0.5 in the recall view: " + await text(measure, "command"));
  // The link carries the measure view's heat, and reopens it measured.
  const link = await hashOf(measure);
  check(link.includes("&mt=0,0.5") && link.includes("&measured=1"),
    "the link carries the temperatures: " + link);
  const reopened = await open(link);
  await reopened.waitForFunction(() => / trials in /.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 120000 });
  check(await reopened.$eval("#mTemperatures", (e) => e.value) === "0,0.5" &&
    !(await reopened.$eval("#heatView", (e) => e.hidden)),
  "the link reopens the temperatures and measures them");
  if (screenshots) {
    await reopened.$eval("#heatView", (e) => e.scrollIntoView());
    await reopened.screenshot({ path: screenshots + "-measure-1280.png", fullPage: true });
  }
  await reopened.close();
  // A bad list or pair is refused in the engine's words.
  for (const [fields, options] of [
    [{ mTemperatures: "0,11" }, { temperature: "0,11" }],
    [{ mTemperatures: "0:1:0.5", mAnneal: "1" }, { temperature: "0:1:0.5", anneal: "1" }],
    [{ mSweeps: "10" }, { sweeps: "10" }],
    [{ mAnneal: "11" }, { anneal: "11" }]]) {
    await fill("damage", { ...lists, ...fields });
    await measure.click("#measureStart");
    check(await text(measure, "measureMessage") === refusal(() => engine.sweepBegin(options)),
      JSON.stringify(fields) + ": the engine's refusal: " + await text(measure, "measureMessage"));
  }
  checkQuiet(opened);
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
finish();
