// The lab page in a real browser: draws a picture cell by cell and adds it,
// saves the pictures and compares a recall with pat2d-replay's report for
// that file, damages a copy by hand and compares its recall with the
// engine's, opens links and a broken picture file, reloads, logs how long
// an edit and a new recall take with 250 stored pictures, works at
// 64 x 64: a link of that size, resizing, a stroke, an image opened (at
// a threshold, and dithered), damage by hand whose clicks hit their cells
// while the player's picture keeps its place; and its engine workers
// answer each request as the engine in Node does, naming the request, a
// refusal included, while the page hears progress before a reply.
//   node lab_page.mjs PAT2D_LAB_HTML PAT2D_REPLAY [SCREENSHOT_PREFIX]
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { isDeepStrictEqual } from "node:util";
import {
  check, checkAccessible, checkQuiet, finish, labBuiltOrExit, labEngine, launchOrSkip, openPage,
} from "./browser.mjs";

const [labFile, replay, screenshots] = process.argv.slice(2).map((p) => p && resolve(p));
labBuiltOrExit(labFile);
const engine = await labEngine(labFile);
const browser = await launchOrSkip();
const dir = mkdtempSync(join(tmpdir(), "pat2d-lab-page-"));
const opened = [];

// pat2d-replay's report for the arguments, as grids of cells '0' and '1'.
function reportGrids(args) {
  const run = spawnSync(replay, [...args, "--report", "r.txt"], { cwd: dir, encoding: "utf8" });
  check(run.status === 0, "pat2d-replay " + args.join(" ") + ": " + run.stderr);
  return readFileSync(join(dir, "r.txt"), "utf8").split("\n\n").filter((g) => g.trim())
    .map((g) => g.replace(/\n/g, ""));
}

async function open(context, fragment, viewport) {
  let page;
  if (context) {
    page = await context.newPage();
    const errors = [], requests = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));
    page.on("request", (r) => {
      if (!r.url().startsWith(pathToFileURL(labFile).href) && !/^(data|blob):/.test(r.url())) {
        requests.push(r.url());
      }
    });
    opened.push({ errors, requests });
    await page.goto(pathToFileURL(labFile).href + (fragment || ""));
  } else {
    const o = await openPage(browser, labFile, fragment, viewport || { width: 1280, height: 900 });
    opened.push(o);
    page = o.page;
  }
  await ready(page);
  return page;
}

// Waits until the engine has drawn what it was asked for.
async function ready(page) {
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("Storing") && document.getElementById("picture").dataset.cells,
  null, { timeout: 30000 });
}

// Waits until no recording is on its way: the lab is then drawn from the last one.
const idle = (page) => page.waitForFunction(() =>
  !document.querySelector("main.lab[aria-busy=true]"));
// The cells a canvas shows, as it writes them.
async function drawn(page, id) {
  await idle(page);
  return page.$eval("#" + id, (e) => e.dataset.cells);
}
// The middle of cell i of a canvas, in the viewport's pixels, the canvas
// scrolled into view first.
async function cellAt(page, id, i) {
  await page.$eval("#" + id, (e) => e.scrollIntoView({ block: "center" }));
  const [rows, columns] = (await page.$eval("#" + id, (e) => e.dataset.size)).split("x")
    .map(Number);
  const box = await page.$("#" + id).then((e) => e.boundingBox());
  return { x: box.x + ((i % columns) + 0.5) * box.width / columns,
    y: box.y + (Math.floor(i / columns) + 0.5) * box.height / rows };
}
async function clickCell(page, id, i) {
  const { x, y } = await cellAt(page, id, i);
  await page.mouse.click(x, y);
}
// The editor's cursor, as its name says it.
async function cursorOf(page) {
  const label = await page.$eval("#editor", (e) => e.getAttribute("aria-label"));
  const [, row, column] = /row (\d+), column (\d+)/.exec(label).map(Number);
  const columns = Number((await page.$eval("#editor", (e) => e.dataset.size)).split("x")[1]);
  return row * columns + column;
}
async function text(page, id) {
  await idle(page);
  return page.$eval("#" + id, (e) => e.textContent);
}
// The link as the page holds it now (the driver's URL may lag a replaced state).
const hashOf = (page) => page.evaluate(() => location.hash);
async function thumbs(page) {
  await idle(page);
  return page.$$eval("#strip .thumb", (t) => t.length);
}

