// Hebb's rule, pat2d's own: w(i, j) = sum over the pictures of x(i) * x(j),
// 0 on the diagonal, integers that a network of any size keeps in 16 bits
// (pat2d's 250 neurons in int rows). Training compares 64 pictures a word
// by bit counts, on as many threads as the host allows; the fields of a
// loaded state come from the pictures' overlaps where there are few
// pictures, else from the weight rows; a change adds one weight row into
// every field. The recall loop keeps this rule's steps inline (network.cpp).
#include "network/hebb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "network/bits.h"
#include "network/rules.h"

namespace {

// Returns the sum over j of row[j] * state[j].
PAT2D_WIDE int dotProduct(const int* row, const int* state, int count) {
    int sum = 0;
    for (int j = 0; j < count; ++j) {
        sum += row[j] * state[j];
    }
    return sum;
}

// Adds factor * vector[j] to row[j] for every j below count.
PAT2D_WIDE void addScaled(int* row, const int* vector, int factor, int count) {
    for (int j = 0; j < count; ++j) {
        row[j] += factor * vector[j];
    }
}

// addScaled for a vector of 8 bits.
PAT2D_WIDE void addScaledCells(int* row, const std::int8_t* vector, int factor, int count) {
    for (int j = 0; j < count; ++j) {
        row[j] += factor * vector[j];
    }
}

// The same two for weight rows of 16 bits.
PAT2D_WIDE int dotNarrow(const std::int16_t* row, const int* state, int count) {
    int sum = 0;
    for (int j = 0; j < count; ++j) {
        sum += row[j] * state[j];
    }
    return sum;
}

PAT2D_WIDE void addNarrow(int* row, const std::int16_t* vector, int factor, int count) {
    for (int j = 0; j < count; ++j) {
        row[j] += factor * vector[j];
    }
}

// Adds factor times the weight row r to every field, unstable left to be
// counted.
void addWeightRow(NeuroElement* element, int r, int factor) {
    if (element->narrow != nullptr) {
        addNarrow(element->field, element->narrow[r], factor, element->count);
    } else {
        addScaled(element->field, element->weight[r], factor, element->count);
    }
}

// Whether the fields of a loaded state are summed through the trained
// pictures' overlaps with it rather than the weight rows: for weights trained
// on K pictures, 2 * K * count multiply-adds instead of count * count, which
// pays below about 100 pictures at 250 neurons (the benchmark's BM_Fields).
bool fieldsFromPictures(const NeuroElement* element) {
    return element->trained > 0 && 5 * element->trained < 2 * element->count;
}

// Keeps the trained pictures in bits for the fields' overlaps, where the
// fields are summed through them and every cell is bipolar; training has
// freed any kept before.
void packPictures(NeuroElement* element) {
    const int count = element->count;
    const int pictures = element->trained;
    const int words = (count + 63) / 64;
    if (!fieldsFromPictures(element)) {
        return;
    }
    element->pictureBits.give(static_cast<std::size_t>(pictures) * words,
                              "cannot allocate the pictures' bits");
    for (int p = 0; p < pictures; ++p) {
        if (!bitsPack(element->inputStd + static_cast<std::size_t>(p) * count, count,
                      element->pictureBits + static_cast<std::size_t>(p) * words)) {
            element->pictureBits.free();
            return;
        }
    }
    const std::size_t cells = static_cast<std::size_t>(pictures) * count;
    element->pictureCells.give(cells, "cannot allocate the pictures' cells");
    std::copy(element->inputStd, element->inputStd + cells, element->pictureCells.get());
}

// Sets row[j], for every j below count, to pictures less twice the bits in
// which the words words of own differ from those of neuron j in bits.
PAT2D_BITS void hebbRow(const std::uint64_t* own, const std::uint64_t* bits, int words,
                        int pictures, int count, int* row) {
    if (words == 1) {  // up to 64 pictures: one word a neuron, a loop that vectorizes
        const std::uint64_t a = own[0];
        for (int j = 0; j < count; ++j) {
            row[j] = pictures - 2 * __builtin_popcountll(a ^ bits[j]);
        }
        return;
    }
    for (int j = 0; j < count; ++j) {
        const std::uint64_t* b = bits + static_cast<std::size_t>(j) * words;
        int differ = 0;
        for (int w = 0; w < words; ++w) {
            differ += __builtin_popcountll(own[w] ^ b[w]);
        }
        row[j] = pictures - 2 * differ;
    }
}

// Sets rows first, first + step, ... of the record's weights from the
// pictures' bits (words a neuron), through wide ([count]) for 16-bit rows.
// With first 0 it asks poll after each row and sets *stop when that says
// so; any thread ends early once *stop is set.
void hebbRows(NeuroElement* element, const std::uint64_t* bits, int words, int first, int step,
              int* wide, const RunPoll* poll, std::atomic<bool>* stop) {
    const int count = element->count;
    for (int i = first; i < count && !*stop; i += step) {
        if (first == 0) {
            if (processStopAsked(poll)) {
                *stop = true;
                return;
            }
            processProgress(poll, "training", i, count);
        }
        int* row = wide != nullptr ? wide : element->weight[i];
        hebbRow(bits + static_cast<std::size_t>(i) * words, bits, words,
                element->choice.patternCount, count, row);
        row[i] = 0;
        if (wide != nullptr) {
            std::copy(wide, wide + count, element->narrow[i]);
        }
    }
}

// The threads that training may use: the host's choice, one where threads
// cannot start (WebAssembly without them), and one for each 256 rows at
// most, below which starting them costs more than it saves.
constexpr int rowsAThread = 256;
constexpr int threadMost = neuronMax / rowsAThread;
int trainThreads(const NeuroElement* element) {
#if defined(__EMSCRIPTEN__)
    (void)element;
    return 1;
#else
    return std::max(1, std::min(element->choice.threads, element->count / rowsAThread));
#endif
}

// Returns the number of neurons whose target state differs from their state:
// above the threshold a state other than +1, below it one other than -1.
PAT2D_WIDE int countUnstable(const int* field, const int* threshold, const int* state, int count) {
    int unstable = 0;
    for (int i = 0; i < count; ++i) {
        // All four tests every time, without branches, so that the loop vectorizes.
        const int above = static_cast<int>(field[i] > threshold[i]);
        const int below = static_cast<int>(field[i] < threshold[i]);
        const int notUp = static_cast<int>(state[i] != 1);
        const int notDown = static_cast<int>(state[i] != -1);
        unstable += (above & notUp) | (below & notDown);
    }
    return unstable;
}

// Returns whether every state is +1 or -1 and every threshold 0, as
// loaded states and the record's thresholds are: recall keeps them so.
PAT2D_WIDE bool plainSigns(const int* state, const int* threshold, int count) {
    int other = 0;
    for (int i = 0; i < count; ++i) {
        other |=
            (static_cast<int>(state[i] != 1) & static_cast<int>(state[i] != -1)) | threshold[i];
    }
    return other == 0;
}

// ---- the operations ----------------------------------------------------------------

void hebbTrain(NeuroElement* element, const RunPoll* poll) {
    // The weight of i and j is the sum over the K pictures of x(i) * x(j):
    // K less twice the number of pictures in which x(i) and x(j) differ.
    // Neuron i's values in all pictures are packed as K bits, so that one
    // exclusive or and one bit count compare 64 pictures. The diagonal is 0.
    const int count = element->count;
    const int pictures = element->choice.patternCount;
    const int words = (pictures + 63) / 64;
    Owned<std::uint64_t> bits;
    bits.give(static_cast<std::size_t>(count) * words, "cannot allocate the bits");
    for (int p = 0; p < pictures; ++p) {
        const int* x = element->inputStd + static_cast<std::size_t>(p) * count;
        const std::uint64_t bit = std::uint64_t{1} << (p % 64);
        for (int i = 0; i < count; ++i) {
            bits[static_cast<std::size_t>(i) * words + p / 64] |= x[i] > 0 ? bit : 0;
        }
    }
    // Rows are shared among the threads the host allows, row t, t + threads,
    // ... to thread t; the calling thread alone asks the host's poll. 16-bit
    // rows are worked out in a wide row of each thread's own.
    const int threads = trainThreads(element);
    OwnedRows<int> wide;
    if (element->narrow != nullptr) {
        wide.give(static_cast<std::size_t>(threads), static_cast<std::size_t>(count),
                  "cannot allocate the training's rows", "cannot allocate a weight row");
    }
    const auto wideRow = [&wide](int t) { return wide != nullptr ? wide[t] : nullptr; };
    std::atomic<bool> stop{false};
    std::thread helpers[threadMost];
    int started = 0;
    const auto joinAll = [&helpers, &started] {
        for (int t = 0; t < started; ++t) {
            helpers[t].join();
        }
    };
    try {
        for (int t = 1; t < threads; ++t) {
            helpers[started] = std::thread(hebbRows, element, bits.get(), words, t, threads,
                                           wideRow(t), nullptr, &stop);
            ++started;
        }
    } catch (...) {  // a thread that could not start: the others end at once
        stop = true;
        joinAll();
        throw;
    }
    hebbRows(element, bits, words, 0, threads, wideRow(0), poll, &stop);
    joinAll();
    if (stop) {  // the poll asked the rows to stop
        throw RunFailure("interrupted", RunCause::interrupted);
    }
    element->trained = pictures;
    packPictures(element);
}

void hebbFields(NeuroElement* element) {
    const int count = element->count;
    const int pictures = element->trained;
    if (fieldsFromPictures(element)) {
        // For weights trained on K pictures x, the field of neuron i is
        // sum over p of x_p(i) * (x_p . state) - K * state(i): the same
        // integer as the weight rows give.
        for (int i = 0; i < count; ++i) {
            element->field[i] = -pictures * element->state[i];
        }
        // Where the pictures and the state are bipolar, an overlap x . s is
        // count less twice the cells in which they differ: bit counts. The
        // recall's working states hold the state's bits.
        const int words = (count + 63) / 64;
        auto* state = reinterpret_cast<std::uint64_t*>(element->spare.get());
        const bool packed =
            element->pictureBits != nullptr && bitsPack(element->state, count, state);
        for (int p = 0; p < pictures; ++p) {
            const int* x = element->inputStd + static_cast<std::size_t>(p) * element->count;
            if (packed) {
                // The pictures in bits for the overlap, in 8 bits for the
                // fields: a quarter of the memory that int cells take.
                const std::size_t at = static_cast<std::size_t>(p) * count;
                const int overlap =
                    count -
                    2 * bitsDiffering(element->pictureBits + static_cast<std::size_t>(p) * words,
                                      state, words);
                addScaledCells(element->field, element->pictureCells + at, overlap, count);
            } else {
                addScaled(element->field, x, dotProduct(x, element->state, count), count);
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            element->field[i] = hebbWeightSum(element, i, element->state);
        }
    }
    element->unstable =
        countUnstable(element->field, element->threshold, element->state, element->count);
    element->signs = plainSigns(element->state, element->threshold, element->count);
}

void hebbChange(NeuroElement* element, int r, int target) {
    const int change = target - element->state[r];
    element->state[r] = target;
    hebbAddRow(element, r, change);
}

void hebbChangeHot(NeuroElement* element, int r, int target) {
    const int change = target - element->state[r];  // 2 * target, or target from an unknown 0
    element->state[r] = target;
    addWeightRow(element, r, change);
    element->unstable = -1;
}

void hebbChangeAll(NeuroElement* element, const int* flipped, int count) {
    for (int k = 0; k < count; ++k) {
        element->state[flipped[k]] = -element->state[flipped[k]];
    }
    if (count == 0) {
        element->unstable =
            countUnstable(element->field, element->threshold, element->state, element->count);
        return;
    }
    // Every state is new before the last row is added: its pass counts.
    for (int k = 0; k + 1 < count; ++k) {
        const int i = flipped[k];
        addWeightRow(element, i, 2 * element->state[i]);
    }
    const int last = flipped[count - 1];
    hebbAddRow(element, last, 2 * element->state[last]);
}

void hebbCheck(NeuroElement* element) {
    element->unstable =
        countUnstable(element->field, element->threshold, element->state, element->count);
}

int hebbTargetOf(NeuroElement* element, int r) { return hebbTarget(element, r); }

Energy hebbEnergy(const NeuroElement* element) {
    // Up to count * count * pictures: past an int at the largest networks.
    std::int64_t sum = 0;
    for (int i = 0; i < element->count; ++i) {
        sum += element->state[i] * element->field[i];
    }
    return -sum / 2;
}

Energy hebbEnergyChange(const NeuroElement* element, int r) {
    // Only neuron r changed, by 2 * state, and w(r, r) is 0, so the energy
    // moves by -2 * state * field(r): the field of r does not depend on r.
    return -2 * element->state[r] * element->field[r];
}

double hebbGain(const NeuroElement* element, int r) {
    // 2 (field - threshold): the field does not hold the neuron itself.
    return 2.0 * (element->field[r] - element->threshold[r]);
}

double hebbScale(const NeuroElement* element) { return element->count; }

void hebbShowWeights(const NeuroElement* element, const std::int16_t** whole,
                     const double** /*real*/, std::vector<std::int16_t>* copy) {
    const auto count = static_cast<std::size_t>(element->count);
    if (element->narrow != nullptr) {
        *whole = element->narrowBlock;  // the block of all rows
        return;
    }
    copy->resize(count * count);
    for (std::size_t i = 0; i < count; ++i) {
        std::copy(element->weight[i], element->weight[i] + count, copy->data() + i * count);
    }
    *whole = copy->data();
}

void hebbShowFields(const NeuroElement* element, int* whole, double* /*real*/) {
    std::copy(element->field.get(), element->field + element->count, whole);
}

double hebbCapacity(int /*degree*/, int neurons) { return 0.138 * neurons; }

std::string hebbCapacityWords(int degree, int neurons) {
    char text[128];
    std::snprintf(
        text, sizeof text, "0.138 N = %.1f pictures recalled; N / (2 ln N) = %.1f all fixed",
        hebbCapacity(degree, neurons), neurons / (2 * std::log(static_cast<double>(neurons))));
    return text;
}

std::string hebbEnergyWords(int /*degree*/) { return "\u2212\u00bd \u03a3 w(i,j) s(i) s(j)"; }

// Training a row of bit counts each, 64 pictures a word; a loaded state's
// fields from the overlaps (2 K N) or the weights (N x N), whichever is less.
RuleCost hebbCost(double n, double k) {
    return {n * n * std::ceil(k / 64), std::min(2 * k * n, n * n)};
}

const RuleOps hebbOps = {
    hebbTrain,     hebbFields,      hebbTargetOf,   hebbChange,       hebbChangeHot,
    hebbChangeAll, hebbCheck,       hebbEnergy,     hebbEnergyChange, hebbGain,
    hebbScale,     hebbShowWeights, hebbShowFields,
};

}  // namespace

int hebbWeightSum(const NeuroElement* element, int i, const int* state) {
    return element->narrow != nullptr ? dotNarrow(element->narrow[i], state, element->count)
                                      : dotProduct(element->weight[i], state, element->count);
}

extern const RuleRow ruleHebb = {
    "hebb",              // name
    "Hebb's, pat2d's",   // about
    0,                   // degrees: none
    0,                   //
    neuronMax,           // the most neurons
    "",                  //
    nullptr,             // recalls at a temperature
    nullptr,             // takes unknown cells
    hebbCapacity,        // theory's capacity
    hebbCapacityWords,   //
    1,                   // whole energies
    hebbEnergyWords,     //
    RuleNumbers::whole,  // integer weights and fields
    hebbCost,            //
    &hebbOps,            //
};
