// The lab's continuous rule in a real browser: the rule menu lists every
// rule of the engine; chosen, it disables the update order and the
// temperature with the engine's reasons, keeping their values for the other
// rules, and enables beta and steps; beta moved with the keyboard from large
// to small turns the bars from one picture retrieved to the weight spread
// over many, the state shown in grey levels and the bars being those of
// pat2d-replay's page for the command shown; a beta that the engine refuses
// is marked with its line; the link holds rule, beta and steps and reopens
// the same view; the measure view sweeps betas as pat2d-sweep does and draws
// the overlaps against beta, and one of its trials opens under its beta;
// axe-core finds nothing at 1280 and 390 px.
//   node lab_continuous.mjs PAT2D_LAB_HTML PAT2D_REPLAY PAT2D_SWEEP [SCREENSHOT_PREFIX]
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
const dir = mkdtempSync(join(tmpdir(), "pat2d-lab-continuous-"));
const opened = [];

// Runs a tool in dir; returns its standard output, checking its status.
const tool = (exe, args) => runTool(dir, exe, args);

async function open(fragment, viewport) {
  const o = await openPage(browser, labFile, fragment, viewport || { width: 1280, height: 900 });
  opened.push(o);
  await ready(o.page);
  return o.page;
}

// Waits until the engine has drawn what it was asked for, cells or grey
// levels, and no recording is on its way.
async function ready(page) {
  await page.waitForFunction(() => {
    const picture = document.getElementById("picture");
    return document.getElementById("status").textContent.startsWith("Storing") &&
      (picture.dataset.cells || picture.dataset.grey) &&
      !document.querySelector("main.lab[aria-busy=true]");
  }, null, { timeout: 60000 });
}
const text = async (page, id) => {
  await ready(page);
  return page.$eval("#" + id, (e) => e.textContent);
};
const hashOf = (page) => page.evaluate(() => location.hash);

// What the player shows of the presentation at its end: the presentation,
// the step, the grey levels, the bars as [picture, weight] and how many
// pictures carry half the weight.
async function shown(page) {
  await page.click("#end");
  await ready(page);
  return page.evaluate(() => ({
    n: Number(document.getElementById("presentation").value),
    step: document.getElementById("step").textContent,
    grey: document.getElementById("picture").dataset.grey,
    bars: [...document.querySelectorAll("#barsList li")].map((li) =>
      [Number(li.dataset.picture), Number(li.dataset.weight)]),
    half: Number(document.getElementById("barsHalf").dataset.half),
    barsShown: !document.getElementById("bars").hidden,
  }));
}

// The trace that pat2d-replay writes into its page for the command the lab
// shows, and that command's presentation's last step.
function toolWalk(command) {
  const [first, note] = command.split("\n");
  const words = first.split(" ").slice(1).filter((w) => w !== "--html" && w !== "replay.html");
  const html = tool(replay, [...words, "--html", "-"]);
  const at = html.indexOf("const pageData = ") + "const pageData = ".length;
  const data = JSON.parse(html.slice(at, html.indexOf(";</script>", at)));
  const n = Number(/presentation (\d+)/.exec(note)[1]);
  return data.presentations[n].walk.at(-1);
}

// Whether a state's control is disabled, and the words beside it.
const controls = (page) => page.evaluate(() => {
  const off = (id) => document.getElementById(id).disabled;
  const says = (id) => document.getElementById(id).textContent;
  return { update: off("update"), updateValue: document.getElementById("update").value,
    temperature: off("temperature") && off("temperatureSlider") && off("anneal") &&
      off("sweeps"), temperatureValue: document.getElementById("temperature").value,
    beta: off("beta") || off("betaSlider") || off("steps"), orderSays: says("orderSays"),
    heatSays: says("heatSays"), betaSays: says("betaSays") };
});

