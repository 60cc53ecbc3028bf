// The engine module in Node against pat2d-replay and pat2d-sweep: for a table
// of choices its trace() and report() are byte for byte what the replay
// writes with --csv - and --report, its sweep() what the sweep writes with
// --csv -, and bad options throw the tool's own line.
//   node engine_test.mjs PAT2D_ENGINE_MJS PAT2D_REPLAY PAT2D_SWEEP
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, test } from "node:test";
import { pathToFileURL } from "node:url";

const [enginePath, replay, sweepTool] = process.argv.slice(2).map((p) => resolve(p));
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

// Runs pat2d-replay (or another tool) in dir; returns its status, standard
// output and error.
function tool(args, exe = replay) {
  const run = spawnSync(exe, args, { cwd: dir, encoding: "utf8", maxBuffer: 1 << 28 });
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
  { name: "hebb and random named",
    options: { iterations: 3, noiseLevel: 40, noiseIterations: 2, rule: "hebb", update: "random" },
    args: ["3", "40", "2", "--rule", "hebb", "--update", "random"] },
  { name: "storkey, sync, 60 random pictures",
    options: { iterations: 2, noiseLevel: 20, noiseIterations: 1, seed: 8, pictures: 60,
      rule: "storkey", update: "sync" },
    args: ["2", "20", "1", "--seed", "8", "--random-pictures", "60", "--rule", "storkey",
      "--update", "sync"] },
  { name: "projection on a picture file",
    options: { iterations: 4, noiseLevel: 25, noiseIterations: 1, pictures: pictureFile,
      rule: "projection" },
    args: ["4", "25", "1", "--pictures", "pictures.txt", "--rule", "projection"] },
  { name: "dense:8, 300 random pictures",
    options: { iterations: 1, noiseLevel: 30, noiseIterations: 1, seed: 2, pictures: 300,
      rule: "dense:8" },
    args: ["1", "30", "1", "--seed", "2", "--random-pictures", "300", "--rule", "dense:8"] },
  { name: "exp, sync",
    options: { iterations: 2, noiseLevel: 50, noiseIterations: 5, rule: "exp", update: "sync" },
    args: ["2", "50", "5", "--rule", "exp", "--update", "sync"] },
  { name: "a temperature in a scientific form",
    options: { iterations: 2, noiseLevel: 40, noiseIterations: 2, temperature: "5e-1",
      sweeps: "7" },
    args: ["2", "40", "2", "--temperature", "0.5", "--sweeps", "7"] },
  { name: "a partial cue, 40 % known, free",
    options: { iterations: 2, noiseLevel: 10, noiseIterations: 1, known: 40, clamp: "off" },
    args: ["2", "10", "1", "--known", "40", "--clamp", "off"] },
  { name: "a hidden half, hot",
    options: { iterations: 2, noiseLevel: 10, noiseIterations: 1, hide: "left",
      temperature: "0.3", sweeps: "5" },
    args: ["2", "10", "1", "--hide", "left", "--temperature", "0.3", "--sweeps", "5"] },
  // The continuous rule: its default beta (1/sqrt(N)), betas from an
  // average of many pictures to one picture retrieved, steps asked, random
  // pictures of another size, and a partial cue.
  { name: "continuous, its default beta",
    options: { iterations: 10, noiseLevel: 20, noiseIterations: 1, rule: "continuous" },
    args: ["10", "20", "1", "--rule", "continuous"] },
  { name: "continuous, a small beta",
    options: { iterations: 1, noiseLevel: 30, noiseIterations: 1, rule: "continuous",
      beta: "0.005" },
    args: ["1", "30", "1", "--rule", "continuous", "--beta", "0.005"] },
  { name: "continuous, a large beta and 3 steps, sync named",
    options: { iterations: 1, noiseLevel: 40, noiseIterations: 2, rule: "continuous",
      update: "sync", beta: 12.5, steps: 3 },
    args: ["1", "40", "2", "--rule", "continuous", "--update", "sync", "--beta", "12.5",
      "--steps", "3"] },
  { name: "continuous, 40 random pictures of 12 x 9",
    options: { iterations: 1, noiseLevel: 25, noiseIterations: 1, seed: 6, pictures: 40,
      size: "12x9", rule: "continuous", beta: "0.0421" },
    args: ["1", "25", "1", "--seed", "6", "--random-pictures", "40", "--size", "12x9", "--rule",
      "continuous", "--beta", "0.0421"] },
  { name: "continuous, half the cells known",
    options: { iterations: 1, noiseLevel: 10, noiseIterations: 1, rule: "continuous",
      beta: "0.02", known: 50 },
    args: ["1", "10", "1", "--rule", "continuous", "--beta", "0.02", "--known", "50"] },
];
const continuous = choices.filter((c) => c.options.rule === "continuous");

