// pat2d-replay: the recorded trace against the run it records, and the real
// executable against pat2d and against bad arguments.
#include "common/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "network/network.h"
#include "patterns/patterns.h"
#include "reference.h"
#include "run/random.h"
#include "run/run.h"
#include "support.h"

// gtest finds PrintTo by argument-dependent lookup, which searches the namespace of the printed
// type, so this one stands outside the unnamed namespace below. The answers and the seed are
// optional, and value_or(0) lets a plan that lacks one of them still be printed when a test fails.
void PrintTo(const RunPlan& a, std::ostream* out) {
    *out << a.iterations.value_or(0) << " " << a.noiseLevel.value_or(0) << " "
         << a.noiseIterations.value_or(0) << " seed " << a.seed.value_or(0);
}

namespace {

const NeuroElement table{};  // pat2d's choices: the labels of its twelve presentations

// Answers from a quiet run of one round to heavy noise, with several seeds.
const RunPlan traced[] = {
    {1, 20, 1, 4711}, {3, 50, 5, 4711}, {2, 100, 100, 1}, {1, 60, 2, 0}, {5, 0, 1, 99},
};

// Holds one network trained on the stored pictures, made once before the suite's first test and
// freed after its last. The tests only read it: its weights give an energy worked out apart from
// the one that the trace carries. A test that changed it would spoil the parameters that run
// after.
class ReplayTraceTest : public ::testing::TestWithParam<RunPlan> {
protected:
    static void SetUpTestSuite() { trainStored(&trained); }
    static void TearDownTestSuite() { freeElement(&trained); }

