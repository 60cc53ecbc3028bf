// Hebb's rule, pat2d's own: integer weights w(i, j), the sum over pictures
// of x(i) * x(j). The primitives that its row (rules/hebb.cpp) and the
// recall loop's own fast path for it (network.cpp) share: a step that
// changes nothing reads one field, and a change adds one weight row into
// every field and counts the unstable neurons in the same pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network/arith.h"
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

// Adds factor * row[i] to field[i] for every i below count and returns how
// many neurons the new fields leave unstable, in one pass: with thresholds,
// or (Signs) where every state is +1 or -1 and every threshold 0, by the
// signs of field and state alone. For int rows, and for 16-bit ones.
int hebbAddCounting(int* field, const int* row, int factor, const int* threshold, const int* state,
                    int count);
int hebbAddNarrowCounting(int* field, const std::int16_t* row, int factor, const int* threshold,
                          const int* state, int count);
int hebbAddSigns(int* field, const int* row, int factor, const int* state, int count);
int hebbAddNarrowSigns(int* field, const std::int16_t* row, int factor, const int* state,
                       int count);

// Adds factor times weight row r to every field and sets unstable from the
// new fields, in the same pass. Neuron r enters every field through its
// column of the weights, which equals its row, as training makes them
// symmetric: the row lies in one piece of memory and the pass vectorizes.
inline void hebbAddRow(NeuroElement* element, int r, int factor) {
    int* field = element->field;
    const int count = element->count;
    if (element->narrow != nullptr) {
        // The row comes from memory at large networks: all its lines asked
        // for at once arrive while the pass works through the first.
        const char* row = reinterpret_cast<const char*>(element->narrow[r]);
        for (std::size_t at = 0; at < static_cast<std::size_t>(count) * sizeof(std::int16_t);
             at += 64) {
            __builtin_prefetch(row + at);
        }
    }
    if (element->signs) {
        element->unstable =
            element->narrow != nullptr
                ? hebbAddNarrowSigns(field, element->narrow[r], factor, element->state, count)
                : hebbAddSigns(field, element->weight[r], factor, element->state, count);
    } else {
        element->unstable = element->narrow != nullptr
                                ? hebbAddNarrowCounting(field, element->narrow[r], factor,
                                                        element->threshold, element->state, count)
                                : hebbAddCounting(field, element->weight[r], factor,
                                                  element->threshold, element->state, count);
    }
}

// Returns the sum over j of w(i, j) * state[j] under the record's weights.
int hebbWeightSum(const NeuroElement* element, int i, const int* state);
