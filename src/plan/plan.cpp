// The one check of a run's and a sweep's limits, the sentences that say what
// a plan breaks, and the one way a checked plan's answers enter a record.
#include "plan/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "plan/words.h"

namespace {

// Returned as a std::string, not the row's const char*, so that the callers can build a sentence
// with + straight from it.
std::string marker(PlanField field) { return planRow(field).marker; }

// "V is outside L to H" for a whole value of field beyond its limit, as "{field}: ...".
void checkWhole(PlanField field, std::int64_t value, const char* what = "", bool inList = false) {
    // The limits are compared in 64 bits, before the callers narrow the value to int or unsigned.
    // The text in what stands right before the number, as in "seed 7 is outside ...", and inList
    // is passed on to the fault unchanged.
    const PlanFieldRow& row = planRow(field);
    if (value >= row.low && value <= row.high) {
        return;
    }
    planRefuse(field,
               marker(field) + ": " + what + std::to_string(value) + " is outside " +
                   std::to_string(row.low) + " to " + std::to_string(row.high),
               inList);
}

// A list's ranges: each first and last within the field's limit, each step
// from 1 (a step beyond the limit leaves the first alone), none backwards.
void checkList(PlanField field, const PlanList& list) {
    const PlanFieldRow& row = planRow(field);
    for (const PlanRange& range : list) {
        // Both ends are checked before the step and the direction, so a range that is both outside
        // the limit and backwards is refused for the limit.
        for (const std::int64_t end : {range.first, range.last}) {
            checkWhole(field, end, "", true);
        }
        // A step below 1 must not get through: planValues adds the step until it passes the last
        // value, and with 0 it would not end. The upper limit keeps that addition small.
        if (range.step < 1 || range.step > row.high) {
            planRefuse(field,
                       marker(field) + ": step " + std::to_string(range.step) +
                           " is outside 1 to " + std::to_string(row.high),
                       true);
        }
        // planValues makes nothing of a range such as 5:3, so this test, with the one for an empty
        // list below, is what lets later code count on at least one value.
        if (range.first > range.last) {
            planRefuse(field, marker(field) + ": '" + std::to_string(range.first) + ":" +
                                  std::to_string(range.last) +
                                  "' runs backwards: FIRST is above LAST");
        }
    }
    if (list.empty()) {
        planRefuse(field, marker(field) + ": the list is empty");
    }
}

// A real value of field beyond its limit (not a number included), as
// "{field}: V is outside L to H", V as given.
void checkReal(PlanField field, double value, bool inList = false) {
    const PlanFieldRow& row = planRow(field);
    // Not-a-number compares false either way, so above is false for it and it falls through to the
    // refusal. The test asks for what is inside, not for what is outside, for that reason.
    const bool above = row.lowOpen ? value > row.realLow : value >= row.realLow;
    if (above && value <= row.realHigh) {
        return;
    }
    // The value is written exactly and the limits in six digits: against a limit of 100, a value
    // of 100.0000001 would otherwise read "100 is outside ... to 100".
    planRefuse(field,
               marker(field) + ": " + planRealExact(value) + " is outside " +
                   planRealText(row.realLow) + (row.lowOpen ? " (not included)" : "") + " to " +
                   planRealText(row.realHigh),
               inList);
}

// The size as "RxC".
std::string sizeText(std::int64_t rows, std::int64_t columns) {
    return std::to_string(rows) + "x" + std::to_string(columns);
}

// A size of random pictures: rows and columns from 1, at most the size's
// limit of cells.
void checkSize(const PlanSize& size) {
    // The size row's high counts cells, not the length of a side, so 1 row of that many columns
    // still passes.
    const std::int64_t most = planRow(PlanField::size).high;
    const std::string text = sizeText(size.rows, size.columns);
    if (size.rows < 1 || size.columns < 1) {
        planRefuse(PlanField::size,
                   "{size}: " + text + " has no cells: rows and columns begin at 1");
    }
    // Either side past the limit is past it whatever the other is; the
    // product is only formed below that, where it cannot overflow.
    if (size.rows > most || size.columns > most || size.rows * size.columns > most) {
        // The side tests are repeated so that the product is not formed for the sentence either.
        // With a limit of 16384, 200x100 reads "20000 neurons, more than 16384", while 20000x1
        // reads "more than 16384 neurons".
        const std::string neurons = size.rows > most || size.columns > most
                                        ? "more than " + std::to_string(most) + " neurons"
                                        : std::to_string(size.rows * size.columns) +
                                              " neurons, more than " + std::to_string(most);
        planRefuse(PlanField::size, "{size}: " + text + " is " + neurons + " (128x128)");
    }
}

// What pictures given, random pictures and a size may go together: pictures
// given exclude the others, and a size needs random pictures.
void checkSources(bool given, bool random, bool sized) {
    if (given && random) {
        planRefuse(PlanField::pictures, "{pictures} excludes {randomPictures}");
    }
    // This comes before the test for a size without random pictures: pictures given together with
    // a size break both rules, and the sentence about the exclusion is the one that names the real
    // conflict.
    if (given && sized) {
        planRefuse(PlanField::pictures, "{pictures} excludes {size}");
    }
    if (sized && !random) {
        planRefuse(PlanField::size, "{size} requires {randomPictures}");
    }
}

// The pictures given, once read: every picture as large as its size says,
// of at most the size's limit of cells.
void checkPictures(const PlanPictures& pictures) {
    const std::int64_t most = planRow(PlanField::size).high;
    // The sides are compared with the limit before the product is formed, as in checkSize, so that
    // huge sides cannot overflow it.
    if (pictures.rows < 1 || pictures.columns < 1 || pictures.rows > most ||
        pictures.columns > most || pictures.rows * pictures.columns > most) {
        planRefuse(PlanField::pictures, "{pictures}: pictures of " + std::to_string(pictures.rows) +
                                            " x " + std::to_string(pictures.columns) +
                                            " are not 1 to " + std::to_string(most) +
                                            " cells (128x128)");
    }
    // From here cells is at least 1, so the remainder is defined. An empty list of cells passes,
    // as 0 divides evenly; checkRead refuses it where the pictures must have been read.
    const auto cells = static_cast<std::size_t>(pictures.rows * pictures.columns);
    if (pictures.cells.size() % cells != 0) {
        planRefuse(PlanField::pictures, "{pictures}: the cells do not make whole pictures of " +
                                            std::to_string(pictures.rows) + " x " +
                                            std::to_string(pictures.columns));
    }
    // Stored pictures have no unknown cells: a 0 is refused here, though checkCue accepts it in a
    // cue.
    for (const int cell : pictures.cells) {
        if (cell != 1 && cell != -1) {
            planRefuse(PlanField::pictures, "{pictures}: a cell is neither +1 nor -1");
        }
    }
}

// A rule's degree within the rule's degrees, where it takes them.
void checkDegree(const RecallChoice& choice) {
    const RuleRow& rule = *choice.rule;
    // A degreeHigh of 0 marks a rule that takes no degree, and whatever degree the choice holds is
    // then ignored.
    if (rule.degreeHigh > 0 &&
        (choice.degree < rule.degreeLow || choice.degree > rule.degreeHigh)) {
        planRefuse(PlanField::rule, "{rule}: " + planNoRule(choiceRuleName(choice)));
    }
}

// A recall's heat: temperatures within their limit, or an annealing one,
// not both; sweeps within theirs, and only where there is heat; no heat
// under a rule that recalls at no temperature.
void checkHeat(const std::vector<double>& temperatures, bool listed,
               const std::optional<std::int64_t>& sweeps, const std::optional<double>& anneal,
               const std::vector<RecallChoice>& rules) {
    // Becomes true once some temperature is above 0 or an annealing temperature is given. A
    // temperature of 0 that was given leaves it false, so it goes with a rule that has a coldWhy.
    bool hot = false;
    for (const double temperature : temperatures) {
        checkReal(PlanField::temperature, temperature, listed);
        hot = hot || temperature > 0;
    }
    if (anneal) {
        // The test is whether a temperature was given, not how high it is: even a temperature of 0
        // excludes annealing.
        if (!temperatures.empty()) {
            planRefuse(PlanField::temperature, "{temperature} excludes {anneal}");
        }
        checkReal(PlanField::anneal, *anneal);
        hot = true;
    }
    if (sweeps) {
        // Here too a given temperature of 0 is enough, since an empty list is what stands for "not
        // given".
        if (temperatures.empty() && !anneal) {
            planRefuse(PlanField::sweeps, "{sweeps} requires {temperature} or {anneal}");
        }
        checkWhole(PlanField::sweeps, *sweeps);
    }
    // Runs last because hot is complete only after both the temperatures and the annealing have
    // been seen. The first rule with a coldWhy is the one refused.
    for (const RecallChoice& rule : rules) {
        if (hot && rule.rule->coldWhy != nullptr) {
            planRefuse(PlanField::rule,
                       "{rule} " + choiceRuleName(rule) +
                           " recalls at no temperature above 0: " + rule.rule->coldWhy);
        }
    }
}

// Partial cues: percents of cells known within their limits, or a hidden
// half, not both; a sweep's clamping only where some cell is unknown; no
// unknown cells under a rule that takes none.
void checkPartial(const std::vector<std::int64_t>& known, bool listed,
                  const std::optional<HiddenHalf>& hide, bool clampGiven,
                  const std::vector<RecallChoice>& rules) {
    bool partial = hide.has_value();
    for (const std::int64_t percent : known) {
        checkWhole(PlanField::known, percent, "", listed);
        // 100 percent known leaves no cell unknown, so it does not make the cues partial, and a
        // rule that takes no unknown cells accepts it.
        partial = partial || percent < 100;
    }
    if (hide && !known.empty()) {
        planRefuse(PlanField::hide, "{hide} excludes {known}");
    }
    // Looks at whether the fields were given, not at partial: a known of 100 is enough to allow
    // clamping. The caller for a run passes clampGiven as false, which turns this test off.
    if (clampGiven && known.empty() && !hide) {
        planRefuse(PlanField::clamp, "{clamp} requires {known} or {hide}");
    }
    for (const RecallChoice& rule : rules) {
        if (partial) {
            planUnknownCells(rule);
        }
    }
}

// Returns the names of the rules whose state is real, as a sentence lists
// them: "continuous".
std::string realRuleNames() {
    // Collected from the rule table, so a further rule with a real state enters the sentences by
    // its row alone; two such names are joined as "a or b".
    std::string names;
    for (int k = 0; k < ruleRowCount; ++k) {
        if (ruleRows[k]->realState) {
            names += (names.empty() ? "" : " or ") + std::string(ruleRows[k]->name);
        }
    }
    return names;
}

// The beta of a network of neurons when none is given: 1 / sqrt(neurons).
double betaDefault(std::int64_t neurons) { return 1.0 / std::sqrt(static_cast<double>(neurons)); }

// A rule whose state is real: its betas within their limits, its steps
// within theirs, either given only where some rule of rules reads it; the
// sync order alone under a rule that takes no other.
void checkRealState(const std::vector<double>& betas, bool listed,
                    const std::optional<std::int64_t>& steps,
                    const std::vector<UpdateOrder>& updates,
                    const std::vector<RecallChoice>& rules) {
    for (const double beta : betas) {
        checkReal(PlanField::beta, beta, listed);
    }
    if (steps) {
        checkWhole(PlanField::steps, *steps);
    }
    // One rule that reads beta and steps is enough; a sweep may mix it with rules that do not, and
    // checkRealAxes then limits how many betas go with the mixture.
    bool reads = false;
    for (const RecallChoice& rule : rules) {
        reads = reads || rule.rule->realState;
    }
    for (const PlanField field : {PlanField::beta, PlanField::steps}) {
        const bool given = field == PlanField::beta ? !betas.empty() : steps.has_value();
        if (given && !reads) {
            // The sentence names the first rule of the list, so rules must not be empty here.
            // checkSweepUnread refuses an empty list before it calls this, and the callers for a
            // run pass one rule.
            planRefuse(field, marker(field) + " is read under the rule " + realRuleNames() +
                                  " alone, not under " + choiceRuleName(rules.front()));
        }
    }
    // updates holds what the plan asked for, and is empty when it asked for nothing. An order
    // filled in by default is therefore not refused here; planOrder turns it into sync later.
    for (const RecallChoice& rule : rules) {
        for (const UpdateOrder update : updates) {
            if (rule.rule->orderWhy != nullptr && update != UpdateOrder::sync) {
                planRefuse(PlanField::update, "{update} " + std::string(choiceUpdateName(update)) +
                                                  " does not go with {rule} " +
                                                  choiceRuleName(rule) + ", which updates in the " +
                                                  "sync order alone: " + rule.rule->orderWhy);
            }
        }
    }
}

// The value of a whole field that the plan gave, or its row's default for
// a run; a field with neither was not given where it must be.
std::int64_t wholeGiven(const std::optional<std::int64_t>& given, PlanField field) {
    if (given) {
        return *given;
    }
    // Defaults are kept as text in the rows, so they are parsed here just as a word from a host
    // would be. A null default is what makes the field one that must be given.
    const char* fallback = planRow(field).runDefault;
    if (fallback == nullptr) {
        planRefuse(field, marker(field) + ": no value was given");
    }
    return wordsWhole(fallback, field);
}

// A sweep's whole list of field as given, or its row's default.
PlanList listGiven(const std::optional<PlanList>& given, PlanField field) {
    // A field passed here must have a sweepDefault in its row, because the text is parsed without
    // a test for null.
    return given ? *given : wordsList(planRow(field).sweepDefault, field);
}

// A sweep's seeds FIRST and LAST as given, each of them, or the default's.
void seedsGiven(const SweepPlan& plan, std::int64_t* first, std::int64_t* last) {
    // The default pair is written first and each end is then replaced on its own. A plan that
    // gives FIRST alone keeps the default's LAST, so the pair can come out backwards, and
    // checkSweepUnread tests the direction on the merged result.
    wordsSeeds(planRow(PlanField::seeds).sweepDefault, first, last);
    *first = plan.firstSeed.value_or(*first);
    *last = plan.lastSeed.value_or(*last);
}

// The sweeps of a recall above 0: as given, or the default.
int sweepsGiven(const std::optional<std::int64_t>& given) {
    // Narrowing to int relies on checkHeat having held a given value to the row's limits; the
    // functions that call this run that check first.
    return static_cast<int>(
        given ? *given : wordsWhole(planRow(PlanField::sweeps).runDefault, PlanField::sweeps));
}

// The network of a plan: its size, its pictures' count and name.
struct PlanNetwork {
    std::int64_t rows;
    std::int64_t columns;
    std::int64_t pictures;  // 0 while pictures given are not read yet
    std::string named;      // the pictures' name, or empty for a size
};

PlanNetwork networkOf(const std::optional<PlanPictures>& pictures,
                      const std::optional<PlanSize>& size, std::int64_t random) {
    // Given pictures win over the size and the random count. Dividing by cells needs rows and
    // columns of at least 1, and a count without remainder needs whole pictures: both hold after
    // checkRead, which the two planCheck functions call first.
    if (pictures) {
        const std::int64_t cells = pictures->rows * pictures->columns;
        return {pictures->rows, pictures->columns,
                static_cast<std::int64_t>(pictures->cells.size()) / cells, pictures->name};
    }
    // The default size is parsed even when a size was given, so that the reference below has a
    // named object to bind to in either case. A sweep uses the run's default as well.
    const PlanSize fallback = wordsSize(planRow(PlanField::size).runDefault);
    const PlanSize& sized = size ? *size : fallback;
    return {sized.rows, sized.columns, random, ""};
}

// The cues of a run: read, of the network's size, 1 to K grids, each cell
// +1, -1 or 0, and no unknown cell under a rule that takes none.
void checkCue(const PlanPictures& cue, const PlanNetwork& network, const RecallChoice& rule) {
    const std::int64_t cells = cue.rows * cue.columns;
    // Also keeps the division for the count below from dividing by zero.
    if (cue.cells.empty() || cells == 0) {
        planRefuse(PlanField::cue, "{cue}: no cues were given");
    }
    if (cue.rows != network.rows || cue.columns != network.columns) {
        planRefuse(PlanField::cue, "{cue}: cues of " + std::to_string(cue.rows) + " x " +
                                       std::to_string(cue.columns) + " for a network of " +
                                       std::to_string(network.rows) + " x " +
                                       std::to_string(network.columns));
    }
    const auto count = static_cast<std::int64_t>(cue.cells.size()) / cells;
    // Fewer cues than stored pictures are accepted; only more are refused.
    if (count > network.pictures) {
        planRefuse(PlanField::cue, "{cue}: " + std::to_string(count) + " cues for " +
                                       std::to_string(network.pictures) +
                                       " stored pictures: one at most for each");
    }
    bool unknown = false;
    for (const int cell : cue.cells) {
        if (cell < -1 || cell > 1) {
            planRefuse(PlanField::cue, "{cue}: a cell is neither +1, -1 nor 0");
        }
        unknown = unknown || cell == 0;
    }
    // Waits until the loop has ended, so that a cell outside -1 to 1 is reported ahead of the
    // rule's objection to unknown cells.
    if (unknown) {
        planUnknownCells(rule);
    }
}

// The checks of a run up to its pictures given, which may not be read yet.
void checkRunUnread(const RunPlan& plan) {
    // The first entry spells out std::pair to fix the element type, and the braces after it
    // convert to it. wholeGiven refuses a missing value that has no default, so each of these four
    // fields has a value once the loop is through, and defaults pass the same limits as given
    // values.
    for (const auto& [field, value] : {std::pair{PlanField::iterations, plan.iterations},
                                       {PlanField::noiseLevel, plan.noiseLevel},
                                       {PlanField::noiseIterations, plan.noiseIterations},
                                       {PlanField::seed, plan.seed}}) {
        checkWhole(field, wholeGiven(value, field));
    }
    if (plan.randomPictures) {
        checkWhole(PlanField::randomPictures, *plan.randomPictures);
    }
    // A run's single value is passed as a list of none or one, so that runs and sweeps share the
    // checks. The empty list means "not given", which differs from a list holding 0.
    const std::vector<double> temperatures =
        plan.temperature ? std::vector<double>{*plan.temperature} : std::vector<double>{};
    checkHeat(temperatures, false, plan.sweeps, plan.anneal, {plan.rule.value_or(RecallChoice{})});
    checkRealState(
        plan.beta ? std::vector<double>{*plan.beta} : std::vector<double>{}, false, plan.steps,
        plan.update ? std::vector<UpdateOrder>{*plan.update} : std::vector<UpdateOrder>{},
        {plan.rule.value_or(RecallChoice{})});
    // A cue already states which of its cells are unknown, with 0, so drawing known cells or
    // hiding a half cannot be combined with it. With both given, known is the one named.
    if (plan.cue && (plan.known || plan.hide)) {
        planRefuse(PlanField::cue, plan.known ? "{cue} excludes {known}" : "{cue} excludes {hide}");
    }
    // A run's clamping may be given alone: a copy or a cue of its own may
    // have unknown cells.
    checkPartial(plan.known ? std::vector<std::int64_t>{*plan.known} : std::vector<std::int64_t>{},
                 false, plan.hide, false, {plan.rule.value_or(RecallChoice{})});
    if (plan.size) {
        checkSize(*plan.size);
    }
    checkSources(plan.pictures.has_value(), plan.randomPictures.has_value(), plan.size.has_value());
}

// A sweep's axes that a rule whose state is real and the other rules do
// not share: its rows would repeat for more than one iterations, which it
// does not read, or the others' for more than one beta.
void checkRealAxes(const SweepPlan& plan, const std::vector<RecallChoice>& rules) {
    bool real = false;
    bool other = false;
    std::string otherName;
    for (const RecallChoice& rule : rules) {
        // Notes whether the list holds both kinds of rule, and the name of the first rule without
        // a real state for the sentence on beta.
        real = real || rule.rule->realState;
        if (!rule.rule->realState && !other) {
            other = true;
            otherName = choiceRuleName(rule);
        }
    }
    // Counts the values that the list makes, not its ranges: 10:30:10 counts as 3 and is refused.
    // Expanding it here relies on checkList having passed it, as an unchecked step could keep
    // planValues from ending.
    if (real && plan.iterations && planValues(*plan.iterations).size() > 1) {
        planRefuse(PlanField::iterations, "{iterations}: the rule " + realRuleNames() +
                                              " does not read them, and its rows would repeat " +
                                              "for each: give one at most");
    }
    // Several betas are fine while every rule has a real state, since each then gives rows of its
    // own.
    if (real && other && plan.betas && plan.betas->size() > 1) {
        planRefuse(PlanField::beta, "{beta}: the rule " + otherName +
                                        " does not read it, and its rows would repeat for each: " +
                                        "give one, or sweep " + realRuleNames() + " alone");
    }
}

// The checks of a sweep up to its pictures given, which may not be read yet.
void checkSweepUnread(const SweepPlan& plan) {
    // The inner braces make a list of one default choice rather than an empty list, so that the
    // checks below have a rule to look at when the plan names none.
    const std::vector<RecallChoice> rules = plan.rules.value_or(std::vector<RecallChoice>{{}});
    for (const RecallChoice& rule : rules) {
        checkDegree(rule);
    }
    // Must stay ahead of checkRealState, which reads the first rule of the list.
    if (rules.empty()) {
        planRefuse(PlanField::rule, "{rule}: the list is empty");
    }
    if (plan.updates && plan.updates->empty()) {
        planRefuse(PlanField::update, "{update}: the list is empty");
    }
    // The pairs hold pointers to the plan's optional lists, so the lists are not copied into the
    // array. A list that was not given is checked as its row's default.
    for (const auto& [field, list] : {std::pair{PlanField::iterations, &plan.iterations},
                                      {PlanField::noiseLevel, &plan.noise},
                                      {PlanField::noiseIterations, &plan.noiseIterations}}) {
        checkList(field, listGiven(*list, field));
    }
    std::int64_t first = 0;
    std::int64_t last = 0;
    seedsGiven(plan, &first, &last);
    for (const std::int64_t seed : {first, last}) {
        checkWhole(PlanField::seeds, seed, "seed ");
    }
    // Both ends are within their limits by now, so what remains to be refused is a range such as
    // 9:3.
    if (first > last) {
        planRefuse(PlanField::seeds, "{seeds}: seeds '" + std::to_string(first) + ":" +
                                         std::to_string(last) +
                                         "' run backwards: FIRST is above LAST");
    }
    // Further down, value_or turns a list that was not given into an empty one. A list given as
    // empty has to be refused before that, or the two could not be told apart; beta, known and
    // clamp are treated alike.
    if (plan.temperatures && plan.temperatures->empty()) {
        planRefuse(PlanField::temperature, "{temperature}: the list is empty");
    }
    checkHeat(plan.temperatures.value_or(std::vector<double>{}), true, plan.sweeps, plan.anneal,
              rules);
    if (plan.betas && plan.betas->empty()) {
        planRefuse(PlanField::beta, "{beta}: the list is empty");
    }
    checkRealState(plan.betas.value_or(std::vector<double>{}), true, plan.steps,
                   plan.updates.value_or(std::vector<UpdateOrder>{}), rules);
    checkRealAxes(plan, rules);
    if (plan.known && plan.known->empty()) {
        planRefuse(PlanField::known, "{known}: the list is empty");
    }
    if (plan.clamps && plan.clamps->empty()) {
        planRefuse(PlanField::clamp, "{clamp}: the list is empty");
    }
    std::vector<std::int64_t> known;
    if (plan.known) {
        // The list is checked before it is expanded, since planValues needs a step of at least 1.
        // The single values are then needed because 50:100:25 makes 50 and 75, which leave cells
        // unknown, besides 100.
        checkList(PlanField::known, *plan.known);
        for (const int percent : planValues(*plan.known)) {
            known.push_back(percent);
        }
    }
    checkPartial(known, true, plan.hide, plan.clamps.has_value(), rules);
    if (plan.size) {
        checkSize(*plan.size);
    }
    checkSources(plan.pictures.has_value(), plan.randomPictures.has_value(), plan.size.has_value());
    if (plan.randomPictures) {
        checkList(PlanField::randomPictures, *plan.randomPictures);
    }
}

// The pictures given, which must be read by now.
void checkRead(const std::optional<PlanPictures>& pictures) {
    // checkPictures lets an empty list of cells through, so emptiness is refused here, where the
    // pictures must be there.
    if (pictures && pictures->cells.empty()) {
        planRefuse(PlanField::pictures, "{pictures}: no pictures were given");
    }
    if (pictures) {
        checkPictures(*pictures);
    }
}

}  // namespace

