// Measures a whole run at the largest answers against the two things it is
// judged by: a bare loop taking the same number of values from the random
// source, and the straightforward recall that sums a full weight row at
// every step. Measures the replay of that run, writing its CSV and page,
// against the run itself; and a sweep's trials against a bare loop of their
// random values, with one worker and with two. Measures training on many
// pictures, against training with the picture loop innermost; the fields of
// a loaded state from the pictures' overlaps against the weight rows; and a
// trial of the capacity sweep against a bare loop of its random values.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/replay.h"
#include "common/sweep.h"
#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "reference.h"
#include "replay/page.h"
#include "run/run.h"
#include "sweep/workers.h"

namespace {

constexpr int iterations = trainIterMax;
constexpr int noiseLevel = noiseLevelMax;
constexpr int noiseIterations = noiseIterMax;

long drawsPerRun = 0;  // values of rand() that one whole run takes

// pat2d's own run: the C library's rand() and its report file, as its shell
// sets them (a record's defaults are the tools' source and no report).
void wholeRun() {
    NeuroElement element{};
    element.choice.source = RandSource::library;
    element.choice.report = reportName;
    element.trainIter = iterations;
    element.levelNoise = noiseLevel * noiseIterations;
    progRun(&element);
}

// Counts the values of rand() a whole run takes: the first value after the
// run is found again in the sequence replayed from the seed.
long countDraws() {
    wholeRun();
    const int next = std::rand();
    std::srand(randomSeed);
    long taken = 0;
    while (std::rand() != next) {
        ++taken;
    }
    return taken;
}

void BM_WholeRun(benchmark::State& state) {
    for (auto _ : state) {
        wholeRun();
    }
    state.counters["draws"] = static_cast<double>(drawsPerRun);
}

void BM_BareRandLoop(benchmark::State& state) {
    for (auto _ : state) {
        std::srand(randomSeed);
        for (long i = 0; i < drawsPerRun; ++i) {
            benchmark::DoNotOptimize(std::rand());
        }
    }
}

void BM_StraightforwardRecall(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(referenceReport(iterations, noiseLevel, noiseIterations));
    }
}

// The replay of the same run, with its CSV and its page made.
void BM_Replay(benchmark::State& state) {
    static ReplayTrace trace;
    for (auto _ : state) {
        replayRun(planCheck(RunPlan{iterations, noiseLevel, noiseIterations, randomSeed}),
                  "replay.txt", &trace);
        benchmark::DoNotOptimize(replayCsv(trace));
        benchmark::DoNotOptimize(replayPage(trace));
    }
}

// The replay of 250 random pictures at the same answers, with its page made.
void BM_ReplayRandom250(benchmark::State& state) {
    static ReplayTrace trace;
    RunPlan answers{iterations, noiseLevel, noiseIterations, randomSeed};
    answers.randomPictures = cellCount;
    for (auto _ : state) {
        replayRun(planCheck(answers), nullptr, &trace);
        benchmark::DoNotOptimize(replayPage(trace));
    }
}

// A sweep as pat2d-sweep runs it by default, for one iterations value: 21
// noise levels and 20 seeds.
SweepSettings sweepSettings(int sweepIterations) {
    SweepPlan plan{};
    plan.iterations = PlanList{{sweepIterations, sweepIterations, 1}};
    plan.noise = PlanList{{0, noiseLevelMax, 5}};
    plan.noiseIterations = PlanList{{1, 1, 1}};
    plan.firstSeed = 1;
    plan.lastSeed = 20;
    return planCheck(plan);
}

// Values of rand() that each trial of the settings takes, seed by seed.
std::vector<std::pair<unsigned, long>> sweepDraws(const SweepSettings& settings) {
    static ReplayTrace trace;
    std::vector<std::pair<unsigned, long>> draws;
    for (const int level : settings.noiseLevels) {
        for (unsigned seed = settings.firstSeed; seed <= settings.lastSeed; ++seed) {
            replayRun(planCheck(RunPlan{settings.iterations[0], level, 1, seed}), nullptr, &trace);
            NeuroElement noise{};
            noise.levelNoise = level;
            long taken = 2L * pictureCount * patNoiseCount(&noise);
            for (const ReplayPresentation& p : trace.presentation) {
                taken += p.steps;
            }
            draws.emplace_back(seed, taken);
        }
    }
    return draws;
}

