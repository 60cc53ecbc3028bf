// Krotov and Hopfield's dense associative memory of degree n: the energy
// -sum over pictures of F(x . s) with F(x) = x^n, which holds some N^(n - 1)
// pictures. The field of neuron i, the sum over mu of
// F(x_mu(i) + a) - F(-x_mu(i) + a) with a = m_mu - x_mu(i) s(i), is, written
// out for x_mu(i) s(i) = +1 and -1,
//   2 h(i) = sum over mu of x_mu(i) E(m_mu) - s(i) sum over mu of O(m_mu),
//   E(m) = F(m + 2) - F(m - 2),  O(m) = F(m + 2) - 2 F(m) + F(m - 2):
// one dot product of the neuron's picture cells with a vector that a change
// renews in O(K), in integers, exactly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "network/arith.h"
#include "network/rules.h"
#include "network/rules/overlaps.h"

namespace {

constexpr int degreeMin = 2;
constexpr int degreeMax = 8;
constexpr int pieceBits = 32;  // E(m) too wide for one sum is summed in such pieces

// Returns the sum over mu below count of x_mu * value(mu), x_mu given as
// mask 0 for +1 and -1 for -1.
PAT2D_WIDE std::int64_t maskedSum(const std::int64_t* mask, const std::int64_t* value, int count) {
    std::int64_t sum = 0;
    for (int mu = 0; mu < count; ++mu) {
        sum += (value[mu] ^ mask[mu]) - mask[mu];
    }
    return sum;
}

// Returns n ** power as a 128-bit integer.
Energy power(int n, int degree) {
    Energy value = 1;
    for (int k = 0; k < degree; ++k) {
        value *= n;
    }
    return value;
}

// Returns the number of bits of the magnitude of value.
int bitLength(Energy value) {
    auto magnitude = static_cast<unsigned __int128>(value < 0 ? -value : value);
    int bits = 0;
    for (; magnitude != 0; magnitude >>= 1) {
        ++bits;
    }
    return bits;
}

// Makes the dense tables those of F(x) = x^degree, unless they are, and
// decides whether E(m) of the K pictures held can be summed in one 64-bit
// integer or in pieces. Training K pictures clears the degree, so that the
// decision is made again for them.
void denseTables(NeuroElement* element, int degree) {
    RuleStore* store = element->rules.get();
    if (store->degree == degree) {
        return;
    }
    if (store->powerTable == nullptr) {
        const auto slots = static_cast<std::size_t>(element->count) + 1;
        store->evenTable.give(slots, "cannot allocate the dense tables");
        store->oddTable.give(slots, "cannot allocate the dense tables");
        store->powerTable.give(slots, "cannot allocate the dense tables");
    }
    store->degree = degree;
    for (int m = -element->count; m <= element->count; m += 2) {
        const Energy below = power(m - 2, degree);
        const Energy at = power(m, degree);
        const Energy above = power(m + 2, degree);
        store->evenTable[overlapSlot(element, m)] = above - below;
        store->oddTable[overlapSlot(element, m)] = above - 2 * at + below;
        store->powerTable[overlapSlot(element, m)] = at;
    }
    // E(m) is largest at the ends; a sum of K of them fits 63 bits below
    // 2^(62 - log2 K), else it is summed in 32-bit pieces, each sum exact.
    const int widest =
        std::max(bitLength(store->evenTable[0]), bitLength(store->evenTable[element->count]));
    const int pictureBits = bitLength(store->pictures);
    store->pieces = widest + pictureBits < 62 ? 1 : (widest + pieceBits) / pieceBits;
}

// Renews E(m_mu) of every picture and the sum of the O(m_mu) from the overlaps.
void denseRenew(NeuroElement* element) {
    RuleStore* store = element->rules.get();
    const int pictures = store->pictures;
    Energy odd = 0;
    const int pieces = store->pieces;
    for (int mu = 0; mu < pictures; ++mu) {
        const int k = overlapSlot(element, store->overlap[mu]);
        const Energy even = store->evenTable[k];
        odd += store->oddTable[k];
        if (pieces == 1) {
            store->even[mu] = static_cast<std::int64_t>(even);
            continue;
        }
        // even = sum over l of piece l * 2^(32 l), the top piece signed
        // (an arithmetic shift), the others from 0 to 2^32 - 1.
        for (int l = 0; l < pieces; ++l) {
            const Energy piece = even >> (pieceBits * l);
            store->even[l * pictures + mu] =
                static_cast<std::int64_t>(l + 1 < pieces ? piece & 0xffffffff : piece);
        }
    }
    store->oddSum = odd;
}

// Twice neuron r's dense field, exactly: see the top of the file.
Energy denseTwice(const NeuroElement* element, int r) {
    const RuleStore* store = element->rules.get();
    const int pictures = store->pictures;
    const std::int64_t* row = overlapsMasks(element, r);
    Energy twice = maskedSum(row, store->even, pictures);
    for (int l = 1; l < store->pieces; ++l) {
        twice += static_cast<Energy>(maskedSum(row, store->even + l * pictures, pictures)) *
                 (Energy{1} << (pieceBits * l));
    }
    twice -= element->state[r] * store->oddSum;
    return twice;
}

// The sign of neuron r's dense field: -1, 0 or +1.
int denseSign(const NeuroElement* element, int r) {
    const Energy twice = denseTwice(element, r);
    return twice > 0 ? 1 : (twice < 0 ? -1 : 0);
}

void denseTrain(NeuroElement* element, const RunPoll* /*poll*/) { overlapsTrain(element); }

void denseCheck(NeuroElement* element) { overlapsCheck(element, denseSign); }

void denseFields(NeuroElement* element) {
    overlapsCount(element);
    denseTables(element, element->answers.degree);
    denseRenew(element);
    element->unstable = -1;
    denseCheck(element);
}

int denseTarget(NeuroElement* element, int r) { return overlapsTarget(element, r, denseSign); }

void denseChange(NeuroElement* element, int r, int target) {
    overlapsChange(element, r, target);
    denseRenew(element);
    element->unstable = -1;
}

void denseChangeAll(NeuroElement* element, const int* flipped, int count) {
    for (int k = 0; k < count; ++k) {
        const int i = flipped[k];
        element->state[i] = -element->state[i];
    }
    denseFields(element);
}

Energy denseEnergy(const NeuroElement* element) {
    const RuleStore* store = element->rules.get();
    Energy sum = 0;
    for (int mu = 0; mu < store->pictures; ++mu) {
        sum += store->powerTable[overlapSlot(element, store->overlap[mu])];
    }
    return -sum;
}

double denseGain(const NeuroElement* element, int r) {
    // F(x_mu(r) + a) - F(-x_mu(r) + a) summed over the pictures is half the
    // exact twice; halving a double is exact.
    return static_cast<double>(denseTwice(element, r)) * 0.5;
}

double denseScale(const NeuroElement* element) {
    // A picture the state matches changes its F(m) = m^n by about
    // 2 n N^(n - 1) when one of its cells flips: n N^(n - 1) makes the gain
    // of such a neuron about 2, as Hebb's 2 h.
    const int degree = element->answers.degree;
    double scale = degree;
    for (int k = 1; k < degree; ++k) {
        scale *= element->count;
    }
    return scale;
}

double denseCapacity(int degree, int neurons) {
    double odd = 1;  // (2n - 3)!!
    for (int k = 2 * degree - 3; k > 1; k -= 2) {
        odd *= k;
    }
    return std::pow(static_cast<double>(neurons), degree - 1) /
           (2 * odd * std::log(static_cast<double>(neurons)));
}

std::string denseCapacityWords(int degree, int neurons) {
    char text[96];
    std::snprintf(text, sizeof text, "N^%d / (2 (%d)!! ln N) = %.0f pictures", degree - 1,
                  2 * degree - 3, denseCapacity(degree, neurons));
    return text;
}

std::string denseEnergyWords(int degree) {
    return "\u2212\u03a3 over pictures of (x \u00b7 s)^" + std::to_string(degree);
}

// The pictures kept as they are; a loaded state's overlaps K N.
RuleCost denseCost(double n, double k) { return {k * n, k * n}; }

const RuleOps denseOps = {
    denseTrain,  denseFields, denseTarget, denseChange, nullptr, denseChangeAll, denseCheck,
    denseEnergy, nullptr,     denseGain,   denseScale,  nullptr, nullptr,
};

}  // namespace

extern const RuleRow ruleDense = {
    "dense",                                                  // name, read as dense:N
    "dense memory, x^N",                                      // about
    degreeMin,                                                // degrees N
    degreeMax,                                                //
    neuronMax,                                                // the most neurons
    "",                                                       //
    nullptr,                                                  // recalls at a temperature
    "its tables of overlaps take whole states of +1 and -1",  // no unknown cells
    denseCapacity,                                            // theory's capacity
    denseCapacityWords,                                       //
    1,                                                        // whole energies
    denseEnergyWords,                                         //
    RuleNumbers::none,                                        // no weights
    denseCost,                                                //
    &denseOps,                                                //
};
