// The rules with real weights (storkey, projection): the fields their
// weights make, kept current as the state changes. The weights are summed in
// one fixed order with no fused or reassociated arithmetic, so that the
// same pictures give the same bits on every platform; a field within
// fieldTolerance of zero counts as zero. The recall then runs as under
// Hebb's weights.
#include "network/rules/real.h"

#include <algorithm>
#include <cmath>

#include "network/arith.h"

namespace {

constexpr double fieldTolerance = 1e-9;  // a real field this close to 0 keeps the state

// Returns the number of neurons whose target differs from their state.
int realUnstable(NeuroElement* element) {
    int unstable = 0;
    for (int i = 0; i < element->count; ++i) {
        unstable += realTarget(element, i) != element->state[i] ? 1 : 0;
    }
    return unstable;
}

// Adds factor * row[j] to field[j] for every j.
PAT2D_WIDE void addReal(double* field, const double* row, double factor, int count) {
    for (int j = 0; j < count; ++j) {
        field[j] += factor * row[j];
    }
}

// The matrix of the store that holds the record's rule's weights, or -1.
int matrixOf(const NeuroElement* element) {
    const RuleStore* store = element->rules.get();
    for (int m = 0; store != nullptr && m < RuleStore::realMatrices; ++m) {
        if (store->weightOf[m] == element->answers.rule) {
            return m;
        }
    }
    return -1;
}

}  // namespace

double* realWeights(const NeuroElement* element) {
    const int m = matrixOf(element);
    return m < 0 ? nullptr : element->rules->weight[m].get();
}

double* realWeightsGiven(NeuroElement* element) {
    ruleStore(element);
    RuleStore* store = element->rules.get();
    int m = matrixOf(element);
    if (m < 0) {
        m = static_cast<int>(
            std::find(store->weightOf, store->weightOf + RuleStore::realMatrices, nullptr) -
            store->weightOf);
        if (m == RuleStore::realMatrices) {
            progFail("no room for the weights of another rule with real weights", 0);
        }
        const auto cells = static_cast<std::size_t>(element->count);
        store->weight[m].give(cells * cells, "cannot allocate the real weights");
        store->weightOf[m] = element->answers.rule;
    }
    return store->weight[m];
}

void realFields(NeuroElement* element) {
    // Field i sums w(i,j) s(j) over j = 0, 1, ... in that order. The weights
    // are symmetric, so row j holds w(i,j) for every i: adding the rows one
    // after another gives every field the same sums in the same order, bit
    // for bit, with all fields added side by side.
    RuleStore* store = element->rules.get();
    const double* weight = realWeights(element);
    std::fill(store->field.get(), store->field + element->count, 0.0);
    for (int j = 0; j < element->count; ++j) {
        addReal(store->field, weight + static_cast<std::size_t>(j) * element->count,
                element->state[j], element->count);
    }
    element->unstable = realUnstable(element);
}

int realTarget(NeuroElement* element, int r) {
    const double field = element->rules->field[r] - element->threshold[r];
    if (field > fieldTolerance) {
        return 1;
    }
    return field < -fieldTolerance ? -1 : element->state[r];
}

void realChange(NeuroElement* element, int r, int target) {
    const int change = target - element->state[r];  // 2 * target, or target from an unknown 0
    element->state[r] = target;
    addReal(element->rules->field,
            realWeights(element) + static_cast<std::size_t>(r) * element->count, change,
            element->count);
    element->unstable = realUnstable(element);
}

void realChangeAll(NeuroElement* element, const int* flipped, int count) {
    const double* weight = realWeights(element);
    for (int k = 0; k < count; ++k) {
        const int i = flipped[k];
        element->state[i] = -element->state[i];
    }
    for (int k = 0; k < count; ++k) {
        const int i = flipped[k];
        addReal(element->rules->field, weight + static_cast<std::size_t>(i) * element->count,
                2.0 * element->state[i], element->count);
    }
    element->unstable = realUnstable(element);
}

Energy realEnergy(const NeuroElement* element) {
    double sum = 0;
    for (int i = 0; i < element->count; ++i) {
        sum += element->rules->field[i] * element->state[i];
    }
    return static_cast<Energy>(std::llround(-sum / 2 * 1e6));
}

double realGain(const NeuroElement* element, int r) {
    // The energy -1/2 s . w s holds w(r, r) once whatever s(r) is: only the
    // rest of the field tells the two states apart.
    const double self = realWeights(element)[static_cast<std::size_t>(r) * element->count + r];
    return 2.0 * (element->rules->field[r] - self * element->state[r]);
}

double realScale(const NeuroElement* /*element*/) {
    return 1.0;  // the weights already carry the 1 / N
}

void realShowWeights(const NeuroElement* element, const std::int16_t** /*whole*/,
                     const double** real, std::vector<std::int16_t>* /*copy*/) {
    *real = realWeights(element);
}

void realShowFields(const NeuroElement* element, int* /*whole*/, double* real) {
    std::copy(element->rules->field.get(), element->rules->field + element->count, real);
}
