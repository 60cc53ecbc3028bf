// The learning rules beside Hebb's: how each one trains, makes a neuron's
// local field and follows a change of state. The recall loop in network.cpp
// consults them through the record; pat2d itself never uses them.
#pragma once

#include <cstdint>

#include "network/network.h"
#include "pat2d.h"

// What the rules other than Hebb's keep beside the record. Given, once, the
// first time such a rule trains.
struct RuleStore {
    // storkey and projection: real weights and the fields they make.
    double* weight[2];  // storkey's, projection's: [count * count], row i at i * count,
                        // symmetric; each given when its rule first trains, else null
    double* field;      // [count] sum over j of w(i, j) * state(j), kept current
    // dense and exp: the pictures' overlaps with the state, kept current.
    // Given when one of them first trains, and again for more pictures.
    int pictures;        // K, the pictures of inputStd that the arrays below hold
    int room;            // the pictures the arrays below have room for
    int degree;          // the n that the dense tables are for, 0 for none (yet, or since training)
    int pieces;          // E(m) is summed as 1 value, or in this many 32-bit pieces
    int* overlap;        // [room] m(mu) = sum over i of x_mu(i) * state(i)
    std::int64_t* mask;  // [count * room] 0 or -1 for x_mu(i) +1 or -1; row i at i * K
    std::int64_t* even;  // [4 * room] E(m) of each picture, or piece l of it at l * K
    Energy oddSum;       // sum over pictures of F(m + 2) - 2 F(m) + F(m - 2)
    int* order;          // [room] exp: the pictures by overlap, largest first
    int* start;          // [count + 2] exp: where each overlap begins in order
    // A neuron's target state holds until the next change: cached per change.
    long epoch;           // changes made since the state was loaded
    long* checked;        // [count] the epoch in which target[i] was worked out
    std::int8_t* target;  // [count] the state neuron i's field calls for
    // The dense tables, by (m + count) / 2 for the even overlaps m of -count..count.
    Energy* evenTable;   // [count + 1] E(m) = F(m + 2) - F(m - 2)
    Energy* oddTable;    // [count + 1] O(m) = F(m + 2) - 2 F(m) + F(m - 2)
    Energy* powerTable;  // [count + 1] F(m)
};

// Trains the rule the record's choice.rule names on its choice.patternCount
// vectors of inputStd; gives the record its rule storage first if it has none.
void ruleTrain(NeuroElement* element);

// Releases the rule storage, if any.
void ruleFree(NeuroElement* element);

// Sets the rule's fields (or overlaps) from the state and counts the
// neurons that an update would change into unstable.
void ruleFields(NeuroElement* element);

// Returns the state that neuron r's field calls for: -1, +1, or its
// present state when the field is zero.
int ruleTarget(NeuroElement* element, int r);

// Sets neuron r to target, which differs from its state, and brings the
// fields (or overlaps) up to date; unstable becomes -1 (not known) for the
// dense rules, else the exact count.
void ruleChange(NeuroElement* element, int r, int target);

// Sets every neuron i listed in flipped (count of them) to -state(i) at
// once, and brings the fields and unstable up to date.
void ruleChangeAll(NeuroElement* element, const int* flipped, int count);

// Makes unstable exact where it is not known, by working out every
// neuron's target state.
void ruleCheck(NeuroElement* element);

// Returns the energy of the state under the rule: see processEnergy.
Energy ruleEnergy(const NeuroElement* element);
