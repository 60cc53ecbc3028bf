// pat2d-lab's engine: the thin layer through which the lab page and the
// engine module reach the program's own code, compiled to WebAssembly.
// Every call takes text and returns text: "ok\n" and the result, or
// "error\n" and the line that pat2d-replay (or, for a sweep, pat2d-sweep)
// would print for the same choices.
// Options are checked here first, so that the run itself never ends the
// process; the pictures travel as a picture file's text, written to the
// module's memory file system where the replay reads it.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/grids.h"
#include "common/tool.h"
#include "network/network.h"
#include "pat2d.h"
#include "replay/replay.h"
#include "run/run.h"
#include "sweep/sweep.h"

namespace {

constexpr const char* pictureFile = "pictures.txt";  // in the memory file system
constexpr const char* reportFile = "report.txt";

std::string result;  // what the last call returned, kept until the next call
ReplayTrace trace;

const char* reply(bool ok, const std::string& text) {
    result = (ok ? "ok\n" : "error\n") + text;
    return result.c_str();
}

const char* fail(const std::string& problem) { return reply(false, "pat2d-replay: " + problem); }

// Reads one option as the tool reads its argument; false, with *problem the
// tool's words, when it is missing or not a whole number from low to high.
bool readWhole(const char* name, const char* text, long long low, long long high, bool required,
               long long* value, std::string* problem) {
    if (text == nullptr || *text == '\0') {
        *problem = std::string(name) + " is required (see --help)";
        return !required;
    }
    if (!toolParseWhole(text, low, high, value, problem)) {
        *problem = std::string(name) + ": " + *problem;
        return false;
    }
    return true;
}

// Reads the choices of a run into *answers. pictures is a picture file's
// text (then written where the replay reads it), random a number of random
// pictures, and neither means pat2d's six; name is the file's name in
// messages. Returns false with *problem set for anything the tool refuses.
bool readChoices(const char* iterations, const char* noiseLevel, const char* noiseIterations,
                 const char* seed, const char* pictures, const char* random, const char* name,
                 const char* rule, const char* update, ReplayAnswers* answers,
                 std::string* problem) {
    long long values[5] = {0, 0, 0, randomSeed, 0};
    if (!readWhole("ITERATIONS", iterations, trainIterMin, trainIterMax, true, &values[0],
                   problem) ||
        !readWhole("NOISE_LEVEL", noiseLevel, noiseLevelMin, noiseLevelMax, true, &values[1],
                   problem) ||
        !readWhole("NOISE_ITERATIONS", noiseIterations, noiseIterMin, noiseIterMax, true,
                   &values[2], problem) ||
        !readWhole("--seed", seed, 0, UINT32_MAX, false, &values[3], problem) ||
        !readWhole("--random-pictures", random, 1, pictureMax, false, &values[4], problem)) {
        return false;
    }
    *answers = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                static_cast<int>(values[2]), static_cast<unsigned>(values[3])};
    answers->randomPictures = static_cast<int>(values[4]);
    if (rule != nullptr && !choiceReadRule(rule, &answers->choice, problem)) {
        *problem = "--rule: " + *problem;
        return false;
    }
    if (update != nullptr && !choiceReadUpdate(update, &answers->choice, problem)) {
        *problem = "--update: " + *problem;
        return false;
    }
    answers->choiceNamed = rule != nullptr || update != nullptr;
    if (pictures == nullptr) {
        return true;
    }
    if (answers->randomPictures > 0) {
        *problem = "--pictures excludes --random-pictures";
        return false;
    }
    std::vector<int> cells;
    GridFault fault;
    if (!gridParse(pictures, 1, pictureMax, &cells, &fault)) {
        *problem = gridFaultText(name, fault);
        return false;
    }
    toolWrite(pictureFile, gridText(cells.data(), static_cast<int>(cells.size()) / cellCount));
    answers->pictureFile = pictureFile;
    return true;
}

// A sweep that runs in pieces: the page's workers each run trials of it
// into their own table and send what a piece added; the page's own engine
// sums those into the table that it charts and saves.
struct SweepSession {
    SweepSettings settings;
    std::vector<SweepRow> rows;   // the table: sweepRows rows
    std::vector<SweepRow> piece;  // what the trials of one labSweepRun added, else zero
    NeuroElement element;         // trained under each rule by its first trial
    bool prepared;
};
SweepSession sweep{};

