// The one check of a run's and a sweep's limits, and the sentences that
// say what a plan breaks.
#include "plan/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// The markers of the fields, in the order of PlanField.
const char* const markers[planFieldCount] = {
    "{iterations}", "{noiseLevel}", "{noiseIterations}", "{seed}",
    "{seeds}",      "{pictures}",   "{randomPictures}",  "{size}",
    "{rule}",       "{update}",     "{lists}",           "{temperature}",
    "{sweeps}",     "{anneal}",
};

std::string marker(PlanField field) { return markers[static_cast<int>(field)]; }

PlanFault fault(PlanField field, const std::string& sentence, bool inList = false) {
    return {field, sentence, inList};
}

// "V is outside L to H" for a value of field beyond its limit, as "{field}: ...".
std::optional<PlanFault> checkWhole(PlanField field, std::int64_t value, const char* what = "",
                                    bool inList = false) {
    const PlanLimit limit = planLimit(field);
    if (value >= limit.low && value <= limit.high) {
        return std::nullopt;
    }
    return fault(field,
                 marker(field) + ": " + what + std::to_string(value) + " is outside " +
                     std::to_string(limit.low) + " to " + std::to_string(limit.high),
                 inList);
}

// A list's ranges: each first and last within the field's limit, each step
// from 1 (a step beyond the limit leaves the first alone), none backwards.
std::optional<PlanFault> checkList(PlanField field, const PlanList& list) {
    const PlanLimit limit = planLimit(field);
    for (const PlanRange& range : list) {
        for (const std::int64_t end : {range.first, range.last}) {
            if (auto bad = checkWhole(field, end, "", true)) {
                return bad;
            }
        }
        if (range.step < 1 || range.step > limit.high) {
            return fault(field,
                         marker(field) + ": step " + std::to_string(range.step) +
                             " is outside 1 to " + std::to_string(limit.high),
                         true);
        }
        if (range.first > range.last) {
            return fault(field, marker(field) + ": '" + std::to_string(range.first) + ":" +
                                    std::to_string(range.last) +
                                    "' runs backwards: FIRST is above LAST");
        }
    }
    if (list.empty()) {
        return fault(field, marker(field) + ": the list is empty");
    }
    return std::nullopt;
}

// The size as "RxC".
std::string sizeText(std::int64_t rows, std::int64_t columns) {
    return std::to_string(rows) + "x" + std::to_string(columns);
}

// A size of random pictures: rows and columns from 1, at most neuronMax cells.
std::optional<PlanFault> checkSize(const PlanSize& size) {
    const std::string text = sizeText(size.rows, size.columns);
    if (size.rows < 1 || size.columns < 1) {
        return fault(PlanField::size,
                     "{size}: " + text + " has no cells: rows and columns begin at 1");
    }
    // Either side past neuronMax is past it whatever the other is; the
    // product is only formed below that, where it cannot overflow.
    if (size.rows > neuronMax || size.columns > neuronMax || size.rows * size.columns > neuronMax) {
        const std::string most = std::to_string(neuronMax);
        const std::string neurons =
            size.rows > neuronMax || size.columns > neuronMax
                ? "more than " + most + " neurons"
                : std::to_string(size.rows * size.columns) + " neurons, more than " + most;
        return fault(PlanField::size, "{size}: " + text + " is " + neurons + " (128x128)");
    }
    return std::nullopt;
}

// What pictures given, random pictures and a size may go together: pictures
// given exclude the others, and a size needs random pictures.
std::optional<PlanFault> checkSources(bool given, bool random, bool sized) {
    if (given && random) {
        return fault(PlanField::pictures, "{pictures} excludes {randomPictures}");
    }
    if (given && sized) {
        return fault(PlanField::pictures, "{pictures} excludes {size}");
    }
    if (sized && !random) {
        return fault(PlanField::size, "{size} requires {randomPictures}");
    }
    return std::nullopt;
}

