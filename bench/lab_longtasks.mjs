// Measures how fluid the lab stays under each rule and order, in chromium:
// with 250 stored random pictures, the long tasks (over 50 ms, as the
// browser's PerformanceObserver reports them) on the page's main thread
// while a person paints cells, each paint retraining the network and
// recording the run again in the lab's worker, and chooses other pictures;
// then the measure view's rate with one worker and with two on a damage
// sweep of pat2d's six (seeds 1:1000). Prints a table.
//   node bench/lab_longtasks.mjs build/wasm/pat2d-lab.html [RULE/ORDER ...]
import { resolve } from "node:path";
import { launchOrSkip, openPage } from "../tests/browser/browser.mjs";

const [file, ...asked] = process.argv.slice(2);
const labFile = resolve(file);
const choices = asked.length > 0 ? asked : ["hebb/random", "hebb/sync", "storkey/random",
  "projection/random", "dense:3/random", "dense:8/random", "exp/random"];
const browser = await launchOrSkip();

// Waits until the page has started and drawn its first recording, and has
// been quiet for half a second: what is measured is the drawing after that.
async function ready(page) {
  await page.waitForFunction(() => document.getElementById("status").textContent
    .startsWith("Storing") && !document.querySelector("main.lab[aria-busy=true]"), null,
  { timeout: 60000 });
  await page.waitForTimeout(500);
}

// The long tasks while painting 6 cells and choosing 4 other pictures.
async function longTasks(rule, update) {
  const { page } = await openPage(browser, labFile,
    `#seed=4711&a=10,20,1&p=250&k=0&random=250&rule=${rule}&update=${update}`,
    { width: 1280, height: 900 });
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
  const { page } = await openPage(browser, labFile, "", { width: 1280, height: 900 });
  await ready(page);
  await page.fill("#mSeeds", "1:1000");
  await page.fill("#mWorkers", String(workers));
  for (const box of await page.$$("#mRules input")) {
    await ((await box.getAttribute("value")) === rule ? box.check() : box.uncheck());
  }
  for (const box of await page.$$("#mUpdates input")) {
    await ((await box.getAttribute("value")) === update ? box.check() : box.uncheck());
  }
  await page.click("#measureStart");
  await page.waitForFunction(() => / trials in /.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 600000 });
  const text = await page.$eval("#measureProgress", (e) => e.textContent);
  await page.context().close();
  return Number(text.match(/\(([\d,]+) per second/)[1].replace(/,/g, ""));
}

console.log("| rule, order | long tasks | longest | over 100 ms | trials/s, 1 worker | " +
  "2 workers |");
console.log("|---|---|---|---|---|---|");
for (const choice of choices) {
  const [rule, update] = choice.split("/");
  const tasks = await longTasks(rule, update);
  const longest = tasks.length > 0 ? Math.max(...tasks) : 0;
  const over = tasks.filter((t) => t > 100).length;
  const one = await rate(rule, update, 1);
  const two = await rate(rule, update, 2);
  console.log(`| ${rule}, ${update} | ${tasks.length} | ${longest.toFixed(0)} ms | ${over} | ` +
    `${one.toLocaleString("en")} | ${two.toLocaleString("en")} |`);
}
await browser.close();
