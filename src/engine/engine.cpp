// The engine's layer for the hosts that keep their state: runs of a plan,
// sweeps in pieces and networks kept for recalls, all in memory.
#include "engine/engine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/tool.h"
#include "common/words.h"
#include "network/network.h"
#include "network/rules.h"
#include "run/run.h"

namespace {

// The size of the plan's network: its pictures', its random pictures', or
// the table's.
GridSize planSize(const RunPlan& plan) {
    if (plan.pictures) {
        return {static_cast<int>(plan.pictures->rows), static_cast<int>(plan.pictures->columns)};
    }
    if (plan.randomPictures && plan.size) {
        return {static_cast<int>(plan.size->rows), static_cast<int>(plan.size->columns)};
    }
    return GridSize{};
}

// The number of the plan's stored pictures.
std::int64_t planPictures(const RunPlan& plan) {
    if (plan.pictures) {
        return static_cast<std::int64_t>(plan.pictures->cells.size()) /
               (plan.pictures->rows * plan.pictures->columns);
    }
    return plan.randomPictures.value_or(pictureCount);
}

// Makes the sweep's pictures the stored ones again (another call may have
// chosen others since) and gives the sweep's record its storage at the
// first use; each rule's first trial trains it.
void sweepReady(EngineSweep* sweep) {
    if (!sweep->prepared) {
        sweepPrepare(&sweep->element, sweep->settings);
        sweep->prepared = true;
    }
}

// Appends " name value" to *command.
void addOption(std::string* command, const char* name, const std::string& value) {
    *command += std::string(" ") + name + " " + value;
}

// Appends the options of a recall's heat that are given: --temperature
// (one, or a sweep's list as text), --anneal, --sweeps.
void addHeat(std::string* command, const std::optional<std::string>& temperature,
             const std::optional<double>& anneal, const std::optional<std::int64_t>& sweeps) {
    if (temperature) {
        addOption(command, "--temperature", *temperature);
    }
    if (anneal) {
        addOption(command, "--anneal", planRealText(*anneal));
    }
    if (sweeps) {
        addOption(command, "--sweeps", std::to_string(*sweeps));
    }
}

void addHeat(std::string* command, const std::optional<double>& temperature,
             const std::optional<double>& anneal, const std::optional<std::int64_t>& sweeps) {
    addHeat(command,
            temperature ? std::optional<std::string>(planRealText(*temperature)) : std::nullopt,
            anneal, sweeps);
}

}  // namespace

std::string engineRun(ReplayTrace* trace, EngineKind kind, const RunPlan& plan, int focus,
                      const RunPoll* poll) {
    if (kind == EngineKind::report) {
        return replayReport(plan, trace, poll);
    }
    replayRun(plan, nullptr, trace, kind == EngineKind::json ? focus : -1, poll);
    switch (kind) {
        case EngineKind::csv:
            return replayCsv(*trace);
        case EngineKind::summary:
            return replaySummary(*trace);
        case EngineKind::json:
            return replayJson(*trace);
        case EngineKind::report:
        case EngineKind::trace:
            break;
    }
    return "";
}

std::string engineRecall(ReplayTrace* trace, const RunPlan& plan, const std::vector<int>& presented,
                         int picture) {
    planThrow(planCheck(plan));
    const GridSize size = planSize(plan);
    const auto cells = static_cast<std::size_t>(size.rows) * size.columns;
    if (presented.size() != cells) {
        planThrow(PlanFault{PlanField::pictures,
                            "the damaged copy has " + std::to_string(presented.size()) +
                                " cells, not the network's " + std::to_string(cells)});
    }
    if (picture < 0 || picture >= planPictures(plan)) {
        planThrow(PlanFault{PlanField::pictures,
                            "there is no stored picture " + std::to_string(picture)});
    }
    replayRecall(plan, presented.data(), picture, trace);
    return replayJson(*trace);
}

