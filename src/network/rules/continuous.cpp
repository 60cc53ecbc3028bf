// The continuous network: a state xi of real values, replaced all at once by
// X softmax(beta X^T xi), where the columns of X are the stored pictures.
// It is the update of an attention layer: with beta large one step picks
// one picture out of very many, with beta small the state falls into an
// average of many. The energy -(1/beta) log sum over mu of e^(beta x_mu .
// xi) + xi . xi / 2 never rises from one step to the next.
//
// The rule keeps the pictures one byte a cell, no weights; the scores x_mu
// . xi of the state, their softmax (the attention) and the state the next
// step makes are kept current with the state, so that a step is one pass
// over the pictures for the new state and one for its scores. Every sum
// runs in one fixed order, with the project's own exponential and
// logarithm, so that every platform computes the same bits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "network/chance.h"
#include "network/rules.h"

namespace {

constexpr int lanes = 8;  // the partial sums of a dot product, added in a fixed order at its end

// Returns the sum over i below count of x(i) * xi(i), x +1 or -1: lane l
// sums the i of i % lanes == l in order, and the lanes are added as
// ((0 + 1) + (2 + 3)) + ((4 + 5) + (6 + 7)).
PAT2D_WIDE double signedDot(const std::int8_t* __restrict x, const double* __restrict xi,
                            int count) {
    double lane[lanes] = {};
    int i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int l = 0; l < lanes; ++l) {
            lane[l] += static_cast<double>(x[i + l]) * xi[i + l];
        }
    }
    for (int l = 0; i < count; ++i, ++l) {
        lane[l] += static_cast<double>(x[i]) * xi[i];
    }
    return ((lane[0] + lane[1]) + (lane[2] + lane[3])) +
           ((lane[4] + lane[5]) + (lane[6] + lane[7]));
}

// The pictures whose scores one pass over the state sums side by side.
constexpr int together = 4;

// Sets score[p], for each of the together pictures x_p (p * count cells
// after x), to signedDot(x_p, xi, count): each in its own lanes, added in
// the same order, so that the results are signedDot's bit for bit. One
// pass reads xi for all of them, and their lanes' sums run side by side.
PAT2D_WIDE void signedDots(const std::int8_t* __restrict x, const double* __restrict xi, int count,
                           double* __restrict score) {
    double lane[together][lanes] = {};
    int i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int p = 0; p < together; ++p) {
            const std::int8_t* row = x + static_cast<std::size_t>(p) * count + i;
            for (int l = 0; l < lanes; ++l) {
                lane[p][l] += static_cast<double>(row[l]) * xi[i + l];
            }
        }
    }
    for (int l = 0; i < count; ++i, ++l) {
        for (int p = 0; p < together; ++p) {
            lane[p][l] += static_cast<double>(x[static_cast<std::size_t>(p) * count + i]) * xi[i];
        }
    }
    for (int p = 0; p < together; ++p) {
        const double* s = lane[p];
        score[p] = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    }
}

// Adds weight[p] * x_p(i) to sum(i) for each of the together pictures x_p
// (p * count cells after x) in turn, for every i below count: the sums of
// addSigned called for each, bit for bit, with one pass over sum.
PAT2D_WIDE void addSignedTogether(double* __restrict sum, const std::int8_t* __restrict x,
                                  const double* __restrict weight, int count) {
    const auto stride = static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) {
        double v = sum[i];
        for (int p = 0; p < together; ++p) {
            v += static_cast<double>(x[p * stride + i]) * weight[p];
        }
        sum[i] = v;
    }
}

// Adds weight * x(i) to sum(i) for every i below count, x +1 or -1.
PAT2D_WIDE void addSigned(double* __restrict sum, const std::int8_t* __restrict x, double weight,
                          int count) {
    for (int i = 0; i < count; ++i) {
        sum[i] += static_cast<double>(x[i]) * weight;
    }
}

// The record's beta: its answer, or 1 / sqrt(count) where none was given.
double betaOf(const NeuroElement* element) {
    const double beta = element->answers.beta;
    return beta > 0 ? beta : 1.0 / std::sqrt(static_cast<double>(element->count));
}

// Whether the recall under way holds neuron i at its known value.
bool heldCell(const NeuroElement* element, int i) {
    return element->clamping && ((element->clampBits[i / 64] >> (i % 64)) & 1U) != 0;
}

// The sign that the state takes for value v: +1 above 0, else -1.
int signOf(double v) { return v > 0 ? 1 : -1; }

// Works out, from the state's values, the scores, their softmax, the state
// the next step makes and the neurons whose sign it would change.
void softRenew(NeuroElement* element) {
    RuleStore* store = element->rules.get();
    const int count = element->count;
    const int pictures = store->softPictures;
    int mu = 0;
    for (; mu + together <= pictures; mu += together) {
        signedDots(store->cells + static_cast<std::size_t>(mu) * count, store->value, count,
                   store->score + mu);
    }
    for (; mu < pictures; ++mu) {
        store->score[mu] =
            signedDot(store->cells + static_cast<std::size_t>(mu) * count, store->value, count);
    }
    double top = -HUGE_VAL;
    for (mu = 0; mu < pictures; ++mu) {
        top = std::max(top, store->score[mu]);
    }
    // The weights relative to the largest, which is e^0 = 1: no overflow.
    const double beta = betaOf(element);
    double sum = 0;
    for (mu = 0; mu < pictures; ++mu) {
        const double w = chanceExp(beta * (store->score[mu] - top));
        store->attention[mu] = w;
        sum += w;
    }
    store->top = top;
    store->logSum = chanceLog(sum);
    for (mu = 0; mu < pictures; ++mu) {
        store->attention[mu] /= sum;
    }
    // The sums start at +0 and never reach -0, so that adding a weight of 0
    // changes no bit of them: pictures of no weight may be skipped, or added.
    std::fill(store->next.get(), store->next + count, 0.0);
    const double* p = store->attention;
    for (mu = 0; mu + together <= pictures; mu += together) {
        if (std::any_of(p + mu, p + mu + together, [](double w) { return w != 0; })) {
            addSignedTogether(store->next, store->cells + static_cast<std::size_t>(mu) * count,
                              p + mu, count);
        }
    }
    for (; mu < pictures; ++mu) {
        if (p[mu] != 0) {
            addSigned(store->next, store->cells + static_cast<std::size_t>(mu) * count, p[mu],
                      count);
        }
    }
    int unstable = 0;
    for (int i = 0; i < count; ++i) {
        unstable += !heldCell(element, i) && signOf(store->next[i]) != element->state[i] ? 1 : 0;
    }
    element->unstable = unstable;
}

