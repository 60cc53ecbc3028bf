// The learning rules beside Hebb's.
//
// storkey and projection set real weights, computed in one fixed order with
// no fused or reassociated arithmetic, so that the same pictures give the
// same bits on every platform; a field within fieldTolerance of zero counts
// as zero. The recall then runs as under Hebb's weights.
//
// dense and exp keep the overlaps m(mu) of every picture with the state.
// The dense field of neuron i, the sum over mu of
// F(x_mu(i) + a) - F(-x_mu(i) + a) with a = m_mu - x_mu(i) s(i), is, written
// out for x_mu(i) s(i) = +1 and -1,
//   2 h(i) = sum over mu of x_mu(i) E(m_mu) - s(i) sum over mu of O(m_mu),
//   E(m) = F(m + 2) - F(m - 2),  O(m) = F(m + 2) - 2 F(m) + F(m - 2):
// one dot product of the neuron's picture cells with a vector that a change
// renews in O(K), in integers, exactly. exp's field is a signed sum of powers
// of two; its sign is read off the pictures of largest overlap first, which
// decides it after a few of them nearly always. A neuron's target is kept
// until the next change, so a quiet run works out each neuron once.
#include "network/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plan/plan.h"

namespace {

constexpr double fieldTolerance = 1e-9;  // a real field this close to 0 keeps the state
constexpr double independent = 1e-6;     // a picture adds to the span when this much is left
constexpr int pieceBits = 32;            // E(m) too wide for one sum is summed in such pieces

bool realRule(const NeuroElement* element) {
    return element->choice.rule == RecallRule::storkey ||
           element->choice.rule == RecallRule::projection;
}

double* realWeight(const NeuroElement* element) {
    return element->rules->weight[element->choice.rule == RecallRule::storkey ? 0 : 1].get();
}

// Index of overlap m (-count..count, in steps of 2) in the tables.
int slot(const NeuroElement* element, int m) { return (m + element->count) / 2; }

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

// ---- training -------------------------------------------------------------

// Gives the record what every rule beside Hebb's keeps per neuron; the
// record has it only once all of it could be had.
void giveStore(NeuroElement* element) {
    if (element->rules != nullptr) {
        return;
    }
    std::unique_ptr<RuleStore, RuleRelease> store(new RuleStore{});
    const auto count = static_cast<std::size_t>(element->count);
    store->field.give(count, "cannot allocate the fields");
    store->checked.give(count, "cannot allocate the targets");
    store->target.give(count, "cannot allocate the targets");
    element->rules = std::move(store);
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
        store->evenTable[slot(element, m)] = above - below;
        store->oddTable[slot(element, m)] = above - 2 * at + below;
        store->powerTable[slot(element, m)] = at;
    }
    // E(m) is largest at the ends; a sum of K of them fits 63 bits below
    // 2^(62 - log2 K), else it is summed in 32-bit pieces, each sum exact.
    const int widest =
        std::max(bitLength(store->evenTable[0]), bitLength(store->evenTable[element->count]));
    const int pictureBits = bitLength(store->pictures);
    store->pieces = widest + pictureBits < 62 ? 1 : (widest + pieceBits) / pieceBits;
}

// Keeps the pictures for the dense rules, neuron by neuron.
void denseTrain(NeuroElement* element) {
    RuleStore* store = element->rules.get();
    const int pictures = element->choice.patternCount;
    const auto count = static_cast<std::size_t>(element->count);
    if (store->room < pictures) {
        // Room for the pictures only once every array has it.
        store->room = 0;
        const auto room = static_cast<std::size_t>(pictures);
        store->overlap.give(room, "cannot allocate the overlaps");
        store->mask.give(count * room, "cannot allocate the pictures");
        store->even.give(4 * room, "cannot allocate the dense terms");
        store->order.give(room, "cannot allocate the order");
        store->start.give(count + 2, "cannot allocate the order");
        store->room = pictures;
    }
    store->pictures = pictures;
    store->degree = 0;  // the sums' pieces are decided anew for these pictures
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t* row = store->mask + i * pictures;
        for (int mu = 0; mu < pictures; ++mu) {
            row[mu] = element->inputStd[mu * count + i] < 0 ? -1 : 0;
        }
    }
}

// ---- dense and exp: overlaps and fields -----------------------------------

