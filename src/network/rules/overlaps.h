// What the dense rules share (dense:n, exp): they keep the stored pictures
// neuron by neuron and every picture's overlap with the state, which a
// change renews in O(K); a neuron's target, worked out from them, holds
// until the next change.
#pragma once

#include <cstdint>

#include "network/rules.h"

// Keeps the record's choice.patternCount pictures of inputStd, neuron by
// neuron, in its store, given first if it has none.
void overlapsTrain(NeuroElement* element);

// Sets every picture's overlap with the state; forgets every target worked
// out before.
void overlapsCount(NeuroElement* element);

// Sets neuron r to target, which differs from its state, and brings the
// overlaps up to date; forgets every target worked out before.
void overlapsChange(NeuroElement* element, int r, int target);

// Flips every neuron listed in flipped (count of them) at once, and counts
// the overlaps anew.
void overlapsChangeAll(NeuroElement* element, const int* flipped, int count);

// Returns the state that neuron r's field calls for, from sign (the sign of
// its field: -1, 0 or +1, 0 keeping the state), worked out once a change.
int overlapsTarget(NeuroElement* element, int r, int (*sign)(const NeuroElement*, int));

// Makes unstable exact where it is -1, from the targets that sign gives.
void overlapsCheck(NeuroElement* element, int (*sign)(const NeuroElement*, int));

// Neuron r's pictures as masks: 0 for x_mu(r) +1, -1 for -1, [K].
const std::int64_t* overlapsMasks(const NeuroElement* element, int r);

// Index of overlap m (-count..count, in steps of 2) in tables by overlap.
inline int overlapSlot(const NeuroElement* element, int m) { return (m + element->count) / 2; }
