// Associative network: the record's storage, Hebbian training of the weights,
// and recall by asynchronous single-neuron updates.
#pragma once

#include "pat2d.h"

// The loops over all neurons that training, recall and judging run most,
// built for AVX2 as well where the compiler and processor can: the program
// picks the fitting build when it starts. Both builds compute the same
// integers. PAT2D_BITS is the same for loops of bit counts (POPCNT).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang_analyzer__)
#define PAT2D_WIDE __attribute__((target_clones("avx2", "default")))
#define PAT2D_BITS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define PAT2D_WIDE
#define PAT2D_BITS
#endif

// An energy as the rule gives it, exact: the energy itself for hebb and the
// dense rules, in millionths for storkey, projection and exp (energyScale).
// 64 bits do not hold the dense rules' energies for degrees 7 and 8.
using Energy = __int128;

// Sets the record's count to rows * columns, taking 25 x 10 when either is
// 0 (not given).
void initialSize(NeuroElement* element);

// Sets the record's size (initialSize) and gives it zero-filled state,
// threshold and weight storage for count neurons; ends the run through
// progFail when none can be had.
void initialElement(NeuroElement* element);

// Releases the record's storage, and its pattern sets when progLearn gave
// them; the choices and run parameters stay.
void freeElement(NeuroElement* element);

// Sets every weight by the Hebbian rule from the record's choice.patternCount
// vectors of inputStd: w(i, j) = sum over pictures of x(i) * x(j), and 0 on
// the diagonal. Under another choice.rule, trains that rule instead. Marks
// the rule as learned in the record.
void patTrainNet(NeuroElement* element);

// Whether a host's poll, unless null, asks the run to stop.
bool processStopAsked(const RunPoll* poll);

// Ends the run through progFail ("interrupted") when the record's
// choice.poll asks to stop; does nothing without one.
void processPoll(const NeuroElement* element);

// Returns the sum over j of w(i, j) * state[j] under the record's Hebbian
// weights, for i below its count.
int processWeightSum(const NeuroElement* element, int i, const int* state);

// Returns the bit of the record's choice.rule (and degree) in its learned.
int ruleKey(const NeuroElement* element);

// Writes Storkey's weights for count bipolar pictures of n cells (back to
// back) into weight, [n * n]: from 0, each picture x in turn adds
// (x(i) x(j) - x(i) h(j, i) - h(i, j) x(j)) / n to w(i, j), i != j, where
// h(i, j) = sum over k != i, j of w(i, k) x(k), from the weights before it.
// poll, unless null, is asked after each picture.
void patStorkey(const int* pictures, int count, int n, double* weight, RunPoll* poll = nullptr);

// Writes the orthogonal projection onto the span of count bipolar pictures
// of n cells into projection, [n * n], diagonal included.
// poll, unless null, is asked after each picture.
void patProjection(const int* pictures, int count, int n, double* projection,
                   RunPoll* poll = nullptr);

// One presentation: loads vector, lets the network settle and reads the
// state back, writing the presented and the settled picture to the report.
// A choice.watch, if set, sees the loaded and the settled state.
void processPattern(NeuroElement* element, int* vector);

// Copies count cells of vector into state, computes every local field, and
// writes state to the report.
void patInput(NeuroElement* element, int* vector);

// Copies state into count cells of vector and writes state to the report.
void patOutput(NeuroElement* element, int* vector);

// Sets every local field from the weights and the state, and counts the
// neurons that an update would change. Weights that training set from few
// pictures are summed through the pictures' overlaps with the state.
void processFields(NeuroElement* element);

// Updates randomly drawn neurons until count * trainIter updates in a row
// have changed nothing; leaves the number of steps made in steps. A
// choice.watch, if set, sees every step that changes a neuron. In the
// sync order every step updates all neurons at once, and the recall ends at
// a step that changes nothing, at one that brings back the state of two
// steps before, or after count * trainIter steps.
void processNeuro(NeuroElement* element);

// Returns the state that neuron r's local field calls for under the rule:
// -1 or +1, or its present state when the field equals the threshold.
int processTarget(NeuroElement* element, int r);

// Makes the record's unstable exact where the rule left it unknown (-1).
void processCheck(NeuroElement* element);

// Returns the energy of the state under the record's choice.rule: for hebb
// -1/2 sum over i, j of w(i, j) s(i) s(j); for storkey and projection the
// same with their weights, in millionths; for dense -sum over pictures of
// (x . s)^n; for exp -log2 of the sum over pictures of 2^(x . s), in millionths
// (the energy -sum of 2^(x . s) itself needs some 500 bits, and the
// logarithm falls where it falls).
Energy processEnergy(const NeuroElement* element);

// Returns how many units of an Energy make one under the record's
// choice.rule: 1 or 1000000.
int energyScale(const NeuroElement* element);

// Updates neuron r: it takes the sign of its local field against its
// threshold, and keeps its state when the two are equal; a change is passed
// on to every other neuron's field through row r of the weights, which must
// be symmetric, as training leaves them. Returns whether the state changed.
bool processPixData(NeuroElement* element, int r);
