// The engine's layer for the hosts that keep their state: runs of a plan,
// sweeps in pieces and networks kept for recalls, all in memory.
#include "engine/engine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/grids.h"
#include "common/shell.h"
#include "network/network.h"
#include "network/rules.h"
#include "plan/words.h"
#include "run/run.h"

namespace {

// Makes the sweep's pictures the stored ones again (another call may have
// chosen others since) and gives the sweep's record its storage at the
// first use; each rule's first trial trains it.
void sweepReady(EngineSweep* sweep) {
    // Done once per sweep begun: engineSweepBegin resets the whole record, and this flag with it.
    // The settings are dereferenced, so callers must have checked that a sweep is begun.
    if (!sweep->prepared) {
        sweepPrepare(&sweep->element, *sweep->settings);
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
    // What is not given is left out of the command rather than written with a default.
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
    // Turns the single temperature into text and leaves the rest to the overload above, so that
    // both commands write their heat in the same order.
    addHeat(command,
            temperature ? std::optional<std::string>(planRealText(*temperature)) : std::nullopt,
            anneal, sweeps);
}

// Refuses a copy damaged by hand that is not of the run's network: of
// another number of cells, or of a picture it does not store.
void checkCopy(const RunChecked& run, const std::vector<int>& presented, int picture) {
    // The size is widened before the multiplication. The check matters because the callers pass
    // the copy on as a bare pointer, without its length.
    const auto cells = static_cast<std::size_t>(run.rows) * run.columns;
    if (presented.size() != cells) {
        planRefuse(PlanField::pictures, "the damaged copy has " + std::to_string(presented.size()) +
                                            " cells, not the network's " + std::to_string(cells));
    }
    if (picture < 0 || picture >= run.pictures) {
        planRefuse(PlanField::pictures, "there is no stored picture " + std::to_string(picture));
    }
}

}  // namespace

std::string engineRun(ReplayTrace* trace, EngineKind kind, const RunChecked& run, int focus,
                      const RunPoll* poll) {
    // A report goes its own way: replayReport takes the run and the trace and gives the text
    // itself, so the case in the switch below is only there to name every kind.
    if (kind == EngineKind::report) {
        return replayReport(run, trace, poll);
    }
    // Only the JSON output has a presentation in focus; the other kinds pass -1.
    replayRun(run, nullptr, trace, kind == EngineKind::json ? focus : -1, poll);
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
    // For EngineKind::trace there is no text: the caller reads the result from *trace.
    return "";
}

std::string engineRecall(ReplayTrace* trace, const RunChecked& run,
                         const std::vector<int>& presented, int picture) {
    checkCopy(run, presented, picture);
    replayRecall(run, presented.data(), picture, trace);
    return replayJson(*trace);
}

namespace {

// Whether two checked runs store the same pictures (random ones: the same
// count, size and seed) under the same rule: the same trained network.
bool sameNetwork(const RunChecked& a, const RunChecked& b) {
    // Random pictures have no cells in the plan and compare as empty lists here; the count and the
    // seed tell them apart below.
    const auto cellsOf = [](const RunChecked& run) {
        return run.plan.pictures ? run.plan.pictures->cells : std::vector<int>{};
    };
    // The seed counts only for random pictures. With pictures given, two runs that differ in seed
    // alone share a network. The pictures' name is left out too: the same cells under another name
    // are the same network, and sameRun compares the name.
    return a.rows == b.rows && a.columns == b.columns && a.pictures == b.pictures &&
           a.plan.pictures.has_value() == b.plan.pictures.has_value() && cellsOf(a) == cellsOf(b) &&
           a.plan.randomPictures == b.plan.randomPictures &&
           (!a.plan.randomPictures || a.answers.seed == b.answers.seed) &&
           a.answers.rule == b.answers.rule && a.answers.degree == b.answers.degree;
}

// Whether two checked runs make the same run, to the draw, and the same outputs.
bool sameRun(const RunChecked& a, const RunChecked& b) {
    const RunAnswers& x = a.answers;
    const RunAnswers& y = b.answers;
    const auto name = [](const RunChecked& run) {
        return run.plan.pictures ? run.plan.pictures->name : "";
    };
    // Temperature, sweeps and anneal are compared as the plan gave them, so a value given and one
    // left out differ even where they would have the same effect. That costs engineShow a new run
    // but never a wrong reuse.
    return sameNetwork(a, b) && x.iterations == y.iterations && x.noiseLevel == y.noiseLevel &&
           x.noiseIterations == y.noiseIterations && x.seed == y.seed && x.update == y.update &&
           a.choiceNamed() == b.choiceNamed() && a.plan.temperature == b.plan.temperature &&
           a.plan.sweeps == b.plan.sweeps && a.plan.anneal == b.plan.anneal && name(a) == name(b) &&
           x.known == y.known && x.hide == y.hide && x.clamp == y.clamp && x.beta == y.beta &&
           x.steps == y.steps;
}

// Makes run the kept one; the network goes unless it is the same.
void keep(EngineKept* kept, const RunChecked& run) {
    // Without storage there is no network to keep, even if the run matches. The old storage is
    // freed before the record is overwritten, as its pointers would be lost otherwise.
    if (!kept->run || !sameNetwork(*kept->run, run) || kept->element.state == nullptr) {
        freeElement(&kept->element);
        kept->element = NeuroElement{};
    }
    // The kept trace belongs to the run being replaced, so engineShow must not take it up again.
    // The run is copied in before planApply, which is given the pictures of this copy and not
    // those of the caller's run, which may be gone by the next call.
    kept->ran = false;
    kept->run = run;
    // The record reads the kept run's pictures.
    planApply(&kept->element, kept->run->answers, kept->run->store());
}

// Trains the kept run's network, unless it is trained.
void train(EngineKept* kept, const RunPoll* poll) {
    // Training is skipped only if the storage is there and learned is set, so the recalls and the
    // flips can call this each time and pay for one training per network.
    NeuroElement& element = kept->element;
    if (element.state != nullptr && element.learned != 0) {
        return;
    }
    progLearn(&element, poll);
}

}  // namespace

std::string engineShow(EngineKept* kept, const RunChecked& run, int focus, const RunPoll* poll) {
    // The short way: the run is already made, so only the presentation in focus is replayed, from
    // the start kept for it. Testing ran first also guards the dereference of kept->run. A focus
    // outside the presentations, such as -1, takes the long way below.
    if (kept->ran && sameRun(*kept->run, run) && focus >= 0 &&
        focus < static_cast<int>(kept->trace.presentation.size())) {
        replayPresentation(&kept->element, focus, kept->starts[static_cast<std::size_t>(focus)],
                           &kept->trace, poll);
        return replayJson(kept->trace);
    }
    // The long way. keep clears ran, and it is set again only once the trace and the starts are
    // both complete, so a run broken off by an exception is not mistaken for a finished one on the
    // next call.
    keep(kept, run);
    replayRunOn(&kept->element, *kept->run, &kept->trace, focus, poll);
    kept->starts = replayStarts(&kept->element, kept->trace);
    kept->ran = true;
    return replayJson(kept->trace);
}

std::string engineKeptRecall(EngineKept* kept, ReplayTrace* trace, const RunChecked& run,
                             const std::vector<int>& presented, int picture, const RunPoll* poll) {
    // Checked before anything else, so that a copy refused leaves the kept run and its network as
    // they were.
    checkCopy(run, presented, picture);
    // keep is called only for another network, since it would also clear ran: recalls on the same
    // network leave the kept run and its trace ready for engineShow. The recall itself is written
    // to the caller's trace.
    if (!kept->run || !sameNetwork(*kept->run, run) || kept->element.state == nullptr) {
        keep(kept, run);
    }
    // The recall takes the run's answers; the kept run's come back after it.
    train(kept, poll);
    NeuroElement& element = kept->element;
    // The answers are the recall's, but the pictures stay those of the kept run, which sameNetwork
    // found equal or keep has just copied.
    planApply(&element, run.answers, kept->run->store());
    replayRecallOn(&element, presented.data(), picture, trace, poll);
    // The trace gets the plan and answers of this recall before replayJson reads it; the kept run
    // may differ from them in seed, noise or heat.
    trace->plan = run.plan;
    // Only the trace's own copy of the plan loses its cells; the pictures' name and size stay in
    // it.
    if (trace->plan.pictures) {
        trace->plan.pictures->cells.clear();
    }
    trace->answers = run.answers;
    std::string json = replayJson(*trace);
    // The kept run's answers again, for a presentation shown next.
    planApply(&element, kept->run->answers, kept->run->store());
    return json;
}

EngineFlips engineFlips(EngineKept* kept, const RunChecked& run, const RunPoll* poll) {
    // As in engineKeptRecall, the kept run is replaced only when the network is another one.
    if (!kept->run || !sameNetwork(*kept->run, run) || kept->element.state == nullptr) {
        keep(kept, run);
    }
    train(kept, poll);
    NeuroElement& element = kept->element;
    // The run's answers: under the continuous rule its beta decides which
    // neurons a step would change.
    planApply(&element, run.answers, kept->run->store());
    const auto cells = static_cast<std::size_t>(element.count);
    const int pictures = element.choice.patternCount;
    EngineFlips result;
    // The stored pictures lie one after another, cells values each: with 3 pictures of 784 cells,
    // picture 2 starts at 1568.
    result.stored.assign(element.inputStd, element.inputStd + pictures * cells);
    std::vector<int> state(cells);
    for (int p = 0; p < pictures; ++p) {
        // Each picture is worked on in a copy, so that the stored one is not what patInput is
        // handed.
        std::copy(element.inputStd + p * cells, element.inputStd + (p + 1) * cells, state.begin());
        patInput(&element, state.data());
        processCheck(&element);
        // Taken before the next picture's check replaces it; entry p of flips belongs to stored
        // picture p.
        result.flips.push_back(element.unstable);
    }
    // The kept run's answers again, for a presentation shown next.
    planApply(&element, kept->run->answers, kept->run->store());
    return result;
}

void engineParse(const std::string& text, const std::string& name, PlanPictures* pictures) {
    GridSize size{0, 0};  // the first grid's
    // Takes 1 to pictureMax grids. The name and size are set only after this, so a text that
    // gridParse throws on leaves *pictures unchanged.
    pictures->cells = gridParse(text, name, 1, pictureMax, &size);
    pictures->name = name;
    pictures->rows = size.rows;
    pictures->columns = size.columns;
}

std::string engineReplayCommand(const RunPlan& plan) {
    // The command is built in a fixed order, options first and the three operands last. Only the
    // seed is always written, with its default when the plan has none; other options appear when
    // the plan gives them.
    std::string command = "pat2d-replay";
    addOption(&command, "--seed",
              plan.seed ? std::to_string(*plan.seed) : planRow(PlanField::seed).runDefault);
    if (plan.size) {
        addOption(&command, "--size",
                  std::to_string(plan.size->rows) + "x" + std::to_string(plan.size->columns));
    }
    if (plan.randomPictures) {
        addOption(&command, "--random-pictures", std::to_string(*plan.randomPictures));
    }
    if (plan.pictures) {
        // The name is free text, unlike the numbers and fixed words around it, hence shellWord.
        addOption(&command, "--pictures", shellWord(plan.pictures->name));
    }
    // An update given alone still names the rule, by its default, so the order is never shown
    // without the rule it belongs to. Inside, plan.rule is dereferenced only when plan.update is
    // absent, and then this condition guarantees that the rule is there.
    if (plan.rule || plan.update) {
        addOption(&command, "--rule",
                  plan.rule ? choiceRuleName(*plan.rule) : planRow(PlanField::rule).runDefault);
        // A rule of one order alone takes no other: its order is named only as given.
        if (plan.update || plan.rule->rule->orderWhy == nullptr) {
            addOption(&command, "--update",
                      plan.update ? choiceUpdateName(*plan.update)
                                  : planRow(PlanField::update).runDefault);
        }
    }
    addHeat(&command, plan.temperature, plan.anneal, plan.sweeps);
    if (plan.beta) {
        addOption(&command, "--beta", planRealExact(*plan.beta));
    }
    if (plan.steps) {
        addOption(&command, "--steps", std::to_string(*plan.steps));
    }
    if (plan.known) {
        addOption(&command, "--known", std::to_string(*plan.known));
    }
    if (plan.hide) {
        addOption(&command, "--hide", wordsHalfName(*plan.hide));
    }
    // Tests whether clamp was given, not its value: a clamp given as false is written "off".
    if (plan.clamp) {
        addOption(&command, "--clamp", *plan.clamp ? "on" : "off");
    }
    // Iterations, noise level and noise iterations are operands, told apart by position alone. One
    // that is missing is written "?" so that the others keep their places, as in "100 ? 1".
    for (const auto& answer : {plan.iterations, plan.noiseLevel, plan.noiseIterations}) {
        command += " " + (answer ? std::to_string(*answer) : std::string("?"));
    }
    return command;
}

std::string engineSweepCommand(const SweepPlan& plan) {
    std::string command = "pat2d-sweep";
    // A list as given, unless it is the tool's default.
    const auto listed = [&command](const std::optional<PlanList>& list, PlanField field) {
        // Compares the written forms, so a list typed another way still counts as the default:
        // "5:5" and "5" are both written "5".
        if (list && wordsListText(*list) != planRow(field).sweepDefault) {
            addOption(&command, planWord(field, PlanHost::sweep), wordsListText(*list));
        }
    };
    listed(plan.iterations, PlanField::iterations);
    listed(plan.noise, PlanField::noiseLevel);
    listed(plan.noiseIterations, PlanField::noiseIterations);
    // A single seed is written as a range too, 7 as "7:7", which wordsSeeds reads as the same
    // seeds.
    if (plan.firstSeed && plan.lastSeed) {
        const std::string seeds =
            std::to_string(*plan.firstSeed) + ":" + std::to_string(*plan.lastSeed);
        if (seeds != planRow(PlanField::seeds).sweepDefault) {
            addOption(&command, "--seeds", seeds);
        }
    }
    if (plan.size) {
        addOption(&command, "--size",
                  std::to_string(plan.size->rows) + "x" + std::to_string(plan.size->columns));
    }
    if (plan.randomPictures) {
        addOption(&command, "--random-pictures", wordsListText(*plan.randomPictures));
    }
    if (plan.pictures) {
        addOption(&command, "--pictures", shellWord(plan.pictures->name));
    }
    std::string rules;
    // Without rules in the plan this goes once round with a default RecallChoice, so that rules
    // always holds a name to compare with the default; the updates below work alike.
    for (const RecallChoice& rule : plan.rules.value_or(std::vector<RecallChoice>{{}})) {
        rules += (rules.empty() ? "" : ",") + choiceRuleName(rule);
    }
    std::string updates;
    for (const UpdateOrder update : plan.updates.value_or(std::vector<UpdateOrder>{{}})) {
        updates += (updates.empty() ? "" : ",") + std::string(choiceUpdateName(update));
    }
    const bool named = plan.rules.has_value() || plan.updates.has_value();
    const bool otherUpdates = updates != planRow(PlanField::update).sweepDefault;
    // The rule is written when it is not the default, and also when the plan named a rule or an
    // order but the order is the default one. So a choice made explicitly shows up even if it
    // equals the defaults, while a plan naming neither adds nothing, and one naming only another
    // order adds just --update.
    if (rules != planRow(PlanField::rule).sweepDefault || (named && !otherUpdates)) {
        addOption(&command, "--rule", rules);
    }
    if (otherUpdates) {
        addOption(&command, "--update", updates);
    }
    std::optional<std::string> temperatures;
    if (plan.temperatures) {
        // Makes the optional hold a text before the loop appends to it; left absent, it tells
        // addHeat to write no --temperature.
        temperatures = "";
        for (const double temperature : *plan.temperatures) {
            *temperatures += (temperatures->empty() ? "" : ",") + planRealText(temperature);
        }
    }
    addHeat(&command, temperatures, plan.anneal, plan.sweeps);
    if (plan.known) {
        addOption(&command, "--known", wordsListText(*plan.known));
    }
    if (plan.hide) {
        addOption(&command, "--hide", wordsHalfName(*plan.hide));
    }
    // As with the single clamp, presence decides; the values follow in the plan's order, as
    // "on,off".
    if (plan.clamps) {
        std::string clamps;
        for (const bool clamp : *plan.clamps) {
            clamps += (clamps.empty() ? "" : ",") + std::string(clamp ? "on" : "off");
        }
        addOption(&command, "--clamp", clamps);
    }
    if (plan.betas) {
        // Each beta exactly, so that the tool sweeps the same values.
        std::string betas;
        for (const double beta : *plan.betas) {
            betas += (betas.empty() ? "" : ",") + planRealExact(beta);
        }
        addOption(&command, "--beta", betas);
    }
    if (plan.steps) {
        addOption(&command, "--steps", std::to_string(*plan.steps));
    }
    return command;
}

// ---- the sweep -------------------------------------------------------------

EngineCounts engineSweepBegin(EngineSweep* sweep, const SweepChecked& settings,
                              const EngineBudget& budget) {
    // The old sweep goes first, so that after a refusal no sweep is begun and the other calls find
    // no settings.
    engineSweepEnd(sweep);
    std::string problem;
    // Judged before the table below is allocated, since the number of rows grows with every list
    // of the sweep.
    if (!sweepFits(settings, budget.texts, budget.bytes, budget.have, &problem)) {
        planRefuse(PlanField::lists, problem);
    }
    sweep->settings = settings;
    sweep->rows.assign(static_cast<std::size_t>(sweepRows(settings)), SweepRow{});
    // rows gathers the whole sweep, while piece is a scratch table of the same shape. It is all
    // zero between calls of engineSweepRun, which relies on that.
    sweep->piece = sweep->rows;
    return {sweepTrials(settings), sweepAnswerSets(settings),
            static_cast<std::int64_t>(sweep->rows.size()),
            settings.randomPictures ? 0 : settings.pictures[0]};
}

std::vector<EnginePieceRow> engineSweepRun(EngineSweep* sweep, std::int64_t first,
                                           std::int64_t count, bool bySet) {
    // Tested before the settings are dereferenced.
    if (!sweep->settings || sweep->rows.empty()) {
        progFail("no such trials in the sweep begun", 0);
    }
    const SweepSettings& settings = *sweep->settings;
    // With 12 trials, first 10 and count 2 is the last piece accepted. A count of 0 is allowed and
    // gives an empty piece.
    if (first < 0 || count < 0 || first + count > sweepTrials(settings)) {
        progFail("no such trials in the sweep begun", 0);
    }
    sweepReady(sweep);
    const std::int64_t sets = sweepAnswerSets(settings);
    // Widened before subtracting, because the full range of 32-bit seeds, 0 to 4294967295, counts
    // one more than 32 bits hold.
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    // Rows per answer set: one for random pictures, whatever their number, else one for each
    // stored picture.
    const std::int64_t perSet = settings.randomPictures ? 1 : settings.pictures[0];
    std::vector<SweepOutcome> outcome(pictureMax);
    std::vector<std::int64_t> reached;  // the answer sets that the piece reached
    for (std::int64_t u = first; u < first + count; ++u) {
        // Two ways to number the same trials. With 3 sets and 4 seeds, trial 5 is set 1, seed 1 by
        // set (5 / 4 and 5 % 4), and set 2, seed 1 otherwise (5 % 3 and 5 / 3). Both reach every
        // pair once over 0 to 11, but pieces of one sweep must share the same bySet or pairs would
        // be repeated and missed.
        const std::int64_t set = bySet ? u / seeds : u % sets;
        const std::int64_t seed = bySet ? u % seeds : u / sets;
        const SweepAnswers answers = sweepAnswers(settings, set);
        sweepTrial(&sweep->element, settings, answers,
                   static_cast<std::uint32_t>(settings.firstSeed + seed), outcome.data());
        // A first row still at zero trials means that the piece has not met this set yet. It must
        // be looked at before sweepAdd counts the trial, or the set would never be listed.
        if (sweep->piece[static_cast<std::size_t>(set * perSet)].trials == 0) {
            reached.push_back(set);
        }
        for (int p = 0; p < answers.pictures; ++p) {
            // sweepAdd gets the trial's number in the order by set, whichever way the piece runs:
            // set 2, seed 1 of the example is always 2 * 4 + 1 = 9.
            sweepAdd(settings, set * seeds + seed, p, outcome[p], &sweep->piece);
        }
    }
    std::vector<EnginePieceRow> piece;
    // Only the rows of sets reached are visited, so a small piece of a large sweep does not walk
    // the whole table.
    for (const std::int64_t set : reached) {
        for (std::int64_t k = set * perSet; k < (set + 1) * perSet; ++k) {
            SweepRow& row = sweep->piece[static_cast<std::size_t>(k)];
            EnginePieceRow added{k, {}};
            // The sums go out in the order of sweepSums, the order in which engineSweepMerge puts
            // them back.
            for (int f = 0; f < sweepSumCount; ++f) {
                added.sums[f] = sweepSums[f].of(row);
            }
            piece.push_back(added);
            sweepMerge(&sweep->rows[static_cast<std::size_t>(k)], row);
            // Cleared for the next call: a row left filled would be merged into the total twice,
            // and its set would not be noted as reached.
            row = SweepRow{};
        }
    }
    return piece;
}

void engineSweepMerge(EngineSweep* sweep, const std::vector<EnginePieceRow>& piece) {
    for (const EnginePieceRow& added : piece) {
        // The sign is tested before the cast, which would turn a negative row into a huge index.
        if (added.row < 0 || static_cast<std::size_t>(added.row) >= sweep->rows.size()) {
            progFail("a worker's piece of the table is not of this sweep", 0);
        }
        // Rebuilds a row from its sums alone and merges it as engineSweepRun merges its own, so a
        // table gathered from other records' pieces adds up in the same way. A piece must not be
        // merged into the sweep that ran it, which has already counted it.
        SweepRow row{};
        for (int f = 0; f < sweepSumCount; ++f) {
            sweepSums[f].of(row) = added.sums[f];
        }
        sweepMerge(&sweep->rows[static_cast<std::size_t>(added.row)], row);
    }
}

std::string engineSweepTable(const EngineSweep& sweep, bool json) {
    // Before any sweep is begun, or after its end, the table is an empty text.
    if (!sweep.settings) {
        return "";
    }
    return json ? sweepJson(*sweep.settings, sweep.rows) : sweepCsv(*sweep.settings, sweep.rows);
}

std::vector<EngineTrial> engineSweepPoint(EngineSweep* sweep, const SweepAnswers& point,
                                          std::int64_t first, int count) {
    const auto listed = [](const std::vector<int>& values, int value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    };
    // Apart from the long test below, because that one already reads the settings.
    if (!sweep->settings) {
        progFail("no such point in the sweep begun", 0);
    }
    const SweepSettings& settings = *sweep->settings;
    const RunAnswers& run = point.run;
    // The point must be one of the sweep's own: its values are looked up in the lists, and its
    // positions must lie within theirs. Here first is a seed, not a trial number as in
    // engineSweepRun, and need not be among the sweep's seeds; only the last seed used must fit 32
    // bits, so 4294967295 is accepted with a count of 1 but not 2.
    if (sweep->rows.empty() || !listed(settings.iterations, run.iterations) ||
        !listed(settings.noiseLevels, run.noiseLevel) ||
        !listed(settings.noiseIterations, run.noiseIterations) ||
        !listed(settings.pictures, point.pictures) || first < 0 || count < 0 || count > 1000 ||
        first + count - 1 > UINT32_MAX || point.ruleAt < 0 ||
        point.ruleAt >= static_cast<int>(settings.rules.size()) || point.updateAt < 0 ||
        point.updateAt >= static_cast<int>(settings.updates.size()) || point.temperatureAt < 0 ||
        point.temperatureAt >= static_cast<int>(settings.temperatures.size()) ||
        point.knownAt < 0 || point.knownAt >= static_cast<int>(settings.known.size()) ||
        point.clampAt < 0 || point.clampAt >= static_cast<int>(settings.clamps.size()) ||
        point.betaAt < 0 || point.betaAt >= static_cast<int>(settings.betas.size())) {
        progFail("no such point in the sweep begun", 0);
    }
    sweepReady(sweep);
    // A copy, since sweepPlace writes into the answers and the caller's point is const.
    SweepAnswers answers = point;
    sweepPlace(settings, &answers);
    std::vector<SweepOutcome> outcome(pictureMax);
    std::vector<EngineTrial> trials;
    for (int k = 0; k < count; ++k) {
        // The outcomes go only into trials, not into the sweep's rows, so looking at a point
        // leaves the table as it was.
        sweepTrial(&sweep->element, settings, answers, static_cast<std::uint32_t>(first + k),
                   outcome.data());
        // One entry per picture of every trial, seed by seed: 3 seeds with 2 pictures give 6
        // entries.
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
// The context must point to a long; engineNetworkRecall passes the address of its changes.
void countChange(void* context, const NeuroElement* /*element*/, int /*neuron*/) {
    ++*static_cast<long*>(context);
}

}  // namespace

void engineNetworkBegin(EngineNetwork* network, PlanPictures pictures, const RecallChoice& rule,
                        const RunPoll* poll, int threads) {
    // The network before goes first, so that a plan refused below leaves none begun.
    engineNetworkEnd(network);
    RunPlan plan;
    // These answers serve to get the pictures and the rule through planCheck. Each recall later
    // applies its own answers and takes only the rule and its degree from here.
    plan.iterations = trainIterMin;
    plan.noiseLevel = 0;  // no noisy copies: nothing drawn before a recall
    plan.noiseIterations = 1;
    plan.pictures = std::move(pictures);
    plan.rule = rule;
    // The checked run is kept in the network, because planApply here and at every recall is given
    // the pictures stored in it.
    network->run = planCheck(plan);
    NeuroElement& element = network->element;
    planApply(&element, network->run->answers, network->run->store());
    element.choice.threads = threads;
    network->begun = true;
    // A training that is broken off would leave a network half learned, so it is dropped whole
    // before the exception goes on to the caller.
    try {
        progLearn(&element, poll);
    } catch (...) {  // interrupted, or out of memory
        engineNetworkEnd(network);
        throw;
    }
}

EngineRecalled engineNetworkRecall(EngineNetwork* network, const int* presented,
                                   const RunAnswers& answers, int* settled, ReplayTrace* trace,
                                   const RunPoll* poll, RecallWatch* watch) {
    NeuroElement& element = network->element;
    RunAnswers recall = answers;
    recall.rule = network->run->answers.rule;  // the network's rule, whatever the answers say
    recall.degree = network->run->answers.degree;
    // Applied at every recall, so the answers of one recall do not carry over to the next.
    planApply(&element, recall, network->run->store());
    EngineRecalled recalled{0, 0};
    // Three ways to recall, differing in who follows the steps. A trace comes first, and a watch
    // given with it is not used. With the caller's watch alone, changes stays 0, as the events go
    // to that watch. With neither, a watch of this function's own counts the changes.
    if (trace != nullptr) {
        replayRecallOn(&element, presented, 0, trace, poll);
        recalled.changes = trace->presentation[0].changed;
    } else if (watch != nullptr) {
        progPresentCopy(&element, presented, {watch, poll});
    } else {
        RecallWatch count{&recalled.changes, countNothing, countChange, countNothing};
        progPresentCopy(&element, presented, {&count, poll});
    }
    recalled.steps = element.steps;
    // settled must have room for one int per neuron; the final state is copied out because the
    // next recall works in the same element.
    std::copy(element.state.get(), element.state + element.count, settled);
    return recalled;
}

Energy engineNetworkEnergy(EngineNetwork* network, const int* state) {
    // processEnergy takes only the network, so the state asked about has to be put into it first,
    // by way of a copy because the caller's is const.
    std::vector<int> copy(state, state + network->element.count);
    patInput(&network->element, copy.data());
    return processEnergy(&network->element);
}

RuleNumbers engineNetworkFields(EngineNetwork* network, const int* state, int* whole,
                                double* real) {
    NeuroElement& element = network->element;
    const RuleRow& rule = *element.answers.rule;
    // Under a rule without such numbers, neither array is written and the network is not given the
    // state.
    if (rule.numbers == RuleNumbers::none) {
        return RuleNumbers::none;
    }
    std::vector<int> copy(state, state + element.count);
    patInput(&element, copy.data());
    rule.ops->fieldsOf(&element, whole, real);
    // The value returned tells the caller which kind of numbers the rule works with, and so how to
    // read whole and real.
    return rule.numbers;
}

RuleNumbers engineNetworkWeights(const EngineNetwork& network, const std::int16_t** whole,
                                 const double** real, std::vector<std::int16_t>* copy) {
    const NeuroElement& element = network.element;
    const RuleRow& rule = *element.answers.rule;
    *whole = nullptr;
    *real = nullptr;
    // Both pointers were set to null above, so under a rule without numbers the caller gets two
    // nulls and RuleNumbers::none.
    if (rule.numbers != RuleNumbers::none) {
        rule.ops->weights(&element, whole, real, copy);
    }
    return rule.numbers;
}

// Drops the run and the trained element together. It may be called on a network never begun, as
// engineNetworkBegin does at its start.
void engineNetworkEnd(EngineNetwork* network) { *network = EngineNetwork{}; }