// The pictures given, once read: K within its limit, every picture as large
// as its size says.
std::optional<PlanFault> checkPictures(const PlanPictures& pictures) {
    if (pictures.rows < 1 || pictures.columns < 1 || pictures.rows > neuronMax ||
        pictures.columns > neuronMax || pictures.rows * pictures.columns > neuronMax) {
        return fault(PlanField::pictures, "{pictures}: pictures of " +
                                              std::to_string(pictures.rows) + " x " +
                                              std::to_string(pictures.columns) + " are not 1 to " +
                                              std::to_string(neuronMax) + " cells (128x128)");
    }
    const auto cells = static_cast<std::size_t>(pictures.rows * pictures.columns);
    if (pictures.cells.size() % cells != 0) {
        return fault(PlanField::pictures, "{pictures}: the cells do not make whole pictures of " +
                                              std::to_string(pictures.rows) + " x " +
                                              std::to_string(pictures.columns));
    }
    for (const int cell : pictures.cells) {
        if (cell != 1 && cell != -1) {
            return fault(PlanField::pictures, "{pictures}: a cell is neither +1 nor -1");
        }
    }
    return std::nullopt;
}

// A real value of field beyond its limit (not a number included), as
// "{field}: V is outside L to H".
std::optional<PlanFault> checkReal(PlanField field, double value, bool inList = false) {
    const PlanRealLimit limit = planRealLimit(field);
    const bool above = limit.lowOpen ? value > limit.low : value >= limit.low;
    if (above && value <= limit.high) {
        return std::nullopt;
    }
    return fault(field,
                 marker(field) + ": " + planRealExact(value) + " is outside " +
                     planRealText(limit.low) + (limit.lowOpen ? " (not included)" : "") + " to " +
                     planRealText(limit.high),
                 inList);
}

// A recall's heat: temperatures within their limit, or an annealing one,
// not both; sweeps within theirs, and only where there is heat; no heat
// under a rule whose energies have no usable scale (exp: some 500 bits).
std::optional<PlanFault> checkHeat(const std::vector<double>& temperatures, bool listed,
                                   const std::optional<std::int64_t>& sweeps,
                                   const std::optional<double>& anneal,
                                   const std::vector<RecallChoice>& rules) {
    bool hot = false;
    for (const double temperature : temperatures) {
        if (auto bad = checkReal(PlanField::temperature, temperature, listed)) {
            return bad;
        }
        hot = hot || temperature > 0;
    }
    if (anneal) {
        if (!temperatures.empty()) {
            return fault(PlanField::temperature, "{temperature} excludes {anneal}");
        }
        if (auto bad = checkReal(PlanField::anneal, *anneal)) {
            return bad;
        }
        hot = true;
    }
    if (sweeps) {
        if (temperatures.empty() && !anneal) {
            return fault(PlanField::sweeps, "{sweeps} requires {temperature} or {anneal}");
        }
        if (auto bad = checkWhole(PlanField::sweeps, *sweeps)) {
            return bad;
        }
    }
    for (const RecallChoice& rule : rules) {
        if (hot && rule.rule->coldWhy != nullptr) {
            return fault(PlanField::rule,
                         "{rule} " + choiceRuleName(rule) +
                             " recalls at no temperature above 0: " + rule.rule->coldWhy);
        }
    }
    return std::nullopt;
}

// A rule's degree within the rule's degrees, where it takes them.
std::optional<PlanFault> checkDegree(const RecallChoice& choice) {
    const RuleRow& rule = *choice.rule;
    if (rule.degreeHigh > 0 &&
        (choice.degree < rule.degreeLow || choice.degree > rule.degreeHigh)) {
        return fault(PlanField::rule, "{rule}: " + planNoRule(choiceRuleName(choice)));
    }
    return std::nullopt;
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
    if (pictures) {
        const std::int64_t cells = pictures->rows * pictures->columns;
        return {pictures->rows, pictures->columns,
                static_cast<std::int64_t>(pictures->cells.size()) / cells, pictures->name};
    }
    if (size) {
        return {size->rows, size->columns, random, ""};
    }
    return {rowCount, columnCount, random, ""};
}

}  // namespace

