// The learning rules beside Hebb's: how each one trains, makes a neuron's
// local field and follows a change of state. The recall loop in network.cpp
// consults them through the record; pat2d itself never uses them. The
// record owns their store, and a failure at any point leaves it whole.
#pragma once

#include <cstdint>

#include "base/failure.h"
#include "base/poll.h"
#include "network/arith.h"
#include "pat2d.h"

// What the rules other than Hebb's keep beside the record. Given, once, the
// first time such a rule trains.
struct RuleStore {
    // storkey and projection: real weights and the fields they make.
    Owned<double> weight[2];  // storkey's, projection's: [count * count], row i at i * count,
                              // symmetric; each given when its rule first trains, else null
    Owned<double> field;      // [count] sum over j of w(i, j) * state(j), kept current
    // dense and exp: the pictures' overlaps with the state, kept current.
    // Given when one of them first trains, and again for more pictures.
    int pictures = 0;          // K, the pictures of inputStd that the arrays below hold
    int room = 0;              // the pictures the arrays below have room for
    int degree = 0;            // the n that the dense tables are for, 0 for none (yet, or
                               // since training)
    int pieces = 0;            // E(m) is summed as 1 value, or in this many 32-bit pieces
    Owned<int> overlap;        // [room] m(mu) = sum over i of x_mu(i) * state(i)
    Owned<std::int64_t> mask;  // [count * room] 0 or -1 for x_mu(i) +1 or -1; row i at i * K
    Owned<std::int64_t> even;  // [4 * room] E(m) of each picture, or piece l of it at l * K
    Energy oddSum = 0;         // sum over pictures of F(m + 2) - 2 F(m) + F(m - 2)
    Owned<int> order;          // [room] exp: the pictures by overlap, largest first
    Owned<int> start;          // [count + 2] exp: where each overlap begins in order
    // A neuron's target state holds until the next change: cached per change.
    long epoch = 0;             // changes made since the state was loaded
    Owned<long> checked;        // [count] the epoch in which target[i] was worked out
    Owned<std::int8_t> target;  // [count] the state neuron i's field calls for
    // The dense tables, by (m + count) / 2 for the even overlaps m of -count..count.
    Owned<Energy> evenTable;   // [count + 1] E(m) = F(m + 2) - F(m - 2)
    Owned<Energy> oddTable;    // [count + 1] O(m) = F(m + 2) - 2 F(m) + F(m - 2)
    Owned<Energy> powerTable;  // [count + 1] F(m)
};

// Trains the rule the record's choice.rule names on its choice.patternCount
// vectors of inputStd; gives the record its rule storage first if it has
// none. Throws PlanRefused for a rule past its limits on the record's
// size; poll, unless null, may stop the training.
void ruleTrain(NeuroElement* element, const RunPoll* poll = nullptr);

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

// Returns neuron r's gain under storkey, projection or dense: the energy
// (ruleEnergy, in units of one) of the state with r at -1 less that with r
// at +1, whatever r's state; exact for dense up to the double's rounding.
double ruleGain(const NeuroElement* element, int r);

// Returns the rule's scale of gains at a temperature: 1 for storkey and
// projection, whose weights already carry the 1 / N; n * N^(n - 1) for
// dense:n.
double ruleScale(const NeuroElement* element);

// Makes unstable exact where it is not known, by working out every
// neuron's target state.
void ruleCheck(NeuroElement* element);

// Returns the energy of the state under the rule: see processEnergy.
Energy ruleEnergy(const NeuroElement* element);

// Writes Storkey's weights for count bipolar pictures of n cells (back to
// back) into weight, [n * n]: from 0, each picture x in turn adds
// (x(i) x(j) - x(i) h(j, i) - h(i, j) x(j)) / n to w(i, j), i != j, where
// h(i, j) = sum over k != i, j of w(i, k) x(k), from the weights before it.
// poll, unless null, is asked every 64 weight rows and may stop it.
void patStorkey(const int* pictures, int count, int n, double* weight,
                const RunPoll* poll = nullptr);

// Writes the orthogonal projection onto the span of count bipolar pictures
// of n cells into projection, [n * n], diagonal included.
// poll, unless null, is asked after each picture and block of rows.
void patProjection(const int* pictures, int count, int n, double* projection,
                   const RunPoll* poll = nullptr);
