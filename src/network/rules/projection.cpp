// The projection rule: real weights that project the state onto the span
// of the stored pictures, every picture of up to N independent ones a fixed
// point, with basins that shrink toward none as K nears N.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "network/rules.h"
#include "network/rules/real.h"

namespace {

constexpr double independent = 1e-6;  // a picture adds to the span when this much is left

void projectionTrain(NeuroElement* element, const RunPoll* poll) {
    double* weight = realWeightsGiven(element);
    patProjection(element->inputStd, element->choice.patternCount, element->count, weight, poll);
    const auto cells = static_cast<std::size_t>(element->count);
    for (std::size_t i = 0; i < cells; ++i) {
        weight[i * cells + i] = 0;
    }
}

double projectionCapacity(int /*degree*/, int neurons) { return neurons; }

std::string projectionCapacityWords(int degree, int neurons) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "N = %.0f pictures fixed, with basins that shrink toward none as K nears N",
                  projectionCapacity(degree, neurons));
    return text;
}

std::string projectionEnergyWords(int /*degree*/) { return "\u2212\u00bd \u03a3 w(i,j) s(i) s(j)"; }

// K passes over the N x N weights to train; a loaded state's fields sum N x N reals.
RuleCost projectionCost(double n, double k) { return {3 * k * n * n, n * n}; }

const RuleOps projectionOps = {
    projectionTrain, realFields, realTarget, realChange, nullptr,         realChangeAll,  nullptr,
    realEnergy,      nullptr,    realGain,   realScale,  realShowWeights, realShowFields,
};

}  // namespace

extern const RuleRow ruleProjection = {
    "projection",               // name
    "onto the pictures' span",  // about
    0,                          // degrees: none
    0,                          //
    realNeuronMax,              // the most neurons
    "keeps real weights",       // what holds it to them
    nullptr,                    // recalls at a temperature
    nullptr,                    // takes unknown cells
    projectionCapacity,         // theory's capacity
    projectionCapacityWords,    //
    1000000,                    // energies in millionths
    projectionEnergyWords,      //
    RuleNumbers::real,          // real weights and fields
    projectionCost,             //
    &projectionOps,             //
};

void patProjection(const int* pictures, int count, int n, double* projection, const RunPoll* poll) {
    // An orthonormal basis of the span by Gram-Schmidt, each picture
    // orthogonalized twice; a picture that leaves (nearly) nothing is in the
    // span already. Basis vector b at b * n.
    const auto cells = static_cast<std::size_t>(n);
    Owned<double> basis;
    basis.give(cells * std::min(count, n), "cannot allocate the projection's basis");
    // The host is asked, and told how far it is, after each picture of the
    // basis, then each block of rows: a picture's work and a row's are
    // counted alike.
    const auto stopIfAsked = [poll, count, n](long done) {
        processPoll(poll);
        processProgress(poll, "training", done, static_cast<long>(count) + n);
    };
    Owned<double> v;
    v.give(cells, "cannot allocate the projection's working vector");
    int rank = 0;
    for (int p = 0; p < count && rank < n; ++p) {
        stopIfAsked(p);
        for (std::size_t i = 0; i < cells; ++i) {
            v[i] = pictures[p * cells + i];
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (int b = 0; b < rank; ++b) {
                const double* e = basis + b * cells;
                double c = 0;
                for (std::size_t i = 0; i < cells; ++i) {
                    c += e[i] * v[i];
                }
                for (std::size_t i = 0; i < cells; ++i) {
                    v[i] -= c * e[i];
                }
            }
        }
        double norm = 0;
        for (std::size_t i = 0; i < cells; ++i) {
            norm += v[i] * v[i];
        }
        if (norm <= independent) {
            continue;
        }
        const double length = std::sqrt(norm);
        double* e = basis + rank * cells;
        for (std::size_t i = 0; i < cells; ++i) {
            e[i] = v[i] / length;
        }
        ++rank;
    }
    // P(i, j) = sum over b of e_b(i) e_b(j), summed in the order of b. Rows
    // i go in blocks, each block's sums over the basis vectors read whole,
    // so that the basis is read once a block rather than once a weight
    // (at thousands of neurons it does not fit in any cache).
    constexpr std::size_t block = 8;
    Owned<double> sums;
    sums.give(block * cells, "cannot allocate the projection's sums");
    for (std::size_t first = 0; first < cells; first += block) {
        stopIfAsked(count + static_cast<long>(first));
        const std::size_t last = std::min(first + block, cells);
        std::fill(sums.get(), sums + block * cells, 0.0);
        for (int b = 0; b < rank; ++b) {
            const double* e = basis + b * cells;
            for (std::size_t i = first; i < last; ++i) {
                double* sum = sums + (i - first) * cells;
                const double ei = e[i];
                for (std::size_t j = i; j < cells; ++j) {
                    sum[j] += ei * e[j];
                }
            }
        }
        for (std::size_t i = first; i < last; ++i) {
            const double* sum = sums + (i - first) * cells;
            for (std::size_t j = i; j < cells; ++j) {
                projection[i * cells + j] = sum[j];
                projection[j * cells + i] = sum[j];
            }
        }
    }
}