namespace {

// Whether two plans store the same pictures (random ones: the same count,
// size and seed) under the same rule: the same trained network.
bool sameNetwork(const RunPlan& a, const RunPlan& b) {
    const auto sizeOf = [](const RunPlan& plan) {
        const GridSize size = planSize(plan);
        return std::pair{size.rows, size.columns};
    };
    const auto cellsOf = [](const RunPlan& plan) {
        return plan.pictures ? plan.pictures->cells : std::vector<int>{};
    };
    return sizeOf(a) == sizeOf(b) && a.pictures.has_value() == b.pictures.has_value() &&
           cellsOf(a) == cellsOf(b) && a.randomPictures == b.randomPictures &&
           (!a.randomPictures || a.seed == b.seed) && a.choice.rule == b.choice.rule &&
           a.choice.degree == b.choice.degree;
}

// Gives the record the answers of the plan that a recall takes: the quiet
// run, the seed, the update order and the heat (its rule stays the record's).
void answerWith(NeuroElement* element, const RunPlan& plan) {
    element->trainIter = static_cast<int>(plan.iterations);
    element->choice.seed = static_cast<unsigned>(plan.seed);
    element->choice.update = plan.choice.update;
    element->choice.temperature = plan.temperature.value_or(0);
    element->choice.sweeps = static_cast<int>(plan.sweeps.value_or(planSweepsDefault));
    element->choice.anneal = plan.anneal.value_or(0);
}

// Whether two plans make the same run, to the draw.
bool sameRun(const RunPlan& a, const RunPlan& b) {
    return sameNetwork(a, b) && a.iterations == b.iterations && a.noiseLevel == b.noiseLevel &&
           a.noiseIterations == b.noiseIterations && a.seed == b.seed &&
           a.choice.update == b.choice.update && a.choiceNamed == b.choiceNamed &&
           a.temperature == b.temperature && a.sweeps == b.sweeps && a.anneal == b.anneal &&
           (a.pictures ? a.pictures->name : "") == (b.pictures ? b.pictures->name : "");
}

// Makes plan the kept one; the network goes unless it is the same.
void keep(EngineKept* kept, const RunPlan& plan) {
    planThrow(planCheck(plan));
    if (!sameNetwork(kept->plan, plan) || kept->element.state == nullptr) {
        freeElement(&kept->element);
        kept->element = NeuroElement{};
    }
    kept->ran = false;
    kept->plan = plan;
    planApply(&kept->element, kept->plan);  // the record reads the kept plan's pictures
}

// Trains the kept plan's network, unless it is trained.
void train(EngineKept* kept, const RunPoll* poll) {
    NeuroElement& element = kept->element;
    if (element.state != nullptr && element.learned != 0) {
        return;
    }
    progLearn(&element, poll);
}

}  // namespace

std::string engineShow(EngineKept* kept, const RunPlan& plan, int focus, const RunPoll* poll) {
    if (kept->ran && sameRun(kept->plan, plan) && focus >= 0 &&
        focus < static_cast<int>(kept->trace.presentation.size())) {
        replayPresentation(&kept->element, focus, kept->starts[static_cast<std::size_t>(focus)],
                           &kept->trace, poll);
        return replayJson(kept->trace);
    }
    keep(kept, plan);
    replayRunOn(&kept->element, kept->plan, &kept->trace, focus, poll);
    kept->starts = replayStarts(&kept->element, kept->trace);
    kept->ran = true;
    return replayJson(kept->trace);
}

std::string engineKeptRecall(EngineKept* kept, ReplayTrace* trace, const RunPlan& plan,
                             const std::vector<int>& presented, int picture, const RunPoll* poll) {
    const GridSize size = planSize(plan);
    const auto cells = static_cast<std::size_t>(size.rows) * size.columns;
    planThrow(planCheck(plan));
    if (presented.size() != cells) {
        planThrow(PlanFault{PlanField::pictures,
                            "the damaged copy has " + std::to_string(presented.size()) +
                                " cells, not the network's " + std::to_string(cells)});
    }
    if (picture < 0 || picture >= planPictures(plan)) {
        planThrow(PlanFault{PlanField::pictures,
                            "there is no stored picture " + std::to_string(picture)});
    }
    if (!sameNetwork(kept->plan, plan) || kept->element.state == nullptr) {
        keep(kept, plan);
    }
    // The recall takes the plan's answers; the kept run's come back after it.
    train(kept, poll);
    NeuroElement& element = kept->element;
    answerWith(&element, plan);
    replayRecallOn(&element, presented.data(), picture, trace, poll);
    trace->answers = plan;
    if (trace->answers.pictures) {
        trace->answers.pictures->cells.clear();
    }
    std::string json = replayJson(*trace);
    // The kept run's answers again, for a presentation shown next.
    answerWith(&element, kept->plan);
    return json;
}