// Does not return: the first broken rule ends the whole check, and the lines after a refusal rely
// on that. The sentence keeps its {field} markers, so the same fault can later be worded for any
// host by planFaultText.
void planRefuse(PlanField field, const std::string& sentence, bool inList) {
    throw PlanRefused(PlanFault{field, sentence, inList});
}

std::string planFaultText(const PlanFault& fault, PlanHost host) {
    std::string text = fault.sentence;
    for (int f = 0; f < planFieldCount; ++f) {
        const auto field = static_cast<PlanField>(f);
        const std::string mark = marker(field);
        // With replay's word ITERATIONS, "{iterations}: 0 is outside 1 to 20000" becomes
        // "ITERATIONS: 0 is outside 1 to 20000". The search resumes behind the inserted word, so
        // that a word is not searched for the same marker again. A host needs a non-null word for
        // any field whose marker can reach it, even where its key is null.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            const std::string word = planWord(field, host);
            text.replace(at, mark.size(), word);
            at += word.size();
        }
    }
    return text;
}

// Six significant digits, which can round the value. That suits limits; a value that must be shown
// as given goes through planRealExact.
std::string planRealText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string planRealExact(double value) {
    // Infinities and not-a-number are answered first because the code below looks for the
    // exponent's 'e', which their printed forms lack.
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    }
    // The fewest significant digits that read back as the value, as
    // d.ddde[-]x: the digits, then the decimal exponent.
    char text[40];
    // 17 significant digits are enough to read any IEEE double back, so the loop ends with an
    // exact text. 0.1 stops at one digit, "1e-01", while 0.1 + 0.2 needs all 17. The precision is
    // digits - 1 because one digit stands before the point.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    const std::string scientific = text;
    const std::size_t e = scientific.find('e');
    // atoi takes the sign and the leading zero that printf writes, so "2.5e-07" gives -7.
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const bool negative = scientific[0] == '-';
    std::string digits;
    // Drops the sign and the point: "-2.5e-07" leaves the digits "25". Since the loop above
    // stopped at the fewest digits, 1500 leaves "15" and its zeros have to be put back below.
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits += scientific[i];
        }
    }
    const std::string sign = negative ? "-" : "";
    // Exponents from -5 to 6 are written out in full: 0.00001 and 1000000 stay as they are, while
    // 10000000 becomes "1e7".
    if (exponent < -5 || exponent > 6) {
        // 1e9, 2.5e-7: as people write numbers far from 1.
        return sign + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") +
               "e" + std::to_string(exponent);
    }
    // For 0.05 the digits are "5" and the exponent is -2, so one zero goes between the point and
    // the digits.
    if (exponent < 0) {
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    // The number of digits before the point. 1500 has digits "15" and exponent 3, so point is 4
    // and two zeros are added; 12.5 has digits "125" and exponent 1, so the point goes in after
    // two digits.
    const auto point = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= point) {
        return sign + digits + std::string(point - digits.size(), '0');
    }
    return sign + digits.substr(0, point) + "." + digits.substr(point);
}

