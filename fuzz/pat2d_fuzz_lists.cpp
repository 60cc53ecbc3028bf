// Feeds arbitrary bytes to the sweep's list and seed readers and the plan's
// check, and checks their contract: a list that the reader takes and the
// check accepts is not empty, every value lies in its field's limit, and
// writing it back reads the same values again; accepted seeds run forwards;
// an accepted list of rules or update orders names the same choices again
// when written back; a refused input always says why. The first byte picks
// the field, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/choice.h"
#include "common/words.h"
#include "pat2d.h"
#include "plan/plan.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The list of the plan that a field's values go into.
PlanList* listOf(SweepPlan* plan, PlanField field) {
    switch (field) {
        case PlanField::iterations:
            return &plan->iterations;
        case PlanField::noiseLevel:
            return &plan->noise;
        default:
            return &plan->noiseIterations;
    }
}

const PlanField fields[] = {PlanField::iterations, PlanField::noiseLevel,
                            PlanField::noiseIterations};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string problem;
    if (data[0] % 6 >= 4) {
        const bool update = data[0] % 6 == 5;
        std::vector<RecallChoice> choices;
        if (!choiceReadList(text, update, &choices, &problem)) {
            check(!problem.empty());
            return 0;
        }
        check(!choices.empty());
        std::string plain;
        for (const RecallChoice& c : choices) {
            plain += (plain.empty() ? "" : ",") +
                     (update ? std::string(choiceUpdateName(c.update)) : choiceRuleName(c));
        }
        check(plain == text);
        return 0;
    }
    SweepPlan plan;
    if (data[0] % 6 == 3) {
        if (!wordsSeeds(text, &plan.firstSeed, &plan.lastSeed, &problem)) {
            check(!problem.empty());
            return 0;
        }
        const auto fault = planCheck(plan);
        check(fault.has_value() ==
              (plan.firstSeed > plan.lastSeed || plan.firstSeed < 0 || plan.lastSeed > UINT32_MAX));
        check(!fault || !fault->sentence.empty());
        return 0;
    }
    const PlanField field = fields[data[0] % 6 % 3];
    PlanList* list = listOf(&plan, field);
    if (!wordsList(text, field, list, &problem)) {
        check(!problem.empty());
        return 0;
    }
    if (const auto fault = planCheck(plan)) {
        check(fault->field == field && !fault->sentence.empty());
        return 0;
    }
    const std::vector<int> values = planValues(*list);
    check(!values.empty());
    const PlanLimit limit = planLimit(field);
    for (const int v : values) {
        check(v >= limit.low && v <= limit.high);
    }
    PlanList again;
    check(wordsList(wordsListText(*list), field, &again, &problem));
    check(planValues(again) == values);
    return 0;
}
