// The replay page in a real browser: makes a page and a report with
// pat2d-replay, then for every presentation goes to its start and its end and
// compares the picture drawn with the report's presented and settled grids.
// Under the continuous rule the player steps through each presentation's
// walk: the grey levels, the bars of the heaviest pictures and the overlaps
// drawn are those of the page's trace, step by step.
//   node replay_page.mjs PAT2D_REPLAY [SCREENSHOT.png]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, checkAccessible, checkQuiet, finish, launchOrSkip, openPage } from "./browser.mjs";

const [exe, screenshot] = process.argv.slice(2);
const browser = await launchOrSkip();
const dir = mkdtempSync(join(tmpdir(), "pat2d-replay-page-"));
try {
  const pageFile = join(dir, "replay.html");
  const reportFile = join(dir, "report.txt");
  execFileSync(exe, ["10", "50", "5", "--report", reportFile, "--html", pageFile]);
  // Grid g of the report: 25 lines of 10 characters from line 26 * g.
  const lines = readFileSync(reportFile, "utf8").split("\n");
  const grid = (g) => lines.slice(26 * g, 26 * g + 25).join("");

  const { page, errors, requests } = await openPage(browser, pageFile, "#p=0&k=0",
    { width: 1280, height: 900 });
  const drawn = () => page.$eval("#picture", (e) => e.dataset.cells);
  const text = (id) => page.$eval("#" + id, (e) => e.textContent);
  // The fragment as the page holds it now (the driver's URL may lag a replaced state).
  const hash = () => page.evaluate(() => location.hash);

  for (let n = 0; n < 12; n++) {
    // Half the presentations through the fragment, half through the menu.
    // The hash change is handled asynchronously: the wait is for the page to
    // show presentation n, which then writes the fragment.
    if (n % 2 === 0) {
      await page.evaluate((n) => { location.hash = "p=" + n + "&k=0"; }, n);
    } else {
      await page.selectOption("#presentation", String(n));
    }
    await page.waitForFunction((n) => document.getElementById("presentation").value ===
      String(n) && location.hash === "#p=" + n + "&k=0", n);
    check(await drawn() === grid(2 * n), `presentation ${n}: step 0 shows the presented grid`);
    await page.keyboard.press("End");
    check(await drawn() === grid(2 * n + 1), `presentation ${n}: the end shows the settled grid`);
    check((await text("verdict")).startsWith("settled into "), `presentation ${n}: verdict shown`);
    check(await hash() !== "#p=" + n + "&k=0" || n < 6,
      `presentation ${n}: the fragment follows the step`);
    await page.keyboard.press("Home");
    check(await drawn() === grid(2 * n), `presentation ${n}: Home goes back to the start`);
  }

  // Play a noisy recall a little, then step with the keys.
  // The hash change is handled asynchronously: wait for the page to show p=7
  // before the keys, or they step the presentation that was open before.
  await page.evaluate(() => { location.hash = "p=7&k=0"; });
  await page.waitForFunction(() => document.querySelector("#presentation").value === "7");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  check(await hash() === "#p=7&k=2", "arrow keys step through the changes");
  await page.keyboard.press("ArrowLeft");
  check(await hash() === "#p=7&k=1", "the left arrow steps back");
  await page.keyboard.press(" ");
  await page.waitForFunction(() => new URL(location.href).hash !== "#p=7&k=1");
  await page.keyboard.press(" ");
  check(await page.$eval("#play", (b) => b.getAttribute("aria-label")) === "play",
    "space plays and pauses");
  check(await page.$$eval(".uplot", (c) => c.length) === 2, "both charts are drawn");

  // Forty random pictures: the page opens on noisy 0, which is presentation
  // 40, and draws six of the forty overlap lines, the presented picture's first.
  const manyFile = join(dir, "many.html");
  const manyReport = join(dir, "many.txt");
  execFileSync(exe, ["10", "20", "1", "--random-pictures", "40", "--report", manyReport,
    "--html", manyFile]);
  const manyLines = readFileSync(manyReport, "utf8").split("\n");
  const many = await openPage(browser, manyFile, "", { width: 1280, height: 900 });
  const manyDrawn = () => many.page.$eval("#picture", (e) => e.dataset.cells);
  check(await many.page.$eval("#presentation", (s) => s.value) === "40",
    "with 40 pictures the page opens on noisy 0");
  check(await manyDrawn() === manyLines.slice(26 * 80, 26 * 80 + 25).join(""),
    "noisy 0 of 40 starts as presented");
  await many.page.keyboard.press("End");
  check(await manyDrawn() === manyLines.slice(26 * 81, 26 * 81 + 25).join(""),
    "noisy 0 of 40 ends as settled");
  const labels = await many.page.$$eval("#overlapChart .u-legend .u-series th",
    (cells) => cells.map((c) => c.textContent.trim()));
  check(labels.length === 6 && labels[0] === "picture 0",
    "six overlap lines, the presented picture's first: " + labels.join(", "));
  check((await many.page.$eval("#overlapTitle", (e) => e.textContent)).includes("nearest"),
    "the overlap chart says which pictures it draws");

  // A linked moment opens where it points.
  const linked = await openPage(browser, pageFile, "#p=8&k=3", { width: 390, height: 844 });
  check(await linked.page.$eval("#change", (e) => e.textContent.startsWith("3 of ")),
    "a fragment opens the page at its presentation and step");
  await checkAccessible(page, "the replay page at 1280 px");
  await checkAccessible(linked.page, "the replay page at 390 px");
  if (screenshot) {
    await many.page.screenshot({ path: screenshot.replace(/\.png$/, "-many.png"), fullPage: true });
    await page.evaluate(() => { location.hash = "p=7&k=60"; });
    await page.waitForFunction(() => /^60 of |^(\d+) of \1$/.test(
      document.getElementById("change").textContent));
    await page.screenshot({ path: screenshot, fullPage: true });
    await linked.page.screenshot({ path: screenshot.replace(/\.png$/, "-phone.png"),
      fullPage: true });
  }
  // Under another rule and order the page says which, and charts that rule's energy.
  const denseFile = join(dir, "dense.html");
  const denseReport = join(dir, "dense.txt");
  execFileSync(exe, ["10", "50", "5", "--rule", "dense:3", "--update", "sync", "--report",
    denseReport, "--html", denseFile]);
  const dense = await openPage(browser, denseFile, "#p=9&k=0", { width: 1280, height: 900 });
  const denseLines = readFileSync(denseReport, "utf8").split("\n");
  check((await dense.page.$eval("#settings", (e) => e.textContent)).includes(
    "under the rule dense:3 with all neurons updated at once"), "the page names rule and order");
  check((await dense.page.$eval("#energyTitle", (e) => e.textContent)).includes("^3"),
    "the energy chart is the dense rule's");
  await dense.page.keyboard.press("End");
  check(await dense.page.$eval("#picture", (e) => e.dataset.cells) ===
    denseLines.slice(26 * 19, 26 * 19 + 25).join(""), "the sync recall ends at the report's grid");
  check(/the recall ended at step \d+, at a (fixed point|2-cycle)/.test(
    await dense.page.$eval("#quiet", (e) => e.textContent)), "the page says how a sync recall ended");
  // A network of 28 x 28: the picture has its cells, drawn as the report's
  // grids, and fits a phone's width.
  const sizedFile = join(dir, "sized.html");
  const sizedReport = join(dir, "sized.txt");
  execFileSync(exe, ["10", "20", "1", "--size", "28x28", "--random-pictures", "40", "--seed",
    "3", "--report", sizedReport, "--html", sizedFile]);
  const sized = await openPage(browser, sizedFile, "#p=41&k=0", { width: 390, height: 844 });
  const sizedLines = readFileSync(sizedReport, "utf8").split("\n");
  const sizedGrid = (g) => sizedLines.slice(29 * g, 29 * g + 28).join("");
  const sizedDrawn = () => sized.page.$eval("#picture", (e) => e.dataset.cells);
  check(await sizedDrawn() === sizedGrid(82), "a 28 x 28 presentation shows its presented grid");
  await sized.page.keyboard.press("End");
  check(await sizedDrawn() === sizedGrid(83), "a 28 x 28 recall ends at the report's grid");
  check(await sized.page.evaluate(() => document.documentElement.scrollWidth) <= 390,
    "a 28 x 28 picture fits 390 px");
  check((await sized.page.$eval("#footnote", (e) => e.textContent)).includes("784 \u00d7"),
    "the footnote counts the quiet run in the network's 784 neurons");
  // The continuous rule on twelve random pictures: the walk of noisy 1,
  // step by step, as the trace the page holds says it.
  const realFile = join(dir, "continuous.html");
  execFileSync(exe, ["10", "20", "1", "--random-pictures", "12", "--seed", "3", "--rule",
    "continuous", "--beta", "0.03", "--html", realFile]);
  const html = readFileSync(realFile, "utf8");
  const at = html.indexOf("const pageData = ") + "const pageData = ".length;
  const walk = JSON.parse(html.slice(at, html.indexOf(";</script>", at))).presentations[13].walk;
  const real = await openPage(browser, realFile, "#p=13&k=0", { width: 390, height: 844 });
  const shownStep = () => real.page.evaluate(() => ({
    grey: document.getElementById("picture").dataset.grey,
    bars: [...document.querySelectorAll("#barsList li")].map((li) =>
      [Number(li.dataset.picture), Number(li.dataset.weight)]),
    half: Number(document.getElementById("barsHalf").dataset.half),
    raw: document.getElementById("raw").title, sign: document.getElementById("sign").title,
    energy: document.getElementById("energy").title, k: location.hash }));
  const last = walk.length - 1;
  for (const [key, k] of [[null, 0], ["ArrowRight", 1], ["ArrowRight", 2], ["End", last],
    ["ArrowLeft", last - 1], ["Home", 0]]) {
    if (key) await real.page.keyboard.press(key);
    const s = await shownStep();
    const w = walk[k];
    check(s.k === "#p=13&k=" + k && s.grey === w.grey && JSON.stringify(s.bars) ===
      JSON.stringify(w.bars) && s.half === w.half && s.raw === String(w.raw) &&
      s.sign === String(w.sign) && s.energy === String(w.energy),
    "continuous, step " + k + ": the trace's grey levels, bars, overlaps and energy");
  }
  check(walk[0].bars.length === 8 && (await real.page.$eval("#barsTitle",
    (e) => e.textContent)) === "The 8 heaviest of the 12 stored pictures' weights",
  "the bars are the 8 heaviest of 12 pictures");
  check((await real.page.$eval("#presentation", (s) => s.selectedOptions[0].textContent))
    .endsWith(" steps"), "the menu counts steps");
  check(await real.page.$eval("#changeRow", (e) => e.hidden) &&
    await real.page.$eval("#damageRow", (e) => e.hidden), "a walk has no changes to count");
  const walkLines = await real.page.$$eval("#overlapChart .u-legend .u-series th",
    (cells) => cells.map((c) => c.textContent.trim()));
  check(walkLines.join(", ") === "the real state (raw), its signs",
    "the overlap chart draws the real state's and its signs': " + walkLines.join(", "));
  check(await real.page.evaluate(() => document.documentElement.scrollWidth) <= 390,
    "the walk fits 390 px");
  await checkAccessible(real.page, "the replay page of the continuous rule at 390 px");
  checkQuiet([{ errors, requests }, linked, many, dense, sized, real]);
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
finish();