std::string choiceRuleName(const RecallChoice& choice) {
    // The degree is added only for a rule that takes one, giving "name:3" for degree 3; this is
    // the form that the refusals show.
    const RuleRow& rule = *choice.rule;
    return rule.degreeHigh > 0 ? std::string(rule.name) + ":" + std::to_string(choice.degree)
                               : std::string(rule.name);
}

const char* choiceUpdateName(UpdateOrder update) {
    // Any order other than sync is called "random", so a further order would need a case of its
    // own here.
    return update == UpdateOrder::sync ? "sync" : "random";
}

std::string planNoRule(const std::string& name) {
    return "'" + name + "' is not a rule: " + ruleNames();
}

void planNetwork(std::int64_t rows, std::int64_t columns, std::int64_t pictures,
                 const RecallChoice& choice, const std::string& named) {
    // Comes first so that rows * columns, formed further down, is known to be small enough.
    checkSize({rows, columns});
    const PlanFieldRow& limit = planRow(PlanField::pictures);
    if (pictures < limit.low || pictures > limit.high) {
        // An empty name means that the network came from a size, so the fault belongs to the
        // random pictures; otherwise it belongs to the pictures given.
        const PlanField field = named.empty() ? PlanField::randomPictures : PlanField::pictures;
        planRefuse(field,
                   marker(field) + ": " +
                       (pictures < limit.low ? std::string("no pictures to store")
                                             : std::to_string(pictures) + " pictures, more than " +
                                                   std::to_string(limit.high)));
    }
    checkDegree(choice);
    const RuleRow& rule = *choice.rule;
    const std::int64_t neurons = rows * columns;
    // A rule may hold fewer neurons than the size limit allows, so a size that checkSize accepts
    // can still be refused here, with the rule as the field at fault.
    if (neurons > rule.neuronMost) {
        // The name "pictures" is the general one that planRecord passes when it has no file's
        // name; it is worded "the pictures have" to avoid "the pictures of pictures have".
        const std::string network = named.empty() ? "{size} " + sizeText(rows, columns) + " has"
                                    : named == "pictures" ? std::string("the pictures have")
                                                          : "the pictures of " + named + " have";
        planRefuse(PlanField::rule, "{rule} " + choiceRuleName(choice) + " " + rule.keepsWhat +
                                        " for at most " + std::to_string(rule.neuronMost) +
                                        " neurons; " + network + " " + std::to_string(neurons));
    }
}