constexpr const char* sweepPictureFile = "sweep-pictures.txt";  // in the memory file system
constexpr double sweepTableMost = 512e6;  // bytes: what the page's memory can hold beside the rest
constexpr int sweepRowFields = 1 + sweepSumCount;  // a row as labSweepRun sends it: index, sums

const char* sweepFail(const std::string& problem) {
    return reply(false, "pat2d-sweep: " + toolLine(problem));
}

// Reads a whole number of trials or seeds passed as a double (the page's
// numbers), or -1 when it is not one.
std::int64_t wholeOf(double value) {
    return value >= 0 && value < 9e15 &&
                   value == static_cast<double>(static_cast<std::int64_t>(value))
               ? static_cast<std::int64_t>(value)
               : -1;
}

// Makes the begun sweep's pictures the stored ones again (another call may
// have chosen others since) and gives the sweep's record its storage at the
// first use; each rule's first trial trains it.
void sweepReady() {
    sweepChoose(&sweep.settings);
    if (!sweep.prepared) {
        initialElement(&sweep.element);
        sweep.prepared = true;
    }
}

// One row of a piece: its index and its sums, in the order of sweepSums.
std::string pieceLine(std::size_t k, SweepRow r) {
    std::string line = std::to_string(k);
    for (const SweepSum& sum : sweepSums) {
        line += " " + std::to_string(sum.of(r));
    }
    return line + "\n";
}

}  // namespace

extern "C" {

// What pat2d-replay writes for the choices: kind "csv" its --csv, "report"
// its --report, "json" the trace its page plays, with presentation focus
// alone recorded in full unless focus is -1. rule and update are its --rule
// and --update, null when not given.
EMSCRIPTEN_KEEPALIVE const char* labRun(const char* kind, const char* iterations,
                                        const char* noiseLevel, const char* noiseIterations,
                                        const char* seed, const char* pictures, const char* random,
                                        const char* name, int focus, const char* rule,
                                        const char* update) {
    ReplayAnswers answers{};
    std::string problem;
    if (!readChoices(iterations, noiseLevel, noiseIterations, seed, pictures, random, name, rule,
                     update, &answers, &problem)) {
        return fail(problem);
    }
    const std::string what = kind;
    replayRun(answers, what == "report" ? reportFile : nullptr, &trace,
              what == "json" ? focus : -1);
    if (what == "report") {
        return reply(true, toolRead(reportFile));
    }
    return reply(true, what == "csv" ? replayCsv(trace) : replayJson(trace));
}

// The trace, as JSON, of one recall of presented (250 characters '0' and
// '1'), a copy of stored picture picture damaged by hand.
EMSCRIPTEN_KEEPALIVE const char* labRecall(const char* iterations, const char* seed,
                                           const char* pictures, const char* random,
                                           const char* presented, int picture, const char* rule,
                                           const char* update) {
    ReplayAnswers answers{};
    std::string problem;
    if (!readChoices(iterations, "0", "1", seed, pictures, random, "pictures", rule, update,
                     &answers, &problem)) {
        return fail(problem);
    }
    const std::string bits = presented;
    if (bits.size() != static_cast<std::size_t>(cellCount) ||
        bits.find_first_not_of("01") != std::string::npos) {
        return fail("the damaged copy is not 250 characters '0' or '1'");
    }
    gridChoosePictures(answers.pictureFile, answers.randomPictures);
    if (picture < 0 || picture >= runChoice.patternCount) {
        return fail("there is no stored picture " + std::to_string(picture));
    }
    std::vector<int> vector(cellCount);
    for (int i = 0; i < cellCount; ++i) {
        vector[i] = bits[i] == '1' ? 1 : -1;
    }
    replayRecall(answers, vector.data(), picture, &trace);
    return reply(true, replayJson(trace));
}

// Checks text as a picture file named name: "ok\n" and its pictures as
// 250 characters each, one per line, or "error\n" and the parser's line.
EMSCRIPTEN_KEEPALIVE const char* labParse(const char* text, const char* name) {
    std::vector<int> cells;
    GridFault fault;
    if (!gridParse(text, 1, pictureMax, &cells, &fault)) {
        return reply(false, gridFaultText(name, fault));
    }
    std::string bits;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        bits += cells[i] > 0 ? '1' : '0';
        if (i % cellCount == cellCount - 1) {
            bits += '\n';
        }
    }
    return reply(true, bits);
}