std::string planFaultText(const PlanFault& fault, PlanWords words) {
    std::string text = fault.sentence;
    for (int f = 0; f < planFieldCount; ++f) {
        const std::string mark = markers[f];
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            const std::string word = words(static_cast<PlanField>(f));
            text.replace(at, mark.size(), word);
            at += word.size();
        }
    }
    return text;
}

const char* planPlainWords(PlanField field) {
    static const char* const words[planFieldCount] = {
        "the iterations",
        "the noise level",
        "the noise iterations",
        "the seed",
        "the seeds",
        "the pictures",
        "the random pictures",
        "the size",
        "the rule",
        "the update order",
        "the lists",
        "the temperature",
        "the sweeps",
        "the annealing temperature",
    };
    return words[static_cast<int>(field)];
}

PlanLimit planLimit(PlanField field) {
    switch (field) {
        case PlanField::iterations:
            return {trainIterMin, trainIterMax};
        case PlanField::noiseLevel:
            return {noiseLevelMin, noiseLevelMax};
        case PlanField::noiseIterations:
            return {noiseIterMin, noiseIterMax};
        case PlanField::seed:
        case PlanField::seeds:
            return {0, UINT32_MAX};
        case PlanField::pictures:
        case PlanField::randomPictures:
            return {1, pictureMax};
        case PlanField::size:
            return {1, neuronMax};
        case PlanField::rule:
        case PlanField::sweeps:
            return {1, 100000};
        case PlanField::update:
        case PlanField::lists:
        case PlanField::temperature:
        case PlanField::anneal:
            break;
    }
    return {0, 1};
}

PlanRealLimit planRealLimit(PlanField field) { return {0, 10, field == PlanField::anneal}; }

std::string planRealText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string planRealExact(double value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    }
    // The fewest significant digits that read back as the value, as
    // d.ddde[-]x: the digits, then the decimal exponent.
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    const std::string scientific = text;
    const std::size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const bool negative = scientific[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits += scientific[i];
        }
    }
    const std::string sign = negative ? "-" : "";
    if (exponent < -5 || exponent > 6) {
        // 1e9, 2.5e-7: as people write numbers far from 1.
        return sign + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") +
               "e" + std::to_string(exponent);
    }
    if (exponent < 0) {
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const auto point = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= point) {
        return sign + digits + std::string(point - digits.size(), '0');
    }
    return sign + digits.substr(0, point) + "." + digits.substr(point);
}

std::string choiceRuleName(const RecallChoice& choice) {
    const RuleRow& rule = *choice.rule;
    return rule.degreeHigh > 0 ? std::string(rule.name) + ":" + std::to_string(choice.degree)
                               : std::string(rule.name);
}

const char* choiceUpdateName(UpdateOrder update) {
    return update == UpdateOrder::sync ? "sync" : "random";
}

std::string planNoRule(const std::string& name) {
    return "'" + name + "' is not a rule: " + ruleNames();
}

void choiceApply(NeuroElement* element, const RecallChoice& choice) {
    element->choice.rule = choice.rule;
    element->choice.degree = choice.degree;
    element->choice.update = choice.update;
}

std::optional<PlanFault> planNetwork(std::int64_t rows, std::int64_t columns, std::int64_t pictures,
                                     const RecallChoice& choice, const std::string& named) {
    if (auto bad = checkSize({rows, columns})) {
        return bad;
    }
    if (pictures < 1 || pictures > pictureMax) {
        const PlanField field = named.empty() ? PlanField::randomPictures : PlanField::pictures;
        return fault(field, marker(field) + ": " +
                                (pictures < 1 ? std::string("no pictures to store")
                                              : std::to_string(pictures) + " pictures, more than " +
                                                    std::to_string(pictureMax)));
    }
    if (auto bad = checkDegree(choice)) {
        return bad;
    }
    const RuleRow& rule = *choice.rule;
    const std::int64_t neurons = rows * columns;
    if (neurons > rule.neuronMost) {
        const std::string network = named.empty() ? "{size} " + sizeText(rows, columns) + " has"
                                    : named == "pictures" ? std::string("the pictures have")
                                                          : "the pictures of " + named + " have";
        return fault(PlanField::rule, "{rule} " + choiceRuleName(choice) + " " + rule.keepsWhat +
                                          " for at most " + std::to_string(rule.neuronMost) +
                                          " neurons; " + network + " " + std::to_string(neurons));
    }
    return std::nullopt;
}

