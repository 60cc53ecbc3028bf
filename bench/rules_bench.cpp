// Measures a capacity sweep's trial under the dense rules (dense:3 and exp)
// against a straightforward recall of the same run: one that keeps the
// pictures' overlaps with the state but works out the drawn neuron's field
// from them, term by term, at every step, and draws the whole quiet run.
// Both make the same run; the straightforward one's outcomes are checked
// against the trial's. Also measures the Hebbian trial and training under
// storkey and projection. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/judge.h"
#include "common/sweep.h"
#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "plan/plan.h"
#include "plan/rule.h"
#include "plan/words.h"
#include "run/random.h"

namespace {

// The learning rule of that name, as the table has it.
const RuleRow* namedRule(const char* name) { return ruleNamed(name); }

constexpr int trialIterations = 10;
constexpr int trialNoise = 20;
constexpr unsigned trialSeed = 1;

RecallChoice ruleOf(int rule) {
    return wordsRule(rule == 0 ? "dense:3" : rule == 1 ? "exp" : "hebb");
}

// A sweep of random pictures: each trial draws its own.
const SweepSettings& randomSettings() {
    static const SweepSettings settings = [] {
        SweepPlan plan{};
        plan.randomPictures = PlanList{{1, 1, 1}};
        return planCheck(plan);
    }();
    return settings;
}

// The sweep's answers for K random pictures under the rule.
SweepAnswers trialAnswers(int rule, int count) {
    SweepAnswers answers{};
    answers.run.iterations = trialIterations;
    answers.run.noiseLevel = trialNoise;
    answers.run.noiseIterations = 1;
    answers.run.rule = ruleOf(rule).rule;
    answers.run.degree = ruleOf(rule).degree;
    answers.pictures = count;
    return answers;
}

// The rule and degree of the answers.
RecallChoice ruleChoice(const SweepAnswers& answers) {
    RecallChoice choice;
    choice.rule = answers.run.rule;
    choice.degree = answers.run.degree;
    return choice;
}

// ---- the straightforward recall -------------------------------------------------

// F(x) = x^n in 128 bits.
__int128 power(int x, int n) {
    __int128 value = 1;
    for (int k = 0; k < n; ++k) {
        value *= x;
    }
    return value;
}

// The sign of the field of neuron r: dense, the sum over pictures of
// F(x + a) - F(-x + a); exp, the sign of the sum of x 2^a as an integer of
// nine 64-bit limbs, each term added with its carries.
int straightSign(const RecallChoice& choice, const int* inputStd, const std::vector<int>& overlap,
                 const int* s, int r, int count) {
    if (choice.rule == namedRule("exp")) {
        constexpr int limbs = 9;
        unsigned long long sum[limbs] = {};
        for (int mu = 0; mu < count; ++mu) {
            const int x = inputStd[mu * cellCount + r];
            const int bit = overlap[mu] - x * s[r] + cellCount;
            const unsigned long long one = 1ULL << (bit % 64);
            if (x > 0) {
                unsigned long long carry = one;
                for (int l = bit / 64; carry != 0 && l < limbs; ++l) {
                    sum[l] += carry;
                    carry = sum[l] < carry ? 1 : 0;
                }
            } else {
                unsigned long long borrow = one;
                for (int l = bit / 64; borrow != 0 && l < limbs; ++l) {
                    const unsigned long long before = sum[l];
                    sum[l] -= borrow;
                    borrow = before < borrow ? 1 : 0;
                }
            }
        }
        if ((sum[limbs - 1] >> 63) != 0) {
            return -1;
        }
        for (const unsigned long long limb : sum) {
            if (limb != 0) {
                return 1;
            }
        }
        return 0;
    }
    __int128 field = 0;
    for (int mu = 0; mu < count; ++mu) {
        const int x = inputStd[mu * cellCount + r];
        const int a = overlap[mu] - x * s[r];
        field += power(x + a, choice.degree) - power(-x + a, choice.degree);
    }
    return field > 0 ? 1 : (field < 0 ? -1 : 0);
}

// Recalls vector as pat2d does, step by step to the end of the quiet run,
// drawing from the record's source, with its stored pictures.
void straightRecall(NeuroElement* element, const RecallChoice& choice, const int* vector, int count,
                    int* s) {
    const int* inputStd = element->inputStd;
    std::vector<int> overlap(count);
    for (int i = 0; i < cellCount; ++i) {
        s[i] = vector[i];
    }
    for (int mu = 0; mu < count; ++mu) {
        overlap[mu] = judgeOverlap(inputStd + mu * cellCount, s);
    }
    const long quietRun = static_cast<long>(cellCount) * element->trainIter;
    long step = 0;
    long lastChange = 0;
    while (step - lastChange < quietRun) {
        ++step;
        const int r = randScan(element, 0, cellCount - 1);
        const int sign = straightSign(choice, inputStd, overlap, s, r, count);
        if (sign != 0 && sign != s[r]) {
            s[r] = sign;
            for (int mu = 0; mu < count; ++mu) {
                overlap[mu] += 2 * sign * inputStd[mu * cellCount + r];
            }
            lastChange = step;
        }
    }
}

// The straightforward trial: pictures and noise as the run makes them, then
// every presentation recalled step by step. Returns the noisy copies restored.
int straightTrial(const SweepAnswers& answers) {
    NeuroElement element{};
    RunAnswers run = answers.run;
    run.seed = trialSeed;
    planApply(&element, run, randomSettings().store(answers.pictures));
    patReserve(&element);
    randSeed(&element);
    progInit(&element);
    int restored = 0;
    int s[cellCount];
    for (int n = 0; n < 2 * answers.pictures; ++n) {
        const int p = n % answers.pictures;
        const int* set = n < answers.pictures ? element.inputStd : element.inputTest;
        straightRecall(&element, ruleChoice(answers), set + p * cellCount, answers.pictures, s);
        const JudgeOutcome outcome = judgeOutcome(judgeVerdict(&element, s, p), p);
        restored += n >= answers.pictures && outcome == JudgeOutcome::restored ? 1 : 0;
    }
    freeElement(&element);
    return restored;
}

// ---- benchmarks ------------------------------------------------------------------

int engineRestored(const SweepAnswers& answers, NeuroElement* element) {
    std::vector<SweepOutcome> outcome(answers.pictures);
    sweepTrial(element, randomSettings(), answers, trialSeed, outcome.data());
    int restored = 0;
    for (const SweepOutcome& o : outcome) {
        restored += o.noisyOutcome == static_cast<int>(JudgeOutcome::restored) ? 1 : 0;
    }
    return restored;
}

std::map<std::string, int> restoredBy;  // what each trial restored, to compare

void BM_Trial(benchmark::State& state) {
    const SweepAnswers answers =
        trialAnswers(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    NeuroElement element{};
    initialElement(&element);
    int restored = 0;
    for (auto _ : state) {
        restored = engineRestored(answers, &element);
    }
    freeElement(&element);
    state.counters["restored"] = restored;
    restoredBy[std::to_string(state.range(0)) + "/" + std::to_string(state.range(1))] = restored;
}

void BM_StraightforwardTrial(benchmark::State& state) {
    const SweepAnswers answers =
        trialAnswers(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int restored = 0;
    for (auto _ : state) {
        restored = straightTrial(answers);
    }
    state.counters["restored"] = restored;
    const std::string key = std::to_string(state.range(0)) + "/" + std::to_string(state.range(1));
    if (restoredBy.count(key) != 0 && restoredBy[key] != restored) {
        state.SkipWithError("the straightforward trial restored other pictures than the trial");
    }
}

// Training storkey or projection on K pictures.
void BM_TrainRule(benchmark::State& state) {
    const int count = static_cast<int>(state.range(1));
    NeuroElement element{};
    RunAnswers run = trialAnswers(2, count).run;
    run.seed = trialSeed;
    run.noiseLevel = 0;
    planApply(&element, run, randomSettings().store(count));
    patReserve(&element);
    randSeed(&element);
    progInit(&element);
    element.answers.rule = state.range(0) == 0 ? namedRule("storkey") : namedRule("projection");
    initialElement(&element);
    for (auto _ : state) {
        patTrainNet(&element);
    }
    freeElement(&element);
}

// Rule 0 is dense:3, 1 exp, 2 hebb.
BENCHMARK(BM_Trial)
    ->ArgsProduct({{0, 1, 2}, {100, 300, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_StraightforwardTrial)
    ->ArgsProduct({{0, 1}, {100, 300, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TrainRule)->ArgsProduct({{0, 1}, {100, 250, 2000}})->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds[run.run_name.function_name + "/" + run.run_name.args] =
                run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* rule : {"0", "1"}) {
        for (const char* count : {"100", "300", "1000"}) {
            const std::string key = std::string(rule) + "/" + count;
            const double trial = reporter.seconds["BM_Trial/" + key];
            const double straight = reporter.seconds["BM_StraightforwardTrial/" + key];
            if (trial > 0 && straight > 0) {
                std::printf("%s, K = %s: straightforward trial / trial %.1f\n",
                            rule[0] == '0' ? "dense:3" : "exp", count, straight / trial);
            }
        }
    }
    return 0;
}
