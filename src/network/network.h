// Associative network: the record's storage, Hebbian training of the weights,
// and recall by asynchronous single-neuron updates.
#pragma once

#include "pat2d.h"

// Sets count to 250 and gives the record zero-filled state, threshold and
// weight storage; ends the run through progFail when none can be had.
void initialElement(NeuroElement* element);

// Releases the record's storage.
void freeElement(NeuroElement* element);

// Sets every weight by the Hebbian rule from the runChoice.patternCount vectors of
// inputStd: w(i, j) = sum over pictures of x(i) * x(j), and 0 on the diagonal.
void patTrainNet(NeuroElement* element);

// One presentation: loads vector, lets the network settle and reads the
// state back, writing the presented and the settled picture to the report.
// A runChoice.watch, if set, sees the loaded and the settled state.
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
// runChoice.watch, if set, sees every step that changes a neuron.
void processNeuro(NeuroElement* element);

// Updates neuron r: it takes the sign of its local field against its
// threshold, and keeps its state when the two are equal; a change is passed
// on to every other neuron's field through row r of the weights, which must
// be symmetric, as training leaves them. Returns whether the state changed.
bool processPixData(NeuroElement* element, int r);