    static NeuroElement trained;
};

// A static data member that is not inline needs this definition outside its class. The empty
// braces zero or default every field before trainStored fills the record.
NeuroElement ReplayTraceTest::trained{};

// Walks each presentation from its presented state through the listed changes, keeping a copy of
// the state. After each change the energy is computed afresh from that copy, so an error in the
// trace's own energies shows at the step where it begins and not only at the end.
TEST_P(ReplayTraceTest, FlipsLeadFromPresentedToSettledWithFallingEnergy) {
    // Being static, the trace is the same object for every parameter and still holds the last run
    // when the next begins. The checks rest on replayRun replacing that content: changes added
    // behind the old ones would break the rising order of steps.
    static ReplayTrace trace;
    replayRun(planCheck(GetParam()), nullptr, &trace);
    for (int n = 0; n < presentationCount; ++n) {
        SCOPED_TRACE(judgeLabel(&table, n));
        const ReplayPresentation& p = trace.presentation[n];
        int state[cellCount];
        std::copy(p.presented.begin(), p.presented.end(), state);
        EXPECT_EQ(p.energyPresented, judgeEnergy(&trained, state));
        int energy = p.energyPresented;
        long step = 0;
        for (const ReplayChange& c : p.changes) {
            // Strictly above the step before, with 0 as the start: steps count from 1, and at most
            // one neuron changes in a step here. Under an order that updates many neurons in one
            // step this check would not hold.
            ASSERT_GT(c.step, step);
            // A change carries the state after it, and states are 1 or -1, so before it the neuron
            // must hold the negated value. This has to be checked before the next line overwrites
            // the state.
            ASSERT_EQ(state[c.neuron], -c.state) << "a change flips its neuron";
            state[c.neuron] = c.state;
            // Strictly less, not merely no greater: as in the reference model, a field of 0 leaves
            // its neuron alone, so each flip follows a field that is not 0 and lowers the energy.
            // These plans set no temperature, under which a flip could also raise it.
            ASSERT_LT(c.energy, energy) << "step " << c.step;
            ASSERT_EQ(c.energy, judgeEnergy(&trained, state)) << "step " << c.step;
            energy = c.energy;
            step = c.step;
        }
        EXPECT_TRUE(std::equal(state, state + cellCount, p.settled.begin()));
        EXPECT_EQ(energy, p.energySettled);
        // A recall ends after iterations times cellCount steps in a row without a change, and step
        // still holds the last change's number. With 3 iterations and 250 cells, a last change at
        // step 400 gives 400 + 750 = 1150 steps; a presentation with no change gives exactly 750.
        EXPECT_EQ(p.steps, step + cellCount * *GetParam().iterations);
    }
}

// Counts how many random values the run should have used, two for each noise draw and one for each
// recall step, then finds that position in the sequence of std::rand. A trace that reported too
// many or too few steps would miss the position, even if its changes were right.
TEST_P(ReplayTraceTest, StepsAreTheValuesTheRunTakesFromTheRandomSource) {
    static ReplayTrace trace;
    const RunPlan a = GetParam();
    replayRun(planCheck(a), nullptr, &trace);
    // The same run on a record of the test's own, whose source is read after
    // every jump the run made.
    NeuroElement element{};
    // The element draws from its own source while the count below uses std::rand, so the test also
    // requires both to give the same sequence for the same seed.
    element.choice.source = RandSource::own;
    element.answers.seed = static_cast<unsigned>(*a.seed);
    element.choice.report = nullptr;
    element.trainIter = static_cast<int>(*a.iterations);
    // The record takes the level and the rounds of noise as one product: 50 percent over 5 rounds
    // is 250. In the reference model that makes 250 * 250 / 100 = 625 draws for each picture of
    // 250 cells.
    element.levelNoise = static_cast<int>(*a.noiseLevel * *a.noiseIterations);
    progLearn(&element);
    progPresent(&element);
    // Read after the recall and before the element is freed: this is the first value that the run
    // did not use, and it marks where the run stopped in the sequence.
    const int next = randNext(&element);
    // Each noise draw takes two values, one for the cell and one for its new state. With 625 draws
    // for each of 6 pictures that is 2 * 6 * 625 = 7500 values before the first recall step. The
    // 2L makes the whole product a long.
    long expected = 2L * pictureCount * patNoiseCount(&element);
    freeElement(&element);
    for (const ReplayPresentation& p : trace.presentation) {
        expected += p.steps;
    }
    std::srand(static_cast<unsigned>(*a.seed));
    long taken = 0;
    // Leaves taken at the number of values that come before next. The bound ends the search when
    // next does not turn up in time: taken then stands at expected + 1 and the comparison below
    // fails, where an open loop could run on for a very long time.
    while (std::rand() != next && taken <= expected) {
        ++taken;
    }
    EXPECT_EQ(taken, expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, ReplayTraceTest, ::testing::ValuesIn(traced));

// A run of random pictures at some heat, in an order.
RunPlan heated(UpdateOrder update, double temperature, double anneal) {
    // The four numbers are iterations, noise level, noise rounds and seed. Five random pictures of
    // 6 x 7 cells keep each recall short, at 42 neurons.
    RunPlan plan{2, 30, 1, 5};
    plan.randomPictures = 5;
    plan.size = PlanSize{6, 7};
    plan.update = update;
    // A negative temperature means that none is given, which is not the same plan as a given 0.
    // For the anneal 0 can serve as that mark, since its range does not include 0.
    if (temperature >= 0) {
        plan.temperature = temperature;
    }
    if (anneal > 0) {
        plan.anneal = anneal;
    }
    // Sweeps are set only where the plan has some heat; the plans without heat leave them unset.
    if (temperature > 0 || anneal > 0) {
        plan.sweeps = 4;
    }
    return plan;
}

// The same run with 40 percent of the cells known, or the top half hidden.
RunPlan partial(RunPlan plan, bool half) {
    // Sets one of the two ways to leave cells unknown and never both. The plan comes in by value,
    // so the caller's own is not changed.
    if (half) {
        plan.hide = HiddenHalf::top;
    } else {
        plan.known = 40;
    }
    return plan;
}

// Keeps no state between tests: each test makes, uses and frees its own element.
class ReplayAgainTest : public ::testing::TestWithParam<RunPlan> {};

// A kept run shows any presentation again from where the whole run began
// its recall in the random sequence: the same changes and settled state,
// however many values its recalls drew.
TEST_P(ReplayAgainTest, EachPresentationAgainIsTheWholeRunsOwn) {
    // The element has to outlive replayRunOn: replayStarts and replayPresentation both work on the
    // network and pictures that the run leaves in it. It is freed only after the last presentation
    // has been shown again.
    NeuroElement element{};
    ReplayTrace whole;
    replayRunOn(&element, planCheck(GetParam()), &whole);
    // Gives for each presentation the position in the random sequence where its recall begins. It
    // needs the finished trace, because a recall's start depends on how much the recalls before it
    // drew.
    const std::vector<long> starts = replayStarts(&element, whole);
    // Starting as a copy gives the second trace as many presentations as the first, so that slot n
    // exists when replayPresentation is told to fill it.
    ReplayTrace again = whole;
    for (int n = 0; n < static_cast<int>(whole.presentation.size()); ++n) {
        SCOPED_TRACE("presentation " + std::to_string(n));
        replayPresentation(&element, n, starts[n], &again);
        const ReplayPresentation& a = again.presentation[n];
        const ReplayPresentation& w = whole.presentation[n];
        EXPECT_EQ(a.steps, w.steps);
        EXPECT_EQ(a.settled, w.settled);
        // An ASSERT, because the loop below indexes both lists by the same k and would read past
        // the shorter one if their lengths differed.
        ASSERT_EQ(a.changes.size(), w.changes.size());
        for (std::size_t k = 0; k < a.changes.size(); ++k) {
            ASSERT_EQ(a.changes[k].step, w.changes[k].step);
            ASSERT_EQ(a.changes[k].neuron, w.changes[k].neuron);
        }
    }
    freeElement(&element);
}

// Both update orders, each without heat, at a steady 0.7 and annealed from 1.4; then three of
// these with unknown cells. In the calls, -1 stands for no temperature and 0 for no anneal.
INSTANTIATE_TEST_SUITE_P(
    Heat, ReplayAgainTest,
    ::testing::Values(heated(UpdateOrder::random, -1, 0), heated(UpdateOrder::sync, -1, 0),
                      heated(UpdateOrder::random, 0.7, 0), heated(UpdateOrder::sync, 0.7, 0),
                      heated(UpdateOrder::random, -1, 1.4), heated(UpdateOrder::sync, -1, 1.4),
                      partial(heated(UpdateOrder::random, -1, 0), false),
                      partial(heated(UpdateOrder::sync, 0.7, 0), true),
                      partial(heated(UpdateOrder::random, 0.7, 0), false)));

// Giving a temperature of 0 changes nothing: the report, the table and the
// summary are today's.
TEST(Pat2dReplay, TemperatureZeroIsTheRecallWithout) {
    TempDir dir;
    // Both runs share these words and one directory and differ only in the temperature and the
    // file names, so any difference in the outputs comes from the temperature given as 0.
    const std::string run = "3 40 2 --random-pictures 5 --size 6x7 --update sync ";
    const RunResult plain =
        runProgram(PAT2D_REPLAY_EXE, dir.path(), "", run + "--report plain.txt --csv plain.csv");
    const RunResult zero = runProgram(PAT2D_REPLAY_EXE, dir.path(), "",
                                      run + "--temperature 0 --report zero.txt --csv zero.csv");
    ASSERT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(zero.out, plain.out);
    EXPECT_EQ(readFile(dir.path() / "zero.txt"), readFile(dir.path() / "plain.txt"));
    EXPECT_EQ(readFile(dir.path() / "zero.csv"), readFile(dir.path() / "plain.csv"));
}

// A temperature in a scientific form is the same temperature: every output
// of --temperature 5e-1 is that of --temperature 0.5, and 1E0 that of 1.
TEST(Pat2dReplay, ScientificTemperatureIsTheSameRun) {
    TempDir dir;
    // The first pair spells out its type so that the element type of the list can be deduced; the
    // plain braces after it are then converted to that type.
    for (const auto& [plain, scientific] :
         {std::pair{"0.5", "5e-1"}, {"1", "1E0"}, {"0.001", "1e-3"}}) {
        std::string outputs[2];
        std::string files[2][2];
        // The first pass runs the plain form into a.txt and a.csv, the second the scientific form
        // into b.txt and b.csv. Separate names keep the second run from overwriting what the first
        // is compared by.
        for (int k = 0; k < 2; ++k) {
            const std::string name = k == 0 ? "a" : "b";
            const RunResult run = runProgram(PAT2D_REPLAY_EXE, dir.path(), "",
                                             std::string("2 30 1 --sweeps 7 --temperature ") +
                                                 (k == 0 ? plain : scientific) + " --report " +
                                                 name + ".txt --csv " + name + ".csv");
            ASSERT_EQ(run.status, 0) << run.err;
            outputs[k] = run.out;
            files[k][0] = readFile(dir.path() / (name + ".txt"));
            files[k][1] = readFile(dir.path() / (name + ".csv"));
        }
        EXPECT_EQ(outputs[1], outputs[0]) << scientific;
        EXPECT_EQ(files[1][0], files[0][0]) << scientific;
        EXPECT_EQ(files[1][1], files[0][1]) << scientific;
    }
}

// ---- the real executable ---------------------------------------------------

RunResult runReplay(const TempDir& dir, const std::string& args) {
    return runProgram(PAT2D_REPLAY_EXE, dir.path(), "", args);
}

// The three answers as words of a command line: {10, 50, 5, 4711} gives "10 50 5". The seed is
// left out. All three must be set, since dereferencing an empty optional is undefined.
std::string answersOf(const RunPlan& a) {
    return std::to_string(*a.iterations) + " " + std::to_string(*a.noiseLevel) + " " +
           std::to_string(*a.noiseIterations);
}

class ReplayReportTest : public ::testing::TestWithParam<RunPlan> {};

// Gives the same three answers to both programs, to pat2d as a line of input and to the replay as
// arguments, and compares the two reports byte for byte. The plan's seed reaches neither program,
// so a row with another seed would repeat the same run and not test that seed.
TEST_P(ReplayReportTest, EqualsTheReportOfPat2d) {
    const RunPlan a = GetParam();
    TempDir dir;
    ASSERT_EQ(runPat2d(dir, answersOf(a) + "\n").status, 0);
    const RunResult run = runReplay(dir, answersOf(a) + " --report replay.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir / "replay.txt"), readFile(dir / "0pattern.txt"));
}

// Includes the ends of the ranges: the heaviest noise, 100 percent over 100 rounds, and the most
// iterations without noise. At 20000 iterations each recall needs 20000 * 250 = 5,000,000 steps
// without a change before it ends.
const RunPlan pat2dRuns[] = {
    {1, 20, 1, 4711},    {10, 50, 5, 4711}, {1, 100, 100, 4711},
    {20000, 0, 1, 4711}, {7, 73, 22, 4711},
};

INSTANTIATE_TEST_SUITE_P(Answers, ReplayReportTest, ::testing::ValuesIn(pat2dRuns));

// A host's poll that asks to stop on its at-th call, counting them.
struct StopAt {
    int calls;
    int at;
};

// Counts the call before comparing, so at = 1 stops on the very first ask. Once reached, the
// answer stays true for further calls, while calls goes on counting and shows whether the run
// asked again.
bool stopAt(void* context) {
    auto* stop = static_cast<StopAt*>(context);
    return ++stop->calls >= stop->at;
}

// A run that its host's poll stops, under a host whose failures throw,
// raises in its training (the first ask) or its recall (the last), its
// report closed and its record freed (the sanitizers' build finds what is
// not), and the next run is whole.
TEST(Pat2dReplay, RunStoppedByItsPollRaisesAndTheNextIsWhole) {
    const RunPlan answers{10, 20, 1, 4711};
    // One trace serves every run of this test, the stopped ones too, so the last run begins with
    // whatever a stopped run left in it.
    ReplayTrace trace{};
    // INT_MAX is out of reach here, so this poll only counts. Its run gives both the whole report
    // to compare with and the number of asks that a full run makes.
    StopAt never{0, INT_MAX};
    RunPoll counting{&never, stopAt};
    const std::string whole = replayReport(planCheck(answers), &trace, &counting);
    ASSERT_GT(never.calls, 250);  // a row of training each, then the changes
    // The same plan asks its poll the same number of times in each run, so the count of the full
    // run names its last ask. A plan that is not repeated exactly could end before that ask and
    // throw nothing.
    for (const int at : {1, never.calls}) {
        StopAt stop{0, at};
        RunPoll poll{&stop, stopAt};
        EXPECT_THROW(replayReport(planCheck(answers), &trace, &poll), std::runtime_error) << at;
        // Equality shows that the run did not ask again after it was told to stop, and that it did
        // reach the ask that was meant.
        EXPECT_EQ(stop.calls, at);
    }
    // Runs without a poll while the first report came from a polled run, so this also shows that
    // polling changes nothing in the report.
    EXPECT_EQ(replayReport(planCheck(answers), &trace), whole);
}

// Seeds at both ends of their range, where the source reads the seed as a
// signed number and where 0 stands for 1, and one between.
TEST(Pat2dReplay, AnotherSeedIsAnotherRunOfTheSameRule) {
    for (const unsigned seed : {12345u, 0u, 1u, 2147483648u, 4294967295u}) {
        TempDir dir;
        const RunResult run =
            runReplay(dir, "2 50 2 --seed " + std::to_string(seed) + " --report seeded.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string report = readFile(dir / "seeded.txt");
        EXPECT_EQ(report, referenceReport(2, 50, 2, seed)) << "seed " << seed;
        EXPECT_NE(report, referenceReport(2, 50, 2)) << "seed " << seed;
    }
}

// ---- stored pictures of a file, or random ones ------------------------------

// The 250 characters of each grid in a text of grids.
std::vector<std::string> gridBits(const std::string& text) {
    std::vector<std::string> bits;
    std::string current;
    for (const std::string& line : splitLines(text)) {
        current += line;
        if (line.empty()) {
            bits.push_back(current);
            current.clear();
        }
    }
    return bits;
}

// One run of the table below. A file function, when set, takes the place of random pictures; then
// rows and columns only tell the model the size, since the program finds it in the file.
struct PictureRun {
    const char* name;
    const char* answers;
    unsigned seed;
    int random;             // --random-pictures K, or 0 for a file
    std::string (*file)();  // the picture file's text
    int rows = rowCount;    // the pictures' size; --size when random and not 25 x 10
    int columns = columnCount;
};

void PrintTo(const PictureRun& r, std::ostream* out) { *out << r.name; }

// The table holds pointers to functions without arguments, so a function like this one fixes the
// argument of storedGrid.
std::string onePicture() { return storedGrid(5); }

// The report of pat2d's run 10 50 5: 24 grids, each clean picture twice.
std::string reportPictures() { return referenceReport(10, 50, 5); }

// Three pictures of 3 x 4 cells, and one of a single line of seven.
std::string smallPictures() {
    return "1100\n0110\n0011\n\n1010\n0101\n1010\n\n1111\n0000\n1001\n\n";
}
std::string linePicture() { return "1101001\n\n"; }

// Small sizes also test how the noise is rounded down: 35 cells at 30 percent give 1050 / 100 = 10
// draws, 12 cells at 40 percent give 4, and 7 cells at 50 percent give 3. The 1 x 1 network has no
// other neuron to give a field, so its model recall ends after one step with no change. The names
// become test names, for which gtest takes only letters, digits and underscores, with no
// duplicates.
const PictureRun pictureRuns[] = {
    {"TableFromAFile", "3 40 2", 4711, 0, tablePictures},
    {"OnePicture", "2 60 1", 31, 0, onePicture},
    {"AReportsGrids", "1 30 1", 4711, 0, reportPictures},
    {"ThreeRandom", "1 30 1", 5, 3, nullptr},
    {"SixtyRandom", "2 20 1", 9, 60, nullptr},
    {"AsManyRandomAsNeurons", "1 10 1", 17, pictureMax, nullptr},
    {"RandomOfFiveBySeven", "2 30 1", 5, 4, nullptr, 5, 7},
    {"RandomOfOneByOne", "1 100 1", 8, 2, nullptr, 1, 1},
    {"RandomOfFortyByFortyOne", "1 20 1", 3, 30, nullptr, 40, 41},
    {"AFileOfThreeByFour", "3 40 1", 11, 0, smallPictures, 3, 4},
    {"AFileOfOneLine", "2 50 1", 4711, 0, linePicture, 1, 7},
};

class ReplayPicturesTest : public ::testing::TestWithParam<PictureRun> {};

// The whole run against the model: training on K pictures, their draws, the
// 2K presentations. The summary and the CSV number what they saw the same way.
TEST_P(ReplayPicturesTest, RunIsTheModelsWithTheseStoredPictures) {
    // Sets up the program's options and the model's pictures side by side from the same row, so
    // that both sides store the same pictures and draw from the same seed.
    const PictureRun& r = GetParam();
    TempDir dir;
    ReferencePictures pictures;
    std::string option = "--random-pictures " + std::to_string(r.random);
    if (r.file != nullptr) {
        writeFile(dir / "pictures.txt", r.file());
        pictures.given = gridBits(r.file());
        option = "--pictures pictures.txt";
    }
    // For a file row this is 0, and the model takes the given pictures. For a random row given
    // stays empty, and the model draws randomCount pictures after seeding, before it draws any
    // noise.
    pictures.randomCount = r.random;
    pictures.rows = r.rows;
    pictures.columns = r.columns;
    // The size is named only for random pictures that are not 25 x 10, as --size goes with random
    // pictures alone. RandomOfFiveBySeven adds " --size 5x7".
    if (r.random > 0 && (r.rows != rowCount || r.columns != columnCount)) {
        option += " --size " + std::to_string(r.rows) + "x" + std::to_string(r.columns);
    }
    const int count = r.random > 0 ? r.random : static_cast<int>(pictures.given.size());
    const RunResult run =
        runReplay(dir, std::string(r.answers) + " --seed " + std::to_string(r.seed) + " " + option +
                           " --report r.txt --csv c.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    int answers[3] = {0, 0, 0};
    std::istringstream(r.answers) >> answers[0] >> answers[1] >> answers[2];
    EXPECT_EQ(readFile(dir / "r.txt"),
              referenceReport(answers[0], answers[1], answers[2], r.seed, pictures));

    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2u * count);
    for (int n = 0; n < 2 * count; ++n) {
        const std::string label =
            (n < count ? "clean " : "noisy ") + std::to_string(n % count) + ": ";
        EXPECT_EQ(lines[n].find(label), 0u) << lines[n];
    }
    // Stays -1 when no presentation changed a neuron and the CSV has only its header, as in the
    // run of 1 x 1; the check below then still holds.
    int last = -1;
    for (const std::string& line : splitLines(readFile(dir / "c.csv"))) {
        // Passes over the header, which begins with a letter. std::stoi stops at the first comma,
        // so it gives the presentation's number from the front of the row.
        if (std::isdigit(static_cast<unsigned char>(line[0])) != 0) {
            last = std::max(last, std::stoi(line));
        }
    }
    EXPECT_LT(last, 2 * count) << "presentations are numbered 0 to 2K - 1";
}

INSTANTIATE_TEST_SUITE_P(Pictures, ReplayPicturesTest, ::testing::ValuesIn(pictureRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pat2dReplay, TablePicturesFromAFileGiveExactlyPat2dsReport) {
    TempDir dir;
    writeFile(dir / "six.txt", tablePictures());
    // pat2d takes its pictures from its own table, the replay reads the same six as text, so equal
    // reports show that the reading keeps both the pictures and their order.
    ASSERT_EQ(runPat2d(dir, "7 73 22\n").status, 0);
    const RunResult run = runReplay(dir, "7 73 22 --pictures six.txt --report r.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir / "r.txt"), readFile(dir / "0pattern.txt"));
}

TEST(Pat2dReplay, BrokenPictureFileStopsTheRunBeforeAnyOutput) {
    TempDir dir;
    writeFile(dir / "pictures.txt", storedGrid(1) + storedGrid(2).substr(0, 30) + "2");
    const RunResult run =
        runReplay(dir, "1 10 1 --pictures pictures.txt --report r.txt --csv c.csv --html p.html");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "pat2d-replay: pictures.txt:29: expected row 3 of grid 2, 10 characters '0' or "
              "'1', found '2' in column 9\n");
    // The picture file has to be read before any output is opened, or a refused run would leave
    // empty files behind or overwrite earlier ones.
    EXPECT_FALSE(fs::exists(dir / "r.txt") || fs::exists(dir / "c.csv") ||
                 fs::exists(dir / "p.html"));
    const RunResult missing = runReplay(dir, "1 10 1 --pictures none.txt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.find("pat2d-replay: cannot read none.txt: "), 0u) << missing.err;
}

// A picture file's size is its first grid's; a grid of another size, a
// ragged line or no grid at all is named by its line, and nothing is written.
TEST(Pat2dReplay, PictureFilesOfAnySizeHoldOneSize) {
    const struct {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"another size", "1100\n0110\n\n11\n01\n\n",
         "p.txt:4: expected row 1 of grid 2, 4 characters '0' or '1', found 2 characters"},
        {"more rows", "10\n01\n\n10\n01\n11\n\n",
         "p.txt:6: expected the empty line that closes grid 2, found 2 characters"},
        {"ragged", "101\n10\n\n",
         "p.txt:2: expected row 2 of grid 1, 3 characters '0' or '1', "
         "found 2 characters"},
        {"no grid", "\n",
         "p.txt:1: expected row 1 of grid 1, characters '0' or '1', found an "
         "empty line"},
        {"too many cells", nullptr, nullptr},  // 129 lines of 128

    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string text = c.text != nullptr ? c.text : "";
        // The null text marks the case that is built here: 129 lines of 128 characters are 16512
        // cells, one line past the 16384 allowed. Its message is null too and is supplied below.
        if (c.text == nullptr) {
            for (int r = 0; r < 129; ++r) {
                text += std::string(128, '1') + "\n";
            }
            text += "\n";
        }
        writeFile(dir / "p.txt", text);
        const RunResult run = runReplay(dir, "1 10 1 --pictures p.txt --report r.txt --csv c.csv");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        const std::string message = c.message != nullptr
                                        ? std::string(c.message)
                                        : "p.txt:1: expected grids of at most 16384 cells, found "
                                          "129 lines of 128 characters";
        EXPECT_EQ(run.err, "pat2d-replay: " + message + "\n");
        EXPECT_FALSE(fs::exists(dir / "r.txt") || fs::exists(dir / "c.csv"));
    }
}

// The CSV's flips, applied to the report's presented grids, give its settled
// grids; its lines have exactly the promised form.
TEST(Pat2dReplay, CsvLeadsFromEachPresentedGridToItsSettledGrid) {
    TempDir dir;
    const RunResult run = runReplay(dir, "4 50 5 --report r.txt --csv c.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> report = splitLines(readFile(dir / "r.txt"));
    const std::string csv = readFile(dir / "c.csv");
    ASSERT_EQ(csv.back(), '\n');
    std::vector<std::string> rows = splitLines(csv);
    ASSERT_EQ(rows.front(), "presentation,step,neuron,state,energy");
    std::string grids[presentationCount];
    for (int n = 0; n < presentationCount; ++n) {
        for (int r = 0; r < rowCount; ++r) {
            grids[n] += report[52 * n + r];
        }
    }
    int changes[presentationCount] = {};
    int last = 0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].find_first_not_of("0123456789,-"), std::string::npos) << rows[k];
        std::istringstream fields(rows[k]);
        int n = 0;
        long step = 0;
        int neuron = 0;
        int state = 0;
        int energy = 0;
        char comma = 0;
        fields >> n >> comma >> step >> comma >> neuron >> comma >> state >> comma >> energy;
        // The last number must run to the end of the row. A further field would leave its comma
        // unread, and the stream would not be at its end.
        ASSERT_TRUE(fields.eof()) << rows[k];
        ASSERT_GE(n, last) << "presentations in run order";
        // Checked before the numbers are used as indexes into grids and changes below; the ASSERT
        // ends the test before a bad row could write outside them.
        ASSERT_TRUE(n >= 0 && n < presentationCount && neuron >= 0 && neuron < cellCount &&
                    (state == 1 || state == -1))
            << rows[k];
        // Applies the row to the presented grid, where a neuron's number is its place in the
        // joined rows: neuron 134 is row 13, column 4. Later rows for the same neuron replace
        // earlier ones, so the rows must be taken in file order.
        grids[n][neuron] = state > 0 ? '1' : '0';
        ++changes[n];
        last = n;
    }
    for (int n = 0; n < presentationCount; ++n) {
        std::string settled;
        for (int r = 0; r < rowCount; ++r) {
            settled += report[52 * n + 26 + r];
        }
        EXPECT_EQ(grids[n], settled) << judgeLabel(&table, n);
        const std::string line = splitLines(run.out)[n];
        EXPECT_EQ(line.find(judgeLabel(&table, n) + ": " + std::to_string(changes[n]) +
                            " changing steps"),
                  0u)
            << line;
    }
    EXPECT_EQ(changes[0] + changes[5], 0) << "clean pictures are fixed points";
}

TEST(Pat2dReplay, CsvToStandardOutputComesAlone) {
    TempDir dir;
    const RunResult run = runReplay(dir, "1 10 1 --csv -");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("presentation,step,neuron,state,energy\n"), 0u);
    // Every full summary has lines labelled "clean", so the missing word shows that the summary
    // was held back and the output can be read as CSV alone.
    EXPECT_EQ(run.out.find("clean"), std::string::npos);
}

struct BadArguments {
    const char* name;
    const char* args;
    const char* problem;  // what the one line on standard error says
};

void PrintTo(const BadArguments& b, std::ostream* out) { *out << b.name; }

// Each problem is the telling part of the message and need not be all of it. HugeNumber leaves out
// the value, since a number past 64 bits is read as the nearest end and then refused by its range.
// OptionTwice has only one --csv here: the first comes from the words that the test puts in front.
// For the size limits, 129 * 129 = 16641 and 65 * 64 = 4160 lie just past 16384 and 4096.
const BadArguments badArguments[] = {
    {"NoAnswers", "", "ITERATIONS is required"},
    {"TwoAnswers", "10 50", "NOISE_ITERATIONS is required"},
    {"FourAnswers", "10 50 5 7", "unexpected extra answer: 7"},
    {"NotANumber", "ten 50 5", "ITERATIONS: 'ten' is not a whole number (1 to 20000)"},
    {"Fraction", "10 2.5 5", "NOISE_LEVEL: '2.5' is not a whole number (0 to 100)"},
    {"IterationsZero", "0 50 5", "ITERATIONS: 0 is outside 1 to 20000"},
    {"IterationsTooMany", "20001 50 5", "ITERATIONS: 20001 is outside 1 to 20000"},
    {"NoiseTooHigh", "10 101 5", "NOISE_LEVEL: 101 is outside 0 to 100"},
    {"NoiseRoundsZero", "10 50 0", "NOISE_ITERATIONS: 0 is outside 1 to 100"},
    {"HugeNumber", "99999999999999999999 50 5", "is outside 1 to 20000"},
    {"BetaNegative", "1 0 1 --rule continuous --beta -0.5",
     "--beta: -0.5 is outside 0 (not included) to 1000"},
    {"BetaNotANumber", "1 0 1 --rule continuous --beta nan", "--beta: 'nan' is not a number"},
    {"BetaPastItsMost", "1 0 1 --rule continuous --beta 1000.5",
     "--beta: 1000.5 is outside 0 (not included) to 1000"},
    {"BetaUnderHebb", "1 0 1 --beta 0.1",
     "--beta is read under the rule continuous alone, not under hebb"},
    {"StepsPastTheirMost", "1 0 1 --rule continuous --steps 1001",
     "--steps: 1001 is outside 1 to 1000"},
    {"StepsUnderStorkey", "1 0 1 --rule storkey --steps 2",
     "--steps is read under the rule continuous alone, not under storkey"},
    {"ContinuousHot", "1 0 1 --rule continuous --anneal 1",
     "--rule continuous recalls at no temperature above 0"},
    {"ContinuousRandomOrder", "1 0 1 --rule continuous --update random",
     "--update random does not go with --rule continuous, which updates in the sync order "
     "alone"},
    {"SeedNegative", "10 50 5 --seed -1", "--seed: -1 is outside 0 to 4294967295"},
    {"SeedTooLarge", "10 50 5 --seed 4294967296", "--seed: 4294967296 is outside 0 to 4294967295"},
    {"SeedHex", "10 50 5 --seed 0x10", "--seed: '0x10' is not a whole number"},
    {"SeedMissing", "10 50 5 --seed", "--seed needs a value"},
    {"UnknownOption", "10 50 5 --colour", "unknown option --colour"},
    {"CsvWithoutFile", "10 50 5 --csv", "--csv needs a file name"},
    {"OptionTwice", "10 50 5 --csv again.csv", "--csv is given more than once"},
    {"PicturesAndRandom", "10 50 5 --pictures p.txt --random-pictures 3",
     "--pictures excludes --random-pictures"},
    {"RandomPicturesZero", "10 50 5 --random-pictures 0", "0 is outside 1 to 4000"},
    {"RandomPicturesTooMany", "10 50 5 --random-pictures 4001", "4001 is outside 1 to 4000"},
    {"UnknownRule", "10 50 5 --rule oja", "--rule: 'oja' is not a rule"},
    {"DenseOne", "10 50 5 --rule dense:1", "--rule: 'dense:1' is not a rule"},
    {"DenseNine", "10 50 5 --rule dense:9", "--rule: 'dense:9' is not a rule"},
    {"DenseWord", "10 50 5 --rule dense:x", "--rule: 'dense:x' is not a rule"},
    {"RuleEmpty", "10 50 5 --rule ''", "--rule: '' is not a rule"},
    {"UnknownUpdate", "10 50 5 --update async", "--update: 'async' is not an update order"},
    {"SizeNoRows", "1 0 1 --size 0x5", "--size: 0x5 has no cells"},
    {"SizeNoColumns", "1 0 1 --size 5x0", "--size: 5x0 has no cells"},
    {"SizePastTheMost", "1 0 1 --size 129x129",
     "--size: 129x129 is 16641 neurons, more than 16384"},
    {"SizeWord", "1 0 1 --size abc", "--size: 'abc' is not a size RxC"},
    {"SizeOfThree", "1 0 1 --size 25x10x3", "--size: '25x10x3' is not a size RxC"},
    {"SizeNegative", "1 0 1 --size -3x4", "--size: '-3x4' is not a size RxC"},
    {"SizeWithPictures", "1 0 1 --size 5x5 --pictures p.txt", "--pictures excludes --size"},
    {"SizeWithoutRandom", "1 0 1 --size 5x5", "--size requires --random-pictures"},
    {"TemperatureNegative", "1 0 1 --temperature -1", "--temperature: -1 is outside 0 to 10"},
    {"TemperatureWord", "1 0 1 --temperature hot", "--temperature: 'hot' is not a number"},
    {"TemperatureFarAbove", "1 0 1 --temperature 1e9", "--temperature: 1e9 is outside 0 to 10"},
    {"TemperatureJustAbove", "1 0 1 --temperature 10.0000001",
     "--temperature: 10.0000001 is outside 0 to 10"},
    {"TemperatureInfinite", "1 0 1 --temperature inf", "--temperature: 'inf' is not a number"},
    {"SweepsWithAFraction", "1 0 1 --temperature 1 --sweeps 100.0",
     "--sweeps: '100.0' is not a whole number"},
    {"AnnealFromZero", "1 0 1 --anneal 0", "--anneal: 0 is outside 0 (not included) to 10"},
    {"AnnealWithTemperature", "1 0 1 --temperature 0.5 --anneal 1",
     "--temperature excludes --anneal"},
    {"SweepsZero", "1 0 1 --temperature 0.5 --sweeps 0", "--sweeps: 0 is outside 1 to 100000"},
    {"ExpWhenAnnealed", "1 0 1 --rule exp --anneal 1",
     "--rule exp recalls at no temperature above 0"},
    {"StorkeyPastItsMost", "1 0 1 --size 65x64 --random-pictures 3 --rule storkey",
     "--rule storkey keeps real weights for at most 4096 neurons; --size 65x64 has 4160"},
    {"ProjectionPastItsMost", "1 0 1 --size 1x4097 --random-pictures 3 --rule projection",
     "--rule projection keeps real weights for at most 4096 neurons"},
};

// Every rule of the table reaches the tools with no list of their own: each
// is in both tools' help and the list of the refusal of an unknown name,
// and runs in the replay and the sweep, each of its degrees.
TEST(Pat2dReplay, EveryRuleOfTheTableReachesTheTools) {
    TempDir dir;
    const RunResult replayHelp = runReplay(dir, "--help");
    const RunResult sweepHelp = runProgram(PAT2D_SWEEP_EXE, dir.path(), "", "--help");
    const RunResult unknown = runReplay(dir, "1 0 1 --rule oja");
    for (int k = 0; k < ruleRowCount; ++k) {
        const RuleRow& row = *ruleRows[k];
        SCOPED_TRACE(row.name);
        // A rule with degrees is listed with the placeholder, as in "dense:N"; a rule without them
        // is listed by its name alone.
        const std::string listed = std::string(row.name) + (row.degreeHigh > 0 ? ":N" : "");
        EXPECT_NE(replayHelp.out.find(listed), std::string::npos);
        EXPECT_NE(sweepHelp.out.find(listed), std::string::npos);
        EXPECT_NE(unknown.err.find(listed), std::string::npos);
        // A rule without degrees needs equal ends here, so that the body runs once with the bare
        // name. For a rule with degrees the name drops the N and takes the number: "dense:N"
        // becomes "dense:2", then "dense:3" and so on.
        for (int degree = row.degreeLow; degree <= row.degreeHigh; ++degree) {
            const std::string name =
                row.degreeHigh > 0 ? listed.substr(0, listed.size() - 1) + std::to_string(degree)
                                   : listed;
            const RunResult run =
                runReplay(dir, "1 20 1 --random-pictures 3 --size 5x5 --rule " + name);
            ASSERT_EQ(run.status, 0) << run.err;
            // A rule that takes the sync order alone has it by default.
            const std::string update = row.orderWhy != nullptr ? "sync" : "random";
            EXPECT_NE(run.out.find("(rule " + name + ", update " + update + ")"),
                      std::string::npos);
            const RunResult swept = runProgram(
                PAT2D_SWEEP_EXE, dir.path(), "",
                "--random-pictures 3 --size 5x5 --seeds 1:2 --noise 20 --iterations 1 --rule " +
                    name + " --csv -");
            ASSERT_EQ(swept.status, 0) << swept.err;
            // The sweep's row has size, rule and update order next to each other, so one search
            // such as "5x5,dense:2,random," checks all three as well as the default order.
            EXPECT_NE(swept.out.find("5x5," + name + "," + update + ","), std::string::npos);
        }
    }
}

// dense:2's field is four times Hebb's, so it makes every decision that
// Hebb's makes: the same steps, neurons and states, under either order.
TEST(Pat2dReplay, DenseOfDegreeTwoDecidesAsHebbDoes) {
    TempDir dir;
    const std::string strip = "cut -d, -f1-4 ";
    for (const char* run : {"2 40 2 --seed 9", "1 10 1 --random-pictures 30 --seed 3"}) {
        for (const char* update : {"random", "sync"}) {
            const std::string answers = std::string(run) + " --update " + update;
            const RunResult hebb = runReplay(dir, answers + " --csv -");
            const RunResult dense = runReplay(dir, answers + " --rule dense:2 --csv -");
            ASSERT_EQ(hebb.status, 0) << hebb.err;
            ASSERT_EQ(dense.status, 0) << dense.err;
            std::vector<std::string> a = splitLines(hebb.out);
            std::vector<std::string> b = splitLines(dense.out);
            ASSERT_EQ(a.size(), b.size()) << answers;
            // Makes sure that there are enough changes to compare; two tables with a header and
            // nothing else would agree without showing anything.
            ASSERT_GT(a.size(), 20u) << answers;
            for (std::size_t k = 1; k < a.size(); ++k) {
                // Cuts each row at its last comma, which drops the energy and keeps presentation,
                // step, neuron and state. The decisions must agree, while the energies of the two
                // rules may differ in scale. The loop begins at 1 to pass over the header.
                ASSERT_EQ(a[k].substr(0, a[k].rfind(',')), b[k].substr(0, b[k].rfind(',')))
                    << answers << ", line " << k + 1;
            }
        }
    }
}

// Under the continuous rule the trace has a line for every step of every
// recall from 0, as presented; the energy never rises beyond rounding; the
// report holds the signs of the real states; and the sweep's mean raw
// overlap of the same run is the mean of the trace's last steps.
TEST(Pat2dReplay, ContinuousTracesEveryStepOfTheRealState) {
    TempDir dir;
    const std::string run = "1 30 1 --rule continuous --random-pictures 12 --size 8x8 --seed 5 ";
    const RunResult asked = runReplay(dir, run + "--beta 0.05 --steps 3 --csv -");
    ASSERT_EQ(asked.status, 0) << asked.err;
    const std::vector<std::string> lines = splitLines(asked.out);
    ASSERT_EQ(lines[0],
              "presentation,step,raw_overlap,sign_overlap,energy,top_weight,top_picture,"
              "half_pictures");
    // Twelve clean and twelve noisy presentations, each with 4 rows for the steps 0 to 3, and the
    // header. Row 6 must therefore be presentation (6 - 1) / 4 = 1 at step (6 - 1) % 4 = 1.
    ASSERT_EQ(lines.size(), 1 + 24 * 4u);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> f = splitFields(lines[k]);
        EXPECT_EQ(f[0], std::to_string((k - 1) / 4));
        EXPECT_EQ(f[1], std::to_string((k - 1) % 4));
    }
    // Without --steps the number of rows may differ between presentations, so the loop below finds
    // their ends by the change of the first field and not by counting.
    const RunResult settled = runReplay(dir, run + "--beta 0.05 --csv - --report r.txt");
    ASSERT_EQ(settled.status, 0) << settled.err;
    double before = 0;
    double lastClean = 0;
    int cleanCount = 0;
    std::string presentation;
    std::vector<std::string> rows = splitLines(settled.out);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const std::vector<std::string> f = splitFields(rows[k]);
        const double energy = std::stod(f[4]);
        // Energies are compared only within a presentation; the first row of the next one may well
        // lie higher. The empty string at the start equals no number, so the very first row is not
        // compared either.
        if (f[0] == presentation) {
            // The allowance grows with the energy, and its 1 keeps it above zero near an energy of
            // 0: after -49 it is 1e-12 * 50 = 5e-11.
            EXPECT_LE(energy, before + 1e-12 * (1 + std::fabs(before))) << rows[k];
        }
        before = energy;
        presentation = f[0];
        // The test for the final row comes first, so that rows[k + 1] is not read past the end.
        // The last row of each clean presentation, numbered below 12, gives the raw overlap that
        // the sweep averages.
        const bool last = k + 1 == rows.size() || splitFields(rows[k + 1])[0] != f[0];
        if (last && std::stoi(f[0]) < 12) {
            lastClean += std::stod(f[2]);
            ++cleanCount;
        }
    }
    ASSERT_EQ(cleanCount, 12);
    const std::string report = readFile(dir.path() / "r.txt");
    EXPECT_EQ(report.find('.'), std::string::npos) << "the signs of real states, no unknown cell";
    const RunResult swept = runProgram(
        PAT2D_SWEEP_EXE, dir.path(), "",
        "--rule continuous --random-pictures 12 --size 8x8 --seeds 5:5 --noise 30 --beta 0.05 "
        "--csv -");
    ASSERT_EQ(swept.status, 0) << swept.err;
    const std::vector<std::string> table = splitLines(swept.out);
    const std::vector<std::string> names = splitFields(table[0]);
    // The column is found by its name, so columns added before it do no harm. If the name is
    // missing, the index equals the number of fields, and at() below throws instead of reading
    // past the end.
    const auto at = static_cast<std::size_t>(
        std::find(names.begin(), names.end(), "clean_raw_overlap_mean") - names.begin());
    // The allowance is half a unit in the fourth decimal place, as the sweep's mean is read back
    // from text and compared with one computed here from the trace.
    EXPECT_NEAR(std::stod(splitFields(table[1]).at(at)), lastClean / 12, 0.00005);
    EXPECT_NE(
        splitLines(runReplay(dir, run + "--beta 0.05").out)[0].find("ending at a fixed point"),
        std::string::npos);
}

