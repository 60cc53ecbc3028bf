// Measures one flip of Hebbian recall at large networks: a neuron that
// changes state passes its 16-bit weight row on to every field, and the
// recall learns how many neurons stay unstable. Measured against a plain
// loop that only adds the same row into the fields, the least a flip must
// do. The weights are filled directly: a flip's cost does not depend on
// their values, only on the count. Also measures one step of the continuous
// rule at 128 x 128 with 4000 stored pictures, which bench/continuous_bench.py
// puts beside numpy's product for the same pictures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "network/arith.h"
#include "network/network.h"
#include "network/rules.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "plan/rule.h"
#include "run/random.h"

namespace {

// A record of count neurons (side x side) with 16-bit weights of a few
// pictures' range, a state of +1 and -1, and its fields.
void largeElement(NeuroElement* element, int side) {
    element->rows = side;
    element->columns = side;
    initialElement(element);
    const int count = element->count;
    std::uint32_t mix = 12345;
    const auto next = [&mix] {
        mix = mix * 1664525U + 1013904223U;
        return mix >> 8;
    };
    for (int i = 0; i < count; ++i) {
        element->state[i] = (next() & 1U) != 0 ? 1 : -1;
        for (int j = 0; j <= i; ++j) {
            const auto w =
                static_cast<std::int16_t>(i == j ? 0 : static_cast<int>(next() % 41) - 20);
            element->narrow[i][j] = w;
            element->narrow[j][i] = w;
        }
    }
    processFields(element);
}

// The neuron after r, of count (a power of two), in an order that visits
// every neuron once in count steps and scatters them as a recall's draws do:
// rows read in turn would let the processor stream the weights ahead, which
// no recall does.
int nextNeuron(int r, int count) {
    return static_cast<int>((static_cast<unsigned>(r) * 1664525U + 1013904223U) &
                            static_cast<unsigned>(count - 1));
}

// One flip a step: neuron r is set against its field, and the update flips
// it back, passing the change on to every field.
void BM_Flip(benchmark::State& state) {
    NeuroElement element{};
    largeElement(&element, static_cast<int>(state.range(0)));
    int r = 0;
    long flips = 0;
    for (auto _ : state) {
        element.state[r] = -processTarget(&element, r);
        flips += processPixData(&element, r) ? 1 : 0;
        r = nextNeuron(r, element.count);
    }
    benchmark::DoNotOptimize(element.unstable);
    state.counters["flipped"] =
        static_cast<double>(flips) / static_cast<double>(state.iterations());
    freeElement(&element);
}

// Adds factor * row[j] to field[j] for every j below count, and nothing else.
PAT2D_WIDE void plainAdd(int* field, const std::int16_t* row, int factor, int count) {
    for (int j = 0; j < count; ++j) {
        field[j] += factor * row[j];
    }
}

// The bound: each step adds one weight row, of the neurons in the same
// order, into the fields.
void BM_FlipBound(benchmark::State& state) {
    NeuroElement element{};
    largeElement(&element, static_cast<int>(state.range(0)));
    int r = 0;
    int factor = 2;
    for (auto _ : state) {
        plainAdd(element.field, element.narrow[r], factor, element.count);
        benchmark::ClobberMemory();
        factor = -factor;
        r = nextNeuron(r, element.count);
    }
    benchmark::DoNotOptimize(element.field[0]);
    freeElement(&element);
}

// The least a step of the random order must do: take the next value of the
// tools' source and the neuron it picks (count is a power of two, so the
// remainder is the value's low bits). A recall makes hundreds of such steps
// for each flip past capacity.
void BM_Draw(benchmark::State& state) {
    RandOwn source{};
    randOwnSeed(&source, 1);
    const int mask = static_cast<int>(state.range(0) * state.range(0)) - 1;
    int picked = 0;
    for (auto _ : state) {
        picked += randOwnNext(&source) & mask;
    }
    benchmark::DoNotOptimize(picked);
}

// ---- a step of the continuous rule ----------------------------------------------

constexpr int softSide = 128;
constexpr int softPictures = pictureMax;  // 4000

// Cell place (mu * count + i) of the random pictures: +1 or -1 from the top
// bit of a hash of its place, which bench/continuous_bench.py works out the
// same way for numpy's copy of the pictures.
int hashedCell(std::uint32_t place) {
    std::uint32_t h = place * 0x9E3779B1U;
    h ^= h >> 15;
    h *= 0x85EBCA77U;
    h ^= h >> 13;
    return (h >> 31) != 0 ? 1 : -1;
}

// One record at 128 x 128 trained under the continuous rule on 4000 random
// pictures, made once and shared by the cases (beta is read at each step).
NeuroElement* softElement() {
    static NeuroElement element{};
    static std::vector<int> pictures;
    if (element.state == nullptr) {
        element.rows = softSide;
        element.columns = softSide;
        const int count = softSide * softSide;
        pictures.resize(static_cast<std::size_t>(softPictures) * count);
        for (std::size_t place = 0; place < pictures.size(); ++place) {
            pictures[place] = hashedCell(static_cast<std::uint32_t>(place));
        }
        element.answers.rule = ruleNamed("continuous");
        element.answers.update = UpdateOrder::sync;
        element.answers.steps = 1;
        element.choice.report = nullptr;
        element.choice.patternChosen = pictures.data();
        element.choice.patternCount = softPictures;
        patReserve(&element);
        for (int p = 0; p < softPictures; ++p) {
            patEncode(&element, p);
        }
        initialElement(&element);
        patTrainNet(&element);
    }
    return &element;
}

// One step of the continuous rule, ruleOps' step: the new state from the
// pictures' weights, then the new state's scores and their softmax. beta is
// the argument over 16384 (b = beta N); the recall starts from picture 0 with
// every fifth cell flipped, and the steps go on from where the last ended.
// Counters: the first step's nonzero weights, and the state's overlap with
// picture 0 after it and after the timed steps.
void BM_ContinuousStep(benchmark::State& state) {
    NeuroElement* element = softElement();
    const int count = element->count;
    element->answers.beta = static_cast<double>(state.range(0)) / count;
    for (int i = 0; i < count; ++i) {
        const int x = element->inputStd[i];
        element->state[i] = i % 5 == 0 ? -x : x;
    }
    processFields(element);
    const double* weight = processAttention(element);
    int nonzero = 0;
    for (int mu = 0; mu < softPictures; ++mu) {
        nonzero += weight[mu] != 0 ? 1 : 0;
    }
    const auto overlap = [element, count] {
        const double* value = processValues(element);
        double sum = 0;
        for (int i = 0; i < count; ++i) {
            sum += element->inputStd[i] * value[i];
        }
        return sum / count;
    };
    const RuleOps& ops = ruleOps(element);
    ops.step(element);
    const double first = overlap();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ops.step(element));
    }
    state.counters["nonzero"] = nonzero;
    state.counters["overlap1"] = first;
    state.counters["overlap"] = overlap();
}

}  // namespace

// Sides 64 and 128: 4096 and 16384 neurons.
BENCHMARK(BM_Flip)->Arg(64)->Arg(128)->Unit(benchmark::kNanosecond)->MinTime(1.0);
BENCHMARK(BM_FlipBound)->Arg(64)->Arg(128)->Unit(benchmark::kNanosecond)->MinTime(1.0);
BENCHMARK(BM_Draw)->Arg(64)->Unit(benchmark::kNanosecond)->MinTime(1.0);
// b = beta N = 8, where the weights stay spread over many pictures, and 16,
// where the recall retrieves picture 0 (ln 4000 is 8.3: b times the cue's
// overlap, 0.6, must pass it).
BENCHMARK(BM_ContinuousStep)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
