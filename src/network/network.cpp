// Associative network: storage of the record, Hebbian training, and recall
// by updating one randomly drawn neuron at a time, or every neuron at once.
// The other learning rules (rules.cpp) plug into the same recall through
// their own target, change and check.
//
// Recall keeps every neuron's local field up to date instead of summing a
// weight row at each step: a step that changes nothing, nearly every step,
// costs one look-up. Once no neuron can change, the rest of the quiet run
// only has to take its values from the random source: pat2d's C library
// source gives them one by one, the tools' own source skips them at once.
#include "network/network.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "network/bits.h"
#include "network/chance.h"
#include "network/rules.h"
#include "plan/plan.h"
#include "report/report.h"
#include "run/random.h"

namespace {

// The state that neuron r's field calls for: -1 or +1, or its present state
// when the field equals the threshold. Where every threshold is 0 (signs),
// none is read: a recall's steps read little besides their neuron's field.
int targetState(const NeuroElement* element, int r) {
    const int field = element->field[r];
    const int limit = element->signs ? 0 : element->threshold[r];
    if (field == limit) {
        return element->state[r];
    }
    return field < limit ? -1 : 1;
}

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

// Adds factor times the Hebbian weight row r to every field.
void addWeightRow(NeuroElement* element, int r, int factor) {
    if (element->narrow != nullptr) {
        addNarrow(element->field, element->narrow[r], factor, element->count);
    } else {
        addScaled(element->field, element->weight[r], factor, element->count);
    }
}

// Adds factor * row[i] to field[i] for every i below count and returns how
// many neurons the new fields leave unstable, as countUnstable counts them:
// one pass over the fields instead of two. Inline in each build of its
// callers below.
template <typename Weight>
__attribute__((always_inline)) inline int addCountingBody(int* __restrict field,
                                                          const Weight* __restrict row, int factor,
                                                          const int* __restrict threshold,
                                                          const int* __restrict state, int count) {
    int unstable = 0;
    for (int i = 0; i < count; ++i) {
        const int f = field[i] + factor * row[i];
        field[i] = f;
        const int above = static_cast<int>(f > threshold[i]);
        const int below = static_cast<int>(f < threshold[i]);
        const int notUp = static_cast<int>(state[i] != 1);
        const int notDown = static_cast<int>(state[i] != -1);
        unstable += (above & notUp) | (below & notDown);
    }
    return unstable;
}

// The same where every state is +1 or -1 and every threshold 0: a neuron is
// unstable where its field has the other sign than its state, that is where
// their product is below 0. Half the work, and no thresholds to read.
template <typename Weight>
__attribute__((always_inline)) inline int addSignsBody(int* __restrict field,
                                                       const Weight* __restrict row, int factor,
                                                       const int* __restrict state, int count) {
    int unstable = 0;
    for (int i = 0; i < count; ++i) {
        const int f = field[i] + factor * row[i];
        field[i] = f;
        // With m = 0 for +1 and -1 for -1, f ^ m is f or -f - 1: below m
        // where f and the state differ in sign. No multiplication.
        const int m = state[i] >> 1;
        unstable += static_cast<int>((f ^ m) < m);
    }
    return unstable;
}

PAT2D_WIDE int addCounting(int* field, const int* row, int factor, const int* threshold,
                           const int* state, int count) {
    return addCountingBody(field, row, factor, threshold, state, count);
}

PAT2D_WIDE int addNarrowCounting(int* field, const std::int16_t* row, int factor,
                                 const int* threshold, const int* state, int count) {
    return addCountingBody(field, row, factor, threshold, state, count);
}

PAT2D_WIDE int addSigns(int* field, const int* row, int factor, const int* state, int count) {
    return addSignsBody(field, row, factor, state, count);
}

PAT2D_WIDE int addNarrowSigns(int* field, const std::int16_t* row, int factor, const int* state,
                              int count) {
    return addSignsBody(field, row, factor, state, count);
}

// Adds factor times the Hebbian weight row r to every field and sets
// unstable from the new fields, in the same pass.
void addWeightRowCounting(NeuroElement* element, int r, int factor) {
    int* field = element->field;
    const int count = element->count;
    if (element->narrow != nullptr) {
        // The row comes from memory at large networks: all its lines asked
        // for at once arrive while the pass works through the first.
        const char* row = reinterpret_cast<const char*>(element->narrow[r]);
        for (std::size_t at = 0; at < static_cast<std::size_t>(count) * sizeof(std::int16_t);
             at += 64) {
            __builtin_prefetch(row + at);
        }
    }
    if (element->signs) {
        element->unstable =
            element->narrow != nullptr
                ? addNarrowSigns(field, element->narrow[r], factor, element->state, count)
                : addSigns(field, element->weight[r], factor, element->state, count);
    } else {
        element->unstable = element->narrow != nullptr
                                ? addNarrowCounting(field, element->narrow[r], factor,
                                                    element->threshold, element->state, count)
                                : addCounting(field, element->weight[r], factor, element->threshold,
                                              element->state, count);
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

// Sets rows first, first + step, ... of the record's Hebbian weights from
// the pictures' bits (words a neuron), through wide ([count]) for 16-bit
// rows. With first 0 it asks poll after each row and sets *stop when that
// says so; any thread ends early once *stop is set.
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
int trainThreads(const NeuroElement* element) {
#if defined(__EMSCRIPTEN__)
    (void)element;
    return 1;
#else
    return std::max(1, std::min(element->choice.threads, element->count / 256));
#endif
}

// Asks the system to back a large block with huge pages, where it does so
// only when asked: a few faults instead of one per 4 KiB page.
void hugePages(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t huge = std::size_t{2} << 20;
    if (bytes >= 2 * huge) {
        // The whole huge pages within the block: from its first 2 MiB boundary.
        auto* start = static_cast<char*>(block);
        const std::size_t skip = (huge - reinterpret_cast<std::uintptr_t>(start) % huge) % huge;
        madvise(start + skip, (bytes - skip) & ~(huge - 1), MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)bytes;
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

// Sets every neuron listed in flipped to the other state at once, and
// brings the fields and unstable up to date.
void changeAll(NeuroElement* element, const int* flipped, int count) {
    if (element->choice.rule != RecallRule::hebb) {
        ruleChangeAll(element, flipped, count);
        return;
    }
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
    addWeightRowCounting(element, last, 2 * element->state[last]);
}

// processPixData under Hebb's weights: kept apart, small, so that the recall
// loop has it inline.
bool hebbPixData(NeuroElement* element, int r) {
    const int target = targetState(element, r);
    const int change = target - element->state[r];
    if (change == 0) {
        return false;
    }
    element->state[r] = target;
    // Neuron r enters every field through its column of the weights, which
    // equals its row, as training makes the weights symmetric: the row lies
    // in one piece of memory and the loop vectorizes.
    addWeightRowCounting(element, r, change);
    return true;
}

// processPixData under the other rules.
bool rulePixData(NeuroElement* element, int r) {
    const int target = ruleTarget(element, r);
    if (target == element->state[r]) {
        return false;
    }
    ruleChange(element, r, target);
    return true;
}

// value % count for a count fixed beforehand, by two multiplications instead
// of a division (Lemire, Kaser and Kurz): exact for every 32-bit value.
struct Remainder {
    std::uint64_t inverse;  // 2^64 / count, rounded up (0 for a count of 1)
    std::uint32_t count;
};

// Returns what remainderOf needs to take remainders by count (1 or more).
Remainder remainderBy(int count) {
    const auto divisor = static_cast<std::uint32_t>(count);
    return {UINT64_MAX / divisor + 1, divisor};
}

// Returns value % by.count for a value of 0 or more.
int remainderOf(const Remainder& by, int value) {
    const std::uint64_t low = by.inverse * static_cast<std::uint32_t>(value);
    return static_cast<int>((static_cast<unsigned __int128>(low) * by.count) >> 64);
}

// The neuron of the next step: randScan(element, 0, count - 1), with the
// tools' own source drawn inline and its remainder by multiplications.
int drawNeuron(NeuroElement* element, const Remainder& by) {
    if (element->choice.source == RandSource::own) {
        return remainderOf(by, randOwnNext(&element->random));
    }
    return randScan(element, 0, element->count - 1);
}

// The random order: updates drawn neurons until quietRun updates in a row
// have changed nothing; returns the steps made, counted on from the start
// steps made before. Hebb's rule gets a loop of its own, with its update
// inline.
template <bool Hebb>
long recallRandom(NeuroElement* element, long quietRun, long start, const RunCall& call) {
    const Remainder neurons = remainderBy(element->count);
    long step = start;        // steps made, the current one included
    long lastChange = start;  // the last step that changed a neuron, start for none
    while (step - lastChange < quietRun) {
        if (element->unstable <= 0) {
            if (element->unstable < 0 && step - lastChange >= element->count) {
                // The rule knows its neurons' targets only as it works them
                // out: after a quiet run as long as the network, it works
                // out the rest.
                processCheck(element);
            }
            if (element->unstable == 0) {
                // Nothing can change any more: the rest of the quiet run
                // would only draw neurons that keep their state.
                randSkip(element, quietRun - (step - lastChange));
                step = lastChange + quietRun;
                break;
            }
        }
        ++step;
        const int r = drawNeuron(element, neurons);
        if (Hebb ? hebbPixData(element, r) : rulePixData(element, r)) {
            lastChange = step;
            processPoll(call.poll);
            if (call.watch != nullptr) {
                element->steps = step;
                call.watch->changed(call.watch->context, element, r);
            }
        }
    }
    return step;
}

// The sync order: updates every neuron at once, from the state of the step
// before, until a step changes nothing, brings back the state of two steps
// before, or is step quietRun after the start steps made before; returns
// the steps made, those before included.
long recallSync(NeuroElement* element, long quietRun, long start, const RunCall& call) {
    int* before = element->spare;                    // the state two steps back, once there is one
    int* flipped = element->spare + element->count;  // the neurons the step changed
    int* previous = element->spare + 2 * element->count;  // the state of the step before
    long step = start;
    for (bool cycle = false; step - start < quietRun && !cycle;) {
        std::copy(element->state.get(), element->state + element->count, previous);
        ++step;
        int flips = 0;
        for (int i = 0; i < element->count; ++i) {
            if (processTarget(element, i) != element->state[i]) {
                flipped[flips++] = i;
            }
        }
        if (flips == 0) {
            break;  // a fixed point
        }
        changeAll(element, flipped, flips);
        processPoll(call.poll);
        if (call.watch != nullptr) {
            element->steps = step;
            for (int k = 0; k < flips; ++k) {
                call.watch->changed(call.watch->context, element, flipped[k]);
            }
        }
        cycle = step - start > 1 &&
                std::equal(element->state.get(), element->state + element->count, before);
        std::copy(previous, previous + element->count, before);
    }
    return step;
}

// ---- recall at a temperature --------------------------------------------

// Neuron r takes target, other than its state: its change is passed on to
// the fields as processPixData passes it on, and unstable is left to be
// counted when the sweeps end.
void heatChange(NeuroElement* element, int r, int target) {
    if (element->choice.rule == RecallRule::hebb) {
        element->state[r] = target;
        addWeightRow(element, r, 2 * target);
    } else {
        ruleChange(element, r, target);
    }
}

// The state that a neuron of gain gain takes at the temperature for the
// draw draw of the random source.
int heatTarget(double gain, double scale, double temperature, int draw) {
    return chanceTakesPlus(draw, chancePlus(gain, scale, temperature)) ? 1 : -1;
}

// One sweep at temperature in the random order: count steps, each of which
// draws its neuron, then the value that decides its state. step is the
// steps made before; returns it with the sweep's steps added.
long sweepRandom(NeuroElement* element, double temperature, long step, const RunCall& call) {
    const double scale = processScale(element);
    const Remainder neurons = remainderBy(element->count);
    for (int k = 0; k < element->count; ++k) {
        ++step;
        const int r = drawNeuron(element, neurons);
        const int target =
            heatTarget(processGain(element, r), scale, temperature, randNext(element));
        if (target != element->state[r]) {
            heatChange(element, r, target);
            if (call.watch != nullptr) {
                element->steps = step;
                call.watch->changed(call.watch->context, element, r);
            }
        }
    }
    return step;
}

// One sweep at temperature in the sync order: one step in which every
// neuron, in turn, draws the value that decides its state from the state
// before the step; all change at once.
long sweepSync(NeuroElement* element, double temperature, long step, const RunCall& call) {
    const double scale = processScale(element);
    int* flipped = element->spare + element->count;
    int flips = 0;
    ++step;
    for (int i = 0; i < element->count; ++i) {
        if (heatTarget(processGain(element, i), scale, temperature, randNext(element)) !=
            element->state[i]) {
            flipped[flips++] = i;
        }
    }
    changeAll(element, flipped, flips);
    if (call.watch != nullptr) {
        element->steps = step;
        for (int k = 0; k < flips; ++k) {
            call.watch->changed(call.watch->context, element, flipped[k]);
        }
    }
    return step;
}

// The sweeps of a recall at a temperature: choice.sweeps of them, at
// choice.temperature, or cooling from choice.anneal by equal parts towards
// 0; returns the steps made. unstable is exact again at the end.
long recallHot(NeuroElement* element, const RunCall& call) {
    const RunChoice& choice = element->choice;
    long step = 0;
    for (int s = 0; s < choice.sweeps; ++s) {
        const double temperature =
            choice.anneal > 0 ? choice.anneal * (1.0 - static_cast<double>(s) / choice.sweeps)
                              : choice.temperature;
        step = choice.update == UpdateOrder::sync ? sweepSync(element, temperature, step, call)
                                                  : sweepRandom(element, temperature, step, call);
        processPoll(call.poll);
    }
    if (choice.rule == RecallRule::hebb) {
        element->unstable =
            countUnstable(element->field, element->threshold, element->state, element->count);
    }
    return step;
}

}  // namespace

void initialSize(NeuroElement* element) {
    if (element->rows == 0 || element->columns == 0) {
        element->rows = rowCount;
        element->columns = columnCount;
    }
    element->count = element->rows * element->columns;
}

void initialElement(NeuroElement* element) {
    initialSize(element);
    planThrow(planRecord(element));
    const auto count = static_cast<std::size_t>(element->count);
    element->state.give(count, "cannot allocate the neuron states");
    element->threshold.give(count, "cannot allocate the neuron thresholds");
    // pat2d's 250 neurons keep int rows, each obtained by itself; any other
    // size keeps 16-bit rows in one block: a large one comes zeroed from the
    // system untouched, and its pages are filled once, by training.
    if (count != static_cast<std::size_t>(cellCount)) {
        element->narrow.give(count, "cannot allocate the weight table");
        element->narrowBlock.give(count * count, "cannot allocate the weights");
        hugePages(element->narrowBlock, count * count * sizeof(std::int16_t));
        for (std::size_t i = 0; i < count; ++i) {
            element->narrow[i] = element->narrowBlock + i * count;
        }
    } else {
        element->weight.give(count, count, "cannot allocate the weight table",
                             "cannot allocate a weight row");
    }
    for (std::size_t i = 0; i < count; ++i) {
        element->threshold[i] = 0;
    }
    element->field.give(count, "cannot allocate the local fields");
    element->spare.give(4 * count, "cannot allocate the recall's working states");
    element->unstable = 0;
    element->signs = false;
    element->trained = 0;
    element->pictureBits.free();
    element->pictureCells.free();
    element->steps = 0;
    element->learned = 0;
    element->rules.reset();
}

void freeElement(NeuroElement* element) {
    element->weight.free();
    element->pictureBits.free();
    element->pictureCells.free();
    element->narrow.free();
    element->narrowBlock.free();
    element->spare.free();
    element->field.free();
    element->threshold.free();
    element->state.free();
    element->learned = 0;
    element->trained = 0;
    element->signs = false;
    element->rules.reset();
    if (element->ownStd != nullptr) {
        element->ownStd.free();
        element->ownTest.free();
        element->inputStd = nullptr;
        element->inputTest = nullptr;
        element->patternRoom = 0;
    }
}

int ruleKey(const NeuroElement* element) {
    switch (element->choice.rule) {
        case RecallRule::hebb:
            return 0;
        case RecallRule::storkey:
            return 1;
        case RecallRule::projection:
            return 2;
        case RecallRule::exp:
            return 3;
        case RecallRule::dense:
            break;
    }
    return 2 + element->choice.degree;  // 4..10 for degrees 2..8
}

void patTrainNet(NeuroElement* element, const RunPoll* poll) {
    // Pictures kept from an earlier training may not be the ones trained now.
    element->pictureBits.free();
    element->pictureCells.free();
    // Learned once trained: a run that ends in training leaves the rule untrained.
    if (element->choice.rule != RecallRule::hebb) {
        ruleTrain(element, poll);
        element->learned |= 1U << ruleKey(element);
        return;
    }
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
    // ... to thread t; the calling thread alone asks the host's poll.
    const int threads = trainThreads(element);
    std::vector<Owned<int>> wide(static_cast<std::size_t>(threads));
    for (Owned<int>& rows : wide) {
        if (element->narrow != nullptr) {
            rows.give(count, "cannot allocate a weight row");
        }
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> helpers;
    const auto joinAll = [&helpers] {
        for (std::thread& helper : helpers) {
            helper.join();
        }
    };
    try {
        for (int t = 1; t < threads; ++t) {
            helpers.emplace_back(hebbRows, element, bits.get(), words, t, threads, wide[t].get(),
                                 nullptr, &stop);
        }
    } catch (...) {  // a thread that could not start: the others end at once
        stop = true;
        joinAll();
        throw;
    }
    hebbRows(element, bits, words, 0, threads, wide[0], poll, &stop);
    joinAll();
    if (stop) {  // the poll asked the rows to stop
        throw RunFailure("interrupted", true);
    }
    element->trained = pictures;
    element->learned |= 1U << ruleKey(element);
    packPictures(element);
}

void processPattern(NeuroElement* element, int* vector, const RunCall& call) {
    int* readBack = element->spare + 3 * element->count;
    patInput(element, vector);
    if (call.watch != nullptr) {
        call.watch->presented(call.watch->context, element);
    }
    processNeuro(element, call);
    if (call.watch != nullptr) {
        call.watch->settled(call.watch->context, element);
    }
    patOutput(element, readBack);
}

void patInput(NeuroElement* element, int* vector) {
    for (int i = 0; i < element->count; ++i) {
        element->state[i] = vector[i];
    }
    processFields(element);
    utilOut(element);
}

void patOutput(NeuroElement* element, int* vector) {
    for (int i = 0; i < element->count; ++i) {
        vector[i] = element->state[i];
    }
    utilOut(element);
}

void processFields(NeuroElement* element) {
    element->signs = false;
    if (element->choice.rule != RecallRule::hebb) {
        ruleFields(element);
        return;
    }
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
        // count less twice the cells in which they differ: bit counts.
        const int words = (count + 63) / 64;
        std::vector<std::uint64_t> state(words);
        const bool packed =
            element->pictureBits != nullptr && bitsPack(element->state, count, state.data());
        for (int p = 0; p < pictures; ++p) {
            const int* x = element->inputStd + static_cast<std::size_t>(p) * element->count;
            if (packed) {
                // The pictures in bits for the overlap, in 8 bits for the
                // fields: a quarter of the memory that int cells take.
                const std::size_t at = static_cast<std::size_t>(p) * count;
                const int overlap =
                    count -
                    2 * bitsDiffering(element->pictureBits + static_cast<std::size_t>(p) * words,
                                      state.data(), words);
                addScaledCells(element->field, element->pictureCells + at, overlap, count);
            } else {
                addScaled(element->field, x, dotProduct(x, element->state, count), count);
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            element->field[i] = processWeightSum(element, i, element->state);
        }
    }
    element->unstable =
        countUnstable(element->field, element->threshold, element->state, element->count);
    element->signs = plainSigns(element->state, element->threshold, element->count);
}

int processWeightSum(const NeuroElement* element, int i, const int* state) {
    return element->narrow != nullptr ? dotNarrow(element->narrow[i], state, element->count)
                                      : dotProduct(element->weight[i], state, element->count);
}

void processNeuro(NeuroElement* element, const RunCall& call) {
    const RunChoice& choice = element->choice;
    long steps = 0;
    if (choice.temperature > 0 || choice.anneal > 0) {
        steps = recallHot(element, call);
    }
    if (choice.temperature <= 0) {
        // At 0, or after annealing: until a quiet run.
        const long quietRun = static_cast<long>(element->count) * element->trainIter;
        if (choice.update == UpdateOrder::sync) {
            steps = recallSync(element, quietRun, steps, call);
        } else if (choice.rule == RecallRule::hebb) {
            steps = recallRandom<true>(element, quietRun, steps, call);
        } else {
            steps = recallRandom<false>(element, quietRun, steps, call);
        }
    }
    processCheck(element);
    element->steps = steps;
}

long processDraws(const NeuroElement* element, long steps) {
    const RunChoice& choice = element->choice;
    const bool sync = choice.update == UpdateOrder::sync;
    long hot = 0;  // the steps at a temperature
    if (choice.temperature > 0 || choice.anneal > 0) {
        hot = sync ? choice.sweeps : static_cast<long>(choice.sweeps) * element->count;
    }
    // A hot step draws a value for each neuron it updates, and in the random
    // order one more for the neuron; a cold step, one in the random order.
    const long hotDraws = sync ? hot * element->count : 2 * hot;
    return hotDraws + (sync ? 0 : steps - hot);
}

double processScale(const NeuroElement* element) {
    return element->choice.rule == RecallRule::hebb ? element->count : ruleScale(element);
}

double processGain(const NeuroElement* element, int r) {
    // Under Hebb's weights 2 (field - threshold): the field does not hold the
    // neuron itself.
    return element->choice.rule == RecallRule::hebb
               ? 2.0 * (element->field[r] - element->threshold[r])
               : ruleGain(element, r);
}

bool processPixData(NeuroElement* element, int r) {
    return element->choice.rule == RecallRule::hebb ? hebbPixData(element, r)
                                                    : rulePixData(element, r);
}

int processTarget(NeuroElement* element, int r) {
    return element->choice.rule == RecallRule::hebb ? targetState(element, r)
                                                    : ruleTarget(element, r);
}

void processCheck(NeuroElement* element) {
    if (element->unstable < 0) {
        ruleCheck(element);
    }
}

Energy processEnergy(const NeuroElement* element) {
    if (element->choice.rule != RecallRule::hebb) {
        return ruleEnergy(element);
    }
    // Up to count * count * pictures: past an int at the largest networks.
    std::int64_t sum = 0;
    for (int i = 0; i < element->count; ++i) {
        sum += element->state[i] * element->field[i];
    }
    return -sum / 2;
}

int energyScale(const NeuroElement* element) {
    return element->choice.rule == RecallRule::hebb || element->choice.rule == RecallRule::dense
               ? 1
               : 1000000;
}