for (const c of choices) {
  test("trace and report of " + c.name + " are the tool's", () => {
    const csv = tool([...c.args, "--csv", "-"]);
    assert.equal(csv.status, 0, csv.err);
    assert.equal(engine.trace(c.options), csv.out);
    const [name, ...words] = engine.replayCommand(c.options).split(" ");
    assert.equal(name, "pat2d-replay");
    assert.equal(tool([...words, "--csv", "-"]).out, csv.out, "the command makes the run");
    const report = tool([...c.args, "--report", "r.txt"]);
    assert.equal(report.status, 0, report.err);
    assert.equal(engine.report(c.options), readFileSync(join(dir, "r.txt"), "utf8"));
  });
}

// What the player draws, against a straightforward model: the state
// replayed from the presented one through the changes, its overlap with
// every stored picture and its distance from its own, at every point. The
// lines are every picture's, or with more than six the presented one's and
// those of the five that come nearest at any point (the lower number on a
// tie). An unknown cell ('.') is 0 until it changes.
const bipolar = (bits) => Array.from(bits, (b) => (b === "1" ? 1 : b === "0" ? -1 : 0));
for (const c of choices) {
  test("the overlap lines and distances of " + c.name + " follow the changes", () => {
    const count = engine.play(c.options, 0).stored.length;
    for (const n of [0, count]) {
      const trace = engine.play(c.options, n);
      const stored = trace.stored.map(bipolar);
      const p = trace.presentations[n];
      const state = bipolar(p.presented);
      const points = [];
      const look = () => points.push({
        overlaps: stored.map((x) => x.reduce((sum, v, i) => sum + v * state[i], 0)),
        distance: state.filter((v, i) => v !== stored[p.picture][i]).length });
      look();
      for (const [, neuron, s] of p.changes) {
        state[neuron] = s;
        look();
      }
      const reach = stored.map((_, q) => Math.max(...points.map((t) => Math.abs(t.overlaps[q]))));
      const all = stored.map((_, q) => q);
      const shown = count <= 6 ? all : [p.picture].concat(all.filter((q) => q !== p.picture)
        .sort((a, b) => reach[b] - reach[a] || a - b).slice(0, 5));
      assert.deepEqual(p.lines.map((line) => line.picture), shown, "presentation " + n);
      for (const line of p.lines) {
        assert.deepEqual(line.overlaps, points.map((t) => t.overlaps[line.picture]));
      }
      assert.deepEqual(p.distances, points.map((t) => t.distance));
    }
  });
}

// Under the continuous rule the player plays each presentation's walk: the
// whole trace, walks, bars and grey levels included, is the one that
// pat2d-replay --html writes for its page, and the numbers of each step are
// those of the tool's CSV, to the bit.
const pageData = (html) => {
  const at = html.indexOf("const pageData = ") + "const pageData = ".length;
  return JSON.parse(html.slice(at, html.indexOf(";</script>", at)));
};
for (const c of continuous) {
  test("the walks of " + c.name + " are the tool's, step by step", () => {
    const page = tool([...c.args, "--html", "-"]);
    assert.equal(page.status, 0, page.err);
    const whole = engine.play(c.options);
    assert.deepEqual(whole, pageData(page.out));
    const rows = tool([...c.args, "--csv", "-"]).out.trimEnd().split("\n").slice(1)
      .map((line) => line.split(",").map(Number));
    const count = whole.stored.length;
    for (const n of [0, count, 2 * count - 1]) {
      const p = engine.play(c.options, n).presentations[n];
      assert.deepEqual(p.walk.map((w) => [n, w.step, w.raw, w.sign, w.energy, w.weight, w.top,
        w.half]), rows.filter((row) => row[0] === n), c.name + ", presentation " + n);
      assert.deepEqual(p.changes, []);
      assert.equal(p.walk.length, p.changed + 1);
      for (const w of p.walk) {
        assert.match(w.grey, new RegExp("^([0-9a-f]{2}){" + whole.rows * whole.columns + "}$"));
        assert.deepEqual(w.bars[0], [w.top, w.weight]);
        assert.ok(w.bars.length === Math.min(8, count) &&
          w.bars.every((b, k) => k === 0 || b[1] <= w.bars[k - 1][1]), "heaviest first");
      }
    }
  });
}

