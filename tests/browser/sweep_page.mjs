// The sweep page in a real browser: makes small sweeps' pages with
// pat2d-sweep (pat2d's pictures, a file of pictures, random pictures) and
// checks that their tables and charts are drawn from their data, without
// console errors or requests.
//   node sweep_page.mjs PAT2D_SWEEP [SCREENSHOT.png]
// With a screenshot, the sweeps are the ones that the README describes, and
// the capacity view goes to SCREENSHOT-capacity.png.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, checkAccessible, checkQuiet, finish, launchOrSkip, openPage } from "./browser.mjs";

const [exe, screenshot] = process.argv.slice(2);
const browser = await launchOrSkip();
const dir = mkdtempSync(join(tmpdir(), "pat2d-sweep-page-"));
const opened = [];
const viewport = { width: 1280, height: 900 };

async function sweepPage(name, args) {
  const file = join(dir, name + ".html");
  execFileSync(exe, [...args, "--quiet", "--html", file]);
  const got = await openPage(browser, file, "", viewport);
  opened.push(got);
  return got.page;
}

try {
  // pat2d's six pictures, against the damage.
  const page = await sweepPage("six", screenshot
    ? ["--iterations", "1,10,100", "--noise", "0:100:4", "--noise-iterations", "4", "--seeds", "1:200"]
    : ["--noise", "0:100:10", "--seeds", "1:20"]);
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
  check(await page.$eval("#capacityView", (e) => e.hidden), "no capacity view without random pictures");
  await checkAccessible(page, "the damage view at 1280 px");
  const sixNarrow = await openPage(browser, join(dir, "six.html"), "", { width: 390, height: 800 });
  opened.push(sixNarrow);
  await checkAccessible(sixNarrow.page, "the damage view at 390 px");
  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });

  // Eight pictures from a file: a glance row each, one pooled restored line.
  let grids = "";
  for (let p = 0; p < 8; p++) {
    for (let r = 0; r < 25; r++) {
      grids += Array.from({ length: 10 }, (_, c) => ((r * 7 + c * (p + 2) + p) % 3 === 0 ? "1" : "0"))
        .join("") + "\n";
    }
    grids += "\n";
  }
  writeFileSync(join(dir, "eight.txt"), grids);
  const eight = await sweepPage("eight", ["--pictures", join(dir, "eight.txt"),
    "--iterations", "5", "--noise", "0:40:20", "--seeds", "1:4"]);
  check(await eight.$$eval("#glance tbody tr", (r) => r.length) === 8, "one glance row per picture of the file");
  check((await eight.$eval(".legend", (e) => e.textContent)).includes("all 8 pictures"),
    "eight pictures are pooled into one restored line");
  check((await eight.$eval("#settings", (e) => e.textContent)).includes("8 pictures from"),
    "the page names the picture file");

  // Random pictures: the capacity view, one choice of noise level at a time.
  const random = await sweepPage("random", screenshot
    ? ["--random-pictures", "5:150:5", "--iterations", "10", "--noise", "20", "--seeds", "1:100"]
    : ["--random-pictures", "5:80:15", "--iterations", "10", "--noise", "10,30", "--seeds", "1:5"]);
  check(await random.$eval("#damageView", (e) => e.hidden), "random pictures hide the damage view");
  check(await random.$$eval("#capacityView .uplot", (c) => c.length) === 3,
    "two capacity charts and the overlap chart");
  check(!(await random.$eval("#capacityOverlapTheory", (e) => e.hidden)), "hebb's theory is named");
  const summary = () => random.$eval("#capacitySummary", (e) => e.textContent);
  check(/K = \d+ \(load 0\.\d{3}\)/.test(await summary()) && !(await summary()).includes("NaN"),
    "the summary names the loads: " + (await summary()));
  if (!screenshot) {
    await random.focus("#choiceNl");
    await random.keyboard.press("ArrowDown");
    check((await summary()).includes("noise level 30"), "the noise level menu redraws the view");
  }
  check((await random.$eval("#replay", (e) => e.textContent)).includes("--random-pictures "),
    "the replay command stores random pictures too");
  if (screenshot) {
    await random.screenshot({ path: screenshot.replace(/\.png$/, "-capacity.png"), fullPage: true });
  }
  check(await random.$eval("#compareCard", (e) => e.hidden), "one rule compares nothing");

  // Random pictures of another size: the overlap against K / N, with the
  // theory's marks; the texts count that network's neurons.
  const sized = await sweepPage("sized", ["--size", "16x16", "--random-pictures", "8:64:8",
    "--iterations", "5", "--noise", "10", "--seeds", "1:4"]);
  const overlap = await sized.$eval("#capacityOverlap", (e) => [e.chart.series.length,
    e.chart.data[1].every((m) => m > 0 && m <= 1), e.chart.axes[0].label]);
  check(overlap[0] === 3 && overlap[1] && overlap[2] === "load K / 256",
    "the overlap after clean and noisy presentations against K / 256: " + overlap);
  check((await sized.$$eval(".measure .neurons", (e) => e.map((n) => n.textContent)))
    .every((t) => t === "256"), "the texts count 256 neurons");
  check((await sized.$eval("#settings", (e) => e.textContent)).includes("of 16 \u00d7 16 cells"),
    "the settings name the size");
  check((await sized.$eval("#replay", (e) => e.textContent)).includes("--size 16x16 --random-pictures"),
    "the replay command gives the size");
  await checkAccessible(sized, "the capacity view of 16 x 16 at 1280 px");

  // Rules and orders compared: a curve for each, on a load axis out to 8; the
  // menus pick the rule of the other charts.
  const rules = await sweepPage("rules", ["--random-pictures", "10,40,100", "--iterations", "5",
    "--noise", "20", "--seeds", "1:3", "--rule", "hebb,storkey,dense:3", "--update", "random,sync"]);
  check(!(await rules.$eval("#compareCard", (e) => e.hidden)), "the rules are compared");
  await checkAccessible(rules, "the capacity view with rules compared at 1280 px");
  check(await rules.$$eval("#compareLegend span", (s) => s.length) === 6,
    "a legend entry per rule and order");
  const x = await rules.$eval("#compareNoisy", (e) => [e.chart.series.length, e.chart.scales.x.min,
    e.chart.scales.x.max, e.chart.scales.x.distr]);
  check(x[0] === 1 + 6 && x[1] <= 0.1 && x[2] >= 8 && x[3] === 3,
    "a line per rule and order on a log load axis from 0.1 to 8: " + x);
  check((await rules.$eval("#compareLimits", (e) => e.textContent)).includes("storkey, N / sqrt"),
    "theory's limits are named");
  await rules.selectOption("#capacityChoiceRule", "2");
  check((await rules.$eval("#capacitySummary", (e) => e.textContent)).startsWith("Under dense:3 random"),
    "the rule menu redraws the view");
  check((await rules.$eval("#settings", (e) => e.textContent)).includes("rules hebb, storkey, dense:3"),
    "the settings name the rules");
  check((await rules.$eval("#replay", (e) => e.textContent)).includes("--rule hebb --update random"),
    "the replay command names the rule");
  const narrow = await openPage(browser, join(dir, "rules.html"), "", { width: 390, height: 800 });
  opened.push(narrow);
  check(await narrow.page.evaluate(() => document.documentElement.scrollWidth <= 390),
    "the page fits 390 px");
  await checkAccessible(narrow.page, "the capacity view with rules compared at 390 px");
  checkQuiet(opened);
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
finish();