// The picture file for pictures given as 250 characters '0' and '1' each,
// one after another.
EMSCRIPTEN_KEEPALIVE const char* labGrids(const char* bits) {
    const std::string text = bits;
    std::vector<int> cells(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        cells[i] = text[i] == '1' ? 1 : -1;
    }
    return reply(true, gridText(cells.data(), static_cast<int>(text.size()) / cellCount));
}

// ---- the sweep -------------------------------------------------------------

// Starts a sweep as pat2d-sweep would run it for the lists (null: the tool's
// default), the pictures of a picture file's text pictures (named name in
// messages) or random pictures of the list randomPictures, or else pat2d's
// six; the table starts empty. Returns "ok\n" and the number of trials, of
// answer sets and of the table's rows, and the number of stored pictures
// (0 when random), or the tool's line for what it refuses.
EMSCRIPTEN_KEEPALIVE const char* labSweepBegin(const char* iterations, const char* noise,
                                               const char* noiseIterations, const char* seeds,
                                               const char* pictures, const char* randomPictures,
                                               const char* name, const char* rules,
                                               const char* updates) {
    if (sweep.prepared) {
        freeElement(&sweep.element);
        sweep.prepared = false;
    }
    sweep.settings = SweepSettings{};
    sweep.rows.clear();
    sweep.piece.clear();
    if (pictures != nullptr && randomPictures != nullptr) {
        return sweepFail("--pictures excludes --random-pictures");
    }
    SweepLists lists;
    for (const auto& [given, list] : {std::pair{iterations, &lists.iterations},
                                      {noise, &lists.noise},
                                      {noiseIterations, &lists.noiseIterations},
                                      {seeds, &lists.seeds},
                                      {randomPictures, &lists.randomPictures},
                                      {rules, &lists.rules},
                                      {updates, &lists.updates}}) {
        if (given != nullptr) {
            *list = given;
        }
    }
    lists.random = randomPictures != nullptr;
    lists.choiceNamed = rules != nullptr || updates != nullptr;
    SweepSettings settings{};
    std::string problem;
    if (!sweepReadLists(lists, &settings, &problem)) {
        return sweepFail(problem);
    }
    if (pictures != nullptr) {
        std::vector<int> cells;
        GridFault fault;
        if (!gridParse(pictures, 1, pictureMax, &cells, &fault)) {
            return sweepFail(gridFaultText(name, fault));
        }
        toolWrite(sweepPictureFile,
                  gridText(cells.data(), static_cast<int>(cells.size()) / cellCount));
        settings.pictureFile = sweepPictureFile;
    }
    sweepChoose(&settings);
    if (!sweepFits(settings, 3, sweepTableMost, "the lab holds at most", &problem)) {
        return sweepFail(problem);
    }
    sweep.settings = settings;
    sweep.rows.assign(static_cast<std::size_t>(sweepRows(settings)), SweepRow{});
    sweep.piece = sweep.rows;
    return reply(true, std::to_string(sweepTrials(settings)) + " " +
                           std::to_string(sweepAnswerSets(settings)) + " " +
                           std::to_string(sweep.rows.size()) + " " +
                           std::to_string(settings.randomPictures ? 0 : settings.pictures[0]));
}

// Runs count trials from trial first and adds them to the table. Trials go
// seed by seed: trial u is answer set u % sets with the (u / sets)-th seed,
// so that the first pieces already reach every answer set. Returns "ok\n"
// and what the piece added, one line per row that it reached: the row's
// index and its sums as labSweepMerge reads them.
EMSCRIPTEN_KEEPALIVE const char* labSweepRun(double first, double count) {
    const SweepSettings& settings = sweep.settings;
    const std::int64_t from = wholeOf(first);
    const std::int64_t trials = wholeOf(count);
    if (sweep.rows.empty() || from < 0 || trials < 0 || from + trials > sweepTrials(settings)) {
        return sweepFail("no such trials in the sweep begun");
    }
    sweepReady();
    const std::int64_t sets = sweepAnswerSets(settings);
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    const std::int64_t perSet = settings.randomPictures ? 1 : settings.pictures[0];
    std::vector<SweepOutcome> outcome(pictureMax);
    std::vector<std::int64_t> reached;  // the answer sets that the piece reached
    for (std::int64_t u = from; u < from + trials; ++u) {
        const std::int64_t set = u % sets;
        const SweepAnswers answers = sweepAnswers(settings, set);
        sweepTrial(&sweep.element, answers,
                   static_cast<std::uint32_t>(settings.firstSeed + u / sets), outcome.data());
        if (sweep.piece[static_cast<std::size_t>(set * perSet)].trials == 0) {
            reached.push_back(set);
        }
        for (int p = 0; p < answers.pictures; ++p) {
            sweepAdd(settings, set * seeds + u / sets, p, outcome[p], &sweep.piece);
        }
    }
    std::string text;
    for (const std::int64_t set : reached) {
        for (std::int64_t k = set * perSet; k < (set + 1) * perSet; ++k) {
            SweepRow& row = sweep.piece[static_cast<std::size_t>(k)];
            text += pieceLine(static_cast<std::size_t>(k), row);
            sweepMerge(&sweep.rows[static_cast<std::size_t>(k)], row);
            row = SweepRow{};
        }
    }
    return reply(true, text);
}