EngineFlips engineFlips(EngineKept* kept, const RunPlan& plan, const RunPoll* poll) {
    if (!sameNetwork(kept->plan, plan) || kept->element.state == nullptr) {
        keep(kept, plan);
    }
    train(kept, poll);
    NeuroElement& element = kept->element;
    const auto cells = static_cast<std::size_t>(element.count);
    const int pictures = element.choice.patternCount;
    EngineFlips result;
    result.stored.assign(element.inputStd, element.inputStd + pictures * cells);
    std::vector<int> state(cells);
    for (int p = 0; p < pictures; ++p) {
        std::copy(element.inputStd + p * cells, element.inputStd + (p + 1) * cells, state.begin());
        patInput(&element, state.data());
        processCheck(&element);
        result.flips.push_back(element.unstable);
    }
    return result;
}

void engineParse(const std::string& text, const std::string& name, PlanPictures* pictures) {
    GridFault fault;
    GridSize size{0, 0};  // the first grid's
    std::vector<int> cells;
    if (!gridParse(text, 1, pictureMax, &cells, &fault, &size)) {
        progFail(gridFaultText(name, fault), 0);
    }
    pictures->name = name;
    pictures->rows = size.rows;
    pictures->columns = size.columns;
    pictures->cells = std::move(cells);
}

std::string engineReplayCommand(const RunPlan& plan) {
    std::string command = "pat2d-replay";
    addOption(&command, "--seed", std::to_string(plan.seed));
    if (plan.size) {
        addOption(&command, "--size",
                  std::to_string(plan.size->rows) + "x" + std::to_string(plan.size->columns));
    }
    if (plan.randomPictures) {
        addOption(&command, "--random-pictures", std::to_string(*plan.randomPictures));
    }
    if (plan.pictures) {
        addOption(&command, "--pictures", toolShellWord(plan.pictures->name));
    }
    if (plan.choiceNamed) {
        addOption(&command, "--rule", choiceRuleName(plan.choice));
        addOption(&command, "--update", choiceUpdateName(plan.choice.update));
    }
    addHeat(&command, plan.temperature, plan.anneal, plan.sweeps);
    for (const std::int64_t answer : {plan.iterations, plan.noiseLevel, plan.noiseIterations}) {
        command += " " + std::to_string(answer);
    }
    return command;
}

std::string engineSweepCommand(const SweepPlan& plan) {
    const SweepPlan tool;  // the tool's defaults
    const auto same = [](const PlanList& a, const PlanList& b) {
        return wordsListText(a) == wordsListText(b);
    };
    std::string command = "pat2d-sweep";
    if (!same(plan.iterations, tool.iterations)) {
        addOption(&command, "--iterations", wordsListText(plan.iterations));
    }
    if (!same(plan.noise, tool.noise)) {
        addOption(&command, "--noise", wordsListText(plan.noise));
    }
    if (!same(plan.noiseIterations, tool.noiseIterations)) {
        addOption(&command, "--noise-iterations", wordsListText(plan.noiseIterations));
    }
    if (plan.firstSeed != tool.firstSeed || plan.lastSeed != tool.lastSeed) {
        addOption(&command, "--seeds",
                  std::to_string(plan.firstSeed) + ":" + std::to_string(plan.lastSeed));
    }
    if (plan.size) {
        addOption(&command, "--size",
                  std::to_string(plan.size->rows) + "x" + std::to_string(plan.size->columns));
    }
    if (plan.randomPictures) {
        addOption(&command, "--random-pictures", wordsListText(*plan.randomPictures));
    }
    if (plan.pictures) {
        addOption(&command, "--pictures", toolShellWord(plan.pictures->name));
    }
    std::string rules;
    for (const RecallChoice& rule : plan.rules) {
        rules += (rules.empty() ? "" : ",") + choiceRuleName(rule);
    }
    std::string updates;
    for (const UpdateOrder update : plan.updates) {
        updates += (updates.empty() ? "" : ",") + std::string(choiceUpdateName(update));
    }
    const bool otherUpdates = updates != "random";
    if (rules != "hebb" || (plan.choiceNamed && !otherUpdates)) {
        addOption(&command, "--rule", rules);
    }
    if (otherUpdates) {
        addOption(&command, "--update", updates);
    }
    std::optional<std::string> temperatures;
    if (plan.temperatures) {
        temperatures = "";
        for (const double temperature : *plan.temperatures) {
            *temperatures += (temperatures->empty() ? "" : ",") + planRealText(temperature);
        }
    }
    addHeat(&command, temperatures, plan.anneal, plan.sweeps);
    return command;
}

