// A worker of the lab with an engine of its own: the recall view's, which
// records runs, and the measure view's, which run trials. Started as a
// classic worker from the text of its bundle (a page opened from disk may
// not start module workers). It answers the requests of protocol.js one at
// a time, in the order they came; the first, engine, brings the engine
// module's text, which it imports from a URL of its own making.
import { answer } from "./protocol.js";

let engineReady = Promise.reject(new Error("the engine was not sent"));
engineReady.catch(() => {});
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

// The reply to request, as [kind, fields].
async function reply(request) {
  if (request.kind === "engine") {
    engineReady = loadEngine(request.source);
    await engineReady;
    return ["ready"];
  }
  const engine = await engineReady;
  const options = request.options;
  const started = performance.now();
  switch (request.kind) {
    case "begin":
      engine.sweepBegin(options);
      return ["begun"];
    case "run": {
      const piece = engine.sweepRun(request.first, request.count);
      return ["piece", { first: request.first, count: request.count, piece,
        ms: performance.now() - started }];
    }
    case "play":
    case "recall": {
      // The engine tells how far its training and recording are; the page
      // hears it before the reply.
      const watched = { ...options, progress: (done, total, what) =>
        postMessage(answer(request, "progress", { done, total, what })) };
      const trace = request.kind === "play" ? engine.play(watched, request.n)
        : engine.recall(watched, request.copy, request.picture);
      const flips = request.marks ? engine.train(watched).flips : undefined;
      return ["trace", { trace, flips, ms: performance.now() - started }];
    }
    case "point":
      return ["trials",
        { trials: engine.sweepPoint(request.answers, request.firstSeed, request.count) }];
    default:
      throw new Error("no such request to a worker: " + request.kind);
  }
}

async function handle(request) {
  try {
    const [kind, fields] = await reply(request);
    postMessage(answer(request, kind, fields));
  } catch (e) {
    postMessage(answer(request, "error", { message: e.message, field: e.field }));
  }
}

self.onmessage = (e) => {
  queue = queue.then(() => handle(e.data));
};
