// What the rules with real weights share (storkey, projection): the fields
// that their weights make, kept current as the state changes, the energy,
// and what a host is shown. Each rule's file trains its weights into a
// matrix of the store of its own and points its row at these operations.
#pragma once

#include <cstdint>
#include <vector>

#include "network/rules.h"

// The real weights of the record's rule, [count * count], as its training
// left them; null before it trained.
double* realWeights(const NeuroElement* element);

// Returns the record's rule's matrix of real weights, given room for count
// * count weights in the store first if it has none.
double* realWeightsGiven(NeuroElement* element);

// The operations on the fields of real weights.
void realFields(NeuroElement* element);
int realTarget(NeuroElement* element, int r);
void realChange(NeuroElement* element, int r, int target);
void realChangeAll(NeuroElement* element, const int* flipped, int count);
Energy realEnergy(const NeuroElement* element);
double realGain(const NeuroElement* element, int r);
double realScale(const NeuroElement* element);
void realShowWeights(const NeuroElement* element, const std::int16_t** whole, const double** real,
                     std::vector<std::int16_t>* copy);
void realShowFields(const NeuroElement* element, int* whole, double* real);
