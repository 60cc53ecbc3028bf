// Measures the engine module in Node against the native tools: trace() of the
// run 20000 100 100 against pat2d-replay 20000 100 100 --csv -, and sweep()
// against pat2d-sweep --jobs 1 --csv - for a damage and a capacity sweep
// (the whole process, as a person runs it), each the median of several runs
// after a warm-up. Prints both and their ratio.
//   node bench/lab_bench.mjs build/wasm/pat2d-engine.mjs build/release/pat2d-replay \
//        build/release/pat2d-sweep
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [enginePath, replay, sweepTool] = process.argv.slice(2).map((p) => resolve(p));
const { load } = await import(pathToFileURL(enginePath).href);
const engine = await load();
const options = { iterations: 20000, noiseLevel: 100, noiseIterations: 100 };
const args = ["20000", "100", "100", "--csv", "-"];

function median(times) {
  const sorted = times.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timed(run, rounds, warmUp = 5) {
  for (let i = 0; i < warmUp; i++) run();
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const started = performance.now();
    run();
    times.push(performance.now() - started);
  }
  return median(times);
}

if (engine.trace(options) !== execFileSync(replay, args, { encoding: "utf8" })) {
  throw new Error("the engine's trace is not the tool's");
}
const module = timed(() => engine.trace(options), 41);
const native = timed(() => execFileSync(replay, args), 41);
const noisy = timed(() => engine.play({ iterations: 10, noiseLevel: 20, noiseIterations: 1,
  pictures: 250 }, 300), 21);
console.log(`engine module trace() of 20000 100 100: ${module.toFixed(2)} ms (median)`);
console.log(`native pat2d-replay 20000 100 100 --csv -: ${native.toFixed(2)} ms (median)`);
console.log(`module / native: ${(module / native).toFixed(2)}`);
console.log(`play() of 250 random pictures at 10 20 1, one presentation in full: ` +
  `${noisy.toFixed(2)} ms (median)`);

// Sweeps: one engine in this process against one native worker process.
const sweeps = [
  { name: "damage, pat2d's six, the tool's default lists (4,200 trials)", options: {},
    args: [] },
  { name: "capacity, K = 5:75:10, iterations 10, noise 20, seeds 1:20 (160 trials)",
    options: { randomPictures: "5:75:10", iterations: "10", noise: "20", seeds: "1:20" },
    args: ["--random-pictures", "5:75:10", "--iterations", "10", "--noise", "20",
      "--seeds", "1:20"] },
];
for (const s of sweeps) {
  const args = [...s.args, "--jobs", "1", "--csv", "-"];
  if (engine.sweep(s.options) !== execFileSync(sweepTool, args, { encoding: "utf8" })) {
    throw new Error("the engine's sweep is not the tool's: " + s.name);
  }
  const mine = timed(() => engine.sweep(s.options), 7, 1);
  const theirs = timed(() => execFileSync(sweepTool, args), 7, 1);
  console.log(`sweep ${s.name}: engine ${mine.toFixed(0)} ms, native --jobs 1 ` +
    `${theirs.toFixed(0)} ms, engine / native ${(mine / theirs).toFixed(2)}`);
}