UpdateOrder planOrder(const RuleRow* rule, UpdateOrder asked) {
    // Changes the order without a word. An order that a plan asked for and the rule cannot take
    // has been refused by checkRealState before, so in a checked plan this replaces the default.
    return rule->orderWhy != nullptr ? UpdateOrder::sync : asked;
}

void planUnknownCells(const RecallChoice& rule) {
    if (rule.rule->unknownWhy != nullptr) {
        planRefuse(PlanField::rule, "{rule} " + choiceRuleName(rule) +
                                        " takes no unknown cells: " + rule.rule->unknownWhy);
    }
}

void planRecord(const NeuroElement* element) {
    const RunChoice& choice = element->choice;
    const RunAnswers& answers = element->answers;
    // Applies the same limits to a record that is already filled, from the record's own fields.
    // Whether patternChosen is set decides if a fault speaks of given or of random pictures.
    planNetwork(element->rows, element->columns, choice.patternCount,
                {answers.rule, answers.degree, answers.update},
                choice.patternChosen != nullptr ? "pictures" : "");
}

// Fills in what a recall needs and takes the rule from its caller, not from recall.rule. Pictures,
// size, cue, noise, known and hide are not looked at here, and the noise, known and hide answers
// keep the defaults of RunAnswers.
RunAnswers planRecall(const RunPlan& recall, const RecallChoice& rule) {
    RunAnswers answers;
    answers.iterations = static_cast<int>(wholeGiven(recall.iterations, PlanField::iterations));
    checkWhole(PlanField::iterations, answers.iterations);
    const std::int64_t seed = wholeGiven(recall.seed, PlanField::seed);
    checkWhole(PlanField::seed, seed);
    const std::vector<double> temperatures =
        recall.temperature ? std::vector<double>{*recall.temperature} : std::vector<double>{};
    checkHeat(temperatures, false, recall.sweeps, recall.anneal, {rule});
    answers.seed = static_cast<unsigned>(seed);
    answers.rule = rule.rule;
    answers.degree = rule.degree;
    answers.update = recall.update.value_or(UpdateOrder::random);
    answers.temperature = recall.temperature.value_or(0);
    answers.sweeps = sweepsGiven(recall.sweeps);
    answers.anneal = recall.anneal.value_or(0);
    answers.clamp =
        recall.clamp.value_or(wordsOnOff(planRow(PlanField::clamp).runDefault, PlanField::clamp));
    // Is given recall.update, not answers.update: the latter already holds the default random
    // order, which would be refused under a rule that takes sync alone. planOrder settles that
    // default right after.
    checkRealState(
        recall.beta ? std::vector<double>{*recall.beta} : std::vector<double>{}, false,
        recall.steps,
        recall.update ? std::vector<UpdateOrder>{*recall.update} : std::vector<UpdateOrder>{},
        {rule});
    answers.update = planOrder(rule.rule, answers.update);
    // Without a beta the record takes 1 / sqrt of its own count.
    answers.beta = rule.rule->realState ? recall.beta.value_or(0) : 0;
    // Without steps given the answer is 0, and a rule without a real state gets 0 for both beta
    // and steps.
    answers.steps = rule.rule->realState ? static_cast<int>(recall.steps.value_or(0)) : 0;
    return answers;
}