// Named rule and order: the summary names them; hebb and random named make
// pat2d's run all the same.
TEST(Pat2dReplay, NamedChoiceIsSaidAndChangesNothingElse) {
    TempDir dir;
    const RunResult plain = runReplay(dir, "3 40 2 --csv plain.csv");
    const RunResult named = runReplay(dir, "3 40 2 --rule hebb --update random --csv named.csv");
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(readFile(dir.path() / "plain.csv"), readFile(dir.path() / "named.csv"));
    const std::vector<std::string> a = splitLines(plain.out);
    const std::vector<std::string> b = splitLines(named.out);
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(b.size(), 12u);
    for (std::size_t n = 0; n < a.size(); ++n) {
        // The whole line is compared, so naming the rule and the order may add this ending and
        // alter nothing before it.
        EXPECT_EQ(a[n] + " (rule hebb, update random)", b[n]);
    }
}

class ReplayBadArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(ReplayBadArguments, OneLineStatusTwoAndNoFile) {
    const BadArguments& b = GetParam();
    TempDir dir;
    // Every case asks for all three output files ahead of its own words, so a refusal that came
    // too late would leave a file in dir. The words in front also count as given: a case that
    // names --csv again gives it twice.
    const RunResult run =
        runReplay(dir, std::string("--report r.txt --csv c.csv --html p.html ") + b.args);
    expectMisuse(run, dir, "pat2d-replay", b.problem);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayBadArguments, ::testing::ValuesIn(badArguments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pat2dReplay, OnlyOneFileCanGoToStandardOutput) {
    TempDir dir;
    expectMisuse(runReplay(dir, "10 50 5 --csv - --html -"), dir, "pat2d-replay",
                 "--csv and --html cannot both go to standard output");
    // The report is refused on standard output even when no other file is sent there, unlike the
    // CSV and the page, which may each go there alone.
    expectMisuse(runReplay(dir, "10 50 5 --report -"), dir, "pat2d-replay",
                 "the report cannot go to standard output");
}

TEST(Pat2dReplay, LeadingZerosAreDecimalNotOctal) {
    TempDir dir;
    // Read as octal, 010 and 050 would be 8 and 40, and the report would be that of another run;
    // 05 is 5 either way.
    ASSERT_EQ(runReplay(dir, "010 050 05 --report a.txt").status, 0);
    ASSERT_EQ(runReplay(dir, "10 50 5 --report b.txt").status, 0);
    EXPECT_EQ(readFile(dir / "a.txt"), readFile(dir / "b.txt"));
}

TEST(Pat2dReplay, UnwritableFileNamesItselfAndTheReason) {
    TempDir dir;
    // A directory under the output's name makes opening it for writing fail whatever the user's
    // permissions. The words are well formed, so the status is 1, for a file that failed, and not
    // the 2 of misuse.
    fs::create_directory(dir / "folder");
    for (const char* option : {"--csv", "--html", "--report"}) {
        const RunResult run = runReplay(dir, std::string("1 10 1 ") + option + " folder");
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(run.err.find("pat2d-replay: cannot "), 0u) << run.err;
        EXPECT_NE(run.err.find(" folder"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": Is a directory\n"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(Pat2dReplay, PageIsOneSelfContainedFile) {
    TempDir dir;
    ASSERT_EQ(runReplay(dir, "3 40 2 --html page.html").status, 0);
    std::string page = readFile(dir / "page.html");
    EXPECT_EQ(page.find("<!doctype html>"), 0u);
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos) << "requests are forbidden";
    EXPECT_NE(page.find("uPlot"), std::string::npos) << "the chart library is inside";
    EXPECT_EQ(page.find("@@"), std::string::npos) << "every marker was filled";
    // The chart library's banner names its home in a comment; nothing else may.
    const std::string banner = "/*! https://github.com/leeoniya/uPlot";
    // An ASSERT, because erase throws when it is given the position of a text that was not found.
    // The banner has to go before the loop, which would otherwise find the address inside it.
    ASSERT_NE(page.find(banner), std::string::npos);
    page.erase(page.find(banner), banner.size());
    for (const char* outside : {"http://", "https://", "src=\"", "href=\"", "url("}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
}

}  // namespace

namespace {

// Picture 0 of pat2d's table as a cue: its rows from `from` on unknown.
std::string cueOfPictureZero(int from) {
    // With from = 13, rows 0 to 12 are the picture's and rows 13 to 24 are dots, 120 unknown
    // cells; with from = 25 there is no unknown cell. The empty line at the end closes the grid,
    // so several cues can be joined into one file.
    std::string cue;
    for (int r = 0; r < rowCount; ++r) {
        cue += r < from ? patternDefined[0][r] : std::string(columnCount, '.');
        cue += '\n';
    }
    return cue + "\n";
}

}  // namespace

TEST(Pat2dReplay, ACueIsPresentedInPlaceOfTheCopiesItsKnownCellsHeld) {
    TempDir files;
    writeFile(files / "cue.txt", cueOfPictureZero(13));
    // The cue file is kept in a directory of its own, so this one holds nothing but what the run
    // itself writes.
    TempDir dir;
    const RunResult run = runReplay(dir, "2 0 1 --csv - --cue " + (files / "cue.txt").string());
    ASSERT_EQ(run.status, 0) << run.err;
    // Every change is of an unknown cell, from row 13 on: 12 rows of 10 cells.
    std::istringstream csv(run.out);
    std::string line;
    std::getline(csv, line);
    int changes = 0;
    while (std::getline(csv, line)) {
        // Takes the third field, which begins after the second comma; std::stoi stops at the comma
        // behind it. From "0,17,134,1,-500" it reads 134.
        const int neuron = std::stoi(line.substr(line.find(',', line.find(',') + 1) + 1));
        EXPECT_GE(neuron, 13 * columnCount) << line;
        ++changes;
    }
    // All these changes are of the 120 unknown cells, and the cue settles into picture 0, so each
    // of them was decided at least once. A total of 120 then means exactly once: no cell was first
    // decided wrongly and corrected later.
    EXPECT_EQ(changes, 12 * columnCount);
    const RunResult summary = runReplay(dir, "2 0 1 --cue " + (files / "cue.txt").string());
    EXPECT_EQ(summary.out.rfind("cue 0: ", 0), 0u) << summary.out;
    EXPECT_NE(summary.out.find("settled into picture 0 itself"), std::string::npos);
}

TEST(Pat2dReplay, BadCuesAreRefusedInOneLine) {
    TempDir files;
    writeFile(files / "cue.txt", cueOfPictureZero(13));
    writeFile(files / "narrow.txt", "01.\n\n");
    writeFile(files / "other.txt", "01x\n\n");
    std::string seven;
    // One cue more than the six stored pictures. They are complete pictures without a dot, so the
    // number of cues is the thing that is refused.
    for (int g = 0; g < 7; ++g) {
        seven += cueOfPictureZero(25);
    }
    writeFile(files / "seven.txt", seven);
    // Each case begins with a file name, so this path goes straight in front of it and any further
    // options follow: "cue.txt --known 50" becomes the cue's full path and then --known 50.
    const std::string at = files.path().string() + "/";
    const struct {
        const char* args;
        const char* problem;
    } cases[] = {
        {"narrow.txt", "--cue: cues of 1 x 3 for a network of 25 x 10"},
        {"other.txt",
         "expected row 1 of grid 1, characters '0', '1' or '.', found 'x' in column 3"},
        {"seven.txt", "--cue: 7 cues for 6 stored pictures: one at most for each"},
        {"cue.txt --known 50", "--cue excludes --known"},
        {"cue.txt --rule dense:3", "--rule dense:3 takes no unknown cells"},
        {"cue.txt --report r.txt", "--report writes pat2d's run, which --cue replaces"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const RunResult run = runReplay(dir, std::string("1 0 1 --cue ") + at + c.args);
        // Only other.txt fails while its text is being read, which ends with status 1. The other
        // files read well as cues, and it is the plan made with them that is refused, as misuse.
        if (std::string(c.args).find("other") != std::string::npos) {
            EXPECT_EQ(run.status, 1) << c.args;  // a file that cannot be read as cues
            EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
        } else {
            expectMisuse(run, dir, "pat2d-replay", c.problem);
        }
    }
}