try {
  const rules = engine.rules();
  const continuous = rules.find((r) => r.real);
  check(continuous && continuous.name === "continuous", "the engine has a rule of real state");
  const page = await open("#seed=4711&a=10,20,1&p=6&k=0");

  // ---- the menus are the engine's -------------------------------------------------
  const names = rules.flatMap((r) => (r.degreeHigh > 0 ? Array.from(
    { length: r.degreeHigh - r.degreeLow + 1 }, (_, k) => r.name + ":" + (r.degreeLow + k))
    : [r.name]));
  check(JSON.stringify(await page.$$eval("#rule option", (o) => o.map((x) => x.value))) ===
    JSON.stringify(names), "the rule menu lists every rule of the engine");
  check(JSON.stringify(await page.$$eval("#mRules input", (o) => o.map((x) => x.value))) ===
    JSON.stringify(names), "the measure view's rules are the engine's");

  // ---- what applies under which rule --------------------------------------------------
  // A temperature chosen under hebb stays in its field under continuous,
  // which does not read it, and is back under hebb.
  await page.fill("#temperature", "0.5");
  await page.press("#temperature", "Tab");
  const hebb = await controls(page);
  check(hebb.beta && !hebb.update && !hebb.temperature &&
    hebb.betaSays.includes("choose continuous"), "under hebb beta and steps are disabled: " +
    JSON.stringify(hebb));
  await page.selectOption("#rule", "continuous");
  await ready(page);
  const real = await controls(page);
  check(real.update && real.updateValue === "random" && real.temperature &&
    real.temperatureValue === "0.5" && !real.beta, "under continuous the order and the heat are " +
    "disabled, their values kept, and beta and steps enabled: " + JSON.stringify(real));
  check(real.orderSays === "continuous updates in the sync order alone: " +
    continuous.orderWhy + "." && real.heatSays === "continuous recalls at no temperature: " +
    continuous.coldWhy + ".", "each says why, in the engine's words: " + JSON.stringify(real));
  const command = await text(page, "command");
  check(command.startsWith("pat2d-replay --seed 4711 --rule continuous 10 20 1 --html"),
    "the command names neither the order nor the heat: " + command);
  check((await shown(page)).barsShown, "the player shows the weights' bars");

  // ---- beta from large to small ----------------------------------------------------------
  await page.focus("#betaSlider");
  await page.keyboard.press("End");
  await ready(page);
  check(await page.$eval("#beta", (e) => e.value) === "10", "End moves beta to 10");
  const large = await shown(page);
  const largeTool = toolWalk(await text(page, "command"));
  check(large.half === 1 && large.bars[0][1] > 0.99,
    "at beta 10 one picture carries the weight: " + JSON.stringify(large.bars));
  check(large.grey === largeTool.grey && JSON.stringify(large.bars) ===
    JSON.stringify(largeTool.bars) && large.half === largeTool.half,
  "the grey levels and bars at beta 10 are pat2d-replay's");
  await page.focus("#betaSlider");
  for (let k = 0; k < 40; k++) await page.keyboard.press("ArrowLeft");
  await ready(page);
  check(await page.$eval("#beta", (e) => e.value) === "0.1", "40 steps of the arrow: beta 0.1");
  await page.keyboard.press("Home");
  await ready(page);
  check(await page.$eval("#beta", (e) => e.value) === "0.0001", "Home moves beta to 0.0001");
  const small = await shown(page);
  const smallTool = toolWalk(await text(page, "command"));
  check(small.half > 1 && small.bars.length === 6 && small.bars[0][1] < 0.5,
    "at beta 0.0001 the weight spreads over many pictures: " + JSON.stringify(small.bars));
  check(small.grey === smallTool.grey && JSON.stringify(small.bars) ===
    JSON.stringify(smallTool.bars) && small.half === smallTool.half,
  "the grey levels and bars at beta 0.0001 are pat2d-replay's");
  check((await text(page, "barsHalf")).startsWith("Half the weight on " + small.half +
    " pictures: no one picture is retrieved"), "the bars say so");
  check((await text(page, "command")).includes("--rule continuous --beta 0.0001 10 20 1"),
    "the command names the beta");

  // ---- a beta refused, then steps ----------------------------------------------------------
  await page.fill("#beta", "0");
  await page.press("#beta", "Tab");
  await ready(page);
  const refused = await page.evaluate(() => ({
    invalid: document.getElementById("beta").getAttribute("aria-invalid") === "true",
    says: document.getElementById("betaSays").textContent,
    last: !document.getElementById("lastValid").hidden }));
  check(refused.invalid && refused.last && refused.says.startsWith(
    "beta: 0 is outside 0 (not included) to 1000. Not in effect"),
  "beta 0 is refused with the engine's line: " + JSON.stringify(refused));
  await page.fill("#beta", "0.02");
  await page.press("#beta", "Tab");
  await page.fill("#steps", "3");
  await page.press("#steps", "Tab");
  const stepped = await shown(page);
  check(stepped.step === "3 (of 3)", "3 steps asked, 3 made: " + stepped.step);
  const hash = await hashOf(page);
  check(hash.includes("rule=continuous") && hash.includes("beta=0.02") &&
    hash.includes("steps=3") && !hash.includes("update=") && !hash.includes("temperature="),
  "the link holds the rule, beta and steps, no order and no heat: " + hash);
  await checkAccessible(page, "the continuous rule at 1280 px");
  if (screenshots) {
    // The answers, the player and its charts, part way through a walk at
    // beta 0.014: noisy 0 first comes near its picture, then dissolves into
    // an average of three.
    const fill = async (id, value) => {
      await page.fill("#" + id, value);
      await page.press("#" + id, "Tab");
      await ready(page);
    };
    await fill("beta", "0.014");
    await fill("steps", "");
    await page.click("#start");
    for (let k = 0; k < 9; k++) await page.click("#forward");
    await ready(page);
    const edge = (selector, side) => page.$eval(selector, (e, s) =>
      e.getBoundingClientRect()[s] + scrollY, side);
    const top = await edge(".run", "top");
    const bottom = Math.max(await edge(".player", "bottom"), await edge(".charts", "bottom"));
    await page.screenshot({ path: screenshots + "-continuous.png", fullPage: true,
      clip: { x: 0, y: top - 12, width: 1280, height: bottom - top + 24 } });
    await fill("beta", "0.02");
    await fill("steps", "3");
    await shown(page);
  }

  // ---- the link reopens the view ---------------------------------------------------------
  const again = await open(await hashOf(page));
  const reopened = await shown(again);
  check(await again.$eval("#rule", (e) => e.value) === "continuous" &&
    await again.$eval("#beta", (e) => e.value) === "0.02" &&
    await again.$eval("#steps", (e) => e.value) === "3", "the link reopens rule, beta and steps");
  check(JSON.stringify(reopened) === JSON.stringify(stepped), "and the same view");
  const phone = await open(await hashOf(page), { width: 390, height: 844 });
  await shown(phone);
  await checkAccessible(phone, "the continuous rule at 390 px");
  check(await phone.evaluate(() => document.documentElement.scrollWidth <= 390),
    "the continuous view fits a phone's width");

  // ---- back under hebb ---------------------------------------------------------------------
  await page.selectOption("#rule", "hebb");
  await ready(page);
  const back = await controls(page);
  check(!back.update && !back.temperature && back.beta && back.temperatureValue === "0.5",
    "under hebb again the order and the heat apply, beta does not: " + JSON.stringify(back));
  const hebbCommand = await text(page, "command");
  check(hebbCommand.startsWith("pat2d-replay --seed 4711 --temperature 0.5 10 20 1"),
    "and the heat kept is in effect again, beta not: " + hebbCommand);
  check((await shown(page)).barsShown === false, "the player shows changes again, no bars");

  // ---- the measure view over betas ---------------------------------------------------------
  await page.uncheck("#mRules input[value=hebb]");
  await page.check("#mRules input[value=continuous]");
  await page.fill("#mBetas", "0.001,0.1");
  await page.fill("#mNoise", "20");
  await page.fill("#mSeeds", "1:3");
  await page.click("#measureStart");
  await page.waitForFunction(() => / trials in /.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 120000 });
  const [download] = await Promise.all([page.waitForEvent("download"),
    page.click("#measureSave")]);
  const sweepCommand = await text(page, "measureCommand");
  check(sweepCommand.startsWith("pat2d-sweep --noise 20 --seeds 1:3 --rule continuous --beta " +
    "0.001,0.1 --csv"), "the sweep's command: " + sweepCommand);
  check(readFileSync(await download.path(), "utf8") === tool(sweepTool, ["--noise", "20",
    "--seeds", "1:3", "--rule", "continuous", "--beta", "0.001,0.1", "--csv", "-"]),
  "the table is pat2d-sweep's");
  check(await page.$eval("#betaView", (e) => !e.hidden) &&
    await page.$$eval("#betaView .u-over", (o) => o.length) === 2,
  "two charts draw the overlaps against beta");
  // A trial at beta 0.1 opens in the recall view under that beta.
  const key = await page.$$eval("#pointSet option", (o) =>
    o.map((x) => x.value).find((v) => v.endsWith(",b1")));
  await page.selectOption("#pointSet", key);
  await page.waitForSelector("#pointTrials .trial");
  await page.click("#pointTrials .trial");
  await ready(page);
  check(await page.$eval("#rule", (e) => e.value) === "continuous" &&
    await page.$eval("#beta", (e) => e.value) === "0.1" &&
    (await text(page, "command")).includes("--seed 1 --rule continuous --beta 0.1 1 20 1"),
  "a trial opens under its beta: " + await text(page, "command"));
  await checkAccessible(page, "the measure view over betas");
  checkQuiet(opened);
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
finish();
