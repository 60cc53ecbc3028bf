// pat2d-lab's engine: the lab page's and the engine module's entry points,
// compiled to WebAssembly. Every call takes text and returns text: "ok\n"
// and the result, or "error\n" and the line that pat2d-replay (or, for a
// sweep, pat2d-sweep) would print for the same choices. The work is the
// host layer's (engine/engine.h); the page's copy of the engine holds its
// last run and its sweep here.
#include "engine/engine.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

namespace {

std::string result;   // what the last call returned, kept until the next call
ReplayTrace trace{};  // the last run or recall
EngineSweep sweep{};

constexpr double sweepTableMost = 512e6;  // bytes: what the page's memory can hold beside the rest

const char* reply(const EngineReply& r) {
    result = (r.ok ? "ok\n" : "error\n") + r.text;
    return result.c_str();
}

// Reads a whole number of trials or seeds passed as a double (the page's
// numbers), or -1 when it is not one.
std::int64_t wholeOf(double value) {
    return value >= 0 && value < 9e15 &&
                   value == static_cast<double>(static_cast<std::int64_t>(value))
               ? static_cast<std::int64_t>(value)
               : -1;
}

}  // namespace

extern "C" {

// What pat2d-replay writes for the choices: kind "csv" its --csv, "report"
// its --report, "json" the trace its page plays, with presentation focus
// alone recorded in full unless focus is -1. rule, update and size are its
// --rule, --update and --size, null when not given.
EMSCRIPTEN_KEEPALIVE const char* labRun(const char* kind, const char* iterations,
                                        const char* noiseLevel, const char* noiseIterations,
                                        const char* seed, const char* pictures, const char* random,
                                        const char* name, int focus, const char* rule,
                                        const char* update, const char* size) {
    return reply(engineRun(
        &trace, kind,
        {iterations, noiseLevel, noiseIterations, seed, pictures, random, name, rule, update, size},
        focus));
}

// The trace, as JSON, of one recall of presented (the network's cells as
// '0' and '1'), a copy of stored picture picture damaged by hand.
EMSCRIPTEN_KEEPALIVE const char* labRecall(const char* iterations, const char* seed,
                                           const char* pictures, const char* random,
                                           const char* presented, int picture, const char* rule,
                                           const char* update, const char* size) {
    return reply(engineRecall(
        &trace,
        {iterations, nullptr, nullptr, seed, pictures, random, "pictures", rule, update, size},
        presented, picture));
}

// Checks text as a picture file named name: "ok\n", the pictures' size
// "RxC" on a line, and their cells as '0' and '1', a line each; or "error\n"
// and the parser's line.
EMSCRIPTEN_KEEPALIVE const char* labParse(const char* text, const char* name) {
    GridSize size;
    const EngineReply parsed = engineParse(text, name, &size);
    if (!parsed.ok) {
        return reply(parsed);
    }
    return reply({true, std::to_string(size.rows) + "x" + std::to_string(size.columns) + "\n" +
                            parsed.text});
}

// The picture file for pictures of rows x columns given as their cells,
// '0' and '1', one after another.
EMSCRIPTEN_KEEPALIVE const char* labGrids(const char* bits, int rows, int columns) {
    return reply({true, engineGrids(bits, GridSize{rows, columns})});
}

// The pat2d-replay command for the choices, as labRun takes them
// (engineReplayCommand).
EMSCRIPTEN_KEEPALIVE const char* labReplayCommand(const char* iterations, const char* noiseLevel,
                                                  const char* noiseIterations, const char* seed,
                                                  const char* pictures, const char* random,
                                                  const char* name, const char* rule,
                                                  const char* update, const char* size) {
    return reply({true, engineReplayCommand({iterations, noiseLevel, noiseIterations, seed,
                                             pictures, random, name, rule, update, size})});
}

// The pat2d-sweep command for the lists, as labSweepBegin takes them
// (engineSweepCommand).
EMSCRIPTEN_KEEPALIVE const char* labSweepCommand(const char* iterations, const char* noise,
                                                 const char* noiseIterations, const char* seeds,
                                                 const char* pictures, const char* randomPictures,
                                                 const char* name, const char* rules,
                                                 const char* updates, const char* size) {
    return reply({true, engineSweepCommand({iterations, noise, noiseIterations, seeds, pictures,
                                            randomPictures, name, rules, updates, size})});
}

// Starts the page's sweep as pat2d-sweep would run it for the lists (null:
// the tool's default); see engineSweepBegin.
EMSCRIPTEN_KEEPALIVE const char* labSweepBegin(const char* iterations, const char* noise,
                                               const char* noiseIterations, const char* seeds,
                                               const char* pictures, const char* randomPictures,
                                               const char* name, const char* rules,
                                               const char* updates, const char* size) {
    return reply(engineSweepBegin(&sweep,
                                  {iterations, noise, noiseIterations, seeds, pictures,
                                   randomPictures, name, rules, updates, size},
                                  sweepTableMost, 3, "the lab holds at most"));
}

// Runs count trials from trial first and adds them to the table; answers
// what the piece added (engineSweepRun).
EMSCRIPTEN_KEEPALIVE const char* labSweepRun(double first, double count) {
    const std::int64_t from = wholeOf(first);
    const std::int64_t trials = wholeOf(count);
    if (from < 0 || trials < 0) {
        return reply({false, "pat2d-sweep: no such trials in the sweep begun"});
    }
    return reply(engineSweepRun(&sweep, from, trials));
}

// Adds a piece that another engine's labSweepRun returned, for the same
// sweep begun here, to this engine's table.
EMSCRIPTEN_KEEPALIVE const char* labSweepMerge(const char* piece) {
    return reply(engineSweepMerge(&sweep, piece));
}

// The table so far: kind "csv" as pat2d-sweep --csv writes it, "json" as the
// charts draw it.
EMSCRIPTEN_KEEPALIVE const char* labSweepTable(const char* kind) {
    return reply({true, engineSweepTable(sweep, kind)});
}

// The trials of one point of the charts (engineSweepPoint), seeds first to
// first + count - 1.
EMSCRIPTEN_KEEPALIVE const char* labSweepPoint(int iterations, int noiseLevel, int noiseIterations,
                                               int pictures, double first, int count, int ruleAt,
                                               int updateAt) {
    SweepAnswers point{iterations, pictures, noiseLevel, noiseIterations};
    point.ruleAt = ruleAt;
    point.updateAt = updateAt;
    const std::int64_t seed = wholeOf(first);
    if (seed < 0) {
        return reply({false, "pat2d-sweep: no such point in the sweep begun"});
    }
    return reply(engineSweepPoint(&sweep, point, seed, count));
}

}  // extern "C"
