// The engine module in Node against pat2d-replay: for a table of choices its
// trace() and report() are byte for byte what the tool writes with --csv -
// and --report, and bad options throw the tool's own line.
//   node engine_test.mjs PAT2D_ENGINE_MJS PAT2D_REPLAY
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, test } from "node:test";
import { pathToFileURL } from "node:url";

const [enginePath, replay] = process.argv.slice(2).map((p) => resolve(p));
if (!existsSync(enginePath)) {
  console.log(enginePath + " is not built (the wasm preset): " +
    (process.env.CI === "true" ? "failing, as CI needs it" : "skipped"));
  process.exit(process.env.CI === "true" ? 1 : 77);
}
const { load } = await import(pathToFileURL(enginePath).href);
const engine = await load();
const dir = mkdtempSync(join(tmpdir(), "pat2d-engine-"));
after(() => rmSync(dir, { recursive: true, force: true }));

// A picture file of three pictures: two of a report's grids and a drawn one.
const grid = (row) => Array.from({ length: 25 }, (_, r) => row(r) + "\n").join("") + "\n";
const pictureFile = grid((r) => (r % 3 === 0 ? "1110000111" : "0001111000")) +
  grid((r) => (r < 12 ? "1111100000" : "0000011111")) +
  grid((r) => "0101010101".slice(r % 2) + (r % 2 ? "0" : ""));
writeFileSync(join(dir, "pictures.txt"), pictureFile);

// Runs pat2d-replay in dir; returns its status, standard output and error.
function tool(args) {
  const run = spawnSync(replay, args, { cwd: dir, encoding: "utf8" });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

const choices = [
  { name: "pat2d's six", options: { iterations: 10, noiseLevel: 50, noiseIterations: 5 },
    args: ["10", "50", "5"] },
  { name: "seed 0", options: { iterations: 3, noiseLevel: 40, noiseIterations: 2, seed: 0 },
    args: ["3", "40", "2", "--seed", "0"] },
  { name: "seed 4294967295",
    options: { iterations: 2, noiseLevel: 30, noiseIterations: 3, seed: 4294967295 },
    args: ["2", "30", "3", "--seed", "4294967295"] },
  { name: "the largest answers",
    options: { iterations: 20000, noiseLevel: 100, noiseIterations: 100 },
    args: ["20000", "100", "100"] },
  { name: "a picture file",
    options: { iterations: 4, noiseLevel: 25, noiseIterations: 1, seed: 99,
      pictures: pictureFile },
    args: ["4", "25", "1", "--seed", "99", "--pictures", "pictures.txt"] },
  { name: "40 random pictures",
    options: { iterations: 2, noiseLevel: 10, noiseIterations: 1, seed: 5, pictures: 40 },
    args: ["2", "10", "1", "--seed", "5", "--random-pictures", "40"] },
];

for (const c of choices) {
  test("trace and report of " + c.name + " are the tool's", () => {
    const csv = tool([...c.args, "--csv", "-"]);
    assert.equal(csv.status, 0, csv.err);
    assert.equal(engine.trace(c.options), csv.out);
    const report = tool([...c.args, "--report", "r.txt"]);
    assert.equal(report.status, 0, report.err);
    assert.equal(engine.report(c.options), readFileSync(join(dir, "r.txt"), "utf8"));
  });
}

// The same bad choice to the engine and to the tool: the tool's one line.
const bad = [
  { name: "iterations 0", options: { iterations: 0, noiseLevel: 5, noiseIterations: 1 },
    args: ["0", "5", "1"] },
  { name: "a fraction", options: { iterations: 1.5, noiseLevel: 5, noiseIterations: 1 },
    args: ["1.5", "5", "1"] },
  { name: "a word", options: { iterations: 3, noiseLevel: "many", noiseIterations: 1 },
    args: ["3", "many", "1"] },
  { name: "noise level 101", options: { iterations: 1, noiseLevel: 101, noiseIterations: 1 },
    args: ["1", "101", "1"] },
  { name: "no noise iterations", options: { iterations: 1, noiseLevel: 5 }, args: ["1", "5"] },
  { name: "seed -1", options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, seed: -1 },
    args: ["1", "5", "1", "--seed", "-1"] },
  { name: "seed 2^32",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, seed: 4294967296 },
    args: ["1", "5", "1", "--seed", "4294967296"] },
  { name: "251 random pictures",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, pictures: 251 },
    args: ["1", "5", "1", "--random-pictures", "251"] },
  { name: "a broken picture file",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1,
      pictures: pictureFile.replace("1111100000", "11111x0000") },
    file: pictureFile.replace("1111100000", "11111x0000"),
    args: ["1", "5", "1", "--pictures", "broken.txt"] },
  { name: "an empty picture file",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, pictures: "" },
    file: "", args: ["1", "5", "1", "--pictures", "broken.txt"] },
];

