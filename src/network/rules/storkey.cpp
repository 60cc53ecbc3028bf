// Storkey's incremental learning rule: real weights that each picture in
// turn corrects for the crosstalk of those before it, holding some N /
// sqrt(2 ln N) random pictures where Hebb's holds 0.138 N.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "network/rules.h"
#include "network/rules/real.h"

namespace {

void storkeyTrain(NeuroElement* element, const RunPoll* poll) {
    double* weight = realWeightsGiven(element);
    patStorkey(element->inputStd, element->choice.patternCount, element->count, weight, poll);
}

double storkeyCapacity(int /*degree*/, int neurons) {
    return neurons / std::sqrt(2 * std::log(static_cast<double>(neurons)));
}

std::string storkeyCapacityWords(int degree, int neurons) {
    char text[96];
    std::snprintf(text, sizeof text, "N / sqrt(2 ln N) = %.1f pictures",
                  storkeyCapacity(degree, neurons));
    return text;
}

std::string storkeyEnergyWords(int /*degree*/) { return "\u2212\u00bd \u03a3 w(i,j) s(i) s(j)"; }

// K passes over the N x N weights to train; a loaded state's fields sum N x N reals.
RuleCost storkeyCost(double n, double k) { return {3 * k * n * n, n * n}; }

const RuleOps storkeyOps = {
    storkeyTrain, realFields, realTarget, realChange, nullptr,         realChangeAll,  nullptr,
    realEnergy,   nullptr,    realGain,   realScale,  realShowWeights, realShowFields,
};

}  // namespace

extern const RuleRow ruleStorkey = {
    "storkey",                // name
    "Storkey's incremental",  // about
    0,                        // degrees: none
    0,                        //
    realNeuronMax,            // the most neurons
    "keeps real weights",     // what holds it to them
    nullptr,                  // recalls at a temperature
    nullptr,                  // takes unknown cells
    storkeyCapacity,          // theory's capacity
    storkeyCapacityWords,     //
    1000000,                  // energies in millionths
    storkeyEnergyWords,       //
    RuleNumbers::real,        // real weights and fields
    storkeyCost,              //
    &storkeyOps,              //
};

void patStorkey(const int* pictures, int count, int n, double* weight, const RunPoll* poll) {
    const auto cells = static_cast<std::size_t>(n);
    std::memset(weight, 0, cells * cells * sizeof(double));
    // g(i): sum over k of w(i, k) x(k); h(i, j) = g(i) - w(i, j) x(j). The
    // cells, -1 or +1, as doubles: exact, and the loops need no conversion.
    Owned<double> sums;
    Owned<double> cell;
    sums.give(cells, "cannot allocate the training's sums");
    cell.give(cells, "cannot allocate the training's picture");
    // A picture takes some 40 ms at 4096 neurons: asked every 64 rows of
    // each of its two passes, the host is answered within milliseconds, and
    // told how far the pictures are.
    int p = 0;
    int pass = 0;
    const auto stopIfAsked = [&](std::size_t i) {
        if (i % 64 == 0) {
            processPoll(poll);
            processProgress(poll, "training", (2L * p + pass) * n + static_cast<long>(i),
                            2L * count * n);
        }
    };
    for (; p < count; ++p) {
        pass = 0;
        for (std::size_t i = 0; i < cells; ++i) {
            cell[i] = pictures[p * cells + i];
        }
        const double* x = cell;
        for (std::size_t i = 0; i < cells; ++i) {
            stopIfAsked(i);
            const double* row = weight + i * cells;
            double g = 0;
            for (std::size_t k = 0; k < cells; ++k) {
                g += row[k] * x[k];
            }
            sums[i] = g;
        }
        // Each pair (a, b), a < b, gains from its old weight, which both of
        // its copies hold; row i reads and writes only its own copies, so
        // the rows go one by one, in order in memory, and work the pair
        // out alike from either side.
        pass = 1;
        for (std::size_t i = 0; i < cells; ++i) {
            stopIfAsked(i);
            double* row = weight + i * cells;
            for (std::size_t j = 0; j < i; ++j) {  // a = j, b = i
                const double w = row[j];
                const double hab = sums[j] - w * x[i];
                const double hba = sums[i] - w * x[j];
                row[j] = w + (x[j] * x[i] - x[j] * hba - hab * x[i]) / n;
            }
            for (std::size_t j = i + 1; j < cells; ++j) {  // a = i, b = j
                const double w = row[j];
                const double hab = sums[i] - w * x[j];
                const double hba = sums[j] - w * x[i];
                row[j] = w + (x[i] * x[j] - x[i] * hba - hab * x[j]) / n;
            }
        }
    }
}
