// The learning rules' operations on the record, and what the rules beside
// Hebb's keep. Each rule's row (plan/rule.h) points at its operations; the
// recall loop in network.cpp calls them through the record's rule, which it
// reads once a recall, and keeps Hebb's own inline. The record owns the
// store, and a failure at any point leaves it whole.
#pragma once

#include <cstdint>
#include <vector>

#include "base/failure.h"
#include "base/poll.h"
#include "network/arith.h"
#include "pat2d.h"
#include "plan/rule.h"

// What a rule does to the record. Every operation takes the record, whose
// answers.rule names the rule, and reads the state and the stored pictures of
// inputStd it was trained on. Results are the same bit for bit on every
// platform: sums in one fixed order, no fused or reordered arithmetic (the
// rules' files are built with -ffp-contract=off).
struct RuleOps {
    // Trains on the record's choice.patternCount vectors of inputStd,
    // giving the record its rule storage first if it has none; poll, unless
    // null, may stop it.
    void (*train)(NeuroElement* element, const RunPoll* poll);
    // Sets the fields (or what the rule keeps in their place) of a freshly
    // loaded state, and unstable: the neurons an update would change (-1:
    // not known yet).
    void (*fields)(NeuroElement* element);
    // Returns the state that neuron r's field calls for: -1, +1, or its
    // present state where the field leaves it (zero, or within rounding).
    int (*target)(NeuroElement* element, int r);
    // Sets neuron r to target, which differs from its state, and brings the
    // fields and unstable up to date (unstable may become -1, not known).
    void (*change)(NeuroElement* element, int r, int target);
    // As change, in a sweep at a temperature, which makes unstable exact
    // when it ends: it may leave unstable -1 (not known) meanwhile. Null:
    // change.
    void (*changeHot)(NeuroElement* element, int r, int target);
    // Sets every neuron i listed in flipped (count of them) to -state(i) at
    // once, and brings the fields and unstable up to date.
    void (*changeAll)(NeuroElement* element, const int* flipped, int count);
    // Makes unstable exact where it is -1, by working out every neuron's
    // target; null for a rule whose unstable is always exact.
    void (*check)(NeuroElement* element);
    // Returns the energy of the state, which falls at every change in the
    // random order, in units of which the row's energyScale make one.
    Energy (*energy)(const NeuroElement* element);
    // Returns how much the energy moved when neuron r, alone, has just
    // changed, in the same units; null: a watch works the energy out anew.
    Energy (*energyChange)(const NeuroElement* element, int r);
    // Returns neuron r's gain: the energy (in units of one) of the state
    // with r at -1 less that with r at +1, whatever r's state.
    double (*gain)(const NeuroElement* element, int r);
    // Returns the scale that gains are read in at a temperature, so that
    // gain / scale is about 2 for a neuron that a stored picture holds.
    double (*scale)(const NeuroElement* element);
    // The weights as the rule keeps them, [count * count], row i at i *
    // count, 0 on the diagonal: *whole or *real set as its row's numbers are
    // (whole ones in 16 bits; pat2d's 250 neurons, which keep int rows, have
    // them copied into *copy); null for a rule without.
    void (*weights)(const NeuroElement* element, const std::int16_t** whole, const double** real,
                    std::vector<std::int16_t>* copy);
    // Writes every neuron's local field of the loaded state into whole or
    // real ([count]) as its row's numbers are; null for a rule without.
    void (*fieldsOf)(const NeuroElement* element, int* whole, double* real);
    // For a rule whose state is real (its row's realState): replaces the
    // whole state by one step of its update, the held cells kept, and
    // returns the largest change of a value; null for a two-state rule.
    // Such a rule's target gives the sign that the next step makes.
    double (*step)(NeuroElement* element) = nullptr;
    // The energy of a real state as a real number; null for a two-state rule.
    double (*realEnergy)(const NeuroElement* element) = nullptr;
};

// What the rules beside Hebb's keep. Given, once, the first time such a rule
// trains, from zero-filled storage (ruleStore).
struct RuleStore {
    // Real weights, and the fields they make: a matrix for each rule that
    // keeps them, so that a record trained on the same pictures under
    // several such rules keeps each one's.
    static constexpr int realMatrices = 4;
    Owned<double> weight[realMatrices];       // [count * count], row i at i * count, symmetric;
                                              // given when its rule first trains, else null
    const RuleRow* weightOf[realMatrices]{};  // the rule whose matrix each is, or null
    Owned<double> field;  // [count] sum over j of w(i, j) * state(j), kept current
    // The dense rules: the pictures' overlaps with the state, kept current.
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
    // The continuous rule: its pictures, its real state and what the next
    // step makes of it, all kept current with the state.
    int softPictures = 0;      // K, the pictures that cells holds
    int softRoom = 0;          // the pictures that the arrays below have room for
    Owned<std::int8_t> cells;  // [softRoom * count] x_mu(i), +1 or -1; picture mu at mu * count
    Owned<double> value;       // [count] the state xi
    Owned<double> next;        // [count] X softmax(beta X^T xi): the state the next step makes
    Owned<double> score;       // [softRoom] x_mu . xi
    Owned<double> attention;   // [softRoom] softmax(beta score): the weight of each picture
    double top = 0;            // the largest score
    double logSum = 0;         // log of the sum over pictures of e^(beta (score - top))
};

// Gives the record its rule store, zero-filled, unless it has one; throws a
// RunFailure, giving nothing, when the storage cannot be had.
void ruleStore(NeuroElement* element);

// Returns the rule's operations for the record: those of its answers.rule.
inline const RuleOps& ruleOps(const NeuroElement* element) { return *element->answers.rule->ops; }

// Writes Storkey's weights for count bipolar pictures of n cells (back to
// back) into weight, [n * n]: from 0, each picture x in turn adds
// (x(i) x(j) - x(i) h(j, i) - h(i, j) x(j)) / n to w(i, j), i != j, where
// h(i, j) = sum over k != i, j of w(i, k) x(k), from the weights before it.
// poll, unless null, is asked every 64 weight rows and may stop it.
void patStorkey(const int* pictures, int count, int n, double* weight,
                const RunPoll* poll = nullptr);

// Writes the orthogonal projection onto the span of count bipolar pictures
// of n cells into projection, [n * n], diagonal included. poll, unless
// null, is asked after each picture and block of rows.
void patProjection(const int* pictures, int count, int n, double* projection,
                   const RunPoll* poll = nullptr);
