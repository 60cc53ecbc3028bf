// The sweep page in a real browser: makes a small sweep's page with
// pat2d-sweep and checks that its table and charts are drawn from its data,
// without console errors or requests.
//   node sweep_page.mjs PAT2D_SWEEP [SCREENSHOT.png]
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, finish, launchOrSkip, openPage } from "./browser.mjs";

const [exe, screenshot] = process.argv.slice(2);
const browser = await launchOrSkip();
const dir = mkdtempSync(join(tmpdir(), "pat2d-sweep-page-"));
try {
  const pageFile = join(dir, "sweep.html");
  // The screenshot shows the sweep that the README describes.
  const args = screenshot
    ? ["--iterations", "1,10,100", "--noise", "0:100:4", "--noise-iterations", "4", "--seeds", "1:200"]
    : ["--noise", "0:100:10", "--seeds", "1:20"];
  execFileSync(exe, [...args, "--quiet", "--html", pageFile]);
  const { page, errors, requests } = await openPage(browser, pageFile, "",
    { width: 1280, height: 900 });
  const iterationsValues = screenshot ? 3 : 2;
  check(await page.$$eval(".uplot", (c) => c.length) === 2 * iterationsValues + 1,
    "two charts for each iterations value and one for unstable stops");
  check(await page.$$eval("#glance tbody tr", (r) => r.length) === 6, "one glance row per picture");
  const glance = await page.$eval("#glance tbody", (t) => t.textContent);
  check(/(up to|\u2265) \d+\.\d cells/.test(glance) && !glance.includes("NaN"),
    "the glance table gives damages: " + glance);
  check((await page.$eval("#settings", (e) => e.textContent)).includes("trials of pat2d's run"),
    "the settings are named");
  check((await page.$eval("#replay", (e) => e.textContent)).includes("pat2d-replay --seed"),
    "the page says how to replay a trial");
  if (screenshot) {
    await page.screenshot({ path: screenshot, fullPage: true });
  }
  check(errors.length === 0, "no console error: " + errors.join("; "));
  check(requests.length === 0, "no network request: " + requests.join("; "));
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
finish();