void planCheckUnread(const RunPlan& plan) {
    checkRunUnread(plan);
    // Empty cells mean that the pictures are named but not read yet; in that case they are left to
    // planCheck, which refuses them if they are still empty.
    if (plan.pictures && !plan.pictures->cells.empty()) {
        checkPictures(*plan.pictures);
    }
}

RunChecked planCheck(const RunPlan& plan) {
    // The order matters: networkOf divides by the pictures' cells, which checkRead has to have
    // passed, and checkCue compares with the network that results.
    checkRunUnread(plan);
    checkRead(plan.pictures);
    const PlanNetwork network =
        networkOf(plan.pictures, plan.size, plan.randomPictures.value_or(pictureCount));
    const RecallChoice rule = plan.rule.value_or(wordsRule(planRow(PlanField::rule).runDefault));
    planNetwork(network.rows, network.columns, network.pictures, rule, network.named);
    if (plan.cue) {
        checkCue(*plan.cue, network, rule);
    }
    RunChecked checked;
    // The plan is copied into the result, so that the cells that store() points to belong to the
    // result and not to the caller's plan.
    checked.plan = plan;
    checked.rows = static_cast<int>(network.rows);
    checked.columns = static_cast<int>(network.columns);
    checked.pictures = static_cast<int>(network.pictures);
    RunAnswers& answers = checked.answers;
    // These three are read straight from the plan. That rests on their rows having no run default,
    // for then checkRunUnread has refused a plan that lacks one of them.
    answers.iterations = static_cast<int>(*plan.iterations);
    answers.noiseLevel = static_cast<int>(*plan.noiseLevel);
    answers.noiseIterations = static_cast<int>(*plan.noiseIterations);
    answers.seed = static_cast<unsigned>(wholeGiven(plan.seed, PlanField::seed));
    answers.rule = rule.rule;
    answers.degree = rule.degree;
    answers.update = plan.update.value_or(wordsUpdate(planRow(PlanField::update).runDefault));
    answers.temperature = plan.temperature.value_or(
        wordsReal(planRow(PlanField::temperature).runDefault, PlanField::temperature));
    answers.sweeps = sweepsGiven(plan.sweeps);
    answers.anneal = plan.anneal.value_or(0);
    answers.known = static_cast<int>(wholeGiven(plan.known, PlanField::known));
    answers.hide = plan.hide.value_or(HiddenHalf::none);
    answers.clamp =
        plan.clamp.value_or(wordsOnOff(planRow(PlanField::clamp).runDefault, PlanField::clamp));
    answers.update = planOrder(rule.rule, answers.update);
    if (rule.rule->realState) {
        // The default depends on the network's size: 10 x 10 has 100 neurons and gives 0.1. Under
        // other rules beta and steps keep the defaults of RunAnswers.
        answers.beta = plan.beta.value_or(betaDefault(network.rows * network.columns));
        answers.steps = static_cast<int>(plan.steps.value_or(0));
    }
    return checked;
}

