// What choosing another presentation costs in the lab's engine, beside what
// a recall of a copy damaged by hand costs on the same network: the engine
// keeps the run it recorded (its trained network, and where each
// presentation's draws began), so that showing another presentation is one
// recall, not the whole run again. In Node, with the lab's engine module;
// each figure the median of seven, after one call that trains and records.
//   node bench/lab_presentations.mjs build/wasm/pat2d-engine.mjs [RxC K RULE]
// (default 64x64 500 hebb: 500 random pictures of 64 x 64 under hebb).
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [enginePath, size = "64x64", count = "500", rule = "hebb"] = process.argv.slice(2);
const { load } = await import(pathToFileURL(resolve(enginePath)).href);
const engine = await load();
const options = { iterations: 10, noiseLevel: 20, noiseIterations: 1, seed: 4711,
  pictures: Number(count), size, rule };

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
function timed(call) {
  const started = performance.now();
  call();
  return performance.now() - started;
}

const whole = timed(() => engine.play(options, 0));
const k = Number(count);
// Presentations spread over the run, clean and noisy ones.
const shown = [1, k + 1, k - 1, 2 * k - 1, k >> 1, k + (k >> 1), 7].map((n) => n % (2 * k));
const presentations = shown.map((n) => timed(() => engine.play(options, n)));
// A copy of picture 0 with one cell flipped, recalled by hand on the same network.
const stored = engine.train(options).stored[0];
const copy = (stored[0] === "1" ? "0" : "1") + stored.slice(1);
const recalls = shown.map(() => timed(() => engine.recall(options, copy, 0)));
const presentation = median(presentations);
const recall = median(recalls);
console.log(`${count} random pictures of ${size} under ${rule}, median of ${shown.length}:`);
console.log(`  the whole run recorded once (training included): ${whole.toFixed(0)} ms`);
console.log(`  another presentation: ${presentation.toFixed(1)} ms`);
console.log(`  a copy with one cell damaged by hand: ${recall.toFixed(1)} ms`);
console.log(`  another presentation costs ${(presentation / recall).toFixed(2)} x the recall`);
