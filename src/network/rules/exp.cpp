// The dense memory with F(x) = 2^x: the energy -sum over pictures of
// 2^(x . s), whose capacity grows exponentially with the neurons. A field is
// a signed sum of powers of two; its sign is read off the pictures of
// largest overlap first, which decides it after a few of them nearly always.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "network/rules.h"
#include "network/rules/overlaps.h"

namespace {

// Orders the pictures by overlap, largest first: a counting sort.
void expRenew(NeuroElement* element) {
    RuleStore* store = element->rules.get();
    const int pictures = store->pictures;
    const int count = element->count;
    int* start = store->start;
    std::fill(start, start + count + 2, 0);
    for (int mu = 0; mu < pictures; ++mu) {
        ++start[count - overlapSlot(element, store->overlap[mu]) + 1];
    }
    for (int k = 1; k <= count + 1; ++k) {
        start[k] += start[k - 1];
    }
    for (int mu = 0; mu < pictures; ++mu) {
        store->order[start[count - overlapSlot(element, store->overlap[mu])]++] = mu;
    }
}

// The sign of neuron r's field, sum over mu of x_mu(r) 2^(m_mu - x_mu(r) s(r)).
// The sum is kept in units of 2^(m - 1) for the overlap m being summed, and
// read off as soon as what is left cannot reach it: a term is at most 4
// units, and every lower overlap is at least 2 below.
int expSign(const NeuroElement* element, int r) {
    const RuleStore* store = element->rules.get();
    const int pictures = store->pictures;
    const std::int64_t* row = overlapsMasks(element, r);
    const int s = element->state[r];
    std::int64_t sum = 0;
    int level = store->overlap[store->order[0]];
    for (int k = 0; k < pictures; ++k) {
        const int mu = store->order[k];
        const int m = store->overlap[mu];
        if (m != level) {
            const int shift = level - m;
            const std::int64_t left = 4 * static_cast<std::int64_t>(pictures - k);
            if (sum != 0) {
                if (shift >= 16 || std::llabs(sum) * (std::int64_t{1} << shift) > left) {
                    break;
                }
                sum *= std::int64_t{1} << shift;  // a negative sum may not be shifted
            }
            level = m;
        }
        const int x = row[mu] != 0 ? -1 : 1;
        sum += x * (x == s ? 1 : 4);  // 2^(m - 1) when x agrees with s, else 2^(m + 1)
    }
    return sum > 0 ? 1 : (sum < 0 ? -1 : 0);
}

// Returns -log2 of the sum over pictures of 2^m, in millionths, for
// overlaps m of -count..count. The sum is an integer of up to 2 count + 13
// bits once scaled by 2^count; the logarithm's fraction comes from squaring
// its top 64 bits, 40 times, in integers.
Energy expEnergyOf(const int* overlap, int pictures, int count) {
    const int limbs = (2 * count + 13) / 64 + 1;
    Owned<std::uint64_t> sum;
    sum.give(static_cast<std::size_t>(limbs), "cannot allocate the energy's sum");
    for (int mu = 0; mu < pictures; ++mu) {
        const int bit = overlap[mu] + count;
        std::uint64_t carry = std::uint64_t{1} << (bit % 64);
        for (int l = bit / 64; carry != 0 && l < limbs; ++l) {
            sum[l] += carry;
            carry = sum[l] < carry ? 1 : 0;
        }
    }
    int top = limbs * 64 - 1;
    while (((sum[top / 64] >> (top % 64)) & 1) == 0) {
        --top;
    }
    // The 64 bits from the top one down, as a number from 1 to 2 in Q63.
    unsigned __int128 x = 0;
    for (int b = 0; b < 64; ++b) {
        const int bit = top - b;
        const std::uint64_t one = bit < 0 ? 0 : (sum[bit / 64] >> (bit % 64)) & 1;
        x = (x << 1) | one;
    }
    constexpr int fractionBits = 40;
    std::uint64_t fraction = 0;
    for (int k = 0; k < fractionBits; ++k) {
        x = (x * x) >> 63;
        fraction <<= 1;
        if (x >> 64 != 0) {
            x >>= 1;
            fraction |= 1;
        }
    }
    const Energy micro =
        static_cast<Energy>(top - count) * 1000000 +
        ((static_cast<Energy>(fraction) * 1000000 + (Energy{1} << (fractionBits - 1))) >>
         fractionBits);
    return -micro;
}

void expTrain(NeuroElement* element, const RunPoll* /*poll*/) { overlapsTrain(element); }

void expCheck(NeuroElement* element) { overlapsCheck(element, expSign); }

void expFields(NeuroElement* element) {
    overlapsCount(element);
    expRenew(element);
    element->unstable = -1;
    expCheck(element);
}

int expTarget(NeuroElement* element, int r) { return overlapsTarget(element, r, expSign); }

void expChange(NeuroElement* element, int r, int target) {
    overlapsChange(element, r, target);
    expRenew(element);
    element->unstable = -1;
}

void expChangeAll(NeuroElement* element, const int* flipped, int count) {
    for (int k = 0; k < count; ++k) {
        const int i = flipped[k];
        element->state[i] = -element->state[i];
    }
    expFields(element);
}

Energy expEnergy(const NeuroElement* element) {
    const RuleStore* store = element->rules.get();
    return expEnergyOf(store->overlap, store->pictures, element->count);
}

double expCapacity(int /*degree*/, int /*neurons*/) { return 0; }

std::string expCapacityWords(int /*degree*/, int /*neurons*/) {
    return "exponential in N: far beyond 2000 pictures, off the chart";
}

std::string expEnergyWords(int /*degree*/) {
    return "\u2212log\u2082 \u03a3 over pictures of 2^(x \u00b7 s), a rescaling of "
           "\u2212\u03a3 2^(x \u00b7 s)";
}

// The pictures kept as they are; a loaded state's overlaps K N.
RuleCost expCost(double n, double k) { return {k * n, k * n}; }

const RuleOps expOps = {
    expTrain,  expFields, expTarget, expChange, nullptr, expChangeAll, expCheck,
    expEnergy, nullptr,   nullptr,   nullptr,   nullptr, nullptr,
};

}  // namespace

extern const RuleRow ruleExp = {
    "exp",                                                                       // name
    "dense memory, 2^x",                                                         // about
    0,                                                                           // degrees: none
    0,                                                                           //
    neuronMax,                                                                   // the most neurons
    "",                                                                          //
    "its energies, some 500 bits, have no scale that a temperature could take",  // cold only
    "its tables of overlaps take whole states of +1 and -1",                     // no unknown cells
    expCapacity,        // theory's capacity: none in reach
    expCapacityWords,   //
    1000000,            // energies in millionths
    expEnergyWords,     //
    RuleNumbers::none,  // no weights
    expCost,            //
    &expOps,            //
};