// The same bad choice to the engine and to the tool: both refuse it, the
// engine in one line that names the page's field where the tool names its
// option; a picture file's fault is the parser's line in both.
const noRule = "is not a rule: hebb, storkey, projection, dense:N with N from 2 to 8, exp, or continuous";
const bad = [
  { name: "iterations 0", options: { iterations: 0, noiseLevel: 5, noiseIterations: 1 },
    args: ["0", "5", "1"], line: "iterations: 0 is outside 1 to 20000" },
  { name: "a fraction", options: { iterations: 1.5, noiseLevel: 5, noiseIterations: 1 },
    args: ["1.5", "5", "1"], line: "iterations: '1.5' is not a whole number (1 to 20000)" },
  { name: "a word", options: { iterations: 3, noiseLevel: "many", noiseIterations: 1 },
    args: ["3", "many", "1"], line: "noise level: 'many' is not a whole number (0 to 100)" },
  { name: "noise level 101", options: { iterations: 1, noiseLevel: 101, noiseIterations: 1 },
    args: ["1", "101", "1"], line: "noise level: 101 is outside 0 to 100" },
  { name: "no noise iterations", options: { iterations: 1, noiseLevel: 5 }, args: ["1", "5"],
    line: "noise iterations: '' is not a whole number (1 to 100)" },
  { name: "seed -1", options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, seed: -1 },
    args: ["1", "5", "1", "--seed", "-1"], line: "seed: -1 is outside 0 to 4294967295" },
  { name: "seed 2^32",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, seed: 4294967296 },
    args: ["1", "5", "1", "--seed", "4294967296"],
    line: "seed: 4294967296 is outside 0 to 4294967295" },
  { name: "4001 random pictures",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, pictures: 4001 },
    args: ["1", "5", "1", "--random-pictures", "4001"], line: "K: 4001 is outside 1 to 4000" },
  { name: "a broken picture file",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1,
      pictures: pictureFile.replace("1111100000", "11111x0000") },
    file: pictureFile.replace("1111100000", "11111x0000"),
    args: ["1", "5", "1", "--pictures", "broken.txt"] },
  { name: "an empty picture file",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, pictures: "" },
    file: "", args: ["1", "5", "1", "--pictures", "broken.txt"] },
  { name: "a size without random pictures",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, size: "9x9" },
    args: ["1", "5", "1", "--size", "9x9"], line: "size requires K" },
  { name: "storkey past its most",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, pictures: 3, size: [65, 64],
      rule: "storkey" },
    args: ["1", "5", "1", "--random-pictures", "3", "--size", "65x64", "--rule", "storkey"],
    line: "rule storkey keeps real weights for at most 4096 neurons; size 65x64 has 4160" },
  // Rules and orders the tools refuse.
  ...[["rule", "dense:1"], ["rule", "dense:9"], ["rule", "dense:x"], ["rule", "oja"],
    ["rule", ""]].map(([option, value]) => ({
    name: option + " '" + value + "'",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, [option]: value },
    args: ["1", "5", "1", "--" + option, value], line: "rule: '" + value + "' " + noRule })),
  // A value past its limit is quoted as given, never rounded into the range.
  ...["1e9", "10.0000001"].map((value) => ({ name: "temperature " + value,
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, temperature: value },
    args: ["1", "5", "1", "--temperature", value],
    line: "temperature: " + value + " is outside 0 to 10" })),
  { name: "update 'async'",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, update: "async" },
    args: ["1", "5", "1", "--update", "async"],
    line: "update: 'async' is not an update order: random or sync" },
  // What the continuous rule reads, and what it does not.
  { name: "beta under hebb",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, beta: "0.1" },
    args: ["1", "5", "1", "--beta", "0.1"],
    line: "beta is read under the rule continuous alone, not under hebb" },
  ...[["beta", "0", "beta: 0 is outside 0 (not included) to 1000"],
    ["beta", "1001", "beta: 1001 is outside 0 (not included) to 1000"],
    ["beta", "x", "beta: 'x' is not a number (0 to 1000)"],
    ["steps", "1001", "steps: 1001 is outside 1 to 1000"],
    ["steps", "0", "steps: 0 is outside 1 to 1000"]].map(([option, value, line]) => ({
    name: "continuous, " + option + " " + value,
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, rule: "continuous",
      [option]: value },
    args: ["1", "5", "1", "--rule", "continuous", "--" + option, value], line })),
  { name: "continuous in the random order",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, rule: "continuous",
      update: "random" },
    args: ["1", "5", "1", "--rule", "continuous", "--update", "random"],
    line: "update random does not go with rule continuous, which updates in the sync order " +
      "alone: every step replaces its whole real state at once" },
  { name: "continuous at a temperature",
    options: { iterations: 1, noiseLevel: 5, noiseIterations: 1, rule: "continuous",
      temperature: "0.5" },
    args: ["1", "5", "1", "--rule", "continuous", "--temperature", "0.5"],
    line: "rule continuous recalls at no temperature above 0: its state is real and every " +
      "step is the softmax's own, without chance" },
];