// Adds a piece that another engine's labSweepRun returned, for the same
// sweep begun here, to this engine's table.
EMSCRIPTEN_KEEPALIVE const char* labSweepMerge(const char* piece) {
    const char* at = piece;
    while (*at != '\0') {
        long long v[sweepRowFields];
        for (long long& value : v) {
            char* end = nullptr;
            value = std::strtoll(at, &end, 10);
            if (end == at || value < 0) {
                return sweepFail("a worker's piece of the table is not readable");
            }
            at = end;
        }
        if (static_cast<unsigned long long>(v[0]) >= sweep.rows.size()) {
            return sweepFail("a worker's piece of the table is not of this sweep");
        }
        SweepRow row{};
        for (int f = 0; f < sweepSumCount; ++f) {
            sweepSums[f].of(row) = v[1 + f];
        }
        sweepMerge(&sweep.rows[static_cast<std::size_t>(v[0])], row);
        while (*at == '\n' || *at == ' ') {
            ++at;
        }
    }
    return reply(true, "");
}

// The table so far: kind "csv" as pat2d-sweep --csv writes it, "json" as the
// charts draw it.
EMSCRIPTEN_KEEPALIVE const char* labSweepTable(const char* kind) {
    const std::string what = kind;
    return reply(true, what == "csv" ? sweepCsv(sweep.settings, sweep.rows)
                                     : sweepJson(sweep.settings, sweep.rows));
}

// The trials of one point of the charts, seeds first to first + count - 1,
// with the answers and K stored pictures (K of the sweep's list when they
// are random): for each seed and picture a line "seed picture outcome
// damage changes", the outcome a JudgeOutcome.
EMSCRIPTEN_KEEPALIVE const char* labSweepPoint(int iterations, int noiseLevel, int noiseIterations,
                                               int pictures, double first, int count, int ruleAt,
                                               int updateAt) {
    const SweepSettings& settings = sweep.settings;
    const std::int64_t seed = wholeOf(first);
    if (sweep.rows.empty() || iterations < trainIterMin || iterations > trainIterMax ||
        noiseLevel < noiseLevelMin || noiseLevel > noiseLevelMax ||
        noiseIterations < noiseIterMin || noiseIterations > noiseIterMax || pictures < 1 ||
        pictures > pictureMax || (!settings.randomPictures && pictures != settings.pictures[0]) ||
        seed < 0 || count < 0 || count > 1000 || seed + count - 1 > UINT32_MAX || ruleAt < 0 ||
        ruleAt >= static_cast<int>(settings.rules.size()) || updateAt < 0 ||
        updateAt >= static_cast<int>(settings.updates.size())) {
        return sweepFail("no such point in the sweep begun");
    }
    sweepReady();
    SweepAnswers answers{iterations, pictures, noiseLevel, noiseIterations};
    answers.ruleAt = ruleAt;
    answers.updateAt = updateAt;
    answers.choice = settings.rules[static_cast<std::size_t>(ruleAt)];
    answers.choice.update = settings.updates[static_cast<std::size_t>(updateAt)];
    std::vector<SweepOutcome> outcome(pictureMax);
    std::string text;
    for (int k = 0; k < count; ++k) {
        sweepTrial(&sweep.element, answers, static_cast<std::uint32_t>(seed + k), outcome.data());
        for (int p = 0; p < pictures; ++p) {
            text += std::to_string(seed + k) + " " + std::to_string(p) + " " +
                    std::to_string(outcome[p].noisyOutcome) + " " +
                    std::to_string(outcome[p].damage) + " " + std::to_string(outcome[p].changes) +
                    "\n";
        }
    }
    return reply(true, text);
}

}  // extern "C"
