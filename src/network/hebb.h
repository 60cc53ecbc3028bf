// Hebb's rule, pat2d's own: integer weights w(i, j), the sum over pictures
// of x(i) * x(j). The primitives that its row (rules/hebb.cpp) and the
// recall loop's own fast path for it (network.cpp) share: a step that
// changes nothing reads one field, and a change adds one weight row into
// every field and counts the unstable neurons in the same pass.
#pragma once

#include <cstdint>

#include "pat2d.h"

// Returns the state that neuron r's field calls for: -1 or +1, or its
// present state when the field equals the threshold. Where every threshold
// is 0 (signs), none is read.
inline int hebbTarget(const NeuroElement* element, int r) {
    const int field = element->field[r];
    const int limit = element->signs ? 0 : element->threshold[r];
    if (field == limit) {
        return element->state[r];
    }
    return field < limit ? -1 : 1;
}

// Adds factor times weight row r to every field and sets unstable from the
// new fields, in the same pass. Neuron r enters every field through its
// column of the weights, which equals its row, as training makes them
// symmetric: the row lies in one piece of memory and the pass vectorizes.
// Defined beside the recall loop (network.cpp), which has it inline.
void hebbAddRow(NeuroElement* element, int r, int factor);

// Returns the sum over j of w(i, j) * state[j] under the record's weights.
int hebbWeightSum(const NeuroElement* element, int i, const int* state);