for (const b of bad) {
  test("bad options, " + b.name + ": refused in the page's words", () => {
    if (b.file !== undefined) writeFileSync(join(dir, "broken.txt"), b.file);
    const run = tool(b.args);
    assert.notEqual(run.status, 0);
    const line = b.line !== undefined ? b.line : run.err.trimEnd().replace("pat2d-replay: ", "");
    const options = b.file === undefined ? b.options : { ...b.options, pictureName: "broken.txt" };
    for (const call of [engine.trace, engine.report, (o) => engine.play(o, 0)]) {
      assert.throws(() => call(options), (e) => e.message === line);
    }
  });
}

// Every rule of the engine's table reaches the page with no list of its
// own: rules() names every rule that the tool's refusal of an unknown name
// lists, and each of its degrees runs as the tool runs it.
test("every rule of the table reaches the lab's engine", () => {
  const listed = tool(["1", "0", "1", "--rule", "oja"]).err.split("is not a rule: ")[1].trim();
  const names = listed.replace(", or ", ", ").split(", ").map((item) => item.split(":")[0]);
  const rules = engine.rules();
  assert.deepEqual(rules.map((r) => r.name), names);
  for (const rule of rules) {
    const degrees = rule.degreeHigh > 0 ? Array.from({ length: rule.degreeHigh - rule.degreeLow + 1 },
      (_, k) => ":" + (rule.degreeLow + k)) : [""];
    for (const degree of degrees) {
      const name = rule.name + degree;
      const args = ["1", "20", "1", "--random-pictures", "3", "--size", "5x5", "--rule", name];
      assert.equal(engine.trace({ iterations: 1, noiseLevel: 20, noiseIterations: 1, pictures: 3,
        size: "5x5", rule: name }), tool([...args, "--csv", "-"]).out, name);
    }
  }
});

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
    pictures: huge, pictureName: "huge.txt" }),
  (e) => "pat2d-replay: " + e.message === run.err.trimEnd());
  assert.throws(() => engine.parse(huge, "huge.txt"),
    (e) => "pat2d-replay: " + e.message === run.err.trimEnd());
  const csv = tool(["1", "0", "1", "--csv", "-"]);
  assert.equal(engine.trace({ iterations: 1, noiseLevel: 0, noiseIterations: 1 }), csv.out);
});

test("parse and grids read and write picture files of any size", () => {
  const { rows, columns, pictures } = engine.parse(pictureFile, "pictures.txt");
  assert.deepEqual([rows, columns, pictures.length], [25, 10, 3]);
  assert.ok(pictures.every((bits) => /^[01]{250}$/.test(bits)));
  assert.equal(engine.grids(pictures), pictureFile);
  // The tools take the size from the first grid.
  assert.throws(() => engine.parse("0101\n", "mine.txt"),
    (e) => e.message === "mine.txt:2: expected the empty line that closes grid 1, " +
      "found the end of the file");
  const small = "0101\n1100\n\n1111\n0000\n\n";
  assert.deepEqual(engine.parse(small, "mine.txt"),
    { rows: 2, columns: 4, pictures: ["01011100", "11110000"] });
  assert.equal(engine.grids(["01011100", "11110000"], 2, 4), small);
});

test("a network of its own size: recalls and sweeps as the tools", () => {
  writeFileSync(join(dir, "small.txt"), "0110\n1001\n0110\n\n1111\n0000\n1111\n\n");
  const small = readFileSync(join(dir, "small.txt"), "utf8");
  const options = { iterations: 3, noiseLevel: 40, noiseIterations: 2, seed: 5 };
  assert.equal(engine.trace({ ...options, pictures: small, pictureName: "small.txt" }),
    tool(["3", "40", "2", "--seed", "5", "--pictures", "small.txt", "--csv", "-"]).out);
  assert.equal(engine.trace({ ...options, pictures: 30, size: "20x24" }),
    tool(["3", "40", "2", "--seed", "5", "--random-pictures", "30", "--size", "20x24", "--csv",
      "-"]).out);
  assert.throws(() => engine.trace({ ...options, size: "20x24" }),
    (e) => e.message === "size requires K");
  const copy = "1111000011110000".repeat(8);
  const recall = engine.recall({ iterations: 2, seed: 3, pictures: 5, size: "8x16" }, copy, 1);
  assert.equal(recall.rows * recall.columns, 128);
  assert.throws(() => engine.recall({ iterations: 2, seed: 3, pictures: 5, size: "8x16" },
    copy + "0", 1), (e) => e.message === "the damaged copy has 129 cells, not the network's 128");
  assert.throws(() => engine.recall({ iterations: 2, seed: 3, pictures: 5, size: "8x16" },
    copy, 5), (e) => e.message === "there is no stored picture 5");
});