void continuousTrain(NeuroElement* element, const RunPoll* poll) {
    ruleStore(element);
    RuleStore* store = element->rules.get();
    const int pictures = element->choice.patternCount;
    const auto count = static_cast<std::size_t>(element->count);
    if (store->value == nullptr) {
        store->value.give(count, "cannot allocate the real state");
        store->next.give(count, "cannot allocate the real state");
    }
    if (store->softRoom < pictures) {
        // Room for the pictures only once every array has it.
        store->softRoom = 0;
        const auto room = static_cast<std::size_t>(pictures);
        store->cells.give(room * count, "cannot allocate the pictures");
        store->score.give(room, "cannot allocate the scores");
        store->attention.give(room, "cannot allocate the attention");
        store->softRoom = pictures;
    }
    store->softPictures = 0;
    for (int mu = 0; mu < pictures; ++mu) {
        const int* x = element->inputStd + static_cast<std::size_t>(mu) * count;
        std::int8_t* cells = store->cells + static_cast<std::size_t>(mu) * count;
        for (std::size_t i = 0; i < count; ++i) {
            cells[i] = static_cast<std::int8_t>(x[i] < 0 ? -1 : 1);
        }
        if (mu % 64 == 63) {
            processPoll(poll);
        }
    }
    store->softPictures = pictures;
}

void continuousFields(NeuroElement* element) {
    RuleStore* store = element->rules.get();
    for (int i = 0; i < element->count; ++i) {
        store->value[i] = element->state[i];
    }
    softRenew(element);
}

int continuousTarget(NeuroElement* element, int r) { return signOf(element->rules->next[r]); }

double continuousStep(NeuroElement* element) {
    RuleStore* store = element->rules.get();
    double moved = 0;
    for (int i = 0; i < element->count; ++i) {
        if (heldCell(element, i)) {
            continue;  // its known value, +1 or -1, stays
        }
        const double v = store->next[i];
        moved = std::max(moved, std::fabs(v - store->value[i]));
        store->value[i] = v;
        element->state[i] = signOf(v);
    }
    softRenew(element);
    return moved;
}

// The energy as a real number: -top - logSum / beta + xi . xi / 2, the
// squares summed in order.
double continuousEnergyOf(const NeuroElement* element) {
    const RuleStore* store = element->rules.get();
    double square = 0;
    for (int i = 0; i < element->count; ++i) {
        square += store->value[i] * store->value[i];
    }
    return (-store->top - store->logSum / betaOf(element)) + square / 2;
}

Energy continuousEnergy(const NeuroElement* element) {
    return static_cast<Energy>(std::llround(continuousEnergyOf(element) * 1e6));
}

// Far beyond any load a tool tries: exponential in N.
double continuousCapacity(int /*degree*/, int /*neurons*/) { return 0; }

std::string continuousCapacityWords(int /*degree*/, int /*neurons*/) {
    return "exponential in N at beta large enough: far beyond 2000 pictures, off the chart";
}

std::string continuousEnergyWords(int /*degree*/) {
    return "\u2212(1/\u03b2) log \u03a3 over pictures of e^(\u03b2 x \u00b7 \u03be) + "
           "\u00bd \u03be \u00b7 \u03be";
}

// Two passes over the pictures a step, K N each; a loaded state's, the same.
RuleCost continuousCost(double n, double k) { return {k * n, 2 * k * n}; }

const RuleOps continuousOps = {
    continuousTrain,  continuousFields, continuousTarget,
    nullptr,  // no neuron changes alone: a step replaces the whole state
    nullptr,          nullptr,
    nullptr,  // unstable is always exact
    continuousEnergy, nullptr,
    nullptr,  // no gain or scale: it recalls at no temperature
    nullptr,
    nullptr,  // no weights, no fields
    nullptr,          continuousStep,   continuousEnergyOf,
};

}  // namespace

extern const RuleRow ruleContinuous = {
    "continuous",                                                             // name
    "softmax over the pictures, real state",                                  // about
    0,                                                                        // degrees: none
    0,                                                                        //
    neuronMax,                                                                // the most neurons
    "",                                                                       //
    "its state is real and every step is the softmax's own, without chance",  // cold only
    nullptr,                                             // takes unknown cells: they start at 0
    continuousCapacity,                                  // theory's capacity: none in reach
    continuousCapacityWords,                             //
    1000000,                                             // energies in millionths
    continuousEnergyWords,                               //
    RuleNumbers::none,                                   // no weights
    continuousCost,                                      //
    &continuousOps,                                      //
    "every step replaces its whole real state at once",  // sync alone
    true,                                                // a real state
};
