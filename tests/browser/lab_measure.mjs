// The lab's measure view in a real browser: small sweeps with two workers
// saved as CSV and compared with pat2d-sweep's table (pat2d's six, drawn
// pictures from a link, random pictures); a large sweep that asks first, then is
// cancelled and kept as partial while the page stays usable; a trial opened
// from a chart point and compared with pat2d-replay's report. And the lab's
// link: the measure view's choices in it, what "copy link" copies and what
// the link is said to hold, a link too long offered as a file that reopens
// the lab; and what the page says while the engine works long, in the
// recall view and in the measure view.
//   node lab_measure.mjs PAT2D_LAB_HTML PAT2D_SWEEP PAT2D_REPLAY [SCREENSHOT_PREFIX]
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import {
  check, checkAccessible, checkQuiet, finish, labBuiltOrExit, launchOrSkip, openPage, runTool,
} from "./browser.mjs";

const [labFile, sweepTool, replay, screenshots] =
  process.argv.slice(2).map((p) => p && resolve(p));
labBuiltOrExit(labFile);
const browser = await launchOrSkip();
const dir = mkdtempSync(join(tmpdir(), "pat2d-lab-measure-"));
const opened = [];

// Runs a tool in dir; returns its standard output, checking its status.
const tool = (exe, args) => runTool(dir, exe, args);

async function open(fragment, viewport) {
  const o = await openPage(browser, labFile, fragment, viewport || { width: 1280, height: 900 });
  opened.push(o);
  await o.page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("Storing"), null, { timeout: 30000 });
  return o.page;
}

const text = (page, id) => page.$eval("#" + id, (e) => e.textContent);

// Fills the measure form: lists by their field ids, and the kind.
// Fills the measure form: text lists, and for the rules and orders (mRules,
// mUpdates) the boxes of a comma list ticked, the others cleared.
async function fill(page, kind, lists) {
  await page.check(`input[name=measureKind][value=${kind}]`);
  for (const [id, value] of Object.entries(lists)) {
    if (id === "mRules" || id === "mUpdates") {
      const wanted = value.split(",");
      for (const box of await page.$$(`#${id} input`)) {
        await (wanted.includes(await box.getAttribute("value")) ? box.check() : box.uncheck());
      }
    } else {
      await page.fill("#" + id, value);
    }
  }
}

// Measures with the form as it is and waits for the end; returns the saved table.
async function measureAndSave(page) {
  await page.click("#measureStart");
  await page.waitForFunction(() => / trials in /.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 120000 });
  const [download] = await Promise.all([page.waitForEvent("download"),
    page.click("#measureSave")]);
  return { csv: readFileSync(await download.path(), "utf8"), name: download.suggestedFilename() };
}

// Four drawn pictures: a ring, a plus, a diagonal band and a letter T, each
// 250 characters '0' and '1', row by row.
const shape = (on) => Array.from({ length: 250 }, (_, i) =>
  (on(Math.floor(i / 10), i % 10) ? "1" : "0")).join("");
const shapes = [
  shape((r, c) => (r === 2 || r === 22 || c === 1 || c === 8) && r >= 2 && r <= 22 &&
    c >= 1 && c <= 8),
  shape((r, c) => r === 12 || r === 11 || c === 4 || c === 5),
  shape((r, c) => Math.abs(r - 2.5 * c) < 4),
  shape((r, c) => r < 4 || (c >= 4 && c <= 5)),
];

// Pictures as a link carries them: each one's cells as 32 bytes, base64url.
function pack(pictures) {
  return pictures.map((bits) => {
    const bytes = Buffer.alloc(32);
    for (let i = 0; i < 250; i++) if (bits[i] === "1") bytes[i >> 3] |= 128 >> (i & 7);
    return bytes.toString("base64url").slice(0, 43);
  }).join("");
}