// The engine keeps its last run: showing another of its presentations is one
// recall from where that recall's draws began, and must give the trace that
// a whole run focused on it gives, whatever was shown or recalled by hand
// in between.
test("another presentation of the kept run is the whole run's, focused on it", async () => {
  const kept = await load();
  for (const c of [choices[0], choices[5], choices[7], choices[9], continuous[3]]) {
    const count = kept.play(c.options, 0).stored.length;
    for (const n of [2 * count - 1, 1, count, count + 1, 0]) {
      if (n === count) kept.recall(c.options, kept.train(c.options).stored[0], 0);
      const fresh = await load();
      assert.deepEqual(kept.play(c.options, n), fresh.play(c.options, n), c.name + ", " + n);
    }
  }
});

// Under the continuous rule a new beta or new steps are another run of the
// same network: the kept run shows none of its presentations in their place,
// and the fixed marks are those of the beta asked.
test("a kept continuous run shown again under another beta or steps", async () => {
  const kept = await load();
  const base = continuous[1].options;
  for (const [options, n] of [[base, 7], [{ ...base, beta: 5 }, 8], [base, 8],
    [{ ...base, steps: 2 }, 9], [{ ...base, beta: 5 }, 1]]) {
    const trace = kept.play(options, n);
    assert.deepEqual(trace, (await load()).play(options, n), JSON.stringify(options) + ", " + n);
    assert.deepEqual(kept.train(options).flips, trace.presentations.slice(0, 6)
      .map((p) => p.unstable), "the fixed marks of " + JSON.stringify(options));
  }
  const small = kept.play(base, 8).presentations[8].walk.at(-1);
  const large = kept.play({ ...base, beta: 5 }, 8).presentations[8].walk.at(-1);
  assert.ok(small.half > 1 && large.half === 1, "one picture retrieved at a large beta alone");
});

// A long training and recording tell how far they are: what is under way,
// done of total, never backwards within a part, never past its total; and
// the run is the same as without the watch.
test("a long run tells how far it is, and is the same run", async () => {
  const options = { iterations: 1, noiseLevel: 10, noiseIterations: 1, pictures: 100,
    size: [40, 40], rule: "storkey" };
  const told = [];
  const watched = await load();
  const trace = watched.play({ ...options, progress: (done, total, what) =>
    told.push({ done, total, what }) }, 3);
  assert.deepEqual(trace, (await load()).play(options, 3));
  assert.ok(told.some((t) => t.what === "training") && told.some((t) => t.what === "recording"),
    JSON.stringify(told));
  for (let k = 1; k < told.length; k++) {
    if (told[k].what === told[k - 1].what) assert.ok(told[k].done >= told[k - 1].done);
  }
  assert.ok(told.every((t) => t.done >= 0 && t.done <= t.total));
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
  assert.equal(p.distances[0], 28);
  assert.equal(p.distances[p.changes.length], 0);
  assert.equal(p.steps, p.changes[p.changes.length - 1][0] + 500);
});

test("a copy with unknown cells: the known ones held, unless unclamped", () => {
  const six = engine.train({});
  // Picture 1's bottom half, three of its cells damaged, and an unknown top half.
  const copy = Array.from(six.stored[1], (b, i) => (i < 120 ? "."
    : [130, 170, 210].includes(i) ? (b === "1" ? "0" : "1") : b)).join("");
  const held = engine.recall({ iterations: 5, seed: 3 }, copy, 1).presentations[0];
  assert.ok(held.changes.length >= 100, "the free half is filled in");
  assert.deepEqual(held.changes.filter(([, neuron]) => copy[neuron] !== "."), [],
    "no known cell changes");
  const loose = engine.recall({ iterations: 5, seed: 3, clamp: "off" }, copy, 1).presentations[0];
  assert.equal(loose.verdict, "settled into picture 1 itself", "unclamped, the damage heals");
  assert.ok(loose.changes.some(([, neuron]) => [130, 170, 210].includes(neuron)));
  assert.throws(() => engine.recall({ iterations: 5 }, copy.replace(".", "?"), 1),
    /not of '0', '1' and '.' alone/);
});

