// Measures a whole run at the largest answers against the two things it is
// judged by: a bare loop taking the same number of values from the random
// source, and the straightforward recall that sums a full weight row at
// every step. Prints both ratios at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "pat2d.h"
#include "reference.h"
#include "run/run.h"

namespace {

constexpr int iterations = trainIterMax;
constexpr int noiseLevel = noiseLevelMax;
constexpr int noiseIterations = noiseIterMax;

long drawsPerRun = 0;  // values of rand() that one whole run takes

void wholeRun() {
    trainIter = iterations;
    levelNoise = noiseLevel * noiseIterations;
    NeuroElement element{};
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

BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareRandLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_StraightforwardRecall)->Unit(benchmark::kMillisecond)->Iterations(2);

// Keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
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
    rmdir(folder);

    const double run = reporter.seconds["BM_WholeRun"];
    const double bare = reporter.seconds["BM_BareRandLoop"];
    const double straight = reporter.seconds["BM_StraightforwardRecall"];
    if (run > 0 && bare > 0) {
        std::printf("whole run / bare rand() loop:           %.3f\n", run / bare);
    }
    if (run > 0 && straight > 0) {
        std::printf("straightforward recall / whole run:     %.1f\n", straight / run);
    }
    return 0;
}
