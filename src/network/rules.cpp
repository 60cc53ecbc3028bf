// The table of learning rules, and the store that the rules beside Hebb's
// share. A rule is its own file in rules/ with its row, and one line here.
#include "network/rules.h"

#include <new>

extern const RuleRow ruleStorkey;
extern const RuleRow ruleProjection;
extern const RuleRow ruleDense;
extern const RuleRow ruleExp;
extern const RuleRow ruleContinuous;

const RuleRow* const ruleRows[] = {
    &ruleHebb, &ruleStorkey, &ruleProjection, &ruleDense, &ruleExp, &ruleContinuous,
};
const int ruleRowCount = static_cast<int>(sizeof ruleRows / sizeof ruleRows[0]);

void ruleStore(NeuroElement* element) {
    if (element->rules != nullptr) {
        return;
    }
    // From the one allocation path, so that its failure is a RunFailure
    // like any other; the store owns what its rules give it from then on.
    void* room = progAlloc(1, sizeof(RuleStore), "cannot allocate the rules' store");
    std::unique_ptr<RuleStore, RuleRelease> store(new (room) RuleStore{});
    const auto count = static_cast<std::size_t>(element->count);
    store->field.give(count, "cannot allocate the fields");
    store->checked.give(count, "cannot allocate the targets");
    store->target.give(count, "cannot allocate the targets");
    element->rules = std::move(store);
}

void RuleRelease::operator()(RuleStore* store) const {
    store->~RuleStore();
    std::free(store);
}