std::optional<PlanFault> planRecord(const NeuroElement* element) {
    const RunChoice& choice = element->choice;
    return planNetwork(element->rows, element->columns, choice.patternCount,
                       {choice.rule, choice.degree, choice.update},
                       choice.patternChosen != nullptr ? "pictures" : "");
}

std::optional<PlanFault> planRecall(const RunPlan& recall) {
    if (auto bad = checkWhole(PlanField::iterations, recall.iterations)) {
        return bad;
    }
    if (auto bad = checkWhole(PlanField::seed, recall.seed)) {
        return bad;
    }
    const std::vector<double> temperatures =
        recall.temperature ? std::vector<double>{*recall.temperature} : std::vector<double>{};
    return checkHeat(temperatures, false, recall.sweeps, recall.anneal, {recall.choice});
}

std::optional<PlanFault> planCheck(const RunPlan& plan, bool read) {
    for (const auto& [field, value] : {std::pair{PlanField::iterations, plan.iterations},
                                       {PlanField::noiseLevel, plan.noiseLevel},
                                       {PlanField::noiseIterations, plan.noiseIterations},
                                       {PlanField::seed, plan.seed}}) {
        if (auto bad = checkWhole(field, value)) {
            return bad;
        }
    }
    if (plan.randomPictures) {
        if (auto bad = checkWhole(PlanField::randomPictures, *plan.randomPictures)) {
            return bad;
        }
    }
    const std::vector<double> temperatures =
        plan.temperature ? std::vector<double>{*plan.temperature} : std::vector<double>{};
    if (auto bad = checkHeat(temperatures, false, plan.sweeps, plan.anneal, {plan.choice})) {
        return bad;
    }
    if (plan.size) {
        if (auto bad = checkSize(*plan.size)) {
            return bad;
        }
    }
    if (auto bad = checkSources(plan.pictures.has_value(), plan.randomPictures.has_value(),
                                plan.size.has_value())) {
        return bad;
    }
    if (plan.pictures && plan.pictures->cells.empty()) {
        // Named, not read yet: the rest waits for them.
        return read ? std::optional<PlanFault>(
                          fault(PlanField::pictures, "{pictures}: no pictures were given"))
                    : std::nullopt;
    }
    if (plan.pictures) {
        if (auto bad = checkPictures(*plan.pictures)) {
            return bad;
        }
    }
    const PlanNetwork network =
        networkOf(plan.pictures, plan.size, plan.randomPictures.value_or(pictureCount));
    return planNetwork(network.rows, network.columns, network.pictures, plan.choice, network.named);
}