try {
  // ---- draw a picture cell by cell and add it ----------------------------------
  const first = await open(null, "", { width: 1280, height: 900 });
  const context = first.context();
  check(await thumbs(first) === 6, "opens with pat2d's six pictures");
  await checkAccessible(first, "the lab at 1280 px");
  const narrow = await open(null, "", { width: 390, height: 844 });
  await checkAccessible(narrow, "the lab at 390 px");
  await narrow.close();
  check((await text(first, "command")).startsWith("pat2d-replay --seed 4711 10 20 1"),
    "the command of pat2d's own run");
  await first.click("#add");
  check(await thumbs(first) === 7, "add makes a seventh picture");
  check(await drawn(first, "editor") === "0".repeat(250), "the new picture is white");
  // A plus sign: row 12 across and column 4 down, clicked cell by cell.
  const wanted = Array.from({ length: 250 }, (_, i) =>
    (Math.floor(i / 10) === 12 || i % 10 === 4 ? "1" : "0")).join("");
  for (let i = 0; i < 250; i++) {
    if (wanted[i] === "1" && i !== 4) {
      await clickCell(first, "editor", i);
      await idle(first);
    }
  }
  // The last cell by the keyboard: the cursor moves to cell 4 and space paints.
  await first.focus("#editor");
  await first.keyboard.press("ArrowUp");
  const cursor = await cursorOf(first);
  for (let i = cursor; i > 4; i -= 10) await first.keyboard.press("ArrowUp");
  for (let c = cursor % 10; c < 4; c++) await first.keyboard.press("ArrowRight");
  for (let c = cursor % 10; c > 4; c--) await first.keyboard.press("ArrowLeft");
  await first.keyboard.press(" ");
  check(await drawn(first, "editor") === wanted, "the picture drawn cell by cell");
  await first.keyboard.press("Control+z");
  check((await drawn(first, "editor"))[4] === "0", "Ctrl+Z takes the last cell back");
  await first.keyboard.press("Control+y");
  check(await drawn(first, "editor") === wanted, "Ctrl+Y paints it again");
  // A fast swipe down column 7, its events several rows apart, paints the whole column.
  await idle(first);
  const top = await cellAt(first, "editor", 7), bottom = await cellAt(first, "editor", 247);
  await first.mouse.move(top.x, top.y);
  await first.mouse.down();
  await first.mouse.move(bottom.x, bottom.y, { steps: 3 });
  await first.mouse.up();
  const swiped = await drawn(first, "editor");
  check(Array.from({ length: 25 }, (_, r) => swiped[r * 10 + 7]).join("") === "1".repeat(25),
    "a fast swipe paints every cell of the column: " + swiped);
  await first.keyboard.press("Control+z");
  check(await drawn(first, "editor") === wanted, "Ctrl+Z takes the whole stroke back");
  check((await text(first, "command")).includes("--pictures pictures.txt"),
    "drawn pictures: the command names the saved file");

  // ---- save, and the recall of the drawn picture's noisy copy -----------------
  const [download] = await Promise.all([first.waitForEvent("download"), first.click("#save")]);
  const saved = readFileSync(await download.path(), "utf8");
  writeFileSync(join(dir, "pictures.txt"), saved);
  check(engine.parse(saved, "pictures.txt").pictures[6] === wanted,
    "the saved file holds the drawing");
  const grids = reportGrids(["--seed", "4711", "--pictures", "pictures.txt", "10", "20", "1"]);
  const n = 7 + 6;  // noisy 6
  check(await first.$eval("#presentation", (s) => s.value) === String(n),
    "the new picture's noisy copy is shown");
  check(await drawn(first, "picture") === grids[2 * n], "noisy 6 as presented, as the report");
  await first.click("#end");
  check(await drawn(first, "picture") === grids[2 * n + 1], "noisy 6 settled, as the report");
  check((await text(first, "verdict")).startsWith("settled into "), "the verdict at the end");
  if (screenshots) {
    // The drawn picture's copy part way through its recall, on a laptop and a phone.
    await first.click("#start");
    for (let k = 0; k < 9; k++) await first.click("#forward");
    await first.screenshot({ path: screenshots + "-1280.png", fullPage: true });
    const phone = await open(null, await hashOf(first), { width: 390, height: 844 });
    await phone.screenshot({ path: screenshots + "-390.png", fullPage: true });
    check(await phone.evaluate(() => document.documentElement.scrollWidth <= 390),
      "no sideways scroll at 390 px");
    await phone.close();
  }

  // ---- damage by hand ------------------------------------------------------------
  await first.click("#start");
  const presented = await drawn(first, "picture");
  await first.click("#paint");
  const damaged = [0, 1, 2, 10, 11, 12, 20, 21, 22];
  for (const i of damaged) {
    await clickCell(first, "picture", i);
    await idle(first);
  }
  const copy = Array.from(presented, (b, i) => (damaged.includes(i) ? (b === "1" ? "0" : "1") : b))
    .join("");
  check(await drawn(first, "picture") === copy, "the copy shows the painted damage");
  const recall = engine.recall({ iterations: 10, seed: 4711, pictures: saved }, copy, 6);
  const settled = Array.from(copy);
  for (const [, neuron, state] of recall.presentations[0].changes) {
    settled[neuron] = state > 0 ? "1" : "0";
  }
  await first.click("#play");
  await first.waitForFunction(() => document.getElementById("verdict").dataset.end === "1",
    null, { timeout: 60000 });
  check(await drawn(first, "picture") === settled.join(""),
    "the hand-damaged copy settles where the engine's recall does");
  check((await text(first, "command")).includes("damaged by hand"), "no tool command for it");

  // Another rule, and another order: the copy stays, and is recalled under them.
  for (const [rule, update] of [["storkey", "random"], ["storkey", "sync"]]) {
    await first.selectOption("#rule", rule);
    await first.selectOption("#update", update);
    const underIt = engine.recall({ iterations: 10, seed: 4711, pictures: saved, rule, update },
      copy, 6);
    const settledUnderIt = Array.from(copy);
    for (const [, neuron, state] of underIt.presentations[0].changes) {
      settledUnderIt[neuron] = state > 0 ? "1" : "0";
    }
    check(await drawn(first, "picture") === copy, rule + " " + update + ": the copy stays");
    await first.click("#end");
    check(await drawn(first, "picture") === settledUnderIt.join("") &&
      (await first.$eval("#presentation", (e) => e.options[e.selectedIndex].textContent))
        .startsWith("picture 6, damaged by hand"),
    rule + " " + update + ": it settles as the engine's recall of it under the choice");
    const marks = await first.$$eval("#strip .thumb span:last-child", (s) => s.map((e) =>
      e.textContent));
    const flips = engine.train({ seed: 4711, pictures: saved, rule, update }).flips;
    check(marks.join() === flips.map((f) => (f === 0 ? "fixed" : f + " flip" +
      (f === 1 ? "" : "s"))).join(), rule + ": the fixed marks are the rule's: " + marks);
  }
  // The link carries the copy, and opens it: the picture of the copy, then its recall.
  const handLink = await hashOf(first);
  check(handLink.includes("&copy=" + Buffer.from(Array.from({ length: 32 }, (_, b) =>
    parseInt(copy.slice(8 * b, 8 * b + 8).padEnd(8, "0"), 2))).toString("base64url")
    .slice(0, 43) + "&of=6"), "the link carries the copy: " + handLink);
  const reopened = await open(null, handLink.replace(/&k=[^&]*/, "&k=0"));
  check(await drawn(reopened, "picture") === copy &&
    await reopened.$eval("#rule", (e) => e.value) === "storkey",
  "the link reopens the copy damaged by hand");
  await reopened.click("#end");
  check(await drawn(reopened, "picture") === await drawn(first, "picture"),
    "and recalls it as before the reload");
  await reopened.close();
  await first.selectOption("#rule", "hebb");
  await first.selectOption("#update", "random");
  await first.click("#paint");

  // ---- partial cues: a hidden half completed, the known cells held --------------------
  {
    const cue = await open(null, "#p=8");
    const noisy = await drawn(cue, "picture");
    // The settled state of a trace's presentation p from the cells it presented.
    const settle = (from, p) => {
      const cells = Array.from(from);
      for (const [, neuron, state] of p.changes) cells[neuron] = state > 0 ? "1" : "0";
      return cells.join("");
    };
    const atEnd = async (page) => {
      await page.click("#end");
      return drawn(page, "picture");
    };
    await cue.click("[data-half=top]");
    const hidden = Array.from(noisy, (b, i) => (i < 120 ? "." : b)).join("");
    check(await drawn(cue, "picture") === hidden, "hide top half: the copy's top 12 rows unknown");
    const held = engine.recall({ iterations: 10, seed: 4711 }, hidden, 2).presentations[0];
    check(held.changes.length > 0 && held.changes.every(([, neuron]) => hidden[neuron] === "."),
      "clamped, the engine's recall changes free cells alone");
    check(await atEnd(cue) === settle(hidden, held) && !(await drawn(cue, "picture")).includes("."),
      "the page completes the copy as the engine does, the known cells as presented");
    // Unclamped, the damaged known cells may heal too.
    await cue.uncheck("#clamp");
    const loose = engine.recall({ iterations: 10, seed: 4711, clamp: "off" }, hidden, 2)
      .presentations[0];
    check(loose.changes.some(([, neuron]) => hidden[neuron] !== "."),
      "unclamped, the engine's recall changes known cells too");
    check(await atEnd(cue) === settle(hidden, loose), "the page recalls it unclamped");
    // The hide brush: one more cell unknown.
    await cue.click("#hideBrush");
    await clickCell(cue, "picture", 200);
    await cue.click("#start");
    const brushed = hidden.slice(0, 200) + "." + hidden.slice(201);
    check(await drawn(cue, "picture") === brushed, "the hide brush makes a cell unknown");
    const link = await hashOf(cue);
    check(/&clamp=off/.test(link) && /&unknown=/.test(link), "the link carries the clamping " +
      "and the unknown cells: " + link);
    const again = await open(null, link);
    check(await drawn(again, "picture") === brushed && !(await again.isChecked("#clamp")),
      "the link reopens the copy with its unknown cells, unclamped");
    check(await atEnd(again) === await atEnd(cue), "and recalls it as before");
    await again.close();
    // A whole run with half of the cells known, by the engine's draws.
    await cue.click("#noise");
    await cue.check("#clamp");
    await cue.fill("#known", "50");
    await cue.press("#known", "Tab");
    // An engine of its own: the kept run of the other one is not this run.
    const own = await labEngine(labFile);
    const half = own.play({ iterations: 10, noiseLevel: 20, noiseIterations: 1, seed: 4711,
      known: "50" }, 8).presentations[8];
    check(await atEnd(cue) === settle(half.presented, half),
      "known cells 50 %: the page plays the engine's run");
    check((await hashOf(cue)).includes("&known=50"), "the link carries the known cells");
    const halfAgain = await open(null, await hashOf(cue));
    check(await halfAgain.inputValue("#known") === "50" &&
      await atEnd(halfAgain) === settle(half.presented, half), "and reopens them");
    await halfAgain.close();
    // Known cells and a hidden half together: the engine's refusal, beside the fields.
    await cue.selectOption("#hide", "bottom");
    await idle(cue);
    check(/hidden half/.test(await text(cue, "cueRefused")) &&
      await cue.$eval("#hide", (e) => e.getAttribute("aria-invalid")) === "true",
    "a hidden half with known cells is refused in the engine's words");
    await checkAccessible(cue, "the lab with a partial cue");
    // The sets that pat2d-pictures made are in the page: a set chosen is stored as its file.
    for (const name of ["letters-10x20.txt", "fashion-first.txt"]) {
      await cue.selectOption("#pictureSet", name);
      const file = engine.parse(readFileSync(new URL("../../pictures/" + name, import.meta.url),
        "utf8"), name);
      check(await thumbs(cue) === file.pictures.length && await drawn(cue, "editor") ===
        file.pictures[0] && await cue.inputValue("#rows") === String(file.rows),
      name + ": its pictures stored, at their size");
    }
    await cue.close();
  }

  // ---- reload: the pictures come back --------------------------------------------
  // Once the recording under hebb is shown, the link holds it.
  await idle(first);
  await first.reload();
  await ready(first);
  check(await thumbs(first) === 7, "after a reload: seven pictures (from the link)");
  const stored = await first.context().newPage();
  await stored.goto(pathToFileURL(labFile).href);
  await ready(stored);
  check(await thumbs(stored) === 7, "opened again without a link: seven pictures (kept)");
  await stored.click("#strip .thumb:nth-child(7)");
  check(await drawn(stored, "editor") === wanted, "the kept drawing");
  await stored.close();

  // ---- a broken picture file ------------------------------------------------------
  const broken = saved.split("\n");
  broken[28] = broken[28].slice(0, 9) + "2";
  const brokenText = broken.join("\n");
  writeFileSync(join(dir, "broken.txt"), brokenText);
  const refused = spawnSync(replay, ["1", "0", "1", "--pictures", "broken.txt"],
    { cwd: dir, encoding: "utf8" });
  await first.setInputFiles("#open", { name: "broken.txt", mimeType: "text/plain",
    buffer: Buffer.from(brokenText) });
  await first.waitForFunction(() => document.getElementById("fileMessage").textContent !== "");
  check("pat2d-replay: " + await text(first, "fileMessage") === refused.stderr.trimEnd(),
    "the parser's line: " + await text(first, "fileMessage"));
  check(await thumbs(first) === 7, "a broken file changes nothing");

  // ---- links -----------------------------------------------------------------------
  const links = [
    { fragment: "#seed=7&a=3,40,2&p=8&k=end", args: ["--seed", "7", "3", "40", "2"], grid: 17 },
    { fragment: "#seed=7&a=3,40,2&p=8&k=0", args: ["--seed", "7", "3", "40", "2"], grid: 16 },
    { fragment: "#seed=0&a=1,60,1&p=3&k=end", args: ["--seed", "0", "1", "60", "1"], grid: 7 },
    { fragment: "#seed=5&a=2,30,1&p=15&k=end&random=12",
      args: ["--seed", "5", "--random-pictures", "12", "2", "30", "1"], grid: 31 },
    { fragment: "#seed=9&a=5,50,3&p=9&k=end&rule=dense:3&update=sync",
      args: ["--seed", "9", "--rule", "dense:3", "--update", "sync", "5", "50", "3"], grid: 19 },
    { fragment: "#seed=3&a=2,20,1&p=70&k=end&random=40&rule=storkey",
      args: ["--seed", "3", "--random-pictures", "40", "--rule", "storkey", "2", "20", "1"],
      grid: 141 },
  ];
  for (const link of links) {
    const page = await open(null, link.fragment);
    const report = reportGrids(link.args);
    check(await drawn(page, "picture") === report[link.grid],
      link.fragment + ": the picture of pat2d-replay's report");
    await page.close();
  }

  // A sync recall steps a whole network at a time, and a 2-cycle says so.
  const cycleArgs = ["--seed", "1", "--random-pictures", "40", "--update", "sync", "2", "30", "1"];
  const csv = spawnSync(replay, [...cycleArgs, "--csv", "-"], { encoding: "utf8" }).stdout;
  const rows = csv.trim().split("\n").slice(1).map((l) => l.split(",").map(Number))
    .filter((r) => r[0] === 12);
  const steps = [...new Set(rows.map((r) => r[1]))];
  const lastStep = rows.filter((r) => r[1] === steps[steps.length - 1]).length;
  const cycle = await open(null, "#seed=1&a=2,30,1&p=12&k=end&random=40&update=sync");
  const cycleGrids = reportGrids(cycleArgs);
  const cycleShown = async () => !(await cycle.$eval("#cycle", (e) => e.hidden));
  check(await text(cycle, "wholeStepValue") === steps.length + " of " + steps.length &&
    await cycleShown(), "the whole step and the 2-cycle: " + await text(cycle, "wholeStepValue"));
  check((await text(cycle, "quiet")).includes("flips between the last two states"),
    "the note says what a 2-cycle is");
  check((await cycle.$eval("#presentation option[value='12']", (o) => o.textContent))
    .endsWith(", a 2-cycle"), "the presentation menu marks the 2-cycle");
  await cycle.click("#back");
  check((await hashOf(cycle)).includes("&k=" + (rows.length - lastStep)) &&
    await cycle.$eval("#picture", (e) => Number(e.dataset.flipped)) === lastStep,
  "a step back undoes the whole last step: " + lastStep + " neurons");
  check(await cycleShown(), "the two states of the cycle are both marked");
  await cycle.keyboard.press("ArrowRight");
  check(await drawn(cycle, "picture") === cycleGrids[2 * 12 + 1] &&
    await text(cycle, "wholeStepValue") === steps.length + " of " + steps.length,
  "and forward again to the settled state");
  await cycle.keyboard.press("Home");
  check(!(await cycleShown()), "the cycle is not marked before it");
  await cycle.close();

  // A rule and order chosen in the page: the command, the limit and the recall follow.
  const ruled = await open(null, "#seed=7&a=3,40,2&p=8&k=0");
  await ruled.selectOption("#rule", "exp");
  await ruled.selectOption("#update", "sync");
  // The new recording is loaded at change 0 when it comes: the end is
  // chosen once it is shown.
  await idle(ruled);
  await ruled.click("#end");
  check((await text(ruled, "command")).startsWith("pat2d-replay --seed 7 --rule exp --update " +
    "sync 3 40 2"), "the command names the rule and order: " + await text(ruled, "command"));
  check((await text(ruled, "limit")).includes("exponential in N"), "the rule's limit is said");
  check((await hashOf(ruled)).includes("&rule=exp&update=sync"), "the link carries them");
  const exp = reportGrids(["--seed", "7", "--rule", "exp", "--update", "sync", "3", "40", "2"]);
  check(await drawn(ruled, "picture") === exp[2 * 8 + 1], "the exp recall settles as the tool's");
  await ruled.close();
  const unknown = await open(null, "#seed=7&a=3,40,2&p=8&k=end&rule=dense:9");
  check((await text(unknown, "answerMessage")).startsWith("rule: 'dense:9' is not a rule"),
    "a link with an unknown rule: the refusal names the page's field");
  check(await unknown.$eval("#rule", (e) => e.value) === "hebb" &&
    await drawn(unknown, "picture") === reportGrids(["--seed", "7", "3", "40", "2"])[17],
  "and the lab opens with hebb");
  await unknown.close();

  const refusing = await open(null, "#seed=7&a=0,50,5&p=99&k=0");
  check((await text(refusing, "answerMessage")).startsWith("iterations: 0 is outside 1 to 20000"),
    "a link with bad answers: the refusal names the page's field");
  check(await drawn(refusing, "picture") === reportGrids(["10", "20", "1"])[12],
    "and the lab starts from pat2d's answers, at noisy 0");
  await refusing.close();
  const past = await open(null, "#seed=7&a=3,40,2&p=999&k=end");
  check((await text(past, "answerMessage")).includes("presentation 999 is not one of this " +
    "run's 0 to 11; this is noisy 0"), "a link past the last presentation says so");
  await past.close();
  // Parts of a link that cannot be taken: a sentence each, the rest opened.
  for (const [fragment, says, size, rule] of [
    ["#size=99x99&random=3", ["The link's size 99x99 is not RxC"], "25x10", "hebb"],
    ["#size=16x16&pics=AAAA", ["The link's pictures cannot be read"], "25x10", "hebb"],
    ["#rule=storkey&update=up", ["'up' is not an update order", "(the link's; this is random)"],
      "25x10", "storkey"],
    ["#size=0x4&rule=hebbs", ["'hebbs' is not a rule", "The link's size 0x4"], "25x10", "hebb"],
    ["#size=4x4&random=2&copy=%&of=0", ["copy damaged by hand cannot be read"], "4x4", "hebb"],
  ]) {
    const bad = await open(null, fragment);
    const message = await text(bad, "answerMessage");
    check(says.every((s) => message.includes(s)) &&
      await bad.$eval("#picture", (e) => e.dataset.size) === size &&
      await bad.$eval("#rule", (e) => e.value) === rule,
    fragment + " opens at " + size + " under " + rule + " and says: " + message);
    await bad.close();
  }

  // ---- the strip: no row cut through its numbers and marks --------------------------
  for (const [count, width] of [[12, 1280], [40, 390]]) {
    const strip = await open(null, "#seed=1&a=10,20,1&random=" + count, { width, height: 900 });
    await idle(strip);
    const seen = await strip.$eval("#strip", (s) => {
      const box = s.getBoundingClientRect();
      const whole = (e) => { const r = e.getBoundingClientRect();
        return r.top >= box.top && r.bottom <= box.bottom; };
      const thumbs = Array.from(s.children);
      const cut = thumbs.filter((t) => { const r = t.getBoundingClientRect();
        return !whole(t) && r.top < box.bottom && r.bottom > box.top; }).length;
      const hidden = thumbs.filter((t) => !whole(t)).length;
      thumbs[thumbs.length - 1].scrollIntoView({ block: "nearest" });
      const last = thumbs[thumbs.length - 1].lastChild;
      return { cut, hidden, lastShown: whole(last) && last.textContent !== "",
        said: !document.getElementById("stripMore").hidden };
    });
    check(seen.cut === 0 && seen.lastShown && (seen.hidden === 0 || seen.said),
      count + " pictures at " + width + " px: every mark shown or reached, no row cut: " +
      JSON.stringify(seen));
    await strip.close();
  }

  // ---- 250 stored pictures: the page's share of an edit and of a new recall ----------
  const many = await open(null, "#seed=4711&a=10,20,1&p=250&k=0&random=250");
  check(await thumbs(many) === 250, "250 random pictures");
  await many.focus("#editor");
  // Each edit (a cell painted from the keyboard) and each choice of another
  // picture: the handler's time on the main thread, then the wait until the
  // worker's recording is shown (the first ones run while the browser is
  // still optimizing the engine's code).
  const shown = (n) => many.waitForFunction((n) =>
    document.getElementById("presentation").value === String(n) &&
    !/training/.test(document.getElementById("load").textContent), n);
  for (let round = 1; round <= 4; round++) {
    const edit = await many.evaluate(() => {
      const started = performance.now();
      document.getElementById("editor").dispatchEvent(
        new KeyboardEvent("keydown", { key: " ", bubbles: true }));
      return performance.now() - started;
    });
    await shown(250 + (round === 1 ? 0 : 99 + round));
    const engineTimes = await text(many, "timing");
    const choose = await many.evaluate((p) => {
      const started = performance.now();
      document.querySelectorAll("#strip .thumb")[p].click();
      return performance.now() - started;
    }, 100 + round);
    await shown(350 + round);
    console.log(`250 stored pictures, round ${round}: an edit took ${edit.toFixed(1)} ms on ` +
      `the main thread (${engineTimes.replace(/\.$/, "")}, in a worker); choosing another ` +
      `picture took ${choose.toFixed(1)} ms`);
  }
  // The charts drawn in place name the lines of the picture shown.
  check((await many.$$eval("#overlapChart .u-legend .u-label", (l) => l.map((x) => x.textContent)))
    .join("|").startsWith("picture 104|") && /picture 104 and the 5 /.test(
    await text(many, "overlapTitle")), "the overlap lines are the ones of the picture shown");
  // A choice made while a recording is on its way wins over the edit's.
  await many.keyboard.press(" ");
  await many.click("#strip .thumb:nth-child(101)");
  check(await shown(350).then(() => true, () => false), "picture 100's copy shown");
  check(await many.$eval("#strip .thumb:nth-child(101)", (t) => t.getAttribute("aria-selected"))
    === "true" && /fixed points$/.test(await text(many, "load")),
  "the marks follow that recording");

  // ---- 64 x 64: random pictures of a size, resizing, drawing, a link, an image ----------
  const big = await open(null, "#seed=3&a=2,20,1&p=31&k=end&random=30&size=64x64");
  const bigGrids = reportGrids(["--seed", "3", "--random-pictures", "30", "--size", "64x64", "2",
    "20", "1"]);
  check(await big.$eval("#picture", (e) => e.dataset.size) === "64x64" &&
    await drawn(big, "picture") === bigGrids[2 * 31 + 1],
  "a 64 x 64 link: noisy 1 settles as pat2d-replay --size 64x64's report");
  check((await text(big, "load")).startsWith("64 \u00d7 64, K = 30"), "the strip says the size");
  await checkAccessible(big, "the lab at 64 x 64, 1280 px");
  // pat2d's six made 64 x 64: each cell takes the colour at its place.
  await big.click("#table");
  await idle(big);
  await big.fill("#rows", "64");
  await big.fill("#columns", "64");
  await big.click("#resize");
  await idle(big);
  const six = engine.parse(readFileSync(join(dir, "pictures.txt"), "utf8"), "p").pictures[0];
  const scaled = await drawn(big, "editor");
  check(scaled.length === 4096 && Array.from({ length: 64 }, (_, r) =>
    Array.from({ length: 64 }, (_, c) => scaled[r * 64 + c] ===
      six[Math.floor(((r + 0.5) * 25) / 64) * 10 + Math.floor(((c + 0.5) * 10) / 64)]))
    .flat().every(Boolean), "resized, each cell is the nearest cell of the 25 x 10 picture");
  // A stroke across the editor, then the link: it reopens the same pictures.
  const from = await cellAt(big, "editor", 64 * 10 + 5);
  const to = await cellAt(big, "editor", 64 * 10 + 60);
  await big.mouse.move(from.x, from.y);
  await big.mouse.down();
  await big.mouse.move(to.x, to.y, { steps: 4 });
  await big.mouse.up();
  const stroked = await drawn(big, "editor");
  check(stroked.slice(64 * 10 + 5, 64 * 10 + 61) ===
    (scaled[64 * 10 + 5] === "1" ? "0" : "1").repeat(56), "a stroke paints row 10 across");
  const bigLink = await hashOf(big);
  check(bigLink.includes("&size=64x64&pics="), "the link carries the size and the pictures");
  const reopenedBig = await open(null, bigLink);
  check(await drawn(reopenedBig, "editor") === stroked &&
    await thumbs(reopenedBig) === 6, "the link reopens the 64 x 64 pictures as drawn");
  await reopenedBig.close();
  // An image, made in the browser: a black disc on white, opened as a file.
  const png = await big.evaluate(async () => {
    const c = document.createElement("canvas");
    c.width = 200;
    c.height = 100;
    const ctx = c.getContext("2d");
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, 200, 100);
    ctx.fillStyle = "#000";
    ctx.beginPath();
    ctx.arc(100, 50, 40, 0, 2 * Math.PI);
    ctx.fill();
    const blob = await new Promise((done) => c.toBlob(done, "image/png"));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
  await big.setInputFiles("#open", { name: "disc.png", mimeType: "image/png",
    buffer: Buffer.from(png) });
  await big.waitForFunction(() => !document.getElementById("importPanel").hidden);
  const preview = await big.$eval("#importPreview", (e) => e.dataset.cells);
  const otsu = Number(await text(big, "otsu"));
  // The 200 x 100 image fits the 64 x 64 grid as 64 x 32 in its middle: the
  // disc's centre is black, the corners white.
  check(otsu > 0 && otsu < 256 && preview[32 * 64 + 32] === "1" && preview[31 * 64 + 31] === "1" &&
    preview[0] === "0" && preview[63 * 64 + 63] === "0" && preview[16 * 64 + 32] === "0",
  "the image previewed as a disc at Otsu's threshold " + otsu);
  await big.$eval("#threshold", (e) => { e.value = "0"; e.dispatchEvent(new Event("input")); });
  check(await big.$eval("#importPreview", (e) => e.dataset.cells) === "0".repeat(4096),
    "at threshold 0 no cell is black");
  await big.$eval("#threshold", (e) => { e.value = String(Number(document
    .getElementById("otsu").textContent)); e.dispatchEvent(new Event("input")); });
  await checkAccessible(big, "the lab with an image previewed");
  await big.click("#importAdd");
  check(await thumbs(big) === 7 && await drawn(big, "editor") === preview,
    "added as a seventh picture, as previewed");
  await big.setInputFiles("#open", { name: "not-an-image.png", mimeType: "image/png",
    buffer: Buffer.from("these are not the bytes of an image") });
  await big.waitForFunction(() => document.getElementById("fileMessage").textContent !== "");
  check((await text(big, "fileMessage")).startsWith("not-an-image.png is not an image") &&
    await thumbs(big) === 7, "a file that is not an image: a clear line, the pictures stay");
  // Dropped on the pictures, or pasted: the same preview.
  for (const how of ["drop", "paste"]) {
    await big.evaluate(([bytes, how]) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], "disc.png", { type: "image/png" }));
      const event = how === "drop"
        ? new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true })
        : new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
      (how === "drop" ? document.querySelector(".pictures") : document.body).dispatchEvent(event);
    }, [png, how]);
    await big.waitForFunction(() => !document.getElementById("importPanel").hidden);
    check(await big.$eval("#importPreview", (e) => e.dataset.cells) === preview,
      "an image " + (how === "drop" ? "dropped" : "pasted") + " is previewed as opened");
    await big.click("#importCancel");
    check(await thumbs(big) === 7, "cancel adds nothing");
  }
  // A photo's case: a dark ellipse on a grey gradient, light at the left and
  // darker to the right. One threshold merges the ellipse with the dark side
  // of the background; dithering keeps it apart, as a denser patch of black.
  const gradient = await big.evaluate(async () => {
    const c = document.createElement("canvas");
    c.width = 256;
    c.height = 256;
    const ctx = c.getContext("2d");
    for (let x = 0; x < 256; x++) {
      const g = Math.round(250 - (140 * x) / 255);
      ctx.fillStyle = `rgb(${g},${g},${g})`;
      ctx.fillRect(x, 0, 1, 256);
    }
    ctx.fillStyle = "rgb(45,45,45)";
    ctx.beginPath();
    ctx.ellipse(150, 128, 60, 40, 0, 0, 2 * Math.PI);
    ctx.fill();
    const blob = await new Promise((done) => c.toBlob(done, "image/png"));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
  // Mean darkness (share of black cells) inside the ellipse, and in the ring
  // around it on its darker right side, on the 64 x 64 grid.
  const where = (r, c) => ((c + 0.5) * 4 - 150) ** 2 / 60 ** 2 + ((r + 0.5) * 4 - 128) ** 2 / 40 ** 2;
  const darkness = (bits) => {
    const inside = [], ring = [];
    for (let i = 0; i < 4096; i++) {
      const d = where(Math.floor(i / 64), i % 64);
      if (d < 0.8) inside.push(bits[i] === "1");
      else if (d > 1.3 && d < 2.2 && (i % 64) * 4 > 150) ring.push(bits[i] === "1");
    }
    const mean = (list) => list.filter(Boolean).length / list.length;
    return { inside: mean(inside), ring: mean(ring) };
  };
  const levelSays = () => big.$eval("#thresholdSays", (e) => e.textContent);
  await big.setInputFiles("#open", { name: "ellipse.png", mimeType: "image/png",
    buffer: Buffer.from(gradient) });
  await big.waitForFunction(() => !document.getElementById("importPanel").hidden);
  const byThreshold = darkness(await big.$eval("#importPreview", (e) => e.dataset.cells));
  check(await levelSays() === "(automatic: Otsu's)" && await big.$eval("#threshold", (e) => e.value)
    === await text(big, "otsu"), "an image opens at Otsu's level, said to be automatic");
  await big.check("input[name=importWay][value=dither]");
  const dithered = darkness(await big.$eval("#importPreview", (e) => e.dataset.cells));
  check(byThreshold.inside - byThreshold.ring < 0.15 && dithered.inside - dithered.ring > 0.3,
    "at Otsu's level the ellipse merges with the dark side of the gradient; dithered it stands " +
    "apart: " + JSON.stringify({ byThreshold, dithered }));
  check(await levelSays() === "(automatic: mid-grey)" && await big.$eval("#threshold",
    (e) => e.value) === "128", "dithering starts at mid-grey, said to be automatic");
  await big.$eval("#threshold", (e) => { e.value = "100"; e.dispatchEvent(new Event("input")); });
  check(await levelSays() === "(set by hand)", "moved by hand, the level is not automatic any more");
  await big.check("input[name=importWay][value=threshold]");
  check(await levelSays() === "(set by hand)" && await big.$eval("#threshold", (e) => e.value) ===
    "100", "another way keeps the level set by hand");
  await big.$eval("#threshold", (e) => { e.value = "0"; e.dispatchEvent(new Event("input")); });
  check(await big.$eval("#importPreview", (e) => e.dataset.cells) === "0".repeat(4096) &&
    await big.$eval("#importPreview", (e) => getComputedStyle(e).boxShadow !== "none"),
  "an all-white preview (threshold 0) still shows its frame");
  await big.click("#importCancel");
  await big.setInputFiles("#open", { name: "ellipse.png", mimeType: "image/png",
    buffer: Buffer.from(gradient) });
  await big.waitForFunction(() => !document.getElementById("importPanel").hidden);
  check(await levelSays() === "(automatic: Otsu's)", "the next image starts automatic again");
  await big.click("#importCancel");
  const phoneBig = await open(null, bigLink, { width: 390, height: 844 });
  await checkAccessible(phoneBig, "the lab at 64 x 64, 390 px");
  check(await phoneBig.evaluate(() => document.documentElement.scrollWidth <= 390),
    "64 x 64 fits 390 px without sideways scroll");
  if (screenshots) {
    await big.screenshot({ path: screenshots + "-64-1280.png", fullPage: true });
    await phoneBig.screenshot({ path: screenshots + "-64-390.png", fullPage: true });
  }
  await phoneBig.close();
  // An image previewed at 16 x 4 and added after a resize to 4 x 16, as many
  // cells in another shape: refused, as it would be read across the grain.
  for (const [rows, columns] of [["16", "4"], ["4", "16"]]) {
    if (rows === "4") {
      await big.setInputFiles("#open", { name: "disc.png", mimeType: "image/png",
        buffer: Buffer.from(png) });
      await big.waitForFunction(() => !document.getElementById("importPanel").hidden);
    }
    await big.fill("#rows", rows);
    await big.fill("#columns", columns);
    await big.click("#resize");
  }
  await big.click("#importAdd");
  check((await text(big, "fileMessage")).startsWith("The size changed") && await thumbs(big) === 7,
    "an image previewed before a resize is not added at the new size");
  await big.close();

  // ---- damage by hand at 64 x 64: the picture keeps its place, clicks hit their cells ----
  // The player's picture may not move when a label, a verdict or a count
  // above or beside it changes: the menu's label grows at the first click
  // ("picture 0, damaged by hand"), the command becomes a note, the marks
  // go to "training" and back. Each click is aimed where the cell was
  // before the first one, as a person aims. On a laptop the mouse clicks
  // the picture's 5 px cells; on a phone (4 px cells) a finger's tap on the
  // picture moves the magnifier there, and a tap on the magnifier flips.
  for (const width of [1280, 390]) {
    const phone = width === 390;
    const handContext = await browser.newContext({ viewport: { width, height: 900 },
      hasTouch: phone });
    const hand = await open(handContext, "#seed=3&a=2,20,1&p=6&k=0&random=6&size=64x64");
    await idle(hand);
    const toPicture = () => hand.$eval("#picture", (e, phone) => e.scrollIntoView({
      block: phone ? "start" : "center" }), phone);
    await toPicture();
    const place = () => hand.$eval("#picture", (e) => {
      const r = e.getBoundingClientRect();
      return [r.left + scrollX, r.top + scrollY, r.width, r.height].join(" ");
    });
    const home = await place();
    const moved = [];
    const stays = async (what) => {
      await idle(hand);
      const now = await place();
      if (now !== home) moved.push(what + ": " + now);
    };
    // Every presentation of the menu, each recorded afresh.
    const values = await hand.$$eval("#presentation option", (o) => o.map((x) => x.value));
    for (const v of values) {
      await hand.selectOption("#presentation", v);
      await stays("presentation " + v);
    }
    await hand.selectOption("#presentation", "6");
    await stays("presentation 6 again");
    const presented = await drawn(hand, "picture");
    await hand.click("#paint");
    await stays("painting on");
    check(!(await hand.$eval("#loupe", (e) => e.hidden)), width + " px: painting shows the " +
      "magnifier");
    // 64 cells, one in each row, aimed from where the picture stood at first.
    await toPicture();
    const aimed = Array.from({ length: 64 }, (_, k) => ((k * 7) % 64) * 64 + (k * 13 + 5) % 64);
    const [left, top, w, h] = home.split(" ").map(Number);
    const scroll = await hand.evaluate(() => [scrollX, scrollY]);
    const spot = (i) => ({ x: left - scroll[0] + ((i % 64) + 0.5) * w / 64,
      y: top - scroll[1] + (Math.floor(i / 64) + 0.5) * h / 64 });
    for (const [k, i] of aimed.entries()) {
      const { x, y } = spot(i);
      if (!phone) {
        await hand.mouse.click(x, y);
      } else {
        // The tap on the picture moves the magnifier over the cell; the
        // tap on the magnifier flips it there.
        await hand.touchscreen.tap(x, y);
        const [row, column] = (await hand.$eval("#loupeGrid", (e) => e.dataset.window))
          .split(",").map(Number);
        const [lr, lc] = (await hand.$eval("#loupeGrid", (e) => e.dataset.size)).split("x")
          .map(Number);
        const r = Math.floor(i / 64) - row, c = (i % 64) - column;
        if (!(r >= 0 && r < lr && c >= 0 && c < lc)) {
          moved.push("the magnifier is not over cell " + i + " after the tap: " + row + "," +
            column);
          continue;
        }
        const box = await hand.$("#loupeGrid").then((e) => e.boundingBox());
        await hand.touchscreen.tap(box.x + (c + 0.5) * box.width / lc,
          box.y + (r + 0.5) * box.height / lr);
      }
      await stays(k === 0 ? "the first click" : "click " + (k + 1));
    }
    const flipped = Array.from(presented, (b, i) => (aimed.includes(i) ? (b === "1" ? "0" : "1")
      : b)).join("");
    const copy = await drawn(hand, "picture");
    check(copy === flipped, width + " px: 64 aimed cells flip exactly those cells (" +
      Array.from(copy).filter((b, i) => b !== flipped[i]).length + " cells otherwise)");
    check((await hand.$eval("#presentation", (e) => e.title)).startsWith("picture 0, damaged " +
      "by hand"), width + " px: the menu's title holds its whole label");
    // The magnifier from the keyboard: a step right and space flip the next cell.
    await hand.focus("#loupeGrid");
    const cursor = await hand.$eval("#loupeGrid", (e) => e.getAttribute("aria-label"));
    const [, row, column] = /row (\d+), column (\d+)/.exec(cursor).map(Number);
    await hand.keyboard.press(column < 63 ? "ArrowRight" : "ArrowLeft");
    await hand.keyboard.press(" ");
    const next = row * 64 + column + (column < 63 ? 1 : -1);
    const keyed = await drawn(hand, "picture");
    check(Array.from(keyed).filter((b, i) => b !== copy[i]).length === 1 && keyed[next] !==
      copy[next], width + " px: arrows and space in the magnifier flip the cell under its cursor");
    await stays("a flip from the keyboard");
    await hand.keyboard.press("Escape");
    check(await hand.$eval("#loupe", (e) => e.hidden), width + " px: Escape closes the " +
      "magnifier");
    await hand.click("#noise");
    await stays("back to pat2d's noise");
    check(moved.length === 0, width + " px: the player's picture keeps its place " + home +
      " through the menu and the clicks: " + moved.join("; "));
    await handContext.close();
  }

  // ---- the engine workers: each request answered once, in order, naming it ------------
  // The workers' script as the page carries it, sent requests with ids of
  // the test's choosing; what each answers is the Node engine's answer.
  const answersOf = { iterations: "10", noiseLevel: "20", noiseIterations: "1", seed: "4711" };
  const cells = ["101010", "111000"];  // 2 x 3: rows and columns not to be mistaken
  const byCells = { ...answersOf, cells, rows: 2, columns: 3, pictureName: "pictures.txt" };
  const byFile = { ...answersOf, pictures: engine.grids(cells, 2, 3), pictureName: "pictures.txt" };
  const sweep = { iterations: "1", noise: "20", noiseIterations: "1", seeds: "1:2" };
  // A refusal as the engine gives it: its line, and the key of the field at fault.
  const refusal = (f) => {
    try {
      f();
    } catch (e) {
      return { message: e.message, field: e.field };
    }
    return { message: "(not refused)" };
  };
  engine.sweepBegin(sweep);
  const workerCases = [
    { request: { id: 40, kind: "engine" }, reply: { kind: "ready" } },
    { request: { id: 7, kind: "play", options: { ...answersOf, iterations: "x" }, n: 0 },
      reply: { kind: "error",
        ...refusal(() => engine.play({ ...answersOf, iterations: "x" }, 0)) } },
    { request: { id: 12, kind: "play", options: byCells, n: 2 },
      reply: { kind: "trace", trace: engine.play(byFile, 2) } },
    { request: { id: 13, kind: "recall", options: byCells, copy: "100011", picture: 1,
      marks: true },
    reply: { kind: "trace", trace: engine.recall(byFile, "100011", 1),
      flips: engine.train(byFile).flips } },
    { request: { id: 3, kind: "begin", options: sweep }, reply: { kind: "begun" } },
    { request: { id: 4, kind: "run", first: 0, count: 2 },
      reply: { kind: "piece", first: 0, count: 2, piece: engine.sweepRun(0, 2) } },
    { request: { id: 5, kind: "point", answers: { iterations: 1, noiseLevel: 20,
      noiseIterations: 1, pictures: 6 }, firstSeed: 1, count: 2 },
    reply: { kind: "trials", trials: engine.sweepPoint({ iterations: 1, noiseLevel: 20,
      noiseIterations: 1, pictures: 6 }, 1, 2) } },
    { request: { id: 6, kind: "nonsense" },
      reply: { kind: "error", message: "no such request to a worker: nonsense" } },
  ];
  // A worker whose engine does not load refuses the engine request and
  // every request after it, with the loader's line.
  const brokenEngine = "export function load() { throw new Error('no engine here'); }";
  const brokenCases = [
    { request: { id: 1, kind: "engine", source: brokenEngine },
      reply: { kind: "error", message: "no engine here" } },
    { request: { id: 2, kind: "play", options: answersOf, n: 0 },
      reply: { kind: "error", message: "no engine here" } },
  ];
  const probe = await open(null, "", { width: 1280, height: 900 });
  for (const cases of [workerCases, brokenCases]) {
    const replies = await probe.evaluate(async (requests) => {
      const text = (id) => document.getElementById(id).textContent;
      const url = URL.createObjectURL(new Blob([text("workerSource")],
        { type: "text/javascript" }));
      const worker = new Worker(url);
      const got = [];
      const all = new Promise((done) => {
        // Progress messages come before a long request's reply; the
        // replies are what each request is answered with.
        worker.onmessage = (e) => {
          if (e.data.kind === "progress") return;
          got.push(e.data);
          if (got.length === requests.length) done();
        };
      });
      for (const r of requests) {
        worker.postMessage(r.kind === "engine" && !r.source ? { ...r, source: text("engineSource") }
          : r);
      }
      await all;
      worker.terminate();
      URL.revokeObjectURL(url);
      return got;
    }, cases.map((c) => c.request));
    cases.forEach(({ request, reply }, at) => {
      const got = replies[at];
      const { ms, ...rest } = got;
      const plain = (x) => JSON.parse(JSON.stringify(x));
      check(isDeepStrictEqual(plain(rest), plain({ ...reply, id: request.id,
        request: request.kind })),
      "the worker answers " + request.kind + " " + request.id + " as the engine: " +
        JSON.stringify(got).slice(0, 300));
      check((typeof ms === "number") === ["trace", "piece"].includes(reply.kind),
        "a " + reply.kind + " reply says how long it took, if it is a run's");
    });
  }
  await probe.close();
  // The page's side of the protocol: progress messages before a reply go
  // to the request's own listener, any number of them, and the reply still
  // resolves the request; another request's progress is not mixed in.
  const { answer, ask } = await import(new URL("../../src/lab/page/protocol.js",
    import.meta.url).href);
  const fakeWorker = new EventTarget();
  fakeWorker.postMessage = (request) => setTimeout(() => {
    const send = (data) => fakeWorker.dispatchEvent(Object.assign(new Event("message"), { data }));
    for (const done of [1, 3]) send(answer(request, "progress", { done, total: 4, what: "k" }));
    send(answer(request, "trace", { trace: request.n }));
  });
  const heard = { a: [], b: [] };
  const [replyA, replyB] = await Promise.all([
    ask(fakeWorker, "play", { n: 1 }, (p) => heard.a.push(p.done + "/" + p.total)),
    ask(fakeWorker, "play", { n: 2 }, (p) => heard.b.push(p.done + "/" + p.total + p.what))]);
  check(replyA.trace === 1 && replyB.trace === 2 && heard.a.join() === "1/4,3/4" &&
    heard.b.join() === "1/4k,3/4k", "progress before a reply reaches its request's listener, " +
    "and the reply still comes: " + JSON.stringify(heard));

  checkQuiet(opened);
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
finish();
