// Associative network: the record's storage, Hebbian training of the weights,
// and recall by asynchronous single-neuron updates.
#pragma once

#include "network/arith.h"
#include "pat2d.h"

// Sets the record's count to rows * columns, taking 25 x 10 when either is
// 0 (not given).
void initialSize(NeuroElement* element);

// Sets the record's size (initialSize) and gives it zero-filled state,
// threshold and weight storage for count neurons. Throws a RunFailure, and
// gives nothing, for a size or a number of pictures (choice.patternCount)
// past the network's limits, or when the storage cannot be had.
void initialElement(NeuroElement* element);

// Releases the record's storage, and its pattern sets when progLearn gave
// them; the choices and run parameters stay.
void freeElement(NeuroElement* element);

// Sets every weight by the Hebbian rule from the record's choice.patternCount
// vectors of inputStd: w(i, j) = sum over pictures of x(i) * x(j), and 0 on
// the diagonal. Under another answers.rule, trains that rule instead. Marks
// the rule as learned in the record. poll, unless null, is asked after each
// weight row and may stop the training (the rule is then not learned).
void patTrainNet(NeuroElement* element, const RunPoll* poll = nullptr);

// Returns the sum over j of w(i, j) * state[j] under the record's Hebbian
// weights, for i below its count.
int processWeightSum(const NeuroElement* element, int i, const int* state);

// Returns the bit of the record's answers.rule (and degree) in its learned.
int ruleKey(const NeuroElement* element);

// One presentation: loads vector, lets the network settle and reads the
// state back, writing the presented and the settled picture to the report.
// The call's watch, if any, sees the loaded and the settled state.
void processPattern(NeuroElement* element, int* vector, const RunCall& call = {});

// Copies count cells of vector into state, computes every local field, and
// writes state to the report. Where presentedKnown is set, the cells it
// does not know start at 0; cells at 0 are unknown and free, and the others
// are held (patHold).
void patInput(NeuroElement* element, int* vector);

// Sets clamping, and clampBits to the cells of the state that are not 0,
// where answers.clamp asks for it, for a state in which some cell is 0
// (unknown): the recall then never changes the known cells. Throws PlanRefused for unknown cells
// under a rule that takes none, a RunFailure when the storage cannot be had.
void patHold(NeuroElement* element);

// Copies state into count cells of vector and writes state to the report.
void patOutput(NeuroElement* element, int* vector);

// Sets every local field from the weights and the state, and counts the
// neurons that an update would change. Weights that training set from few
// pictures are summed through the pictures' overlaps with the state.
void processFields(NeuroElement* element);

// Updates randomly drawn neurons until count * trainIter updates in a row
// have changed nothing; leaves the number of steps made in steps. The
// call's watch, if any, sees every step that changes a neuron, and its poll
// is asked after each. In the sync order every step updates all neurons at
// once, and the recall ends at a step that changes nothing, at one that
// brings back the state of two steps before, or after count * trainIter
// steps.
// At a temperature T (answers.temperature above 0) each update instead
// draws one more value r of the random source, and the neuron takes +1
// when r / 2^31 < 1 / (1 + e^(-gain / (scale T))) (processGain,
// processScale), else -1; the recall makes answers.sweeps sweeps and ends:
// count steps each in the random order, one step each in the sync order.
// With answers.anneal above 0 sweep s is made at anneal * (1 - s / sweeps),
// and a recall as at 0 follows, its quiet run counted from the sweeps' end.
// Under a rule whose state is real every step replaces the whole state
// (RuleOps::step): answers.steps steps, or until no value moves by more
// than 1e-12, at most 1000; the call's watch sees each step (stepped).
void processNeuro(NeuroElement* element, const RunCall& call = {});

// The real state of a rule whose state is real (the continuous rule), as
// its last step or the load left it: [count]; null under a two-state rule.
const double* processValues(const NeuroElement* element);

// The weight of each stored picture in that state, softmax(beta X^T xi):
// [choice.patternCount], summing to 1; null under a two-state rule.
const double* processAttention(const NeuroElement* element);

// Returns the energy of a real state as a real number (processEnergy gives
// it in millionths); 0 under a two-state rule.
double processRealEnergy(const NeuroElement* element);

// Returns the stored picture of the largest weight in processAttention (the
// first of equal ones), and sets *half to how few pictures, the heaviest
// first, carry half of the weight; -1 and 0 under a two-state rule.
int processAttentionTop(const NeuroElement* element, int* half);

// Returns the values of the random source that a recall of steps steps
// (processNeuro's steps) took under the record's choice.
long processDraws(const NeuroElement* element, long steps);

// Returns neuron r's gain: the energy of the state with r at -1 less that
// with r at +1 (processEnergy, in units of one), whatever r's state.
double processGain(const NeuroElement* element, int r);

// Returns the scale that gains are read in at a temperature: the count
// under Hebb's weights, so that gain / scale is twice the field over N;
// see ruleScale for the other rules.
double processScale(const NeuroElement* element);

// Returns the state that neuron r's local field calls for under the rule:
// -1 or +1, or its present state when the field equals the threshold.
int processTarget(NeuroElement* element, int r);

// Makes the record's unstable exact where the rule left it unknown (-1).
void processCheck(NeuroElement* element);

// Returns the energy of the state under the record's answers.rule: for hebb
// -1/2 sum over i, j of w(i, j) s(i) s(j); for storkey and projection the
// same with their weights, in millionths; for dense -sum over pictures of
// (x . s)^n; for exp -log2 of the sum over pictures of 2^(x . s), in millionths
// (the energy -sum of 2^(x . s) itself needs some 500 bits, and the
// logarithm falls where it falls).
Energy processEnergy(const NeuroElement* element);

// Returns how many units of an Energy make one under the record's
// answers.rule: 1 or 1000000.
int energyScale(const NeuroElement* element);

// Updates neuron r: it takes the sign of its local field against its
// threshold, and keeps its state when the two are equal; a change is passed
// on to every other neuron's field through row r of the weights, which must
// be symmetric, as training leaves them. Returns whether the state changed.
bool processPixData(NeuroElement* element, int r);