std::optional<PlanFault> planCheck(const SweepPlan& plan, bool read) {
    for (const RecallChoice& rule : plan.rules) {
        if (auto bad = checkDegree(rule)) {
            return bad;
        }
    }
    if (plan.rules.empty()) {
        return fault(PlanField::rule, "{rule}: the list is empty");
    }
    if (plan.updates.empty()) {
        return fault(PlanField::update, "{update}: the list is empty");
    }
    for (const auto& [field, list] : {std::pair{PlanField::iterations, &plan.iterations},
                                      {PlanField::noiseLevel, &plan.noise},
                                      {PlanField::noiseIterations, &plan.noiseIterations}}) {
        if (auto bad = checkList(field, *list)) {
            return bad;
        }
    }
    for (const std::int64_t seed : {plan.firstSeed, plan.lastSeed}) {
        if (auto bad = checkWhole(PlanField::seeds, seed, "seed ")) {
            return bad;
        }
    }
    if (plan.firstSeed > plan.lastSeed) {
        return fault(PlanField::seeds, "{seeds}: seeds '" + std::to_string(plan.firstSeed) + ":" +
                                           std::to_string(plan.lastSeed) +
                                           "' run backwards: FIRST is above LAST");
    }
    if (plan.temperatures && plan.temperatures->empty()) {
        return fault(PlanField::temperature, "{temperature}: the list is empty");
    }
    if (auto bad = checkHeat(plan.temperatures.value_or(std::vector<double>{}), true, plan.sweeps,
                             plan.anneal, plan.rules)) {
        return bad;
    }
    if (plan.size) {
        if (auto bad = checkSize(*plan.size)) {
            return bad;
        }
    }
    if (auto bad = checkSources(plan.pictures.has_value(), plan.randomPictures.has_value(),
                                plan.size.has_value())) {
        return bad;
    }
    if (plan.randomPictures) {
        if (auto bad = checkList(PlanField::randomPictures, *plan.randomPictures)) {
            return bad;
        }
    }
    if (plan.pictures && plan.pictures->cells.empty()) {
        // Named, not read yet: the rest waits for them.
        return read ? std::optional<PlanFault>(
                          fault(PlanField::pictures, "{pictures}: no pictures were given"))
                    : std::nullopt;
    }
    if (plan.pictures) {
        if (auto bad = checkPictures(*plan.pictures)) {
            return bad;
        }
    }
    // Every rule against the network: the pictures', or the largest K listed.
    std::int64_t most = pictureCount;
    if (plan.randomPictures) {
        most = 0;
        for (const PlanRange& range : *plan.randomPictures) {
            most = std::max(most, range.last);
        }
    }
    const PlanNetwork network = networkOf(plan.pictures, plan.size, most);
    for (const RecallChoice& rule : plan.rules) {
        if (auto bad =
                planNetwork(network.rows, network.columns, network.pictures, rule, network.named)) {
            return bad;
        }
    }
    return std::nullopt;
}

std::vector<int> planValues(const PlanList& list) {
    std::vector<int> values;
    for (const PlanRange& range : list) {
        for (std::int64_t v = range.first; v <= range.last; v += range.step) {
            values.push_back(static_cast<int>(v));
        }
    }
    return values;
}

void planThrow(const std::optional<PlanFault>& fault) {
    if (fault) {
        throw PlanRefused(*fault);
    }
}

void planApply(NeuroElement* element, const RunPlan& plan) {
    element->trainIter = static_cast<int>(plan.iterations);
    element->levelNoise = static_cast<int>(plan.noiseLevel * plan.noiseIterations);
    RunChoice& choice = element->choice;
    choice.seed = static_cast<unsigned>(plan.seed);
    choice.source = RandSource::own;
    choice.report = nullptr;
    choice.patternChosen = nullptr;
    choice.patternRandom = false;
    choice.patternCount = pictureCount;
    element->rows = rowCount;
    element->columns = columnCount;
    if (plan.pictures) {
        const PlanPictures& given = *plan.pictures;
        element->rows = static_cast<int>(given.rows);
        element->columns = static_cast<int>(given.columns);
        choice.patternCount = static_cast<int>(
            given.cells.size() / static_cast<std::size_t>(given.rows * given.columns));
        choice.patternChosen = given.cells.data();
    } else if (plan.randomPictures) {
        if (plan.size) {
            element->rows = static_cast<int>(plan.size->rows);
            element->columns = static_cast<int>(plan.size->columns);
        }
        choice.patternCount = static_cast<int>(*plan.randomPictures);
        choice.patternRandom = true;
    }
    choiceApply(element, plan.choice);
    choice.temperature = plan.temperature.value_or(0);
    choice.sweeps = static_cast<int>(plan.sweeps.value_or(planSweepsDefault));
    choice.anneal = plan.anneal.value_or(0);
    choice.threads = plan.threads;
}