const drawn = (page) => page.$eval("#picture", (e) => e.dataset.cells);
// Waits until the recall view has drawn what it was asked for: the engine
// started, and no recording on its way.
const ready = (page) => page.waitForFunction(() => document.getElementById("status").textContent
  .startsWith("Storing") && document.getElementById("picture").dataset.cells, null,
{ timeout: 30000 });
const idle = (page) => page.waitForFunction(() =>
  !document.querySelector("main.lab[aria-busy=true]"), null, { timeout: 60000 });
// The cells a canvas shows, once no recording is on its way.
async function cellsOf(page, id) {
  await idle(page);
  return page.$eval("#" + id, (e) => e.dataset.cells);
}
// Waits until presentation n is shown and no recording is on its way (a
// link that names a presentation is recorded twice as it opens).
const settled = (page, n) => page.waitForFunction((n) =>
  document.getElementById("presentation").value === String(n) &&
  !document.querySelector("main.lab[aria-busy=true]"), n, { timeout: 60000 });
// The link as the page holds it now (the driver's URL may lag a replaced state).
const hashOf = (page) => page.evaluate(() => location.hash);

try {
  // ---- pat2d's six: the table is pat2d-sweep's, and a point opens a trial -------
  const page = await open("");
  check(Number(await page.$eval("#mWorkers", (e) => e.value)) >= 1,
    "the workers default to the browser's cores");
  await fill(page, "damage", { mIterations: "1,10", mNoise: "0:100:20", mSeeds: "1:30",
    mWorkers: "2" });
  const six = await measureAndSave(page);
  check(six.csv === tool(sweepTool, ["--iterations", "1,10", "--noise", "0:100:20", "--seeds",
    "1:30", "--csv", "-"]), "two workers: the saved table is pat2d-sweep's");
  check(six.name === "pat2d-sweep.csv", "the table is saved as pat2d-sweep.csv");
  check((await text(page, "measureCommand")).startsWith(
    "pat2d-sweep --noise 0:100:20 --seeds 1:30 --csv"),
  "the page shows the command that writes the same table, its lists where not the tool's own");
  check(await page.$$eval("#perIterations .uplot", (c) => c.length) === 4,
    "restored and settled charts for each iterations value");

  // A click on the restored chart of iterations 1, at its right end: there
  // the noise has made copies that are lost.
  const over = await page.$("#perIterations .restored .u-over");
  await over.scrollIntoViewIfNeeded();
  const box = await over.boundingBox();
  await page.mouse.click(box.x + box.width - 2, box.y + box.height / 2);
  await page.waitForFunction(() => document.querySelectorAll("#pointTrials .trial").length > 0);
  check((await page.$eval("#pointSet", (s) => s.value)).startsWith("1,100,1,6"),
    "a click on a chart point chooses its answers: " + await page.$eval("#pointSet",
      (s) => s.value));
  check(await page.$$eval("#pointTrials .trial", (t) => t.length) === 24,
    "the point lists its first 24 trials");
  // Open a lost trial: the recall view shows that run's noisy copy of the
  // picture, and its end is what pat2d-replay's report settles into.
  const lost = await page.$("#pointTrials .trial.lost");
  check(lost !== null, "noise level 100 loses copies");
  const seed = await lost.getAttribute("data-seed");
  const picture = Number(await lost.getAttribute("data-picture"));
  await lost.click();
  await page.waitForFunction(() => !document.querySelector("main.lab[aria-busy=true]"));
  check(await page.$eval("#seed", (e) => e.value) === seed, "the trial's seed is set");
  check(await page.$eval("#presentation", (s) => s.value) === String(6 + picture),
    "the trial's noisy copy is the presentation shown");
  await page.keyboard.press("End");
  tool(replay, ["--seed", seed, "1", "100", "1", "--report", "r.txt"]);
  const report = readFileSync(join(dir, "r.txt"), "utf8").split("\n");
  const grid = (g) => report.slice(26 * g, 26 * g + 25).join("");
  check(await drawn(page) === grid(2 * (6 + picture) + 1),
    "the opened trial settles as pat2d-replay's report says");

  // The keyboard reaches the points too: the answers menu lists every answer set.
  check(await page.$$eval("#pointSet option", (o) => o.length) === 12,
    "the answers menu lists the 12 answer sets");
  await page.selectOption("#pointPicture", "3");
  await page.waitForFunction(() =>
    document.getElementById("pointSummary").textContent.includes("of picture 3"));

  // ---- drawn pictures, from a link: the tool's default lists ---------------------
  const pics = await open("#seed=5&a=10,20,1&pics=" + pack(shapes));
  check(await pics.$$eval("#strip .thumb", (t) => t.length) === shapes.length,
    "the link's drawn pictures are stored");
  await fill(pics, "damage", { mWorkers: "2" });
  const [picturesFile] = await Promise.all([pics.waitForEvent("download"), pics.click("#save")]);
  writeFileSync(join(dir, "pictures.txt"), readFileSync(await picturesFile.path(), "utf8"));
  const drawnTable = await measureAndSave(pics);
  check(drawnTable.csv === tool(sweepTool, ["--pictures", "pictures.txt", "--csv", "-"]),
    "drawn pictures: the saved table is pat2d-sweep's with the saved picture file");
  check((await text(pics, "measureCommand")).includes("--pictures pictures.txt"),
    "the command names the picture file");
  await pics.selectOption("#pointSet", "1,40,1,4,0,0");
  await pics.waitForFunction(() =>
    document.getElementById("pointSummary").textContent.includes("noise level 40"));
  check(await pics.$$eval("#pointTrials .trial", (t) => t.length) === 24,
    "the answers menu opens a point's trials");
  if (screenshots) {
    // The measure view alone: from its form to the charts of iterations 10.
    const top = await pics.$eval("#measureCard", (e) => e.getBoundingClientRect().top + scrollY);
    const bottom = await pics.$eval("#perIterations",
      (e) => e.getBoundingClientRect().bottom + scrollY);
    await pics.screenshot({ path: screenshots + "-drawn.png", fullPage: true,
      clip: { x: 0, y: top - 12, width: 1280, height: bottom - top + 12 } });
  }

  // ---- capacity: random pictures ---------------------------------------------------
  await fill(pics, "capacity", { mIterations: "5", mNoise: "20", mSeeds: "1:6",
    mPictures: "10:40:10" });
  const capacity = await measureAndSave(pics);
  check(capacity.csv === tool(sweepTool, ["--iterations", "5", "--noise", "20", "--seeds", "1:6",
    "--random-pictures", "10:40:10", "--csv", "-"]), "capacity: the saved table is pat2d-sweep's");
  check(await pics.$eval("#damageView", (e) => e.hidden) &&
    await pics.$$eval("#capacityView .uplot", (c) => c.length) === 3,
  "capacity: the charts and the overlap against the load");
  if (screenshots) {
    await pics.$eval("#measureCard", (e) => e.scrollIntoView());
    await pics.screenshot({ path: screenshots + "-capacity.png", fullPage: true });
  }

  // ---- rules compared: the saved table is pat2d-sweep's with the same lists ----------
  await fill(pics, "capacity", { mIterations: "5", mNoise: "20", mSeeds: "1:4",
    mPictures: "10,60", mRules: "hebb,dense:3", mUpdates: "random,sync" });
  const rules = await measureAndSave(pics);
  check(rules.csv === tool(sweepTool, ["--iterations", "5", "--noise", "20", "--seeds", "1:4",
    "--random-pictures", "10,60", "--rule", "hebb,dense:3", "--update", "random,sync", "--csv",
    "-"]), "rules compared: the saved table is pat2d-sweep's");
  check((await text(pics, "measureCommand")).includes("--rule hebb,dense:3 --update random,sync"),
    "the command names the rules and orders");
  check(!(await pics.$eval("#compareCard", (e) => e.hidden)), "the rules are compared in charts");
  check((await text(pics, "compareAnswers")).startsWith("Drawn at iterations 5, noise level 20 " +
    "and noise iterations 1"), "the compared charts say their answers");
  // A click on the compared chart at K = 60, at a height of 60 %: the
  // nearest line there is dense:3 random's (98 %; hebb's are at 0), whose
  // trials are listed.
  const compared = await pics.$("#compareNoisy .u-over");
  await compared.scrollIntoViewIfNeeded();
  const spot = await pics.$eval("#compareNoisy", (el) =>
    ({ x: el.chart.valToPos(60 / 250, "x"), y: el.chart.valToPos(0.6, "y") }));
  const overBox = await compared.boundingBox();
  await pics.mouse.move(overBox.x + spot.x, overBox.y + spot.y);
  await pics.mouse.click(overBox.x + spot.x, overBox.y + spot.y);
  await pics.waitForFunction(() => /K = 60, dense:3 random/.test(
    document.getElementById("pointSummary").textContent), null, { timeout: 10000 })
    .catch(() => {});
  check(await pics.$eval("#pointSet", (s) => s.value) === "5,20,1,60,1,0" &&
    await pics.$$eval("#pointTrials .trial", (t) => t.length) === 4,
  "a click on a compared point lists its trials: " + await text(pics, "pointSummary"));
  await checkAccessible(pics, "the lab's measure view with rules compared");
  await fill(pics, "capacity", { mRules: "hebb", mUpdates: "random" });

  // ---- partial cues: a known-cells axis, its free-cell overlaps the tool's ----------------
  {
    const cue = await open("");
    await fill(cue, "damage", { mIterations: "1", mNoise: "0,30", mSeeds: "1:3", mKnown: "20,50",
      mClamp: "on,off", mWorkers: "2" });
    const table = await measureAndSave(cue);
    const args = ["--iterations", "1", "--noise", "0,30", "--seeds", "1:3", "--known", "20,50",
      "--clamp", "on,off"];
    const csv = tool(sweepTool, [...args, "--csv", "-"]);
    check(table.csv === csv, "known cells and clamping: the saved table is pat2d-sweep's");
    check(!(await cue.$eval("#knownView", (e) => e.hidden)) &&
      await cue.$$eval("#knownView .uplot", (c) => c.length) === 2,
    "the free cells' overlap is drawn against the known cells, clean and noisy");
    // Each chart point is the mean of the tool's per-picture free overlaps
    // (every picture knows as many cells): known 20 and 50, on and off.
    const [head, ...rows] = csv.trim().split("\n").map((line) => line.split(","));
    const col = (name) => head.indexOf(name);
    const mean = (known, clamp, noise, name) => {
      const mine = rows.filter((r) => r[0] === known && r[1] === clamp && r[col("noise_level")] ===
        noise);
      return mine.reduce((t, r) => t + Number(r[col(name)]), 0) / mine.length;
    };
    for (const [id, name] of [["knownClean", "clean_free_overlap_mean"],
      ["knownNoisy", "noisy_free_overlap_mean"]]) {
      const drawnValues = await cue.$eval("#" + id, (e) => e.chart.data.map((s) => Array.from(s)));
      const wanted = [[20, 50], ...["on", "off"].map((c) => ["20", "50"].map((k) =>
        mean(k, c, "0", name)))];
      check(drawnValues.every((series, j) => series.every((v, x) =>
        Math.abs(v - wanted[j][x]) < 1e-4)),
      id + ": the tool's free overlaps: " + JSON.stringify(drawnValues) + " against " +
        JSON.stringify(wanted));
    }
    // The other charts are of the known share and clamping chosen in their menus.
    check(await cue.$$eval("#damageChoiceKnown option, #damageChoiceClamp option",
      (o) => o.map((e) => e.textContent).join()) === "20 % known,50 % known,clamped,not clamped",
    "menus choose the known share and clamping of the other charts");
    await cue.selectOption("#knownNl", "30");
    check((await text(cue, "knownAnswers")).startsWith("Drawn at iterations 1, noise level 30"),
      "the free overlaps at another noise level");
    const link = await hashOf(cue);
    check(link.includes("&mkn=20,50&mcl=on,off"), "the link carries the lists: " + link);
    const again = await open(link);
    check(await again.inputValue("#mKnown") === "20,50" &&
      await again.inputValue("#mClamp") === "on,off", "and reopens them");
    await checkAccessible(cue, "the measure view's known-cells axis");
    await again.close();
    await cue.close();
  }

  // ---- at another size: capacity of 16 x 16, damage of drawn 9 x 12 pictures ---------
  const sized = await open("#seed=1&a=10,20,1&random=10&size=16x16");
  await fill(sized, "capacity", { mIterations: "5", mNoise: "20", mSeeds: "1:4",
    mPictures: "10,30" });
  const sizedCapacity = await measureAndSave(sized);
  check(sizedCapacity.csv === tool(sweepTool, ["--iterations", "5", "--noise", "20", "--seeds",
    "1:4", "--size", "16x16", "--random-pictures", "10,30", "--csv", "-"]),
  "capacity at 16 x 16: the saved table is pat2d-sweep --size 16x16's");
  check((await text(sized, "measureCommand")).includes("--size 16x16 --random-pictures 10,30"),
    "the command names the size");
  const small = Array.from({ length: 3 }, (_, p) => Array.from({ length: 108 }, (_, i) =>
    ((i * (p + 3)) % 7 < 3 ? "1" : "0")).join(""));
  writeFileSync(join(dir, "small.txt"), small.map((bits) =>
    bits.match(/.{12}/g).join("\n") + "\n\n").join(""));
  await sized.setInputFiles("#open", { name: "small.txt", mimeType: "text/plain",
    buffer: readFileSync(join(dir, "small.txt")) });
  await sized.waitForFunction(() => document.getElementById("load").textContent
    .startsWith("9 \u00d7 12"));
  await fill(sized, "damage", { mIterations: "5", mNoise: "0:60:20", mSeeds: "1:5" });
  const sizedDamage = await measureAndSave(sized);
  check(sizedDamage.csv === tool(sweepTool, ["--iterations", "5", "--noise", "0:60:20",
    "--seeds", "1:5", "--pictures", "small.txt", "--csv", "-"]),
  "damage of drawn 9 x 12 pictures: the saved table is pat2d-sweep's with the saved file");
  await sized.close();

  // ---- the choices travel in the link, and reopen as they were ------------------------
  const plain = await open("#seed=5&a=10,20,1");
  check(!(await hashOf(plain)).includes("&m") && await plain.$eval("#mNoise",
    (e) => e.value) === "0:100:5", "a link from before the measure view's choices opens its " +
    "defaults, and names none of them");
  await fill(plain, "capacity", { mIterations: "5", mNoise: "20", mSeeds: "1:4",
    mPictures: "10,30", mRules: "hebb,storkey", mUpdates: "random" });
  const chosen = await hashOf(plain);
  check(chosen.includes("&measure=capacity&mi=5&mn=20&ms=1:4&mk=10,30&mr=hebb,storkey") &&
    !chosen.includes("measured"), "the link holds the choices that differ from the " +
    "defaults: " + chosen);
  check((await text(plain, "linkSays")).includes("the measure view's capacity choices"),
    "the link's words name them");
  const chosenTable = await measureAndSave(plain);
  const measuredLink = await hashOf(plain);
  check(measuredLink.includes("&measured=1"), "measured to the end, the link says so");
  const reopened = await open(measuredLink);
  const form = await reopened.evaluate(() => ({
    kind: document.querySelector("input[name=measureKind]:checked").value,
    lists: ["mIterations", "mNoise", "mNoiseIterations", "mSeeds", "mPictures"]
      .map((id) => document.getElementById(id).value).join(" "),
    rules: [...document.querySelectorAll("#mRules input:checked")].map((c) => c.value).join(),
    updates: [...document.querySelectorAll("#mUpdates input:checked")].map((c) => c.value)
      .join(),
    picturesShown: !document.getElementById("mPicturesLabel").hidden,
  }));
  check(JSON.stringify(form) === JSON.stringify({ kind: "capacity", lists: "5 20 1 1:4 10,30",
    rules: "hebb,storkey", updates: "random", picturesShown: true }),
  "the link reopens the measure view's choices: " + JSON.stringify(form));
  await reopened.waitForFunction(() => / trials in /.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 120000 });
  const [again] = await Promise.all([reopened.waitForEvent("download"),
    reopened.click("#measureSave")]);
  check(readFileSync(await again.path(), "utf8") === chosenTable.csv &&
    !(await reopened.$eval("#compareCard", (e) => e.hidden)),
  "and measures them on opening: the same table, the rules compared");
  await reopened.fill("#mSeeds", "1:5");
  const edited = await hashOf(reopened);
  check(!edited.includes("measured") && edited.includes("&ms=1:5"), "a choice changed: the link no longer " +
    "says measured");
  await reopened.close();
  await plain.close();
  const wrong = await open("#seed=5&a=10,20,1&measure=weight&mr=hebb,heb");
  const wrongSays = await text(wrong, "answerMessage");
  check(wrongSays.includes("measure weight is neither damage nor capacity") &&
    wrongSays.includes("name heb,") && await wrong.$eval("#mRules input:checked",
      (c) => c.value) === "hebb", "a link's measure choices that cannot be taken are said: " +
    wrongSays);
  await wrong.close();

  // ---- progress from the first second, when trials are slow ----------------------------
  // Storkey's rule on 48 random pictures of 64 x 64 trains for seconds in
  // each trial, on any machine: the line says what is under way and since
  // when before the first trial comes back, and a rate below one a second
  // is said as the time a trial takes.
  const slow = await open("#seed=1&a=2,20,1&random=3&size=64x64");
  await fill(slow, "capacity", { mIterations: "1", mNoise: "20", mSeeds: "1:2", mPictures: "48",
    mRules: "storkey", mWorkers: "1" });
  await slow.evaluate(() => {
    window.progressSaid = [];
    const line = document.getElementById("measureProgress");
    new MutationObserver(() => window.progressSaid.push(line.textContent))
      .observe(line, { childList: true, characterData: true, subtree: true });
  });
  await slow.click("#measureStart");
  await slow.waitForFunction(() => / trials in /.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 120000 });
  const said = await slow.evaluate(() => window.progressSaid);
  const last = said[said.length - 1];
  check(/^Under way for [\d.]+ s: starting 1 worker, each loading/.test(said[0]) &&
    said.every((line) => !/^0 of/.test(line) && !/\b0 per second/.test(line)),
  "before the first trial the line says what is under way: " + said.slice(0, 3).join(" | "));
  check(/^2 trials in [\d.]+ s \([\d.]+ s a trial, 1 worker\)\.$/.test(last),
    "a slow sweep's rate is the time a trial takes: " + last);
  await slow.close();

  // ---- sharing: the link says what it holds; a long one is offered as a file ------------
  // Pictures as a link packs them: each one's cells as bits, base64url.
  const packLink = (pictures) => pictures.map((bits) => {
    const bytes = Buffer.alloc(Math.ceil(bits.length / 8));
    for (let i = 0; i < bits.length; i++) if (bits[i] === "1") bytes[i >> 3] |= 128 >> (i & 7);
    return bytes.toString("base64url");
  }).join("");
  const plus = Array.from({ length: 250 }, (_, i) =>
    (Math.floor(i / 10) === 12 || i % 10 === 4 ? "1" : "0")).join("");
  const shared = await open("#seed=5&a=2,30,1&p=3&k=0&pics=" +
    packLink([plus, plus.split("").reverse().join(""), "1".repeat(125) + "0".repeat(125),
      "01".repeat(125)]) + "&rule=storkey");
  await settled(shared, 3);
  // The clipboard as the test sees it: what the page hands to it.
  await shared.evaluate(() => {
    navigator.clipboard.writeText = async (t) => { window.copiedLink = t; };
  });
  await shared.click("#copyLink");
  await shared.waitForFunction(() => document.getElementById("copyLink").dataset.copied);
  const sharedLink = await shared.evaluate(() => location.href);
  check(await shared.evaluate(() => window.copiedLink) === sharedLink &&
    await shared.$eval("#copyLink", (b) => b.textContent) === "copied",
  "copy link copies the page's address and says so");
  await idle(shared);
  const says = await text(shared, "linkSays");
  for (const part of ["The link (" + sharedLink.length.toLocaleString("en") + " characters)",
    "4 drawn pictures of 25 \u00d7 10", "iterations 2, noise level 30, noise iterations 1, " +
    "seed 5", "rule storkey, random order", "presentation 3 ("]) {
    check(says.includes(part), "the link's words name " + part + ": " + says);
  }
  check(await shared.$eval("#saveState", (b) => b.dataset.shown) === "false",
    "a short link offers no file");
  await shared.close();
  // 20 drawn pictures of 64 x 64 make a link of some 14,000 characters: the
  // page says it is long and offers the file, which reopens the lab.
  const noise64 = Array.from({ length: 20 }, (_, p) => Array.from({ length: 4096 }, (_, i) =>
    (((i * 2654435761 + p * 40503) >>> 13) % 3 === 0 ? "1" : "0")).join(""));
  const longLink = "#seed=8&a=3,25,1&p=4&k=0&size=64x64&pics=" + packLink(noise64);
  const long = await open(longLink);
  await settled(long, 4);
  const longHref = await long.evaluate(() => location.href);
  check((await text(long, "linkSays")).startsWith("The link is " +
    longHref.length.toLocaleString("en") + " characters, too long") &&
    await long.$eval("#saveState", (b) => b.dataset.shown) === "true",
  "a link past 8,000 characters says so and offers a file: " + await text(long, "linkSays"));
  const [stateFile] = await Promise.all([long.waitForEvent("download"), long.click("#saveState")]);
  const state = readFileSync(await stateFile.path(), "utf8");
  check(stateFile.suggestedFilename() === "pat2d-lab.txt" &&
    state.includes(new URL(longHref).hash), "the file holds the link");
  await long.close();
  const reopenedState = await open("");
  await idle(reopenedState);
  await Promise.all([reopenedState.waitForEvent("load"),
    reopenedState.setInputFiles("#open", { name: "pat2d-lab.txt", mimeType: "text/plain",
      buffer: Buffer.from(state) })]);
  await ready(reopenedState);
  await idle(reopenedState);
  check(await reopenedState.$$eval("#strip .thumb", (t) => t.length) === 20 && await reopenedState.$eval("#seed",
    (e) => e.value) === "8" && await cellsOf(reopenedState, "editor") === noise64[4],
  "the file opened reopens the lab it holds: 20 pictures of 64 x 64, seed 8");
  await reopenedState.close();

  // ---- while the engine works past half a second, the player says what it does ----------
  const slowRecall = await open("#seed=1&a=2,20,1&p=0&k=0&random=15&size=64x64");
  await idle(slowRecall);
  check(await text(slowRecall, "busy") === " ", "idle, the busy line is empty");
  await idle(slowRecall);
  await slowRecall.selectOption("#rule", "storkey");
  const busyLine = await slowRecall.waitForFunction(() => {
    const what = document.getElementById("busyWhat").textContent;
    return what !== "" && document.querySelector("main.lab[aria-busy=true]") &&
      what + " " + document.getElementById("busyTime").textContent;
  }, null, { timeout: 60000 }).then((h) => h.jsonValue(), () => "");
  // The training's share done joins the line once the engine reports it: on a
  // busy machine before the line is first read.
  check(/^Training storkey on 15 random pictures of 64 \u00d7 64 and recording presentation 0(, training: \d+ %)?\u2026 \d+\.\d s$/
    .test(busyLine), "storkey's training at 64 x 64: the busy line says it, and for how long: " +
    busyLine);
  await idle(slowRecall);
  check(await text(slowRecall, "busy") === " ", "the busy line empties when the recording is shown");
  await slowRecall.close();

  // ---- bad lists ----------------------------------------------------------------------
  await fill(pics, "damage", { mNoise: "0:101" });
  await pics.click("#measureStart");
  const bad = spawnSync(sweepTool, ["--noise", "0:101"], { encoding: "utf8" });
  check(bad.status === 2 && await text(pics, "measureMessage") ===
    "noise levels: 101 is outside 0 to 100 in '0:101'",
  "a bad list is refused as pat2d-sweep refuses it, naming the field: " +
    await text(pics, "measureMessage"));
  await fill(pics, "damage", { mNoise: "0:100:5", mRules: "" });
  await pics.click("#measureStart");
  const none = spawnSync(sweepTool, ["--rule", "", "--update", "random"], { encoding: "utf8" });
  check(none.status === 2 && await text(pics, "measureMessage") === "rules: an empty item in ''",
    "no rule ticked is refused as pat2d-sweep refuses it: " + await text(pics, "measureMessage"));
  await fill(pics, "damage", { mRules: "hebb" });
  for (const [workers, line] of [["0", "workers: 0 is outside 1 to 64"],
    ["65", "workers: 65 is outside 1 to 64"]]) {
    await fill(pics, "damage", { mWorkers: workers });
    await pics.click("#measureStart");
    check(await text(pics, "measureMessage") === line &&
      await pics.$eval("#measureStart", (b) => !b.disabled), workers + " workers are refused");
  }
  await fill(pics, "damage", { mWorkers: "2" });

  // ---- a large sweep: it asks first; cancelled, it is partial -----------------------
  const big = await open("", { width: 390, height: 844 });
  await fill(big, "damage", { mSeeds: "1:100000", mWorkers: "2" });
  await big.click("#measureStart");
  check(!(await big.$eval("#measureConfirm", (e) => e.hidden)) &&
    (await text(big, "measureConfirmText")).includes("4,200,000 trials"),
  "more than a million trials ask first");
  check(await big.$eval("#measureStart", (b) => !b.disabled), "nothing runs before the answer");
  await big.click("#measureAnyway");
  await big.waitForFunction(() => /^[1-9][\d,]* of 4,200,000 trials/.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 60000 });
  // The page stays usable while it measures: the player steps.
  const before = await text(big, "change");
  await big.click("#forward");
  check(await text(big, "change") !== before, "the player steps while the workers measure");
  await big.click("#measureCancel");
  const cancelled = await text(big, "measureProgress");
  check(cancelled.startsWith("Partial: cancelled after "), "cancel marks the table partial");
  await big.waitForTimeout(600);
  check(await text(big, "measureProgress") === cancelled, "cancel stops at once");
  const partial = await Promise.all([big.waitForEvent("download"), big.click("#measureSave")]);
  check(partial[0].suggestedFilename() === "pat2d-sweep-partial.csv",
    "the partial table is saved as such");
  const rows = readFileSync(await partial[0].path(), "utf8").trimEnd().split("\n").slice(1);
  const done = Number(cancelled.match(/after ([\d,]+)/)[1].replace(/,/g, ""));
  check(rows.reduce((t, r) => t + Number(r.split(",")[5]), 0) === 6 * done,
    "the partial table holds the trials done, six pictures each");
  check(await big.evaluate(() => document.documentElement.scrollWidth <= 390),
    "the measure view fits a phone's width");
  if (screenshots) {
    await big.$eval("#measureCard", (e) => e.scrollIntoView());
    await big.screenshot({ path: screenshots + "-390.png", fullPage: true });
    await page.$eval("#measureCard", (e) => e.scrollIntoView());
    await page.screenshot({ path: screenshots + "-1280.png", fullPage: true });
  }
  checkQuiet(opened);
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
finish();
