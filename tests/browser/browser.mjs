// Starting Debian's chromium for the page tests, headless and with its
// background traffic off, and watching a page for errors and requests.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";

export const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

// Ends the test as skipped (status 77) when no browser can be had, except
// under CI, where that is a failure.
export async function launchOrSkip() {
  let playwright = null;
  try {
    playwright = await import("playwright-core");
  } catch {
    playwright = null;
  }
  const missing = !existsSync(chromiumPath) ? chromiumPath
    : playwright === null ? "playwright-core (npm ci in tests/browser)" : null;
  if (missing !== null) {
    const ci = process.env.CI === "true";
    console.log(`${missing} is not installed: ${ci ? "failing, as CI needs it" : "skipped"}`);
    process.exit(ci ? 1 : 77);
  }
  return playwright.chromium.launch({
    executablePath: chromiumPath,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

// Opens the page file in a fresh context; returns the page and the lists
// that collect its console errors and every request beyond the file itself.
export async function openPage(browser, file, fragment, viewport) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  const requests = [];
  const url = pathToFileURL(file).href;
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  // Blob URLs are the page's own texts (its engine module, its workers).
  page.on("request", (r) => {
    if (r.url().split("#")[0] !== url && !r.url().startsWith("blob:")) requests.push(r.url());
  });
  await page.goto(url + (fragment || ""));
  return { page, errors, requests };
}

let failures = 0;

// Runs the accessibility checker axe-core (pinned beside the driver) over
// the page as it stands, and checks that it finds no violation.
export async function checkAccessible(page, what) {
  const source = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
    "utf8");
  await page.evaluate(source);
  const found = await page.evaluate(async () => (await window.axe.run()).violations
    .map((v) => v.id + " at " + v.nodes.map((n) => n.target.join(" ")).join(", ")));
  check(found.length === 0, what + ": no accessibility violation: " + found.join("; "));
}

// Checks that none of the opened pages logged an error or made a request.
export function checkQuiet(opened) {
  for (const { errors, requests } of opened) {
    check(errors.length === 0, "no console error: " + errors.join("; "));
    check(requests.length === 0, "no network request: " + requests.join("; "));
  }
}

// Ends the test unless the lab's page labFile is built (the wasm preset):
// a failure under CI, else skipped (status 77).
export function labBuiltOrExit(labFile) {
  if (!existsSync(labFile)) {
    const ci = process.env.CI === "true";
    console.log(labFile + " is not built (the wasm preset): " + (ci ? "failing" : "skipped"));
    process.exit(ci ? 1 : 77);
  }
}

// The engine module built beside the lab's page labFile, loaded.
export async function labEngine(labFile) {
  const { load } = await import(pathToFileURL(join(dirname(labFile), "pat2d-engine.mjs")).href);
  return load();
}

// Runs the tool exe with args in dir; returns its standard output, checking
// its status.
export function runTool(dir, exe, args) {
  const run = spawnSync(exe, args, { cwd: dir, encoding: "utf8", maxBuffer: 1 << 28 });
  check(run.status === 0, exe + " " + args.join(" ") + ": " + run.stderr);
  return run.stdout;
}

export function check(ok, what) {
  if (!ok) {
    failures++;
    console.log("FAIL: " + what);
  }
}

export function finish() {
  console.log(failures === 0 ? "all checks passed" : failures + " checks failed");
  process.exit(failures === 0 ? 0 : 1);
}