void noProgress(std::int64_t /*done*/, std::int64_t /*all*/, double /*left*/, bool /*over*/) {}

void BM_Sweep(benchmark::State& state) {
    const SweepSettings settings = sweepSettings(static_cast<int>(state.range(0)));
    std::vector<SweepRow> rows;
    for (auto _ : state) {
        sweepRun(settings, static_cast<int>(state.range(1)), noProgress, &rows);
    }
    state.counters["trials"] = static_cast<double>(sweepTrials(settings));
}

void BM_SweepBareRandLoop(benchmark::State& state) {
    const auto draws = sweepDraws(sweepSettings(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        for (const auto& [seed, taken] : draws) {
            std::srand(seed);
            for (long i = 0; i < taken; ++i) {
                benchmark::DoNotOptimize(std::rand());
            }
        }
    }
}

// ---- many pictures ----------------------------------------------------------

// Stores count pictures made from a fixed pattern of signs in the record.
void storeMany(NeuroElement* element, int count) {
    static std::vector<int> pictures(pictureMax * cellCount);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        pictures[i] = (i * 2654435761u >> 7) % 2 == 0 ? 1 : -1;
    }
    element->choice.patternChosen = pictures.data();
    element->choice.patternRandom = false;
    element->choice.patternCount = count;
    patReserve(element);
    for (int p = 0; p < count; ++p) {
        patEncode(element, p);
    }
}

void BM_Train(benchmark::State& state) {
    NeuroElement element{};
    storeMany(&element, static_cast<int>(state.range(0)));
    initialElement(&element);
    for (auto _ : state) {
        patTrainNet(&element);
        benchmark::DoNotOptimize(element.weight[0][1]);
    }
    state.counters["products/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * cellCount * cellCount,
                           benchmark::Counter::kIsIterationInvariantRate);
    freeElement(&element);
}

// The same weights, each entry summed over the pictures on its own.
void BM_TrainEntryByEntry(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    NeuroElement element{};
    storeMany(&element, count);
    initialElement(&element);
    for (auto _ : state) {
        for (int i = 0; i < cellCount; ++i) {
            for (int j = 0; j < cellCount; ++j) {
                int sum = 0;
                for (int p = 0; p < count && i != j; ++p) {
                    sum +=
                        element.inputStd[p * cellCount + i] * element.inputStd[p * cellCount + j];
                }
                element.weight[i][j] = sum;
            }
        }
        benchmark::DoNotOptimize(element.weight[0][1]);
    }
    freeElement(&element);
}

// Loading a state: its fields from the overlaps with the K trained pictures
// (range 1 = 1), or from the weight rows (0), as for weights set otherwise.
void BM_Fields(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    NeuroElement element{};
    storeMany(&element, count);
    initialElement(&element);
    patTrainNet(&element);
    if (state.range(1) == 0) {
        element.trained = 0;
    }
    for (auto _ : state) {
        processFields(&element);
        benchmark::DoNotOptimize(element.field[0]);
    }
    freeElement(&element);
}

// One trial of the capacity sweep in the README: K random pictures,
// iterations 10, noise level 20, seed 1.
constexpr int capacityIterations = 10;
constexpr int capacityNoise = 20;

void BM_CapacityTrial(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SweepPlan plan{};
    plan.randomPictures = PlanList{{count, count, 1}};
    const SweepSettings settings = planCheck(plan);
    SweepAnswers answers{};
    answers.run.iterations = capacityIterations;
    answers.run.noiseLevel = capacityNoise;
    answers.run.noiseIterations = 1;
    answers.pictures = count;
    NeuroElement element{};
    initialElement(&element);
    std::vector<SweepOutcome> outcome(count);
    for (auto _ : state) {
        sweepTrial(&element, settings, answers, 1, outcome.data());
    }
    freeElement(&element);
}

