// pat2d-lab's engine: the thin layer through which the lab page and the
// engine module reach the program's own code, compiled to WebAssembly.
// Every call takes text and returns text: "ok\n" and the result, or
// "error\n" and the line that pat2d-replay would print for the same choices.
// Options are checked here first, so that the run itself never ends the
// process; the pictures travel as a picture file's text, written to the
// module's memory file system where the replay reads it.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "common/grids.h"
#include "common/tool.h"
#include "pat2d.h"
#include "replay/replay.h"
#include "run/run.h"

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
                 ReplayAnswers* answers, std::string* problem) {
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

}  // namespace

extern "C" {

// What pat2d-replay writes for the choices: kind "csv" its --csv, "report"
// its --report, "json" the trace its page plays, with presentation focus
// alone recorded in full unless focus is -1.
EMSCRIPTEN_KEEPALIVE const char* labRun(const char* kind, const char* iterations,
                                        const char* noiseLevel, const char* noiseIterations,
                                        const char* seed, const char* pictures, const char* random,
                                        const char* name, int focus) {
    ReplayAnswers answers{};
    std::string problem;
    if (!readChoices(iterations, noiseLevel, noiseIterations, seed, pictures, random, name,
                     &answers, &problem)) {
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
                                           const char* presented, int picture) {
    ReplayAnswers answers{};
    std::string problem;
    if (!readChoices(iterations, "0", "1", seed, pictures, random, "pictures", &answers,
                     &problem)) {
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

}  // extern "C"
