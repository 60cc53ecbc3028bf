// The engine module's interface, for the lab page and for Node: load() gives
// an engine whose calls return what pat2d-replay writes, as text, or throw an
// Error whose message is the line the tool would print.

// The options of a run as the C layer takes them: every value as text,
// pictures as a picture file's text or a number K of random pictures.
function runArguments(options) {
  const text = (value) => (value === undefined || value === null ? null : String(value));
  const pictures = options.pictures;
  return [
    text(options.iterations), text(options.noiseLevel), text(options.noiseIterations),
    text(options.seed), typeof pictures === "string" ? pictures : null,
    typeof pictures === "number" || typeof pictures === "bigint" ? String(pictures) : null,
  ];
}

// The rule and update order of a run (absent: hebb and random, unnamed),
// and the size of its random pictures, "RxC" (absent: 25 x 10).
const choiceArguments = (options) => [options.rule, options.update, options.size]
  .map((value) => (value === undefined || value === null ? null : String(value)));

// The options of a sweep as the C layer takes them: the lists as text in the
// sweep's syntax, absent for the tool's default.
function sweepArguments(options) {
  const text = (value) => (value === undefined || value === null ? null : String(value));
  return [text(options.iterations), text(options.noise), text(options.noiseIterations),
    text(options.seeds), text(options.pictures), text(options.randomPictures),
    options.pictureName || "pictures.txt", ...choiceArguments(options)];
}

export async function load() {
  const module = await createEngine();
  // Calls the C function name with text arguments (and numbers). The texts
  // go to the heap, not to the stack, which a large picture file would
  // overrun; null stays a null pointer.
  const call = (name, args) => {
    const held = [];
    const pointers = args.map((a) => {
      if (typeof a === "number") return a;
      if (a === null || a === undefined) return 0;
      const size = module.lengthBytesUTF8(a) + 1;
      const at = module._malloc(size);
      module.stringToUTF8(a, at, size);
      held.push(at);
      return at;
    });
    let reply;
    try {
      reply = module.ccall(name, "string", args.map(() => "number"), pointers);
    } finally {
      held.forEach((at) => module._free(at));
    }
    const newline = reply.indexOf("\n");
    const body = reply.slice(newline + 1);
    if (reply.slice(0, newline) !== "ok") throw new Error(body);
    return body;
  };
  const run = (kind, options = {}, focus = -1) => call("labRun",
    [kind, ...runArguments(options), options.pictureName || "pictures.txt", focus,
      ...choiceArguments(options)]);
  const sweepBegin = (options = {}) => {
    const [trials, answerSets, rows, pictures] =
      call("labSweepBegin", sweepArguments(options)).split(" ").map(Number);
    return { trials, answerSets, rows, pictures };
  };
  return {
    // What pat2d-replay --csv - writes for the options.
    trace: (options) => run("csv", options),
    // What pat2d-replay --report writes for the options.
    report: (options) => run("report", options),
    // The trace of the whole run as the player plays it: every presentation,
    // or with focus n presentation n alone in full and the others' counts.
    play: (options, focus = -1) => JSON.parse(run("json", options, focus)),
    // The trace of one recall of a copy of stored picture `picture` damaged by
    // hand (presented: the network's cells as '0' and '1'), drawing from the seed.
    recall: (options, presented, picture) => {
      const [iterations, , , seed, pictures, random] = runArguments(options);
      return JSON.parse(call("labRecall", [iterations, seed, pictures, random, presented,
        picture, ...choiceArguments(options)]));
    },
    // The stored pictures (random ones drawn from the seed) and, once the
    // network is trained on all of them, how many of each one's neurons an
    // update would change: what the run's clean presentations find.
    train: (options = {}) => {
      const trace = JSON.parse(run("json",
        { ...options, iterations: 1, noiseLevel: 0, noiseIterations: 1 }, 0));
      return { stored: trace.stored,
        flips: trace.presentations.slice(0, trace.stored.length).map((p) => p.unstable) };
    },
    // What pat2d-sweep --csv writes for the options: {iterations, noise,
    // noiseIterations, seeds, rule, update} lists in the sweep's syntax, and
    // pictures (a picture file's text) or randomPictures (a list of K).
    sweep: (options = {}) => {
      call("labSweepRun", [0, sweepBegin(options).trials]);
      return call("labSweepTable", ["csv"]);
    },
    // A sweep in pieces, for workers: begin() checks the options as sweep()
    // does and returns {trials, answerSets, rows, pictures}; run(first, count)
    // runs trials first.. (seed by seed over the answer sets) and returns the
    // piece of the table they added; merge(piece) adds a piece that another
    // engine ran; table("csv" or "json") is the table so far; point(answers,
    // firstSeed, count) the trials of one answer set, picture by picture.
    sweepBegin,
    sweepRun: (first, count) => call("labSweepRun", [first, count]),
    sweepMerge: (piece) => { call("labSweepMerge", [piece]); },
    sweepTable: (kind) => call("labSweepTable", [kind]),
    sweepPoint: (a, firstSeed, count) => call("labSweepPoint", [a.iterations, a.noiseLevel,
      a.noiseIterations, a.pictures, firstSeed, count, a.ruleAt || 0, a.updateAt || 0])
      .split("\n").filter((l) => l)
      .map((line) => {
        const [seed, picture, outcome, damage, changes] = line.split(" ").map(Number);
        return { seed, picture, outcome, damage, changes };
      }),
    // The pat2d-replay command that makes the run of the options (the
    // pictures named by their file name), and the pat2d-sweep command that
    // runs the sweep of the options; words quoted where a shell needs it.
    replayCommand: (options) => call("labReplayCommand", [...runArguments(options),
      options.pictureName || "pictures.txt", ...choiceArguments(options)]),
    sweepCommand: (options) => call("labSweepCommand", sweepArguments(options)),
    // The pictures of a picture file of any size the tools take: {rows,
    // columns, pictures}, each picture its cells as '0' and '1', row by
    // row; throws the parser's line.
    parse: (text, name) => {
      const [size, ...pictures] = call("labParse", [text, name]).split("\n").filter((b) => b);
      const [rows, columns] = size.split("x").map(Number);
      return { rows, columns, pictures };
    },
    // The picture file of pictures of rows x columns (default 25 x 10),
    // each given as its cells, '0' and '1'.
    grids: (pictures, rows = 25, columns = 10) => call("labGrids", [pictures.join(""), rows,
      columns]),
  };
}