// ---- the sweep ----------------------------------------------------------------

const sweeps = [
  { name: "pat2d's six, the tool's default lists", options: {}, args: [] },
  { name: "pat2d's six, repeated items and the last seeds",
    options: { iterations: "2,2,1", noise: "0:100:25,90", noiseIterations: "1,3",
      seeds: "4294967290:4294967295" },
    args: ["--iterations", "2,2,1", "--noise", "0:100:25,90", "--noise-iterations", "1,3",
      "--seeds", "4294967290:4294967295"] },
  { name: "a picture file",
    options: { iterations: "1,5", noise: "0:60:20", seeds: "0:30", pictures: pictureFile },
    args: ["--iterations", "1,5", "--noise", "0:60:20", "--seeds", "0:30",
      "--pictures", "pictures.txt"] },
  { name: "random pictures",
    options: { iterations: "3", noise: "10,30", seeds: "1:12", randomPictures: "1,20:60:20" },
    args: ["--iterations", "3", "--noise", "10,30", "--seeds", "1:12",
      "--random-pictures", "1,20:60:20"] },
  { name: "rules and orders",
    options: { iterations: "2", noise: "20", seeds: "1:5", randomPictures: "5,40",
      rule: "hebb,storkey,projection,dense:3,exp", update: "random,sync" },
    args: ["--iterations", "2", "--noise", "20", "--seeds", "1:5", "--random-pictures", "5,40",
      "--rule", "hebb,storkey,projection,dense:3,exp", "--update", "random,sync"] },
  { name: "a rule on a picture file",
    options: { iterations: "1,5", noise: "0:60:30", seeds: "0:9", pictures: pictureFile,
      rule: "dense:4" },
    args: ["--iterations", "1,5", "--noise", "0:60:30", "--seeds", "0:9",
      "--pictures", "pictures.txt", "--rule", "dense:4"] },
  { name: "known cells, held and free",
    options: { iterations: "1", noise: "10", seeds: "1:4", known: "20,60", clamp: "on,off" },
    args: ["--iterations", "1", "--noise", "10", "--seeds", "1:4", "--known", "20,60",
      "--clamp", "on,off"] },
  { name: "continuous over betas",
    options: { noise: "0,30", seeds: "1:4", rule: "continuous", beta: "0.001,0.01:0.03:0.01,2" },
    args: ["--noise", "0,30", "--seeds", "1:4", "--rule", "continuous", "--beta",
      "0.001,0.01:0.03:0.01,2"] },
  { name: "continuous beside hebb, random pictures, steps",
    options: { iterations: "1", noise: "20", seeds: "1:3", randomPictures: "4,30",
      size: "10x10", rule: "hebb,continuous", beta: "0.05", steps: "4" },
    args: ["--iterations", "1", "--noise", "20", "--seeds", "1:3", "--random-pictures", "4,30",
      "--size", "10x10", "--rule", "hebb,continuous", "--beta", "0.05", "--steps", "4"] },
];

for (const c of sweeps) {
  test("sweep of " + c.name + " is the tool's table", () => {
    const run = tool([...c.args, "--csv", "-", "--jobs", "2"], sweepTool);
    assert.equal(run.status, 0, run.err);
    assert.equal(engine.sweep(c.options), run.out);
    const [name, ...words] = engine.sweepCommand(c.options).split(" ");
    assert.equal(name, "pat2d-sweep");
    assert.equal(tool([...words, "--csv", "-", "--jobs", "2"], sweepTool).out, run.out,
      "the command runs the sweep");
  });
}

test("commands hold numbers and names only, the file name quoted where a shell needs it", () => {
  assert.throws(() => engine.replayCommand({ iterations: "10; rm -rf ~", noiseLevel: 3,
    noiseIterations: 1 }), (e) => e.message === "iterations: '10; rm -rf ~' is not a whole " +
    "number (1 to 20000)");
  assert.equal(engine.replayCommand({ iterations: "010", noiseLevel: 3, noiseIterations: 1,
    pictures: "", pictureName: "it's mine.txt" }),
  "pat2d-replay --seed 4711 --pictures 'it'\\''s mine.txt' 10 3 1");
  assert.equal(engine.sweepCommand({ seeds: "1:5", rule: "hebb,dense:3", pictures: "x",
    pictureName: "my pictures.txt" }),
  "pat2d-sweep --seeds 1:5 --pictures 'my pictures.txt' --rule hebb,dense:3");
  assert.equal(engine.sweepCommand({}), "pat2d-sweep");
});