// ---- the sweep -------------------------------------------------------------

EngineCounts engineSweepBegin(EngineSweep* sweep, const SweepPlan& plan, double most, int texts,
                              const char* have) {
    engineSweepEnd(sweep);
    SweepSettings settings = sweepSettle(plan);
    std::string problem;
    if (!sweepFits(settings, texts, most, have, &problem)) {
        planThrow(PlanFault{PlanField::lists, problem});
    }
    sweep->settings = std::move(settings);
    sweep->rows.assign(static_cast<std::size_t>(sweepRows(sweep->settings)), SweepRow{});
    sweep->piece = sweep->rows;
    return {sweepTrials(sweep->settings), sweepAnswerSets(sweep->settings),
            static_cast<std::int64_t>(sweep->rows.size()),
            sweep->settings.randomPictures ? 0 : sweep->settings.pictures[0]};
}

std::vector<EnginePieceRow> engineSweepRun(EngineSweep* sweep, std::int64_t first,
                                           std::int64_t count, bool bySet) {
    const SweepSettings& settings = sweep->settings;
    if (sweep->rows.empty() || first < 0 || count < 0 || first + count > sweepTrials(settings)) {
        progFail("no such trials in the sweep begun", 0);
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
    std::vector<EnginePieceRow> piece;
    for (const std::int64_t set : reached) {
        for (std::int64_t k = set * perSet; k < (set + 1) * perSet; ++k) {
            SweepRow& row = sweep->piece[static_cast<std::size_t>(k)];
            EnginePieceRow added{k, {}};
            for (int f = 0; f < sweepSumCount; ++f) {
                added.sums[f] = sweepSums[f].of(row);
            }
            piece.push_back(added);
            sweepMerge(&sweep->rows[static_cast<std::size_t>(k)], row);
            row = SweepRow{};
        }
    }
    return piece;
}

void engineSweepMerge(EngineSweep* sweep, const std::vector<EnginePieceRow>& piece) {
    for (const EnginePieceRow& added : piece) {
        if (added.row < 0 || static_cast<std::size_t>(added.row) >= sweep->rows.size()) {
            progFail("a worker's piece of the table is not of this sweep", 0);
        }
        SweepRow row{};
        for (int f = 0; f < sweepSumCount; ++f) {
            sweepSums[f].of(row) = added.sums[f];
        }
        sweepMerge(&sweep->rows[static_cast<std::size_t>(added.row)], row);
    }
}

std::string engineSweepTable(const EngineSweep& sweep, bool json) {
    return json ? sweepJson(sweep.settings, sweep.rows) : sweepCsv(sweep.settings, sweep.rows);
}

std::vector<EngineTrial> engineSweepPoint(EngineSweep* sweep, const SweepAnswers& point,
                                          std::int64_t first, int count) {
    const SweepSettings& settings = sweep->settings;
    const auto listed = [](const std::vector<int>& values, int value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    };
    if (sweep->rows.empty() || !listed(settings.iterations, point.iterations) ||
        !listed(settings.noiseLevels, point.noiseLevel) ||
        !listed(settings.noiseIterations, point.noiseIterations) ||
        !listed(settings.pictures, point.pictures) || first < 0 || count < 0 || count > 1000 ||
        first + count - 1 > UINT32_MAX || point.ruleAt < 0 ||
        point.ruleAt >= static_cast<int>(settings.rules.size()) || point.updateAt < 0 ||
        point.updateAt >= static_cast<int>(settings.updates.size()) || point.temperatureAt < 0 ||
        point.temperatureAt >= static_cast<int>(settings.temperatures.size())) {
        progFail("no such point in the sweep begun", 0);
    }
    sweepReady(sweep);
    SweepAnswers answers = point;
    answers.choice = settings.rules[static_cast<std::size_t>(point.ruleAt)];
    answers.choice.update = settings.updates[static_cast<std::size_t>(point.updateAt)];
    answers.temperature = settings.temperatures[static_cast<std::size_t>(point.temperatureAt)];
    std::vector<SweepOutcome> outcome(pictureMax);
    std::vector<EngineTrial> trials;
    for (int k = 0; k < count; ++k) {
        sweepTrial(&sweep->element, settings, answers, static_cast<std::uint32_t>(first + k),
                   outcome.data());
        for (int p = 0; p < answers.pictures; ++p) {
            trials.push_back(
                {first + k, p, outcome[p].noisyOutcome, outcome[p].damage, outcome[p].changes});
        }
    }
    return trials;
}

void engineSweepEnd(EngineSweep* sweep) { *sweep = EngineSweep{}; }

// ---- a network kept for recalls ----------------------------------------------

namespace {

// Counts a recall's changing steps when no trace records them.
void countNothing(void* /*context*/, const NeuroElement* /*element*/) {}
void countChange(void* context, const NeuroElement* /*element*/, int /*neuron*/) {
    ++*static_cast<long*>(context);
}

}  // namespace

void engineNetworkBegin(EngineNetwork* network, PlanPictures pictures, const RecallChoice& rule,
                        const RunPoll* poll, int threads) {
    engineNetworkEnd(network);
    RunPlan& plan = network->plan;
    plan.iterations = trainIterMin;
    plan.pictures = std::move(pictures);
    plan.choice = rule;
    planThrow(planCheck(plan));
    NeuroElement& element = network->element;
    planApply(&element, plan);
    element.levelNoise = 0;  // no noisy copies: nothing drawn before a recall
    element.choice.threads = threads;
    network->begun = true;
    try {
        progLearn(&element, poll);
    } catch (...) {  // interrupted, or out of memory
        engineNetworkEnd(network);
        throw;
    }
}

EngineRecalled engineNetworkRecall(EngineNetwork* network, const int* presented,
                                   const RunPlan& recall, int* settled, ReplayTrace* trace,
                                   const RunPoll* poll) {
    RunPlan answers = recall;
    answers.choice.rule = network->plan.choice.rule;
    answers.choice.degree = network->plan.choice.degree;
    planThrow(planRecall(answers));
    NeuroElement& element = network->element;
    answerWith(&element, answers);
    EngineRecalled recalled{0, 0};
    if (trace != nullptr) {
        replayRecallOn(&element, presented, 0, trace, poll);
        recalled.changes = trace->presentation[0].changed;
    } else {
        RecallWatch watch{&recalled.changes, countNothing, countChange, countNothing};
        progPresentCopy(&element, presented, {&watch, poll});
    }
    recalled.steps = element.steps;
    std::copy(element.state.get(), element.state + element.count, settled);
    return recalled;
}

Energy engineNetworkEnergy(EngineNetwork* network, const int* state) {
    std::vector<int> copy(state, state + network->element.count);
    patInput(&network->element, copy.data());
    return processEnergy(&network->element);
}

RuleNumbers engineNetworkFields(EngineNetwork* network, const int* state, int* whole,
                                double* real) {
    NeuroElement& element = network->element;
    const RuleRow& rule = *element.choice.rule;
    if (rule.numbers == RuleNumbers::none) {
        return RuleNumbers::none;
    }
    std::vector<int> copy(state, state + element.count);
    patInput(&element, copy.data());
    rule.ops->fieldsOf(&element, whole, real);
    return rule.numbers;
}

RuleNumbers engineNetworkWeights(const EngineNetwork& network, const std::int16_t** whole,
                                 const double** real, std::vector<std::int16_t>* copy) {
    const NeuroElement& element = network.element;
    const RuleRow& rule = *element.choice.rule;
    *whole = nullptr;
    *real = nullptr;
    if (rule.numbers != RuleNumbers::none) {
        rule.ops->weights(&element, whole, real, copy);
    }
    return rule.numbers;
}

void engineNetworkEnd(EngineNetwork* network) { *network = EngineNetwork{}; }