// Renews what the fields are made of from the overlaps, and forgets every
// target worked out before; exp tells F(x) = 2^x from the powers.
void denseRenew(NeuroElement* element, bool exp) {
    RuleStore* store = element->rules.get();
    const int pictures = store->pictures;
    const int count = element->count;
    ++store->epoch;
    if (exp) {
        // A counting sort by overlap, largest first.
        int* start = store->start;
        std::fill(start, start + count + 2, 0);
        for (int mu = 0; mu < pictures; ++mu) {
            ++start[count - slot(element, store->overlap[mu]) + 1];
        }
        for (int k = 1; k <= count + 1; ++k) {
            start[k] += start[k - 1];
        }
        for (int mu = 0; mu < pictures; ++mu) {
            store->order[start[count - slot(element, store->overlap[mu])]++] = mu;
        }
        return;
    }
    Energy odd = 0;
    const int pieces = store->pieces;
    for (int mu = 0; mu < pictures; ++mu) {
        const int k = slot(element, store->overlap[mu]);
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
    const std::int64_t* row = store->mask + std::size_t{static_cast<unsigned>(r)} * pictures;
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

// The sign of neuron r's exp field, sum over mu of x_mu(r) 2^(m_mu - x_mu(r) s(r)).
// The sum is kept in units of 2^(m - 1) for the overlap m being summed, and
// read off as soon as what is left cannot reach it: a term is at most 4
// units, and every lower overlap is at least 2 below.
int expSign(const NeuroElement* element, int r) {
    const RuleStore* store = element->rules.get();
    const int pictures = store->pictures;
    const std::int64_t* row = store->mask + std::size_t{static_cast<unsigned>(r)} * pictures;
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

int denseTarget(NeuroElement* element, int r) {
    RuleStore* store = element->rules.get();
    if (store->checked[r] != store->epoch) {
        const int sign =
            element->choice.rule == RecallRule::exp ? expSign(element, r) : denseSign(element, r);
        store->target[r] = static_cast<std::int8_t>(sign == 0 ? element->state[r] : sign);
        store->checked[r] = store->epoch;
    }
    return store->target[r];
}

// ---- real weights ------------------------------------------------------------

int realTarget(const NeuroElement* element, int r) {
    const double field = element->rules->field[r] - element->threshold[r];
    if (field > fieldTolerance) {
        return 1;
    }
    return field < -fieldTolerance ? -1 : element->state[r];
}

int realUnstable(const NeuroElement* element) {
    int unstable = 0;
    for (int i = 0; i < element->count; ++i) {
        unstable += realTarget(element, i) != element->state[i] ? 1 : 0;
    }
    return unstable;
}

// Adds factor * row[j] to field[j] for every j.
PAT2D_WIDE void addReal(double* field, const double* row, double factor, int count) {
    for (int j = 0; j < count; ++j) {
        field[j] += factor * row[j];
    }
}

// ---- exp energy ---------------------------------------------------------------

// Returns -log2 of the sum over pictures of 2^m, in millionths, for
// overlaps m of -count..count. The sum is an integer of up to 2 count + 13
// bits once scaled by 2^count; the logarithm's fraction comes from squaring
// its top 64 bits, 40 times, in integers.
Energy expEnergy(const int* overlap, int pictures, int count) {
    const int limbs = (2 * count + 13) / 64 + 1;
    std::vector<std::uint64_t> sum(static_cast<std::size_t>(limbs));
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

}  // namespace

// ---- the rules' entry points ------------------------------------------------

void patStorkey(const int* pictures, int count, int n, double* weight, const RunPoll* poll) {
    const auto cells = static_cast<std::size_t>(n);
    std::memset(weight, 0, cells * cells * sizeof(double));
    // g(i): sum over k of w(i, k) x(k); h(i, j) = g(i) - w(i, j) x(j). The
    // cells, -1 or +1, as doubles: exact, and the loops need no conversion.
    std::vector<double> sums(cells);
    std::vector<double> cell(cells);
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
        std::copy(pictures + p * cells, pictures + (p + 1) * cells, cell.begin());
        const double* x = cell.data();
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
    std::vector<double> v(cells);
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
        for (const double value : v) {
            norm += value * value;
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
    std::vector<double> sums(block * cells);
    for (std::size_t first = 0; first < cells; first += block) {
        stopIfAsked(count + static_cast<long>(first));
        const std::size_t last = std::min(first + block, cells);
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int b = 0; b < rank; ++b) {
            const double* e = basis + b * cells;
            for (std::size_t i = first; i < last; ++i) {
                double* sum = sums.data() + (i - first) * cells;
                const double ei = e[i];
                for (std::size_t j = i; j < cells; ++j) {
                    sum[j] += ei * e[j];
                }
            }
        }
        for (std::size_t i = first; i < last; ++i) {
            const double* sum = sums.data() + (i - first) * cells;
            for (std::size_t j = i; j < cells; ++j) {
                projection[i * cells + j] = sum[j];
                projection[j * cells + i] = sum[j];
            }
        }
    }
}

void ruleTrain(NeuroElement* element, const RunPoll* poll) {
    planThrow(planRecord(element));
    giveStore(element);
    RuleStore* store = element->rules.get();
    const auto cells = static_cast<std::size_t>(element->count);
    switch (element->choice.rule) {
        case RecallRule::hebb:
            break;
        case RecallRule::storkey:
        case RecallRule::projection: {
            const bool storkey = element->choice.rule == RecallRule::storkey;
            Owned<double>& weight = store->weight[storkey ? 0 : 1];
            if (weight == nullptr) {
                weight.give(cells * cells, "cannot allocate the real weights");
            }
            if (storkey) {
                patStorkey(element->inputStd, element->choice.patternCount, element->count, weight,
                           poll);
                break;
            }
            patProjection(element->inputStd, element->choice.patternCount, element->count, weight,
                          poll);
            for (std::size_t i = 0; i < cells; ++i) {
                weight[i * cells + i] = 0;
            }
            break;
        }
        case RecallRule::dense:
        case RecallRule::exp:
            denseTrain(element);
            break;
    }
}

void RuleRelease::operator()(RuleStore* store) const { delete store; }

void ruleFields(NeuroElement* element) {
    RuleStore* store = element->rules.get();
    if (realRule(element)) {
        // Field i sums w(i,j) s(j) over j = 0, 1, ... in that order. The
        // weights are symmetric, so row j holds w(i,j) for every i: adding
        // the rows one after another gives every field the same sums in the
        // same order, bit for bit, with all fields added side by side.
        const double* weight = realWeight(element);
        std::fill(store->field.get(), store->field + element->count, 0.0);
        for (int j = 0; j < element->count; ++j) {
            addReal(store->field, weight + static_cast<std::size_t>(j) * element->count,
                    element->state[j], element->count);
        }
        element->unstable = realUnstable(element);
        return;
    }
    for (int mu = 0; mu < store->pictures; ++mu) {
        const int* x = element->inputStd + static_cast<std::size_t>(mu) * element->count;
        int m = 0;
        for (int i = 0; i < element->count; ++i) {
            m += x[i] * element->state[i];
        }
        store->overlap[mu] = m;
    }
    if (element->choice.rule == RecallRule::dense) {
        denseTables(element, element->choice.degree);
    }
    denseRenew(element, element->choice.rule == RecallRule::exp);
    element->unstable = -1;
    ruleCheck(element);
}

int ruleTarget(NeuroElement* element, int r) {
    return realRule(element) ? realTarget(element, r) : denseTarget(element, r);
}

void ruleChange(NeuroElement* element, int r, int target) {
    RuleStore* store = element->rules.get();
    element->state[r] = target;
    if (realRule(element)) {
        addReal(store->field, realWeight(element) + static_cast<std::size_t>(r) * element->count,
                2.0 * target, element->count);
        element->unstable = realUnstable(element);
        return;
    }
    const std::int64_t* row = store->mask + std::size_t{static_cast<unsigned>(r)} * store->pictures;
    for (int mu = 0; mu < store->pictures; ++mu) {
        // x_mu(r) * (target - old state) = +-2.
        store->overlap[mu] += row[mu] != 0 ? -2 * target : 2 * target;
    }
    denseRenew(element, element->choice.rule == RecallRule::exp);
    element->unstable = -1;
}

void ruleChangeAll(NeuroElement* element, const int* flipped, int count) {
    for (int k = 0; k < count; ++k) {
        const int i = flipped[k];
        element->state[i] = -element->state[i];
    }
    if (!realRule(element)) {
        ruleFields(element);
        return;
    }
    const double* weight = realWeight(element);
    for (int k = 0; k < count; ++k) {
        const int i = flipped[k];
        addReal(element->rules->field, weight + static_cast<std::size_t>(i) * element->count,
                2.0 * element->state[i], element->count);
    }
    element->unstable = realUnstable(element);
}

double ruleGain(const NeuroElement* element, int r) {
    if (realRule(element)) {
        // The energy -1/2 s . w s holds w(r, r) once whatever s(r) is: only
        // the rest of the field tells the two states apart.
        const double self = realWeight(element)[static_cast<std::size_t>(r) * element->count + r];
        return 2.0 * (element->rules->field[r] - self * element->state[r]);
    }
    // F(x_mu(r) + a) - F(-x_mu(r) + a) summed over the pictures is half the
    // exact twice; halving a double is exact.
    return static_cast<double>(denseTwice(element, r)) * 0.5;
}

double ruleScale(const NeuroElement* element) {
    if (realRule(element)) {
        return 1.0;
    }
    // A picture the state matches changes its F(m) = m^n by about
    // 2 n N^(n - 1) when one of its cells flips: n N^(n - 1) makes the gain
    // of such a neuron about 2, as Hebb's 2 h.
    const int degree = element->choice.degree;
    double scale = degree;
    for (int k = 1; k < degree; ++k) {
        scale *= element->count;
    }
    return scale;
}

void ruleCheck(NeuroElement* element) {
    if (element->unstable >= 0) {
        return;
    }
    int unstable = 0;
    for (int i = 0; i < element->count; ++i) {
        unstable += denseTarget(element, i) != element->state[i] ? 1 : 0;
    }
    element->unstable = unstable;
}

Energy ruleEnergy(const NeuroElement* element) {
    const RuleStore* store = element->rules.get();
    if (realRule(element)) {
        double sum = 0;
        for (int i = 0; i < element->count; ++i) {
            sum += store->field[i] * element->state[i];
        }
        return static_cast<Energy>(std::llround(-sum / 2 * 1e6));
    }
    if (element->choice.rule == RecallRule::exp) {
        return expEnergy(store->overlap, store->pictures, element->count);
    }
    Energy sum = 0;
    for (int mu = 0; mu < store->pictures; ++mu) {
        sum += store->powerTable[slot(element, store->overlap[mu])];
    }
    return -sum;
}