PlanStore RunChecked::store() const {
    PlanStore store;
    store.count = pictures;
    store.rows = rows;
    store.columns = columns;
    store.random = plan.randomPictures.has_value();
    // Points into this object's own plan, so the returned store is good only while this object
    // lives and its pictures stay unchanged. Without given pictures it is null.
    store.cells = plan.pictures ? plan.pictures->cells.data() : nullptr;
    return store;
}

void planCheckUnread(const SweepPlan& plan) {
    checkSweepUnread(plan);
    if (plan.pictures && !plan.pictures->cells.empty()) {
        checkPictures(*plan.pictures);
    }
}

SweepChecked planCheck(const SweepPlan& plan) {
    checkSweepUnread(plan);
    checkRead(plan.pictures);
    SweepChecked checked;
    checked.rules = plan.rules.value_or(
        std::vector<RecallChoice>{wordsRule(planRow(PlanField::rule).sweepDefault)});
    checked.updates = plan.updates.value_or(wordsUpdates(planRow(PlanField::update).sweepDefault));
    // Every rule against the network: the pictures', or the largest K listed.
    std::int64_t most = pictureCount;
    if (plan.randomPictures) {
        // Starts from 0 rather than from the default count, which could otherwise outweigh a list
        // of smaller numbers. The last of each range is an upper bound of its values: 1:10:4 makes
        // 1, 5 and 9.
        most = 0;
        for (const PlanRange& range : *plan.randomPictures) {
            most = std::max(most, range.last);
        }
    }
    const PlanNetwork network = networkOf(plan.pictures, plan.size, most);
    // Each rule is tried, as each may have its own limit of neurons and one refusal stops the
    // sweep before any of it is returned.
    for (const RecallChoice& rule : checked.rules) {
        planNetwork(network.rows, network.columns, network.pictures, rule, network.named);
    }
    checked.choiceColumns = plan.rules.has_value() || plan.updates.has_value();
    checked.iterations = planValues(listGiven(plan.iterations, PlanField::iterations));
    checked.noiseLevels = planValues(listGiven(plan.noise, PlanField::noiseLevel));
    checked.noiseIterations =
        planValues(listGiven(plan.noiseIterations, PlanField::noiseIterations));
    std::int64_t first = 0;
    std::int64_t last = 0;
    seedsGiven(plan, &first, &last);
    checked.firstSeed = static_cast<std::uint32_t>(first);
    checked.lastSeed = static_cast<std::uint32_t>(last);
    checked.randomPictures = plan.randomPictures.has_value();
    checked.rows = static_cast<int>(network.rows);
    checked.columns = static_cast<int>(network.columns);
    if (plan.pictures) {
        checked.pictureFile = plan.pictures->name;
        checked.chosen = plan.pictures->cells;
        checked.pictures = {static_cast<int>(network.pictures)};
    } else if (plan.randomPictures) {
        checked.pictures = planValues(*plan.randomPictures);
    } else {
        checked.pictures = {pictureCount};
    }
    if (plan.temperatures) {
        checked.temperatures = *plan.temperatures;
        checked.temperatureColumn = true;
    }
    checked.sweeps = sweepsGiven(plan.sweeps);
    checked.anneal = plan.anneal.value_or(0);
    // True when any part of the sweep has heat, by annealing or by one temperature above 0; a list
    // holding nothing but 0 leaves it false.
    checked.nearestColumn = checked.anneal > 0;
    for (const double temperature : checked.temperatures) {
        checked.nearestColumn = checked.nearestColumn || temperature > 0;
    }
    // Given pictures or a default of another size also turn this on, not just a size that the plan
    // states.
    checked.sizeColumn =
        plan.size.has_value() || checked.rows != rowCount || checked.columns != columnCount;
    checked.known = planValues(listGiven(plan.known, PlanField::known));
    checked.hide = plan.hide.value_or(HiddenHalf::none);
    checked.clamps = plan.clamps.value_or(
        std::vector<bool>{wordsOnOff(planRow(PlanField::clamp).sweepDefault, PlanField::clamp)});
    checked.partialColumns = plan.known.has_value() || plan.hide.has_value();
    for (const RecallChoice& rule : checked.rules) {
        checked.realColumns = checked.realColumns || rule.rule->realState;
    }
    if (checked.realColumns) {
        // One default beta for the whole sweep, taken from the network's size, which is the same
        // for each number of pictures listed.
        checked.betas =
            plan.betas.value_or(std::vector<double>{betaDefault(network.rows * network.columns)});
        checked.steps = static_cast<int>(plan.steps.value_or(0));
        // Its rows would repeat for each of the default iterations.
        checked.iterations.resize(1);
        bool allReal = true;
        for (const RecallChoice& rule : checked.rules) {
            allReal = allReal && rule.rule->realState;
        }
        // With no other kind of rule in the sweep, several orders would repeat the same rows, so
        // sync alone is kept. A mixed sweep keeps its orders for the rules that read them.
        if (allReal) {
            checked.updates = {UpdateOrder::sync};
        }
    }
    return checked;
}

