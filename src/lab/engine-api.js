// The engine module's interface, for the lab page and for Node: load() gives
// an engine whose calls take an object of the page's fields and return what
// pat2d-replay and pat2d-sweep write, or the values the page draws; a refused
// choice throws an Error whose message is one line in the page's words, and
// whose field, where a field is at fault, is its key: the option's name
// (iterations, noiseLevel, rule, temperature, sweeps, anneal, ...).
//
// Fields of a run: iterations, noiseLevel, noiseIterations, seed (numbers, or
// a field's text), pictures (a picture file's text named pictureName, or a
// number K of random pictures), or cells, rows and columns (the pictures as
// '0' and '1', a string each or all in one), size ("RxC" or [rows, columns]),
// rule and update (names), beta and steps (read under the rule continuous
// alone), and progress, a function that play, recall and train tell (done,
// total, what) now and then while they train or record.
// Fields of a sweep: the lists iterations, noise,
// noiseIterations and randomPictures (the tools' text, or arrays of numbers),
// seeds ("FIRST:LAST" or [first, last]), pictures or cells as for a run,
// size, rule and update (comma lists or arrays of names), beta (a list) and
// steps.

export async function load() {
  const module = await createEngine();
  // The value of a call's reply, or its line as an Error naming the field.
  const value = (reply) => {
    if (reply.error !== undefined) {
      throw Object.assign(new Error(reply.error), reply.field ? { field: reply.field } : {});
    }
    return reply.value;
  };
  return {
    // What pat2d-replay --csv - writes for the options.
    trace: (options) => value(module.labRun(options, "csv", -1)),
    // What pat2d-replay --report writes for the options.
    report: (options) => value(module.labRun(options, "report", -1)),
    // What pat2d-replay prints for the options.
    summary: (options) => value(module.labRun(options, "summary", -1)),
    // The trace of the whole run as the player plays it: every presentation,
    // or with focus n presentation n alone in full and the others' counts.
    // The engine keeps the run: another presentation of it costs one recall.
    play: (options, focus = -1) => JSON.parse(focus < 0
      ? value(module.labRun(options, "json", -1)) : value(module.labShow(options, focus))),
    // The trace of one recall of a copy of stored picture `picture` damaged by
    // hand (presented: the network's cells as '0' and '1'), drawing from the
    // seed, on the network kept for the options' pictures and rule.
    recall: (options, presented, picture) => JSON.parse(value(module.labRecall(
      { ...options, noiseLevel: 0, noiseIterations: 1 }, presented, picture))),
    // The stored pictures (random ones drawn from the seed) as '0' and '1'
    // and, once the network is trained on all of them, how many of each
    // one's neurons an update would change: {stored, flips}, what the run's
    // clean presentations find.
    train: (options = {}) => value(module.labTrain(
      { ...options, iterations: 1, noiseLevel: 0, noiseIterations: 1 })),
    // What pat2d-sweep --csv writes for the options.
    sweep: (options = {}) => {
      const begun = value(module.labSweepBegin(options));
      value(module.labSweepRun(0, begun.trials));
      return value(module.labSweepTable("csv"));
    },
    // A sweep in pieces, for workers: sweepBegin(options) checks the options
    // as sweep() does and returns {trials, answerSets, rows, pictures};
    // sweepRun(first, count) runs trials first.. (seed by seed over the
    // answer sets) and returns the piece of the table they added (a
    // Float64Array); sweepMerge(piece) adds a piece that another engine ran;
    // sweepTable("csv" or "json") is the table so far; sweepPoint(answers,
    // firstSeed, count) the trials of one answer set, picture by picture.
    sweepBegin: (options = {}) => value(module.labSweepBegin(options)),
    sweepRun: (first, count) => value(module.labSweepRun(first, count)),
    sweepMerge: (piece) => { value(module.labSweepMerge(piece)); },
    sweepTable: (kind) => value(module.labSweepTable(kind)),
    sweepPoint: (answers, firstSeed, count) =>
      value(module.labSweepPoint(answers, firstSeed, count)),
    // The pat2d-replay command that makes the run of the options (the
    // pictures named by their file name), and the pat2d-sweep command that
    // runs the sweep of the options; the file name quoted where a shell
    // needs it.
    replayCommand: (options) => value(module.labReplayCommand(options)),
    sweepCommand: (options = {}) => value(module.labSweepCommand(options)),
    // The pictures of a picture file of any size the tools take: {rows,
    // columns, pictures}, each picture its cells as '0' and '1', row by
    // row; throws the parser's line.
    parse: (text, name) => value(module.labParse(text, name)),
    // The picture file of pictures of rows x columns (default 25 x 10),
    // each given as its cells, '0' and '1'.
    grids: (pictures, rows = 25, columns = 10) => value(module.labGrids(pictures, rows, columns)),
    // The fields of the recall view (run) and the measure view (sweep), by
    // their keys: {label, low, high, default} each, as the engine's table of
    // fields states them; the page's forms take their limits and defaults
    // from here.
    fields: () => module.labFields(),
    // The learning rules, in the order the engine lists them: [{name, about,
    // degreeLow, degreeHigh, cold, coldWhy, orderWhy, real}], a rule of
    // degrees named "name:N"; coldWhy and orderWhy, where a rule has them,
    // say why it recalls at no temperature and why in the sync order alone;
    // real marks a rule whose state is real, which reads beta and steps.
    rules: () => module.labRules(),
  };
}
