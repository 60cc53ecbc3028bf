// Measures how fluid the lab stays under each rule and order, in chromium:
// with 250 stored random pictures, the long tasks (over 50 ms, as the
// browser's PerformanceObserver reports them) on the page's main thread
// while a person paints cells, each paint retraining the network and
// recording the run again in the lab's worker, and chooses other pictures;
// then the measure view's rate with one worker and with two on a damage
// sweep of pat2d's six (seeds 1:1000). Prints a table.
//   node bench/lab_longtasks.mjs build/wasm/pat2d-lab.html [RULE/ORDER ...]
// With --size RxC K, the same with K stored random pictures of R x C, a
// pointer stroke on the editor and damage painted on the player's picture
// besides; the measure view then sweeps those K pictures (iterations 10,
// noise 20, seeds 1:8), and
// the engine's own rate in Node for the same sweep is printed beside it.
import { dirname, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launchOrSkip, openPage } from "../tests/browser/browser.mjs";

const args = process.argv.slice(2);
const sized = args.indexOf("--size");
const [size, stored] = sized >= 0 ? [args[sized + 1], Number(args[sized + 2])] : [null, 250];
if (sized >= 0) args.splice(sized, 3);
const [file, ...asked] = args;
const labFile = resolve(file);
const choices = asked.length > 0 ? asked : ["hebb/random", "hebb/sync", "storkey/random",
  "projection/random", "dense:3/random", "dense:8/random", "exp/random"];
const browser = await launchOrSkip();

// Waits until the page has started and drawn its first recording, and has
// been quiet for half a second: what is measured is the drawing after that.
async function ready(page) {
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("Storing") && !document.querySelector("main.lab[aria-busy=true]"), null,
  { timeout: 600000 });
  await page.waitForTimeout(500);
}

// The long tasks while painting 6 cells and choosing 4 other pictures (and
// at a size given, a stroke and 4 cells of damage too).
async function longTasks(rule, update) {
  const { page } = await openPage(browser, labFile,
    `#seed=4711&a=10,20,1&p=${stored}&k=0&random=${stored}&rule=${rule}&update=${update}` +
    (size ? "&size=" + size : ""), { width: 1280, height: 900 });
  await ready(page);
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    }).observe({ type: "longtask" });
  });
  await page.focus("#editor");
  for (let round = 0; round < 6; round++) {
    await page.keyboard.press(round % 2 === 0 ? "ArrowRight" : "ArrowDown");
    await page.keyboard.press(" ");
    await page.waitForTimeout(50);
  }
  if (size) {
    const box = await page.$("#editor").then((e) => e.boundingBox());
    await page.mouse.move(box.x + box.width * 0.1, box.y + box.height * 0.5);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.9, box.y + box.height * 0.6, { steps: 20 });
    await page.mouse.up();
    await page.waitForTimeout(50);
    await page.click("#paint");
    await page.$eval("#picture", (e) => e.scrollIntoView({ block: "center" }));
    const picture = await page.$("#picture").then((e) => e.boundingBox());
    for (let k = 0; k < 4; k++) {
      await page.mouse.click(picture.x + picture.width * (0.2 + 0.2 * k),
        picture.y + picture.height * 0.5);
      await page.waitForTimeout(50);
    }
    await page.click("#paint");
  }
  for (let p = 0; p < 4; p++) {
    await page.$$eval("#strip .thumb", (thumbs, k) => thumbs[k].click(), 40 + p);
    await page.waitForTimeout(50);
  }
  await page.waitForTimeout(300);
  const tasks = await page.evaluate(() => window.longTasks);
  await page.context().close();
  return tasks;
}

// The measure view's trials per second with the given workers.
async function rate(rule, update, workers) {
  const { page } = await openPage(browser, labFile, size
    ? `#seed=4711&a=10,20,1&random=${stored}&size=${size}` : "", { width: 1280, height: 900 });
  await ready(page);
  await page.fill("#mSeeds", size ? "1:8" : "1:1000");
  if (size) {
    await page.fill("#mIterations", "10");
    await page.fill("#mNoise", "20");
  }
  await page.fill("#mWorkers", String(workers));
  for (const box of await page.$$("#mRules input")) {
    await ((await box.getAttribute("value")) === rule ? box.check() : box.uncheck());
  }
  for (const box of await page.$$("#mUpdates input")) {
    await ((await box.getAttribute("value")) === update ? box.check() : box.uncheck());
  }
  const started = performance.now();
  await page.click("#measureStart");
  await page.waitForFunction(() => / trials in /.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 600000 });
  const seconds = (performance.now() - started) / 1000;
  const text = await page.$eval("#measureProgress", (e) => e.textContent);
  await page.context().close();
  // At a size given the trials are few and slow: their count over the
  // time from the click, to a tenth.
  return size ? Math.round((Number(text.match(/^([\d,]+) trials/)[1].replace(/,/g, "")) /
    seconds) * 10) / 10
    : Number(text.match(/\(([\d,.]+) per second/)[1].replace(/,/g, ""));
}

// The engine's own rate in Node, one engine, for the sweep that rate()
// runs at a size given: the page's stored pictures, as the page has them.
async function engineRate(rule, update) {
  const { load } = await import(pathToFileURL(join(dirname(labFile), "pat2d-engine.mjs")).href);
  const engine = await load();
  const stored = engine.report({ iterations: 1, noiseLevel: 0, noiseIterations: 1, seed: 4711,
    pictures: storedCount, size });
  const grids = stored.split("\n\n").filter((g) => g.trim()).filter((_, g) => g % 2 === 0)
    .slice(0, storedCount).join("\n\n") + "\n\n";
  const options = { iterations: "10", noise: "20", seeds: "1:8", pictures: grids,
    rule: rule === "hebb" && update === "random" ? undefined : rule, update };
  const started = performance.now();
  const { trials } = engine.sweepBegin(options);
  engine.sweepRun(0, trials);
  return Math.round((trials / ((performance.now() - started) / 1000)) * 10) / 10;
}
const storedCount = stored;

console.log("| rule, order | long tasks | longest | over 100 ms | trials/s, 1 worker | " +
  "2 workers |" + (size ? " the engine in Node |" : ""));
console.log("|---|---|---|---|---|---|" + (size ? "---|" : ""));
for (const choice of choices) {
  const [rule, update] = choice.split("/");
  const tasks = await longTasks(rule, update);
  const longest = tasks.length > 0 ? Math.max(...tasks) : 0;
  const over = tasks.filter((t) => t > 100).length;
  const one = await rate(rule, update, 1);
  const two = await rate(rule, update, 2);
  const alone = size ? ` ${(await engineRate(rule, update)).toLocaleString("en")} |` : "";
  console.log(`| ${rule}, ${update} | ${tasks.length} | ${longest.toFixed(0)} ms | ${over} | ` +
    `${one.toLocaleString("en")} | ${two.toLocaleString("en")} |${alone}`);
}
await browser.close();