test("a sweep run in pieces by several engines and merged is the whole table", async () => {
  const c = sweeps[2];
  const whole = engine.sweep(c.options);
  const workers = [await load(), await load()];
  const main = await load();
  const { trials, answerSets, pictures } = main.sweepBegin(c.options);
  assert.equal(answerSets, 8);
  assert.equal(pictures, 3);
  workers.forEach((w) => w.sweepBegin(c.options));
  // Pieces of uneven sizes, handed out alternately and merged out of order.
  const pieces = [];
  for (let first = 0, size = 1, k = 0; first < trials; first += size, size = size * 2 + 1, k++) {
    pieces.push(workers[k % 2].sweepRun(first, Math.min(size, trials - first)));
  }
  pieces.reverse().forEach((piece) => main.sweepMerge(piece));
  assert.equal(main.sweepTable("csv"), whole);
  // The charts' rows: one per answer set and picture, as the table has them.
  const json = JSON.parse(main.sweepTable("json"));
  assert.equal(json.rows.length, answerSets * 3);
  const trialsAt = json.columns.indexOf("trials");
  assert.ok(json.rows.every((r) => r[trialsAt] === 31));
});

test("a sweep stopped early keeps the rows its trials reached", () => {
  const c = sweeps[2];
  const { answerSets } = engine.sweepBegin(c.options);
  // Trials go seed by seed: the first answerSets trials reach every answer set once.
  engine.sweepRun(0, answerSets + 2);
  const lines = engine.sweepTable("csv").trimEnd().split("\n");
  assert.equal(lines.length, 1 + answerSets * 3);
  const trials = lines.slice(1).map((l) => Number(l.split(",")[5]));
  assert.deepEqual(trials.filter((t) => t === 2).length, 2 * 3);
  assert.ok(trials.every((t) => t === 1 || t === 2));
  assert.throws(() => engine.sweepRun(0, 10 ** 9), /no such trials/);
  assert.throws(() => engine.sweepMerge(new Float64Array(3)), /not of the sweep's form/);
  // A row of a piece: its index, then its sums.
  engine.sweepBegin(c.options);
  const width = engine.sweepRun(0, answerSets).length / (answerSets * 3);
  assert.throws(() => engine.sweepMerge(new Float64Array(width).fill(999, 0, 1)),
    /not of this sweep/);
});

test("a point's trials are the sweep's, picture by picture", () => {
  const options = { iterations: "10", noise: "60", seeds: "1:8" };
  engine.sweepBegin(options);
  const trials = engine.sweepPoint({ iterations: 10, noiseLevel: 60, noiseIterations: 1,
    pictures: 6 }, 1, 8);
  assert.equal(trials.length, 8 * 6);
  const row = (csv, p) => csv.trimEnd().split("\n")[1 + p].split(",");
  const csv = engine.sweep(options);
  for (let p = 0; p < 6; p++) {
    const mine = trials.filter((t) => t.picture === p);
    // restored, inverse, other and spurious are outcomes 0 to 3.
    for (let o = 0; o < 4; o++) {
      assert.equal(mine.filter((t) => t.outcome === o).length, Number(row(csv, p)[6 + o]));
    }
    assert.equal((mine.reduce((s, t) => s + t.damage, 0) / 8).toFixed(3), row(csv, p)[11]);
  }
});

test("a point's trials under a rule and order are that rule's rows", () => {
  const options = { iterations: "5", noise: "70", seeds: "1:6", rule: "hebb,exp",
    update: "random,sync" };
  engine.sweepBegin(options);
  const csv = engine.sweep(options).trimEnd().split("\n");
  for (const [ruleAt, updateAt, name] of [[1, 0, "exp,random"], [1, 1, "exp,sync"],
    [0, 1, "hebb,sync"]]) {
    engine.sweepBegin(options);
    const trials = engine.sweepPoint({ iterations: 5, noiseLevel: 70, noiseIterations: 1,
      pictures: 6, ruleAt, updateAt }, 1, 6);
    const rows = csv.filter((line) => line.startsWith(name + ","));
    assert.equal(rows.length, 6);
    for (let p = 0; p < 6; p++) {
      const restored = trials.filter((t) => t.picture === p && t.outcome === 0).length;
      assert.equal(restored, Number(rows[p].split(",")[8]), name + ", picture " + p);
    }
  }
});

test("a point's trials under a known share and clamping are those rows", () => {
  const options = { iterations: "1", noise: "30", seeds: "1:5", known: "20,60",
    clamp: "on,off" };
  engine.sweepBegin(options);
  const csv = engine.sweep(options).trimEnd().split("\n");
  for (const [knownAt, clampAt, name] of [[1, 0, "60,on"], [0, 1, "20,off"]]) {
    engine.sweepBegin(options);
    const trials = engine.sweepPoint({ iterations: 1, noiseLevel: 30, noiseIterations: 1,
      pictures: 6, knownAt, clampAt }, 1, 5);
    const rows = csv.filter((line) => line.startsWith(name + ","));
    assert.equal(rows.length, 6);
    for (let p = 0; p < 6; p++) {
      const mine = trials.filter((t) => t.picture === p);
      const restored = mine.filter((t) => t.outcome === 0).length;
      assert.equal(restored, Number(rows[p].split(",")[8]), name + ", picture " + p);
      assert.equal((mine.reduce((s, t) => s + t.damage, 0) / 5).toFixed(3),
        rows[p].split(",")[13], name + ", picture " + p);
    }
  }
});

test("a point's trials under a beta are that beta's rows", () => {
  const options = { noise: "40", seeds: "1:5", rule: "continuous", beta: "0.003,0.3" };
  const csv = engine.sweep(options).trimEnd().split("\n");
  for (const betaAt of [1, 0]) {
    engine.sweepBegin(options);
    const trials = engine.sweepPoint({ iterations: 1, noiseLevel: 40, noiseIterations: 1,
      pictures: 6, betaAt }, 1, 5);
    const rows = csv.filter((line) => line.startsWith("continuous,sync," +
      ["0.003", "0.3"][betaAt] + ","));
    assert.equal(rows.length, 6);
    for (let p = 0; p < 6; p++) {
      const mine = trials.filter((t) => t.picture === p);
      assert.equal(mine.filter((t) => t.outcome === 0).length, Number(rows[p].split(",")[9]),
        "beta " + betaAt + ", picture " + p);
      assert.equal((mine.reduce((s, t) => s + t.changes, 0) / 5).toFixed(3),
        rows[p].split(",")[15], "beta " + betaAt + ", picture " + p);
    }
  }
});

const badSweeps = [
  { iterations: "0" }, { noise: "5:1" }, { noiseIterations: "1:2:0" }, { seeds: "1:2:3" },
  { seeds: "4294967296" }, { noise: "1,,2" }, { noise: "a\tb" }, { randomPictures: "4001" },
  { randomPictures: "" }, { iterations: "1:20000", noise: "0:100", noiseIterations: "1:100" },
  { rule: "hebb,,exp" }, { rule: "dense:9" }, { update: "random,async" }, { update: "" },
];

test("bad sweep lists are the tool's refusals in the page's words", () => {
  const option = { iterations: "--iterations", noise: "--noise",
    noiseIterations: "--noise-iterations", seeds: "--seeds", randomPictures: "--random-pictures",
    rule: "--rule", update: "--update" };
  const label = { iterations: "iterations", noise: "noise levels",
    noiseIterations: "noise iterations", seeds: "seeds", randomPictures: "pictures K",
    rule: "rules", update: "orders" };
  for (const b of badSweeps) {
    const run = tool([...Object.entries(b).flatMap(([k, v]) => [option[k], v]), "--csv", "-"],
      sweepTool);
    assert.equal(run.status, 2, JSON.stringify(b));
    // The tool's line with the page's labels; the tool measures the table
    // against this machine's memory, the lab against its own limit: the
    // start of that line is the same.
    let line = run.err.trimEnd().replace("pat2d-sweep: ", "");
    for (const [k, o] of Object.entries(option)) {
      line = line.replace(new RegExp(o + "(?=[: ])"), label[k]);
    }
    // The tool's line shows control characters as '?'; the page's keeps them.
    const printable = (m) => m.replace(/\n/g, " ").replace(/[\x00-\x1f\x7f]/g, "?");
    const same = line.includes("answer sets") ? (m) => m.startsWith(line.split(",")[0] + ",")
      : (m) => printable(m) === line;
    assert.throws(() => engine.sweep(b), (e) => same(e.message), JSON.stringify(b) + " " + line);
  }
  assert.throws(() => engine.sweep({ pictures: pictureFile, randomPictures: "3" }),
    (e) => e.message === "pictures excludes pictures K");
  writeFileSync(join(dir, "broken.txt"), "0101\n");
  const broken = tool(["--pictures", "broken.txt"], sweepTool);
  assert.equal(broken.status, 1);
  assert.throws(() => engine.sweep({ pictures: "0101\n", pictureName: "broken.txt" }),
    (e) => "pat2d-sweep: " + e.message === broken.err.trimEnd());
});