PlanStore SweepChecked::store(int count) const {
    PlanStore store;
    store.count = count;
    store.rows = rows;
    store.columns = columns;
    store.random = randomPictures;
    // The cells belong to this object, so the store must not outlive it. The count comes from the
    // caller because one sweep may go through several numbers of pictures.
    store.cells = chosen.empty() ? nullptr : chosen.data();
    return store;
}

std::vector<int> planValues(const PlanList& list) {
    std::vector<int> values;
    for (const PlanRange& range : list) {
        // Needs a step of at least 1, which checkList ensures. v is 64 bits wide, so stepping past
        // a last value near the int limit does not overflow. Ranges are expanded in the order
        // written and duplicates stay: 5,1:7:3 gives 5, 1, 4, 7.
        for (std::int64_t v = range.first; v <= range.last; v += range.step) {
            values.push_back(static_cast<int>(v));
        }
    }
    return values;
}

void planApply(NeuroElement* element, const RunAnswers& answers, const PlanStore& store) {
    element->answers = answers;
    element->trainIter = answers.iterations;
    // The two noise answers enter the record as one product: 10 percent over 3 rounds gives 30.
    // Nothing is checked here, so the answers must come from a check above.
    element->levelNoise = answers.noiseLevel * answers.noiseIterations;
    RunChoice& choice = element->choice;
    choice.source = RandSource::own;
    choice.report = nullptr;
    choice.patternCount = store.count;
    // Just the pointer is taken, so the cells behind the store have to stay alive for as long as
    // the record uses them.
    choice.patternChosen = store.cells;
    choice.patternRandom = store.random;
    element->rows = store.rows;
    element->columns = store.columns;
}
