// A worker of the lab with an engine of its own: the recall view's, which
// records runs, and the measure view's, which run trials. Started as a
// classic worker: a page opened from disk may not start module workers. Its
// first message brings the engine module's text, which it imports from a URL
// of its own making. Then messages are handled one at a time, in order:
//   {kind: "play", options, n}   answers {kind: "trace", trace, ms}: the
//                                engine's play(options, n), and its time;
//                                options may give the pictures as cells, rows
//                                and columns, in place of a picture file
//   {kind: "recall", options, copy, picture, marks}
//                                answers the same for recall(options, copy, picture),
//                                with marks also flips: train(options)'s
//   {kind: "begin", options}     begins the sweep (the page has checked it)
//   {kind: "run", first, count}  runs trials first.. and answers with the
//                                piece of the table they added and the time
//   {kind: "point", id, answers, firstSeed, count}
//                                answers {kind: "trials", id, trials}: the
//                                trials of one point, picture by picture
// An engine that refuses, or does not load, answers {kind: "error", message}.
"use strict";

let engineReady = null;
let queue = Promise.resolve();

async function loadEngine(source) {
  const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  try {
    const module = await import(url);
    return await module.load();
  } finally {
    URL.revokeObjectURL(url);
  }
}

// The options as the engine takes them: pictures given as their cells
// (cells, rows, columns) become the picture file that the engine makes of them.
function engineOptions(engine, options) {
  if (!options || !options.cells) return options;
  const { cells, rows, columns, ...rest } = options;
  return { ...rest, pictures: engine.grids(cells, rows, columns) };
}

async function handle(message) {
  try {
    const engine = await engineReady;
    message.options = engineOptions(engine, message.options);
    if (message.kind === "begin") {
      engine.sweepBegin(message.options);
    } else if (message.kind === "run") {
      const started = performance.now();
      const piece = engine.sweepRun(message.first, message.count);
      postMessage({ kind: "piece", first: message.first, count: message.count, piece,
        ms: performance.now() - started });
    } else if (message.kind === "play" || message.kind === "recall") {
      const started = performance.now();
      const trace = message.kind === "play" ? engine.play(message.options, message.n)
        : engine.recall(message.options, message.copy, message.picture);
      const flips = message.marks ? engine.train(message.options).flips : undefined;
      postMessage({ kind: "trace", trace, flips, ms: performance.now() - started });
    } else if (message.kind === "point") {
      postMessage({ kind: "trials", id: message.id,
        trials: engine.sweepPoint(message.answers, message.firstSeed, message.count) });
    }
  } catch (e) {
    postMessage({ kind: "error", message: e.message });
  }
}

self.onmessage = (e) => {
  if (e.data.kind === "engine") {
    engineReady = loadEngine(e.data.source);
    return;
  }
  queue = queue.then(() => handle(e.data));
};
