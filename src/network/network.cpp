// Associative network: storage of the record, training, and recall by
// updating one randomly drawn neuron at a time, or every neuron at once.
// Every learning rule plugs into the one recall through its row's
// operations (rules.h); pat2d's own, Hebb's, has its steps inline.
//
// Recall keeps every neuron's local field up to date instead of summing a
// weight row at each step: a step that changes nothing, nearly every step,
// costs one look-up. Once no neuron can change, the rest of the quiet run
// only has to take its values from the random source: pat2d's C library
// source gives them one by one, the tools' own source skips them at once.
#include "network/network.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "network/chance.h"
#include "network/hebb.h"
#include "network/rules.h"
#include "plan/plan.h"
#include "report/report.h"
#include "run/random.h"

namespace {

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

// The body of hebbAddRow. A step changes a neuron far less often than not:
// kept out of the recall loop, which then keeps its own values in registers.
__attribute__((noinline)) void addRowCounting(NeuroElement* element, int r, int factor) {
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

// processPixData under Hebb's weights: kept apart, small, so that the recall
// loop has it inline.
bool hebbPixData(NeuroElement* element, int r) {
    const int target = hebbTarget(element, r);
    const int change = target - element->state[r];
    if (change == 0) {
        return false;
    }
    element->state[r] = target;
    addRowCounting(element, r, change);
    return true;
}

// processPixData under the other rules, through the record's rule.
bool rulePixData(NeuroElement* element, int r) {
    const RuleOps& ops = ruleOps(element);
    const int target = ops.target(element, r);
    if (target == element->state[r]) {
        return false;
    }
    ops.change(element, r, target);
    return true;
}

// Returns whether the recall under way holds neuron r at its known value.
bool held(const NeuroElement* element, int r) {
    return element->clamping && ((element->clampBits[r / 64] >> (r % 64)) & 1U) != 0;
}

// Returns whether no neuron that the recall leaves free would change: the
// held ones may want to, and never do.
bool freeSettled(NeuroElement* element) {
    for (int i = 0; i < element->count; ++i) {
        if (!held(element, i) && processTarget(element, i) != element->state[i]) {
            return false;
        }
    }
    return true;
}

// The changes of one synchronous step, worked out from the state before it:
// every neuron listed in flipped (flips of them) goes to the other state,
// and every one listed in fromZero (zeros of them, each written as its
// target times (neuron + 1)) goes from 0, an unknown cell's start, to its
// target. Makes them all, and brings the fields and unstable up to date.
void changeStep(NeuroElement* element, const int* flipped, int flips, const int* fromZero,
                int zeros) {
    const RuleOps& ops = ruleOps(element);
    for (int k = 0; k < zeros; ++k) {
        ops.change(element, std::abs(fromZero[k]) - 1, fromZero[k] > 0 ? 1 : -1);
    }
    ops.changeAll(element, flipped, flips);
}

// Tells the call's watch of the changes of one synchronous step, step.
void watchStep(NeuroElement* element, long step, const int* flipped, int flips, const int* fromZero,
               int zeros, const RunCall& call) {
    if (call.watch == nullptr) {
        return;
    }
    element->steps = step;
    for (int k = 0; k < zeros; ++k) {
        call.watch->changed(call.watch->context, element, std::abs(fromZero[k]) - 1);
    }
    for (int k = 0; k < flips; ++k) {
        call.watch->changed(call.watch->context, element, flipped[k]);
    }
}

// Adds neuron i's change to target, other than its state, to the lists of
// a synchronous step (changeStep).
void listChange(const NeuroElement* element, int i, int target, int* flipped, int* flips,
                int* fromZero, int* zeros) {
    if (element->state[i] == 0) {
        fromZero[(*zeros)++] = target * (i + 1);
    } else {
        flipped[(*flips)++] = i;
    }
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
// inline; with Held, a drawn neuron that the recall holds keeps its state
// (its step counts). Kept out of processNeuro, so that its steps have the
// registers to themselves.
template <bool Hebb, bool Held>
__attribute__((noinline)) long recallRandom(NeuroElement* element, long quietRun, long start,
                                            const RunCall& call) {
    const Remainder neurons = remainderBy(element->count);
    long step = start;        // steps made, the current one included
    long lastChange = start;  // the last step that changed a neuron, start for none
    // Held neurons may stay unstable for good: once a network's count of
    // steps has changed nothing, and again after each such stretch, the
    // free ones are looked at.
    long lookFree = start + element->count;
    while (step - lastChange < quietRun) {
        if (Held && step >= lookFree) {
            if (freeSettled(element)) {
                randSkip(element, quietRun - (step - lastChange));
                step = lastChange + quietRun;
                break;
            }
            lookFree = step + element->count;
        }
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
        if (Held && held(element, r)) {
            continue;
        }
        if (Hebb ? hebbPixData(element, r) : rulePixData(element, r)) {
            lastChange = step;
            if (Held) {
                lookFree = step + element->count;
            }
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
    int* fromZero = element->spare + 3 * element->count;  // the unknown cells the step sets
    long step = start;
    for (bool cycle = false; step - start < quietRun && !cycle;) {
        std::copy(element->state.get(), element->state + element->count, previous);
        ++step;
        int flips = 0;
        int zeros = 0;
        for (int i = 0; i < element->count; ++i) {
            const int target = processTarget(element, i);
            if (target != element->state[i] && !held(element, i)) {
                listChange(element, i, target, flipped, &flips, fromZero, &zeros);
            }
        }
        if (flips + zeros == 0) {
            break;  // a fixed point
        }
        changeStep(element, flipped, flips, fromZero, zeros);
        processPoll(call.poll);
        watchStep(element, step, flipped, flips, fromZero, zeros, call);
        cycle = step - start > 1 &&
                std::equal(element->state.get(), element->state + element->count, before);
        std::copy(previous, previous + element->count, before);
    }
    return step;
}

// ---- recall of a real state ----------------------------------------------

// The largest move of a value that still counts as a change: below it a
// recall without a number of steps has settled.
constexpr double settledMove = 1e-12;

// The recall of a rule whose state is real: every step replaces the whole
// state at once, answers.steps steps, or until one moves no value by more
// than settledMove, at most as many as the steps' limit; returns the steps
// made.
long recallWhole(NeuroElement* element, const RunCall& call) {
    const int given = element->answers.steps;
    const long most = given > 0 ? given : planRow(PlanField::steps).high;
    const RuleOps& ops = ruleOps(element);
    long step = 0;
    for (bool settled = false; step < most && !settled;) {
        ++step;
        const double moved = ops.step(element);
        settled = given == 0 && moved <= settledMove;
        processPoll(call.poll);
        if (call.watch != nullptr && call.watch->stepped != nullptr) {
            element->steps = step;
            call.watch->stepped(call.watch->context, element);
        }
    }
    return step;
}

// ---- recall at a temperature --------------------------------------------

// Neuron r takes target, other than its state: its change is passed on to
// the fields as processPixData passes it on, and unstable may be left to be
// made exact when the sweeps end.
void heatChange(NeuroElement* element, int r, int target) {
    const RuleOps& ops = ruleOps(element);
    (ops.changeHot != nullptr ? ops.changeHot : ops.change)(element, r, target);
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
        if (target != element->state[r] && !held(element, r)) {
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
    int* fromZero = element->spare + 3 * element->count;
    int flips = 0;
    int zeros = 0;
    ++step;
    for (int i = 0; i < element->count; ++i) {
        const int target =
            heatTarget(processGain(element, i), scale, temperature, randNext(element));
        if (target != element->state[i] && !held(element, i)) {
            listChange(element, i, target, flipped, &flips, fromZero, &zeros);
        }
    }
    changeStep(element, flipped, flips, fromZero, zeros);
    watchStep(element, step, flipped, flips, fromZero, zeros, call);
    return step;
}

// The sweeps of a recall at a temperature: answers.sweeps of them, at
// answers.temperature, or cooling from answers.anneal by equal parts towards
// 0; returns the steps made. unstable is exact again at the end.
long recallHot(NeuroElement* element, const RunCall& call) {
    const RunAnswers& answers = element->answers;
    long step = 0;
    for (int s = 0; s < answers.sweeps; ++s) {
        const double temperature =
            answers.anneal > 0 ? answers.anneal * (1.0 - static_cast<double>(s) / answers.sweeps)
                               : answers.temperature;
        step = answers.update == UpdateOrder::sync ? sweepSync(element, temperature, step, call)
                                                   : sweepRandom(element, temperature, step, call);
        processPoll(call.poll);
    }
    processCheck(element);
    return step;
}

}  // namespace

void hebbAddRow(NeuroElement* element, int r, int factor) { addRowCounting(element, r, factor); }

void initialSize(NeuroElement* element) {
    if (element->rows == 0 || element->columns == 0) {
        element->rows = rowCount;
        element->columns = columnCount;
    }
    element->count = element->rows * element->columns;
}

void initialElement(NeuroElement* element) {
    initialSize(element);
    planRecord(element);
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
    element->knownBits.free();
    element->clampBits.free();
    element->presentedKnown = nullptr;
    element->clamping = false;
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
    // Each rule of the table in turn, each of its degrees a key of its own.
    const RunAnswers& answers = element->answers;
    int key = 0;
    for (int k = 0; k < ruleRowCount; ++k) {
        const RuleRow* rule = ruleRows[k];
        if (rule == answers.rule) {
            return key + (rule->degreeHigh > 0 ? answers.degree - rule->degreeLow : 0);
        }
        key += rule->degreeHigh > 0 ? rule->degreeHigh - rule->degreeLow + 1 : 1;
    }
    return key;
}

void patTrainNet(NeuroElement* element, const RunPoll* poll) {
    planRecord(element);
    // Pictures kept from an earlier training may not be the ones trained now.
    element->pictureBits.free();
    element->pictureCells.free();
    element->trained = 0;
    // Learned once trained: a run that ends in training leaves the rule untrained.
    ruleOps(element).train(element, poll);
    element->learned |= 1U << ruleKey(element);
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
    const std::uint64_t* known = element->presentedKnown;
    int unknown = 0;  // 1 once a cell is 0
    if (known == nullptr) {
        // One pass that copies and looks for a 0, side by side.
        int* __restrict state = element->state;
        const int* __restrict from = vector;
        const int count = element->count;
        for (int i = 0; i < count; ++i) {
            state[i] = from[i];
            unknown |= static_cast<int>(from[i] == 0);
        }
    } else {
        for (int i = 0; i < element->count; ++i) {
            element->state[i] = ((known[i / 64] >> (i % 64)) & 1U) != 0 ? vector[i] : 0;
            unknown |= static_cast<int>(element->state[i] == 0);
        }
    }
    element->clamping = false;
    if (unknown != 0) {
        patHold(element);
    }
    processFields(element);
    utilOut(element);
}

void patHold(NeuroElement* element) {
    element->clamping = false;
    const RunAnswers& answers = element->answers;
    planUnknownCells({answers.rule, answers.degree});
    if (!answers.clamp) {
        return;
    }
    const int words = (element->count + 63) / 64;
    if (element->clampBits == nullptr) {
        element->clampBits.give(static_cast<std::size_t>(words), "cannot allocate the held cells");
    }
    std::fill(element->clampBits.get(), element->clampBits + words, 0);
    for (int i = 0; i < element->count; ++i) {
        element->clampBits[i / 64] |= element->state[i] != 0 ? std::uint64_t{1} << (i % 64) : 0;
    }
    element->clamping = true;
}

void patOutput(NeuroElement* element, int* vector) {
    for (int i = 0; i < element->count; ++i) {
        vector[i] = element->state[i];
    }
    utilOut(element);
}

void processFields(NeuroElement* element) {
    element->signs = false;
    ruleOps(element).fields(element);
}

int processWeightSum(const NeuroElement* element, int i, const int* state) {
    return hebbWeightSum(element, i, state);
}

void processNeuro(NeuroElement* element, const RunCall& call) {
    const RunAnswers& answers = element->answers;
    long steps = 0;
    if (ruleOps(element).step != nullptr) {
        steps = recallWhole(element, call);
    } else if (answers.temperature > 0 || answers.anneal > 0) {
        steps = recallHot(element, call);
    }
    if (answers.temperature <= 0 && ruleOps(element).step == nullptr) {
        // At 0, or after annealing: until a quiet run.
        const long quietRun = static_cast<long>(element->count) * element->trainIter;
        const bool hebb = answers.rule == &ruleHebb;  // pat2d's rule, its steps inline
        if (answers.update == UpdateOrder::sync) {
            steps = recallSync(element, quietRun, steps, call);
        } else if (element->clamping) {
            steps = hebb ? recallRandom<true, true>(element, quietRun, steps, call)
                         : recallRandom<false, true>(element, quietRun, steps, call);
        } else {
            steps = hebb ? recallRandom<true, false>(element, quietRun, steps, call)
                         : recallRandom<false, false>(element, quietRun, steps, call);
        }
    }
    processCheck(element);
    element->steps = steps;
}

long processDraws(const NeuroElement* element, long steps) {
    const RunAnswers& answers = element->answers;
    const bool sync = answers.update == UpdateOrder::sync;
    long hot = 0;  // the steps at a temperature
    if (answers.temperature > 0 || answers.anneal > 0) {
        hot = sync ? answers.sweeps : static_cast<long>(answers.sweeps) * element->count;
    }
    // A hot step draws a value for each neuron it updates, and in the random
    // order one more for the neuron; a cold step, one in the random order.
    const long hotDraws = sync ? hot * element->count : 2 * hot;
    return hotDraws + (sync ? 0 : steps - hot);
}

const double* processValues(const NeuroElement* element) {
    return element->answers.rule->realState ? element->rules->value.get() : nullptr;
}

const double* processAttention(const NeuroElement* element) {
    return element->answers.rule->realState ? element->rules->attention.get() : nullptr;
}

double processRealEnergy(const NeuroElement* element) {
    const RuleOps& ops = ruleOps(element);
    return ops.realEnergy != nullptr ? ops.realEnergy(element) : 0;
}

int processAttentionTop(const NeuroElement* element, int* half) {
    *half = 0;
    const double* attention = processAttention(element);
    if (attention == nullptr) {
        return -1;
    }
    const int pictures = element->choice.patternCount;
    std::vector<double> heaviest(attention, attention + pictures);
    std::sort(heaviest.begin(), heaviest.end(), std::greater<>());
    double carried = 0;
    while (*half < pictures && carried < 0.5) {
        carried += heaviest[static_cast<std::size_t>((*half)++)];
    }
    return static_cast<int>(std::max_element(attention, attention + pictures) - attention);
}

double processScale(const NeuroElement* element) { return ruleOps(element).scale(element); }

double processGain(const NeuroElement* element, int r) { return ruleOps(element).gain(element, r); }

bool processPixData(NeuroElement* element, int r) {
    return element->answers.rule == &ruleHebb ? hebbPixData(element, r) : rulePixData(element, r);
}

int processTarget(NeuroElement* element, int r) { return ruleOps(element).target(element, r); }

void processCheck(NeuroElement* element) {
    if (element->unstable < 0 && ruleOps(element).check != nullptr) {
        ruleOps(element).check(element);
    }
}

Energy processEnergy(const NeuroElement* element) { return ruleOps(element).energy(element); }

int energyScale(const NeuroElement* element) { return element->answers.rule->energyScale; }
