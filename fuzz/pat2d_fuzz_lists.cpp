// Feeds arbitrary bytes to the sweep's list and seed readers and the plan's
// check, and checks their contract: a list that the reader takes and the
// check accepts is not empty, every value lies in its field's limit, and
// writing it back reads the same values again; accepted seeds run forwards;
// an accepted list of rules or update orders names the same choices again
// when written back; a refused input always says why. The first byte picks
// the field, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pat2d.h"
#include "plan/plan.h"
#include "plan/words.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const PlanField fields[] = {PlanField::iterations, PlanField::noiseLevel,
                            PlanField::noiseIterations};

// The fault that work throws, or none; a fault always says why.
template <typename Work>
std::optional<PlanFault> faultOf(Work work) {
    try {
        work();
    } catch (const PlanRefused& refused) {
        check(!refused.fault().sentence.empty());
        return refused.fault();
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 6 >= 4) {
        const bool update = data[0] % 6 == 5;
        std::string plain;
        const auto fault = faultOf([&] {
            if (update) {
                for (const UpdateOrder order : wordsUpdates(text)) {
                    plain += (plain.empty() ? "" : ",") + std::string(choiceUpdateName(order));
                }
            } else {
                for (const RecallChoice& c : wordsRules(text)) {
                    plain += (plain.empty() ? "" : ",") + choiceRuleName(c);
                }
            }
        });
        check(fault.has_value() || plain == text);
        return 0;
    }
    SweepPlan plan;
    if (data[0] % 6 == 3) {
        std::int64_t first = 0;
        std::int64_t last = 0;
        if (faultOf([&] { wordsSeeds(text, &first, &last); })) {
            return 0;
        }
        plan.firstSeed = first;
        plan.lastSeed = last;
        const auto fault = faultOf([&] { planCheck(plan); });
        check(fault.has_value() == (first > last || first < 0 || last > UINT32_MAX));
        return 0;
    }
    const PlanField field = fields[data[0] % 6 % 3];
    if (faultOf([&] { planGive(&plan, field, PlanValue::ofText(text)); })) {
        return 0;
    }
    const PlanList list = field == PlanField::iterations   ? *plan.iterations
                          : field == PlanField::noiseLevel ? *plan.noise
                                                           : *plan.noiseIterations;
    if (const auto fault = faultOf([&] { planCheck(plan); })) {
        check(fault->field == field);
        return 0;
    }
    const std::vector<int> values = planValues(list);
    check(!values.empty());
    const PlanFieldRow& row = planRow(field);
    for (const int v : values) {
        check(v >= row.low && v <= row.high);
    }
    check(planValues(wordsList(wordsListText(list), field)) == values);
    return 0;
}
