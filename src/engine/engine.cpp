// The engine's host layer: the tools' option checks in front of their runs,
// for hosts that must not end on a refused choice (the lab's WebAssembly
// module, the Python module). Pictures travel as a picture file's text, and
// they and the reports stay in memory: no call touches a file.
#include "engine/engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/grids.h"
#include "common/tool.h"
#include "network/network.h"
#include "network/rules.h"
#include "run/run.h"

namespace {

EngineReply replayFail(const std::string& problem) { return {false, "pat2d-replay: " + problem}; }

// Parses a picture file's text as the tools read it, of the size its first
// grid has, into *cells and *size; false, with *problem the tools' line
// without their name, when it breaks the form.
bool parsePictures(const char* text, const char* name, std::vector<int>* cells, GridSize* size,
                   std::string* problem) {
    GridFault fault;
    *size = GridSize{0, 0};
    if (!gridParse(text, 1, pictureMax, cells, &fault, size)) {
        *problem = gridFaultText(name != nullptr ? name : "pictures", fault);
        return false;
    }
    return true;
}

EngineReply sweepFail(const std::string& problem) {
    return {false, "pat2d-sweep: " + toolLine(problem)};
}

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

// Reads the choices of a run into *answers, writing their pictures where
// the replay reads them. Returns false with *problem set for anything the
// tool refuses.
bool readChoices(const EngineChoices& c, ReplayAnswers* answers, std::string* problem) {
    long long values[5] = {0, 0, 0, randomSeed, 0};
    if (!readWhole("ITERATIONS", c.iterations, trainIterMin, trainIterMax, true, &values[0],
                   problem) ||
        !readWhole("NOISE_LEVEL", c.noiseLevel, noiseLevelMin, noiseLevelMax, true, &values[1],
                   problem) ||
        !readWhole("NOISE_ITERATIONS", c.noiseIterations, noiseIterMin, noiseIterMax, true,
                   &values[2], problem) ||
        !readWhole("--seed", c.seed, 0, UINT32_MAX, false, &values[3], problem) ||
        !readWhole("--random-pictures", c.random, 1, pictureMax, false, &values[4], problem)) {
        return false;
    }
    *answers = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                static_cast<int>(values[2]), static_cast<unsigned>(values[3])};
    answers->randomPictures = static_cast<int>(values[4]);
    if (c.rule != nullptr && !choiceReadRule(c.rule, &answers->choice, problem)) {
        *problem = "--rule: " + *problem;
        return false;
    }
    if (c.update != nullptr && !choiceReadUpdate(c.update, &answers->choice, problem)) {
        *problem = "--update: " + *problem;
        return false;
    }
    answers->choiceNamed = c.rule != nullptr || c.update != nullptr;
    if (c.pictures != nullptr && answers->randomPictures > 0) {
        *problem = "--pictures excludes --random-pictures";
        return false;
    }
    if (c.size != nullptr) {
        if (c.random == nullptr) {
            *problem = "--size requires --random-pictures";
            return false;
        }
        if (!toolParseSize(c.size, &answers->rows, &answers->columns, problem)) {
            *problem = std::string("--size: ") + *problem;
            return false;
        }
        return choiceFits(answers->choice, answers->rows * answers->columns,
                          std::string("--size ") + c.size + " has", problem);
    }
    if (c.pictures == nullptr) {
        return true;
    }
    std::vector<int> cells;
    GridSize size;
    if (!parsePictures(c.pictures, c.name, &cells, &size, problem)) {
        return false;
    }
    answers->pictureFile = c.name != nullptr ? c.name : "pictures";
    answers->pictures = std::move(cells);
    answers->pictureSize = size;
    return choiceFits(answers->choice, size.rows * size.columns,
                      "the pictures of " + answers->pictureFile + " have", problem);
}

