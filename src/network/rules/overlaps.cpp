// The dense rules' shared part: the stored pictures kept neuron by neuron as
// masks, every picture's overlap with the state, and each neuron's target
// cached until the next change, so that a quiet run works out each neuron
// once.
#include "network/rules/overlaps.h"

void overlapsTrain(NeuroElement* element) {
    ruleStore(element);
    RuleStore* store = element->rules.get();
    const int pictures = element->choice.patternCount;
    const auto count = static_cast<std::size_t>(element->count);
    if (store->room < pictures) {
        // Room for the pictures only once every array has it.
        store->room = 0;
        const auto room = static_cast<std::size_t>(pictures);
        store->overlap.give(room, "cannot allocate the overlaps");
        store->mask.give(count * room, "cannot allocate the pictures");
        store->even.give(4 * room, "cannot allocate the dense terms");
        store->order.give(room, "cannot allocate the order");
        store->start.give(count + 2, "cannot allocate the order");
        store->room = pictures;
    }
    store->pictures = pictures;
    store->degree = 0;  // the sums' pieces are decided anew for these pictures
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t* row = store->mask + i * pictures;
        for (int mu = 0; mu < pictures; ++mu) {
            row[mu] = element->inputStd[mu * count + i] < 0 ? -1 : 0;
        }
    }
}

void overlapsCount(NeuroElement* element) {
    RuleStore* store = element->rules.get();
    for (int mu = 0; mu < store->pictures; ++mu) {
        const int* x = element->inputStd + static_cast<std::size_t>(mu) * element->count;
        int m = 0;
        for (int i = 0; i < element->count; ++i) {
            m += x[i] * element->state[i];
        }
        store->overlap[mu] = m;
    }
    ++store->epoch;
}

void overlapsChange(NeuroElement* element, int r, int target) {
    RuleStore* store = element->rules.get();
    element->state[r] = target;
    const std::int64_t* row = overlapsMasks(element, r);
    for (int mu = 0; mu < store->pictures; ++mu) {
        // x_mu(r) * (target - old state) = +-2.
        store->overlap[mu] += row[mu] != 0 ? -2 * target : 2 * target;
    }
    ++store->epoch;
}

void overlapsChangeAll(NeuroElement* element, const int* flipped, int count) {
    for (int k = 0; k < count; ++k) {
        const int i = flipped[k];
        element->state[i] = -element->state[i];
    }
    overlapsCount(element);
}

int overlapsTarget(NeuroElement* element, int r, int (*sign)(const NeuroElement*, int)) {
    RuleStore* store = element->rules.get();
    if (store->checked[r] != store->epoch) {
        const int s = sign(element, r);
        store->target[r] = static_cast<std::int8_t>(s == 0 ? element->state[r] : s);
        store->checked[r] = store->epoch;
    }
    return store->target[r];
}

void overlapsCheck(NeuroElement* element, int (*sign)(const NeuroElement*, int)) {
    if (element->unstable >= 0) {
        return;
    }
    int unstable = 0;
    for (int i = 0; i < element->count; ++i) {
        unstable += overlapsTarget(element, i, sign) != element->state[i] ? 1 : 0;
    }
    element->unstable = unstable;
}

const std::int64_t* overlapsMasks(const NeuroElement* element, int r) {
    const RuleStore* store = element->rules.get();
    return store->mask + std::size_t{static_cast<unsigned>(r)} * store->pictures;
}