for (const b of bad) {
  test("bad options, " + b.name + ": the tool's line", () => {
    if (b.file !== undefined) writeFileSync(join(dir, "broken.txt"), b.file);
    const run = tool(b.args);
    assert.notEqual(run.status, 0);
    const line = run.err.trimEnd();
    const options = b.file === undefined ? b.options : { ...b.options, pictureName: "broken.txt" };
    assert.throws(() => engine.trace(options), (e) => e.message === line);
    assert.throws(() => engine.report(options), (e) => e.message === line);
  });
}

test("the engine keeps working after refusing", () => {
  assert.throws(() => engine.trace({ iterations: 0, noiseLevel: 0, noiseIterations: 1 }));
  const csv = tool(["1", "0", "1", "--csv", "-"]);
  assert.equal(engine.trace({ iterations: 1, noiseLevel: 0, noiseIterations: 1 }), csv.out);
});

test("a picture file of many megabytes is read as the tool reads it", () => {
  const huge = pictureFile.repeat(100) + "0".repeat(8 << 20);
  writeFileSync(join(dir, "huge.txt"), huge);
  const run = tool(["1", "0", "1", "--pictures", "huge.txt"]);
  assert.throws(() => engine.trace({ iterations: 1, noiseLevel: 0, noiseIterations: 1,
    pictures: huge, pictureName: "huge.txt" }), (e) => e.message === run.err.trimEnd());
  assert.throws(() => engine.parse(huge, "huge.txt"),
    (e) => "pat2d-replay: " + e.message === run.err.trimEnd());
  const csv = tool(["1", "0", "1", "--csv", "-"]);
  assert.equal(engine.trace({ iterations: 1, noiseLevel: 0, noiseIterations: 1 }), csv.out);
});

test("parse and grids read and write the picture file", () => {
  const pictures = engine.parse(pictureFile, "pictures.txt");
  assert.equal(pictures.length, 3);
  assert.ok(pictures.every((bits) => /^[01]{250}$/.test(bits)));
  assert.equal(engine.grids(pictures), pictureFile);
  assert.throws(() => engine.parse("0101\n", "mine.txt"),
    (e) => e.message === "mine.txt:1: expected row 1 of grid 1, 10 characters '0' or '1', " +
      "found 4 characters");
});

test("training tells fixed points and unstable neurons", () => {
  const six = engine.train({});
  assert.equal(six.stored.length, 6);
  assert.deepEqual(six.flips, [0, 0, 0, 0, 0, 0]);
  const many = engine.train({ seed: 3, pictures: 120 });
  assert.equal(many.stored.length, 120);
  assert.ok(many.flips.some((f) => f > 0), "120 random pictures overload 250 neurons");
  // The random pictures are those that the replay stores for the same seed.
  const json = engine.play({ iterations: 1, noiseLevel: 0, noiseIterations: 1, seed: 3,
    pictures: 120 });
  assert.deepEqual(json.stored, many.stored);
  // The clean presentations of the run tell the same unstable neurons.
  assert.deepEqual(json.presentations.slice(0, 120).map((p) => p.unstable), many.flips);
});

test("a copy damaged by hand is recalled from the seed", () => {
  const six = engine.train({});
  const copy = Array.from(six.stored[2], (b, i) => (i % 9 === 0 ? (b === "1" ? "0" : "1") : b))
    .join("");
  const trace = engine.recall({ iterations: 2, seed: 7 }, copy, 2);
  assert.equal(trace.presentations.length, 1);
  const p = trace.presentations[0];
  assert.equal(p.presented, copy);
  assert.equal(p.picture, 2);
  assert.equal(p.label, "picture 2, damaged by hand");
  assert.equal(p.verdict, "settled into picture 2 itself");
  assert.ok(p.changes.length >= 25, "the 28 damaged cells heal");
  assert.equal(p.steps, p.changes[p.changes.length - 1][0] + 500);
});