// Makes the sweep's pictures the stored ones again (another call may have
// chosen others since) and gives the sweep's record its storage at the
// first use; each rule's first trial trains it.
void sweepReady(EngineSweep* sweep) {
    sweepChoose(&sweep->settings);
    if (!sweep->prepared) {
        sweepPrepare(&sweep->element, sweep->settings);
        sweep->prepared = true;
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

EngineReply engineRun(ReplayTrace* trace, const char* kind, const EngineChoices& choices, int focus,
                      RunPoll* poll) {
    ReplayAnswers answers{};
    std::string problem;
    if (!readChoices(choices, &answers, &problem)) {
        return replayFail(problem);
    }
    const std::string what = kind;
    if (what == "report") {
        return {true, replayReport(answers, trace, poll)};
    }
    replayRun(answers, nullptr, trace, what == "json" ? focus : -1, poll);
    if (what == "csv") {
        return {true, replayCsv(*trace)};
    }
    if (what == "summary") {
        return {true, replaySummary(*trace)};
    }
    return {true, what == "json" ? replayJson(*trace) : std::string()};
}

EngineReply engineRecall(ReplayTrace* trace, const EngineChoices& choices, const char* presented,
                         int picture) {
    EngineChoices recall = choices;
    recall.noiseLevel = "0";
    recall.noiseIterations = "1";
    ReplayAnswers answers{};
    std::string problem;
    if (!readChoices(recall, &answers, &problem)) {
        return replayFail(problem);
    }
    // The network's size: the pictures', the random pictures', or the table's.
    const GridSize size = !answers.pictures.empty() ? answers.pictureSize
                          : answers.rows > 0        ? GridSize{answers.rows, answers.columns}
                                                    : GridSize{};
    const int cells = size.rows * size.columns;
    const std::string bits = presented;
    if (bits.size() != static_cast<std::size_t>(cells) ||
        bits.find_first_not_of("01") != std::string::npos) {
        return replayFail("the damaged copy is not " + std::to_string(cells) +
                          " characters '0' or '1'");
    }
    const int count = !answers.pictures.empty() ? static_cast<int>(answers.pictures.size()) / cells
                      : answers.randomPictures > 0 ? answers.randomPictures
                                                   : pictureCount;
    if (picture < 0 || picture >= count) {
        return replayFail("there is no stored picture " + std::to_string(picture));
    }
    std::vector<int> vector(static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; ++i) {
        vector[i] = bits[i] == '1' ? 1 : -1;
    }
    replayRecall(answers, vector.data(), picture, trace);
    return {true, replayJson(*trace)};
}

EngineReply engineParse(const char* text, const char* name, GridSize* size) {
    std::vector<int> cells;
    std::string problem;
    if (!parsePictures(text, name, &cells, size, &problem)) {
        return {false, problem};
    }
    const auto cellsEach = static_cast<std::size_t>(size->rows) * size->columns;
    std::string bits;
    bits.reserve(cells.size() + cells.size() / cellsEach);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        bits += cells[i] > 0 ? '1' : '0';
        if (i % cellsEach == cellsEach - 1) {
            bits += '\n';
        }
    }
    return {true, bits};
}

std::string engineGrids(const std::string& bits, GridSize size) {
    std::vector<int> cells(bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
        cells[i] = bits[i] == '1' ? 1 : -1;
    }
    const auto each = static_cast<std::size_t>(size.rows) * size.columns;
    return gridText(cells.data(), static_cast<int>(bits.size() / each), size);
}

namespace {

// Appends " name value" to *command when value is given.
void addOption(std::string* command, const char* name, const char* value) {
    if (value != nullptr) {
        *command += std::string(" ") + name + " " + toolShellWord(value);
    }
}

}  // namespace

std::string engineReplayCommand(const EngineChoices& c) {
    std::string command = "pat2d-replay";
    addOption(&command, "--seed", c.seed);
    addOption(&command, "--size", c.size);
    addOption(&command, "--random-pictures", c.random);
    addOption(&command, "--pictures", c.pictures != nullptr ? c.name : nullptr);
    addOption(&command, "--rule", c.rule);
    addOption(&command, "--update", c.update);
    for (const char* answer : {c.iterations, c.noiseLevel, c.noiseIterations}) {
        command += " " + toolShellWord(answer != nullptr ? answer : "");
    }
    return command;
}

// ---- the sweep -------------------------------------------------------------

std::string engineSweepCommand(const EngineLists& lists) {
    std::string command = "pat2d-sweep";
    addOption(&command, "--iterations", lists.iterations);
    addOption(&command, "--noise", lists.noise);
    addOption(&command, "--noise-iterations", lists.noiseIterations);
    addOption(&command, "--seeds", lists.seeds);
    addOption(&command, "--size", lists.size);
    addOption(&command, "--random-pictures", lists.randomPictures);
    addOption(&command, "--pictures", lists.pictures != nullptr ? lists.name : nullptr);
    addOption(&command, "--rule", lists.rules);
    addOption(&command, "--update", lists.updates);
    return command;
}

EngineReply engineSweepBegin(EngineSweep* sweep, const EngineLists& lists, double most, int texts,
                             const char* have) {
    engineSweepEnd(sweep);
    if (lists.pictures != nullptr && lists.randomPictures != nullptr) {
        return sweepFail("--pictures excludes --random-pictures");
    }
    SweepLists read;
    for (const auto& [text, list] : {std::pair{lists.iterations, &read.iterations},
                                     {lists.noise, &read.noise},
                                     {lists.noiseIterations, &read.noiseIterations},
                                     {lists.seeds, &read.seeds},
                                     {lists.randomPictures, &read.randomPictures},
                                     {lists.rules, &read.rules},
                                     {lists.updates, &read.updates}}) {
        if (text != nullptr) {
            *list = text;
        }
    }
    if (lists.size != nullptr) {
        if (lists.randomPictures == nullptr) {
            return sweepFail("--size requires --random-pictures");
        }
        read.size = lists.size;
        read.sized = true;
    }
    read.random = lists.randomPictures != nullptr;
    read.choiceNamed = lists.rules != nullptr || lists.updates != nullptr;
    SweepSettings settings{};
    std::string problem;
    if (!sweepReadLists(read, &settings, &problem)) {
        return sweepFail(problem);
    }
    if (lists.pictures != nullptr) {
        std::vector<int> cells;
        GridSize size;
        if (!parsePictures(lists.pictures, lists.name, &cells, &size, &problem)) {
            return sweepFail(problem);
        }
        settings.pictureFile = lists.name != nullptr ? lists.name : "pictures";
        settings.chosen = std::move(cells);
        settings.rows = size.rows;
        settings.columns = size.columns;
        settings.sizeColumn = size.rows != rowCount || size.columns != columnCount;
    }
    sweepChoose(&settings);
    if (!sweepSizeFits(settings, &problem) || !sweepFits(settings, texts, most, have, &problem)) {
        engineSweepEnd(sweep);
        return sweepFail(problem);
    }
    sweep->settings = settings;
    sweep->rows.assign(static_cast<std::size_t>(sweepRows(settings)), SweepRow{});
    sweep->piece = sweep->rows;
    return {true, std::to_string(sweepTrials(settings)) + " " +
                      std::to_string(sweepAnswerSets(settings)) + " " +
                      std::to_string(sweep->rows.size()) + " " +
                      std::to_string(settings.randomPictures ? 0 : settings.pictures[0])};
}

EngineReply engineSweepRun(EngineSweep* sweep, std::int64_t first, std::int64_t count, bool bySet) {
    const SweepSettings& settings = sweep->settings;
    if (sweep->rows.empty() || first < 0 || count < 0 || first + count > sweepTrials(settings)) {
        return sweepFail("no such trials in the sweep begun");
    }
    sweepReady(sweep);
    const std::int64_t sets = sweepAnswerSets(settings);
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    const std::int64_t perSet = settings.randomPictures ? 1 : settings.pictures[0];
    std::vector<SweepOutcome> outcome(pictureMax);
    std::vector<std::int64_t> reached;  // the answer sets that the piece reached
    for (std::int64_t u = first; u < first + count; ++u) {
        const std::int64_t set = bySet ? u / seeds : u % sets;
        const std::int64_t seed = bySet ? u % seeds : u / sets;
        const SweepAnswers answers = sweepAnswers(settings, set);
        sweepTrial(&sweep->element, settings, answers,
                   static_cast<std::uint32_t>(settings.firstSeed + seed), outcome.data());
        if (sweep->piece[static_cast<std::size_t>(set * perSet)].trials == 0) {
            reached.push_back(set);
        }
        for (int p = 0; p < answers.pictures; ++p) {
            sweepAdd(settings, set * seeds + seed, p, outcome[p], &sweep->piece);
        }
    }
    std::string text;
    for (const std::int64_t set : reached) {
        for (std::int64_t k = set * perSet; k < (set + 1) * perSet; ++k) {
            SweepRow& row = sweep->piece[static_cast<std::size_t>(k)];
            text += pieceLine(static_cast<std::size_t>(k), row);
            sweepMerge(&sweep->rows[static_cast<std::size_t>(k)], row);
            row = SweepRow{};
        }
    }
    return {true, text};
}

EngineReply engineSweepMerge(EngineSweep* sweep, const char* piece) {
    constexpr int fields = 1 + sweepSumCount;  // a row as engineSweepRun gives it: index, sums
    const char* at = piece;
    while (*at != '\0') {
        long long v[fields];
        for (long long& value : v) {
            char* end = nullptr;
            value = std::strtoll(at, &end, 10);
            if (end == at || value < 0) {
                return sweepFail("a worker's piece of the table is not readable");
            }
            at = end;
        }
        if (static_cast<unsigned long long>(v[0]) >= sweep->rows.size()) {
            return sweepFail("a worker's piece of the table is not of this sweep");
        }
        SweepRow row{};
        for (int f = 0; f < sweepSumCount; ++f) {
            sweepSums[f].of(row) = v[1 + f];
        }
        sweepMerge(&sweep->rows[static_cast<std::size_t>(v[0])], row);
        while (*at == '\n' || *at == ' ') {
            ++at;
        }
    }
    return {true, ""};
}

std::string engineSweepTable(const EngineSweep& sweep, const char* kind) {
    return std::string(kind) == "csv" ? sweepCsv(sweep.settings, sweep.rows)
                                      : sweepJson(sweep.settings, sweep.rows);
}

EngineReply engineSweepPoint(EngineSweep* sweep, const SweepAnswers& point, std::int64_t first,
                             int count) {
    const SweepSettings& settings = sweep->settings;
    if (sweep->rows.empty() || point.iterations < trainIterMin || point.iterations > trainIterMax ||
        point.noiseLevel < noiseLevelMin || point.noiseLevel > noiseLevelMax ||
        point.noiseIterations < noiseIterMin || point.noiseIterations > noiseIterMax ||
        point.pictures < 1 || point.pictures > pictureMax ||
        (!settings.randomPictures && point.pictures != settings.pictures[0]) || first < 0 ||
        count < 0 || count > 1000 || first + count - 1 > UINT32_MAX || point.ruleAt < 0 ||
        point.ruleAt >= static_cast<int>(settings.rules.size()) || point.updateAt < 0 ||
        point.updateAt >= static_cast<int>(settings.updates.size())) {
        return sweepFail("no such point in the sweep begun");
    }
    sweepReady(sweep);
    SweepAnswers answers = point;
    answers.choice = settings.rules[static_cast<std::size_t>(point.ruleAt)];
    answers.choice.update = settings.updates[static_cast<std::size_t>(point.updateAt)];
    std::vector<SweepOutcome> outcome(pictureMax);
    std::string text;
    for (int k = 0; k < count; ++k) {
        sweepTrial(&sweep->element, settings, answers, static_cast<std::uint32_t>(first + k),
                   outcome.data());
        for (int p = 0; p < answers.pictures; ++p) {
            text += std::to_string(first + k) + " " + std::to_string(p) + " " +
                    std::to_string(outcome[p].noisyOutcome) + " " +
                    std::to_string(outcome[p].damage) + " " + std::to_string(outcome[p].changes) +
                    "\n";
        }
    }
    return {true, text};
}

void engineSweepEnd(EngineSweep* sweep) {
    if (sweep->prepared) {
        freeElement(&sweep->element);
    }
    *sweep = EngineSweep{};
}

// ---- a network kept for recalls ----------------------------------------------

namespace {

// Counts a recall's changing steps when no trace records them.
void countNothing(void* /*context*/, const NeuroElement* /*element*/) {}
void countChange(void* context, const NeuroElement* /*element*/, int /*neuron*/) {
    ++*static_cast<long*>(context);
}

}  // namespace

EngineReply engineNetworkBegin(EngineNetwork* network, std::vector<int> pictures, GridSize size,
                               const char* rule, RunPoll* poll, int threads) {
    engineNetworkEnd(network);
    RecallChoice choice{};
    std::string problem;
    if (!choiceReadRule(rule, &choice, &problem)) {
        return replayFail("--rule: " + problem);
    }
    if (!choiceFits(choice, size.rows * size.columns,
                    "the pictures of " + std::to_string(size.rows) + " x " +
                        std::to_string(size.columns) + " have",
                    &problem)) {
        return replayFail(problem);
    }
    network->pictures = std::move(pictures);
    NeuroElement& element = network->element;
    element.trainIter = trainIterMin;
    element.levelNoise = 0;  // no noisy copies: nothing drawn before a recall
    element.choice.source = RandSource::own;
    element.choice.report = nullptr;
    element.choice.poll = poll;
    element.choice.threads = threads;
    gridUsePictures(&element, network->pictures, size);
    choiceApply(&element, choice);
    network->begun = true;
    try {
        progLearn(&element);
    } catch (...) {  // interrupted, or out of memory with a host that throws
        engineNetworkEnd(network);
        throw;
    }
    return {true, ""};
}

EngineRecalled engineNetworkRecall(EngineNetwork* network, const int* presented, int iterations,
                                   unsigned seed, UpdateOrder update, int* settled,
                                   ReplayTrace* trace) {
    NeuroElement& element = network->element;
    element.trainIter = iterations;
    element.choice.seed = seed;
    element.choice.update = update;
    EngineRecalled recalled{0, 0};
    if (trace != nullptr) {
        replayRecallOn(&element, presented, 0, trace);
        recalled.changes = trace->presentation[0].changed;
    } else {
        RecallWatch watch{&recalled.changes, countNothing, countChange, countNothing};
        progPresentCopy(&element, presented, &watch);
    }
    recalled.steps = element.steps;
    std::copy(element.state, element.state + element.count, settled);
    return recalled;
}

Energy engineNetworkEnergy(EngineNetwork* network, const int* state) {
    std::vector<int> copy(state, state + network->element.count);
    patInput(&network->element, copy.data());
    return processEnergy(&network->element);
}

EngineNumbers engineNetworkFields(EngineNetwork* network, const int* state, int* whole,
                                  double* real) {
    NeuroElement& element = network->element;
    const RecallRule rule = element.choice.rule;
    if (rule == RecallRule::dense || rule == RecallRule::exp) {
        return EngineNumbers::none;
    }
    std::vector<int> copy(state, state + element.count);
    patInput(&element, copy.data());
    if (rule == RecallRule::hebb) {
        std::copy(element.field, element.field + element.count, whole);
        return EngineNumbers::whole;
    }
    std::copy(element.rules->field, element.rules->field + element.count, real);
    return EngineNumbers::real;
}

EngineNumbers engineNetworkWeights(const EngineNetwork& network, const std::int16_t** whole,
                                   const double** real, std::vector<std::int16_t>* copy) {
    const NeuroElement& element = network.element;
    const auto count = static_cast<std::size_t>(element.count);
    *whole = nullptr;
    *real = nullptr;
    switch (element.choice.rule) {
        case RecallRule::hebb:
            if (element.narrow != nullptr) {
                *whole = element.narrow[0];  // the block of all rows
                return EngineNumbers::whole;
            }
            copy->resize(count * count);
            for (std::size_t i = 0; i < count; ++i) {
                std::copy(element.weight[i], element.weight[i] + count, copy->data() + i * count);
            }
            *whole = copy->data();
            return EngineNumbers::whole;
        case RecallRule::storkey:
        case RecallRule::projection:
            *real = element.rules->weight[element.choice.rule == RecallRule::storkey ? 0 : 1];
            return EngineNumbers::real;
        case RecallRule::dense:
        case RecallRule::exp:
            break;
    }
    return EngineNumbers::none;
}

void engineNetworkEnd(EngineNetwork* network) {
    if (network->begun && network->element.state != nullptr) {
        freeElement(&network->element);
    }
    *network = EngineNetwork{};
}