void BM_CapacityTrialBareRandLoop(benchmark::State& state) {
    static ReplayTrace trace;
    RunPlan answers{capacityIterations, capacityNoise, 1, 1};
    answers.randomPictures = static_cast<int>(state.range(0));
    replayRun(planCheck(answers), nullptr, &trace);
    NeuroElement noise{};
    noise.levelNoise = capacityNoise;
    long taken = static_cast<long>(trace.pictures) * (cellCount + 2L * patNoiseCount(&noise));
    for (const ReplayPresentation& p : trace.presentation) {
        taken += p.steps;
    }
    for (auto _ : state) {
        std::srand(1);
        for (long i = 0; i < taken; ++i) {
            benchmark::DoNotOptimize(std::rand());
        }
    }
    state.counters["draws"] = static_cast<double>(taken);
}

BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ReplayRandom250)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Sweep)
    ->ArgsProduct({{1, 10, 100}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_SweepBareRandLoop)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_BareRandLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_StraightforwardRecall)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Train)->Arg(pictureCount)->Arg(cellCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrainEntryByEntry)->Arg(pictureCount)->Arg(cellCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fields)
    ->ArgsProduct({{pictureCount, 60, 80, 100}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapacityTrial)->Arg(20)->Arg(150)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CapacityTrialBareRandLoop)
    ->Arg(20)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& args = run.run_name.args;
            seconds[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    // The whole run writes its report into the working folder; keep it out
    // of the caller's way.
    char folder[] = "/tmp/pat2d-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        std::perror("pat2d_bench: temporary folder");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    drawsPerRun = countDraws();
    std::printf("one run at answers %d %d %d takes %ld values of rand()\n", iterations, noiseLevel,
                noiseIterations, drawsPerRun);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::remove("0pattern.txt");
    std::remove("replay.txt");
    rmdir(folder);

    const double run = reporter.seconds["BM_WholeRun"];
    const double bare = reporter.seconds["BM_BareRandLoop"];
    const double straight = reporter.seconds["BM_StraightforwardRecall"];
    const double replay = reporter.seconds["BM_Replay"];
    auto ratio = [](const char* what, double a, double b) {
        if (a > 0 && b > 0) {
            std::printf("%-52s %.3f\n", what, a / b);
        }
    };
    ratio("whole run / bare rand() loop:", run, bare);
    ratio("straightforward recall / whole run:", straight, run);
    ratio("replay with CSV and page / whole run:", replay, run);
    ratio("replay of 250 random pictures with page / whole run:",
          reporter.seconds["BM_ReplayRandom250"], run);
    for (const char* it : {"1", "10", "100"}) {
        const std::string one = std::string("BM_Sweep/") + it + "/1";
        const std::string two = std::string("BM_Sweep/") + it + "/2";
        const std::string loop = std::string("BM_SweepBareRandLoop/") + it;
        std::printf("sweep at iterations %s:\n", it);
        ratio("  one job's trials / bare rand() loop:", reporter.seconds[one],
              reporter.seconds[loop]);
        ratio("  trials per second, 2 jobs / 1 job:", reporter.seconds[one], reporter.seconds[two]);
    }
    for (const char* count : {"6", "250"}) {
        std::printf("training on %s pictures:\n", count);
        ratio("  entry by entry / by bit counts:",
              reporter.seconds[std::string("BM_TrainEntryByEntry/") + count],
              reporter.seconds[std::string("BM_Train/") + count]);
    }
    for (const char* count : {"6", "60", "80", "100"}) {
        std::printf("fields of a loaded state, %s pictures trained:\n", count);
        ratio("  from the weight rows / from the overlaps:",
              reporter.seconds[std::string("BM_Fields/") + count + "/0"],
              reporter.seconds[std::string("BM_Fields/") + count + "/1"]);
    }
    for (const char* count : {"20", "150"}) {
        std::printf("capacity trial with %s random pictures:\n", count);
        ratio("  trial / bare rand() loop:",
              reporter.seconds[std::string("BM_CapacityTrial/") + count],
              reporter.seconds[std::string("BM_CapacityTrialBareRandLoop/") + count]);
    }
    return 0;
}
