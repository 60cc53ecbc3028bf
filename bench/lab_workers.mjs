// Measures the lab's measure view in chromium: the trials per second of one
// damage sweep (pat2d's six, the tool's default lists with seeds 1:2000,
// 84,000 trials) with one worker and with two, three times each in turn, as
// the page reports them. Prints the medians and their ratio.
//   node bench/lab_workers.mjs build/wasm/pat2d-lab.html
import { resolve } from "node:path";
import { launchOrSkip, openPage } from "../tests/browser/browser.mjs";

const labFile = resolve(process.argv[2]);
const browser = await launchOrSkip();
const { page } = await openPage(browser, labFile, "", { width: 1280, height: 900 });
await page.waitForFunction(() => document.getElementById("status").textContent
  .startsWith("Storing"), null, { timeout: 30000 });
await page.fill("#mSeeds", "1:2000");

// One sweep with the given workers; returns the trials per second.
async function rate(workers) {
  await page.fill("#mWorkers", String(workers));
  await page.click("#measureStart");
  await page.waitForFunction(() => / trials in /.test(
    document.getElementById("measureProgress").textContent), null, { timeout: 300000 });
  const text = await page.$eval("#measureProgress", (e) => e.textContent);
  return Number(text.match(/\(([\d,.]+) per second/)[1].replace(/,/g, ""));
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rates = { 1: [], 2: [] };
await rate(2);  // warm-up
for (let round = 0; round < 3; round++) {
  for (const workers of [1, 2]) rates[workers].push(await rate(workers));
}
const one = median(rates[1]);
const two = median(rates[2]);
console.log(`one worker: ${one} trials per second (median of ${rates[1].join(", ")})`);
console.log(`two workers: ${two} trials per second (median of ${rates[2].join(", ")})`);
console.log(`two / one: ${(two / one).toFixed(2)} (this machine has ` +
  `${await page.evaluate(() => navigator.hardwareConcurrency)} cores)`);
await browser.close();
