// pat2d-sweep: the list parser, a trial against pat2d's own report and the
// replay of the same run, and the real executable.
#include "common/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/judge.h"
#include "common/replay.h"
#include "network/network.h"
#include "support.h"
#include "view/view.h"

namespace {

// The tables of HotTablesAreExactWhateverTheJobs, as the tools gave them: a
// hot table counts the noisy copies that end nearest their own picture.
const char* const hotTable =
    "size,rule,update,temperature,iterations,noise_level,noise_iterations,pictures,picture,trials,"
    "restored,inverse,other,spurious,unstable,damage_mean,changes_mean,clean_restored,clean_flips_"
    "mean,clean_overlap_mean,overlap_mean,nearest_own\n"
    "8x8,hebb,random,0.4,1,20,1,4,all,16,10,0,0,6,6,6.062,25.438,5,0.000,0.9609,0.9727,16\n"
    "8x8,hebb,random,1,1,20,1,4,all,16,0,0,0,16,16,6.062,214.625,0,0.000,0.3203,0.2871,5\n"
    "8x8,hebb,sync,0.4,1,20,1,4,all,16,3,0,0,13,13,6.062,29.375,4,0.000,0.9531,0.9590,16\n"
    "8x8,hebb,sync,1,1,20,1,4,all,16,0,0,0,16,16,6.062,229.812,0,0.000,0.3320,0.2227,2\n"
    "8x8,storkey,random,0.4,1,20,1,4,all,16,12,0,0,4,4,6.062,18.000,12,0.000,0.9922,0.9902,16\n"
    "8x8,storkey,random,1,1,20,1,4,all,16,0,0,0,16,16,6.062,224.000,0,0.000,0.2402,0.1660,4\n"
    "8x8,storkey,sync,0.4,1,20,1,4,all,16,6,0,0,10,10,6.062,21.250,8,0.000,0.9785,0.9746,16\n"
    "8x8,storkey,sync,1,1,20,1,4,all,16,0,0,0,16,16,6.062,239.812,0,0.000,0.2559,0.1953,3\n";
// An annealed recall has no temperature column, so these rows differ from the hot ones in width.
// Each row counts 4 pictures under 4 seeds, 16 trials, and restored, inverse, other and spurious
// add up to them: 2 + 0 + 7 + 7 in the first row. The damage is the hot table's, 6.062, as the
// same seeds damage the same pictures.
const char* const annealedTable =
    "size,rule,update,iterations,noise_level,noise_iterations,pictures,picture,trials,restored,"
    "inverse,other,spurious,unstable,damage_mean,changes_mean,clean_restored,clean_flips_mean,"
    "clean_overlap_mean,overlap_mean,nearest_own\n"
    "8x8,hebb,random,1,20,1,4,all,16,2,0,7,7,6,6.062,152.812,8,0.000,0.6504,0.3242,3\n"
    "8x8,dense:3,random,1,20,1,4,all,16,3,0,6,7,7,6.062,291.938,4,0.000,0.3945,0.3789,5\n";

// Judged from pat2d's own report with the shared judging code, and from the
// replay of the same run: what a seed-4711 trial counts.
TEST(SweepTrial, Seed4711AgreesWithPat2dsReportAndItsReplay) {
    // The three answers pat2d asks for, in the order of its prompts; the same numbers go to the
    // replay and to the sweep plan.
    struct Answers {
        int iterations;
        int noiseLevel;
        int noiseIterations;
    };
    for (const Answers a : {Answers{1, 50, 5}, Answers{10, 50, 5}, Answers{1, 30, 1}}) {
        SCOPED_TRACE(std::to_string(a.iterations) + " " + std::to_string(a.noiseLevel) + " " +
                     std::to_string(a.noiseIterations));
        TempDir dir;
        // pat2d is given its answers but no seed, so the comparison rests on its built-in seed
        // being the 4711 that the replay and the trial get below.
        ASSERT_EQ(runPat2d(dir, std::to_string(a.iterations) + " " + std::to_string(a.noiseLevel) +
                                    " " + std::to_string(a.noiseIterations) + "\n")
                      .status,
                  0);
        // Static, so one object serves the three rounds; each round relies on viewParse replacing
        // what the round before left in it. The same holds for trace and replayRun.
        static ViewReport report;
        viewParse(readFile(dir / "0pattern.txt"), "0pattern.txt", &report);
        static ReplayTrace trace;
        replayRun(planCheck(RunPlan{a.iterations, a.noiseLevel, a.noiseIterations, 4711}), nullptr,
                  &trace);

        SweepPlan plan;
        // A list item is first value, last value and step, so equal ends make a list of one value.
        // With one value in each list the sweep has a single answer set, number 0.
        plan.iterations = PlanList{{a.iterations, a.iterations, 1}};
        plan.noise = PlanList{{a.noiseLevel, a.noiseLevel, 1}};
        plan.noiseIterations = PlanList{{a.noiseIterations, a.noiseIterations, 1}};
        const SweepSettings settings = planCheck(plan);
        NeuroElement element{};
        initialElement(&element);
        SweepOutcome outcome[pictureCount];
        // Fills one outcome for each stored picture and leaves the pictures and weights in
        // element, which the judging and processFields below read. The element must therefore not
        // be freed before the loop ends.
        sweepTrial(&element, settings, sweepAnswers(settings, 0), 4711, outcome);
        for (int p = 0; p < pictureCount; ++p) {
            // The report holds two grids for a presentation, as presented and as settled, and the
            // six clean presentations come before the six noisy ones. The noisy copy of picture 2
            // is presentation 8, grids 16 and 17.
            const int* presented = viewGrid(report, 2 * (p + pictureCount));
            const int* settled = viewGrid(report, 2 * (p + pictureCount) + 1);
            EXPECT_EQ(outcome[p].noisyOutcome,
                      static_cast<int>(judgeOutcome(judgeVerdict(&element, settled), p)))
                << "picture " << p;
            // Damage is the number of cells in which the noisy copy, before recall, differs from
            // its picture. It can be less than the number of noise draws, since a draw may hit a
            // cell twice or give it the value it had.
            EXPECT_EQ(outcome[p].damage, judgeDistance(presented, judgePicture(&element, p)));
            // For a single trial this is a flag, 0 or 1; the sweep's table adds such flags up over
            // the seeds.
            EXPECT_EQ(outcome[p].cleanRestored, 1);
            EXPECT_EQ(outcome[p].cleanFlips, 0);
            // A neuron of the settled state that its field would change.
            std::copy(settled, settled + cellCount, element.state.get());
            // Works on the settled state just copied into the element, so it must follow the copy.
            // It leaves a count of neurons in element.unstable, while the trial records only
            // whether there are any; hence the comparison with 1 or 0.
            processFields(&element);
            EXPECT_EQ(outcome[p].unstable, element.unstable > 0 ? 1 : 0);
            // The number of changes comes from the replay's trace because the report shows only
            // the states before and after: a neuron that flips and flips back leaves no mark
            // there.
            EXPECT_EQ(outcome[p].changes,
                      static_cast<int>(trace.presentation[p + pictureCount].changes.size()));
        }
        freeElement(&element);
    }
}

// A recall's heat in a trial: a temperature (0 for none) or an annealing.
struct TrialHeat {
    // Zero stands for an option not given at all: the test then leaves the field of both plans
    // unset instead of storing a 0.
    double temperature;
    double anneal;
    UpdateOrder update;
};

// A trial of random pictures counts what the replay of the same run shows,
// at pat2d's size and at an odd one, cold, hot and annealed.
TEST(SweepTrial, RandomPicturesAgreeWithTheirReplay) {
    constexpr int count = 9;
    // Cold, hot in each update order, and annealed from 1.5. Temperature and annealing are not
    // combined in one case.
    const TrialHeat heats[] = {{0, 0, UpdateOrder::random},
                               {0.6, 0, UpdateOrder::random},
                               {0.6, 0, UpdateOrder::sync},
                               {0, 1.5, UpdateOrder::random}};
    // The default size is pat2d's own; 7 x 9 gives 63 cells, an odd number, and shows code that
    // still counts on 250 cells.
    for (const GridSize size : {GridSize{}, GridSize{7, 9}}) {
        for (const TrialHeat heat : heats) {
            SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns) + " at " +
                         std::to_string(heat.temperature) + ", annealed from " +
                         std::to_string(heat.anneal));
            static ReplayTrace trace;
            // The replay's plan takes single values and the sweep's plan takes lists. Each setting
            // is written to both, and one set in only one of them would make the two runs differ.
            RunPlan answers{2, 40, 1, 77};
            answers.randomPictures = count;
            answers.size = PlanSize{size.rows, size.columns};
            answers.update = heat.update;
            SweepPlan plan;
            plan.iterations = PlanList{{2, 2, 1}};
            plan.noise = PlanList{{40, 40, 1}};
            plan.noiseIterations = PlanList{{1, 1, 1}};
            plan.randomPictures = PlanList{{count, count, 1}};
            plan.size = PlanSize{size.rows, size.columns};
            plan.updates = {heat.update};
            if (heat.temperature > 0) {
                answers.temperature = heat.temperature;
                plan.temperatures = std::vector<double>{heat.temperature};
            }
            if (heat.anneal > 0) {
                answers.anneal = heat.anneal;
                plan.anneal = heat.anneal;
            }
            // Sweeps are set only beside a temperature or an annealing, as the command line also
            // demands: --sweeps alone is refused as needing one of the two.
            if (heat.temperature > 0 || heat.anneal > 0) {
                answers.sweeps = 6;
                plan.sweeps = 6;
            }
            replayRun(planCheck(answers), nullptr, &trace);

            const SweepSettings settings = planCheck(plan);
            NeuroElement element{};
            // Prepares the element for the plan's size and picture count, which the trial of
            // random pictures needs; the test of the stored pictures above gets by with
            // initialElement.
            sweepPrepare(&element, settings);
            SweepOutcome outcome[count];
            sweepTrial(&element, settings, sweepAnswers(settings, 0), 77, outcome);
            const int cells = size.rows * size.columns;
            for (int p = 0; p < count; ++p) {
                SCOPED_TRACE("picture " + std::to_string(p));
                // Clean presentations come first, then the noisy ones in the same order. With 9
                // pictures, picture 2 is presentation 2 clean and 11 noisy, and at 7 x 9 its
                // stored cells start at 2 * 63 = 126.
                const ReplayPresentation& clean = trace.presentation[p];
                const ReplayPresentation& noisy = trace.presentation[count + p];
                const int* stored = trace.stored.data() + p * cells;
                EXPECT_EQ(outcome[p].noisyOutcome,
                          static_cast<int>(judgeOutcome(noisy.verdict, p)));
                EXPECT_EQ(outcome[p].cleanRestored,
                          judgeOutcome(clean.verdict, p) == JudgeOutcome::restored ? 1 : 0);
                // Without heat the two sides must agree on whether the clean picture is a fixed
                // point, not on the number of flips. Hot recalls are left out: the expected hot
                // table keeps clean_flips_mean at 0.000 even in rows where no clean picture was
                // restored.
                if (heat.temperature == 0 && heat.anneal == 0) {
                    EXPECT_EQ(outcome[p].cleanFlips == 0, clean.changes.empty()) << "a fixed point";
                }
                // The cell count is passed because these pictures need not have pat2d's size.
                EXPECT_EQ(outcome[p].damage, judgeDistance(noisy.presented.data(), stored, cells));
                EXPECT_EQ(outcome[p].changes, static_cast<int>(noisy.changes.size()));
                EXPECT_EQ(outcome[p].cleanDistance,
                          judgeDistance(clean.settled.data(), stored, cells));
                EXPECT_EQ(outcome[p].distance, judgeDistance(noisy.settled.data(), stored, cells));
            }
            freeElement(&element);
        }
    }
}

// ---- the real executable ---------------------------------------------------

RunResult runSweep(const TempDir& dir, const std::string& args) {
    // The words pass through a shell, so a case can quote a file name with a space or an empty
    // value in single quotes. Standard input is empty, as the sweep asks no questions.
    return runProgram(PAT2D_SWEEP_EXE, dir.path(), "", args);
}

// Runs one sweep with 1, 2 and 5 jobs, to files and to standard output, and wants the same bytes
// from each. Then it checks the table itself: its size, the order of its rows and the sums within
// each row.
TEST(Pat2dSweep, TableIsTheSameWhateverTheJobs) {
    TempDir dir;
    const std::string sweep =
        "--iterations 1,3 --noise 0,40:100:30 --noise-iterations 1,2 "
        "--seeds 7:31 --csv ";
    const RunResult one = runSweep(dir, sweep + "one.csv --jobs 1");
    const RunResult two = runSweep(dir, sweep + "two.csv --jobs 2");
    const RunResult five = runSweep(dir, sweep + "- --jobs 5");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    ASSERT_EQ(five.status, 0) << five.err;
    const std::string table = readFile(dir / "one.csv");
    EXPECT_EQ(readFile(dir / "two.csv"), table);
    EXPECT_EQ(five.out, table);
    // The output of the third run is left out of the sum because it is the table; its standard
    // error must still be empty.
    EXPECT_EQ(one.out + one.err + two.out + two.err + five.err, "") << "quiet without a terminal";

    const std::vector<std::string> rows = splitLines(table);
    // The noise list 0,40:100:30 gives 0, 40, 70 and 100. With 2 iteration values, 4 levels, 2
    // noise iterations and 6 pictures there are 96 rows below the header.
    ASSERT_EQ(rows.size(), 1u + 2 * 4 * 2 * 6);
    EXPECT_EQ(rows[0],
              "iterations,noise_level,noise_iterations,pictures,picture,trials,restored,inverse,"
              "other,spurious,unstable,damage_mean,changes_mean,clean_restored,clean_flips_mean,"
              "clean_overlap_mean,overlap_mean");
    // Rows in order: iterations, noise level, noise iterations, picture.
    EXPECT_EQ(rows[1].substr(0, 17), "1,0,1,6,0,25,25,0");
    // The picture changes fastest, so the next noise iterations start 6 rows on, the next noise
    // level 12 rows on and the next iterations 48 rows on: rows 7, 13 and 49.
    EXPECT_EQ(rows[7].substr(0, 9), "1,0,2,6,0");
    EXPECT_EQ(rows[13].substr(0, 10), "1,40,1,6,0");
    EXPECT_EQ(rows[49].substr(0, 9), "3,0,1,6,0");
    for (std::size_t k = 1; k < rows.size(); ++k) {
        std::vector<long> f;
        std::string field;
        std::istringstream line(rows[k]);
        while (std::getline(line, field, ',')) {
            // stol stops at the decimal point, so a mean of 6.062 becomes 6. Only the columns of
            // whole counts are compared as numbers below.
            f.push_back(std::stol(field));
        }
        ASSERT_EQ(f.size(), 17u) << rows[k];
        // Columns 6 to 9 are restored, inverse, other and spurious: each trial falls into exactly
        // one of them. Unstable, column 10, is counted apart and does not belong in the sum.
        EXPECT_EQ(f[6] + f[7] + f[8] + f[9], f[5]) << "the outcomes add up: " << rows[k];
        EXPECT_EQ(f[13], f[5]) << "clean pictures come back: " << rows[k];
        // The inner rfind gives the last comma and the outer one the comma before it, so the rest
        // of the row holds the last two columns with their commas, such as ,1.0000,0.9841.
        const std::string overlaps = rows[k].substr(rows[k].rfind(',', rows[k].rfind(',') - 1));
        EXPECT_EQ(overlaps.substr(0, 8), ",1.0000,") << "and overlap fully: " << rows[k];
        // Holds in one direction only: if every copy came back, the mean overlap must be full. A
        // mean that is not full says nothing about the single trials.
        if (f[6] == f[5]) {
            EXPECT_EQ(overlaps, ",1.0000,1.0000") << "every copy restored: " << rows[k];
        }
    }
}

// Rules and update orders are the outermost axes, named in two leading
// columns; the hebb and random rows are the table without them, and
// dense:2, which decides as Hebb's rule does, counts the same.
TEST(Pat2dSweep, RulesAndOrdersAreTwoMoreAxes) {
    // Compares a sweep without rule options with one that names three rules and both orders, then
    // the latter under 1 and 3 jobs. Two picture counts and two noise levels make 4 rows for each
    // pair of rule and order.
    TempDir dir;
    const std::string lists = "--random-pictures 10,40 --iterations 2 --noise 10,30 --seeds 1:8 ";
    const RunResult plain = runSweep(dir, lists + "--csv -");
    const RunResult named =
        runSweep(dir, lists + "--rule hebb,dense:2,storkey --update random,sync --csv - --jobs 1");
    const RunResult jobs =
        runSweep(dir, lists + "--rule hebb,dense:2,storkey --update random,sync --csv - --jobs 3");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(jobs.out, named.out);
    const std::vector<std::string> base = splitLines(plain.out);
    const std::vector<std::string> rows = splitLines(named.out);
    ASSERT_EQ(base.size(), 1u + 4);
    // 3 rules, 2 orders and 4 answer sets give 24 rows below the header.
    ASSERT_EQ(rows.size(), 1u + 3 * 2 * 4);
    EXPECT_EQ(rows[0], "rule,update," + base[0]);
    const char* const names[] = {"hebb,random,",  "hebb,sync,",      "dense:2,random,",
                                 "dense:2,sync,", "storkey,random,", "storkey,sync,"};
    for (int set = 0; set < 6; ++set) {
        for (int k = 1; k <= 4; ++k) {
            // Each pair of rule and order fills a block of 4 rows, the order changing faster than
            // the rule; set 2 with k = 3 is row 11.
            const std::string& row = rows[set * 4 + k];
            ASSERT_EQ(row.find(names[set]), 0u) << row;
            const std::string rest = row.substr(std::string(names[set]).size());
            // The first pair is what a sweep without the two options uses, so cutting off the
            // leading names must leave the plain row.
            if (set == 0) {
                EXPECT_EQ(rest, base[k]);
            }
            if (set == 2 || set == 3) {
                // dense:2 stands two blocks after hebb with the same order. Its field adds (a +
                // x)^2 - (a - x)^2 = 4ax for each picture, four times Hebb's term, so the signs
                // agree: x = 1 and a = 3 give 16 - 4 = 12.
                const std::string& hebb = rows[(set - 2) * 4 + k];
                // The search starts at 5, just past the text hebb and its comma, and so finds the
                // comma after the order; what follows is the row without its two names.
                EXPECT_EQ(rest, hebb.substr(hebb.find(',', 5) + 1)) << "dense:2 as hebb";
            }
        }
    }
}

// A temperature of 0 is today's recall: the option only adds its column.
TEST(Pat2dSweep, TemperatureZeroOnlyAddsItsColumn) {
    TempDir dir;
    const std::string lists =
        "--random-pictures 6 --size 7x8 --iterations 2 --noise 20 "
        "--seeds 1:5 --update random,sync --csv - ";
    const RunResult plain = runSweep(dir, lists);
    const RunResult zero = runSweep(dir, lists + "--temperature 0");
    ASSERT_EQ(zero.status, 0) << zero.err;
    const std::vector<std::string> base = splitLines(plain.out);
    const std::vector<std::string> rows = splitLines(zero.out);
    ASSERT_EQ(rows.size(), base.size());
    // The columns in front of the temperature: --size brings the first, --update the other two.
    // The temperature is expected right behind them.
    const std::string columns = "size,rule,update,";
    ASSERT_EQ(base[0].find(columns), 0u);
    EXPECT_EQ(rows[0], columns + "temperature," + base[0].substr(columns.size()));
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // Moves past three commas, to where the new column belongs. For a row that starts
        // 7x8,hebb,random, the cut is 16, and the text 0 with its comma goes in there.
        std::size_t cut = 0;
        for (int comma = 0; comma < 3; ++comma) {
            cut = base[k].find(',', cut) + 1;
        }
        EXPECT_EQ(rows[k], base[k].substr(0, cut) + "0," + base[k].substr(cut));
    }
}

// Hot and annealed tables, exactly as the tools give them on every
// platform: the chance of a state is computed by the project's own
// arithmetic, and every draw comes from its own source.
TEST(Pat2dSweep, HotTablesAreExactWhateverTheJobs) {
    TempDir dir;
    // 2 rules, 2 orders and 2 temperatures give the 8 rows of hotTable; 4 pictures under 4 seeds
    // give the 16 trials of each row.
    const std::string hot =
        "--random-pictures 4 --size 8x8 --iterations 1 --noise 20 "
        "--seeds 1:4 --rule hebb,storkey --update random,sync --sweeps 10 "
        "--temperature 0.4,1 --csv - --jobs ";
    const RunResult one = runSweep(dir, hot + "1");
    const RunResult two = runSweep(dir, hot + "2");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(two.out, one.out);
    // The whole text is compared, so a change in the order of the draws, in the arithmetic of the
    // chances or in the rounding of a mean shows here, as does a renamed column.
    EXPECT_EQ(one.out, hotTable);
    const RunResult annealed =
        runSweep(dir,
                 "--random-pictures 4 --size 8x8 --iterations 1 --noise 20 --seeds 1:4 "
                 "--rule hebb,dense:3 --anneal 1.2 --sweeps 10 --csv -");
    ASSERT_EQ(annealed.status, 0) << annealed.err;
    EXPECT_EQ(annealed.out, annealedTable);
}

// One random picture of 64 x 64 at a temperature: its mean overlap is the
// root of m = tanh(m / T), the mean field being exact for one picture; a
// few seeds keep the test short, and the margins wide enough for them. Below
// the critical temperature every recall ends nearest its picture; above it
// the state has melted, and about half do.
TEST(Pat2dSweep, OnePictureMeltsAsTheMeanFieldSays) {
    TempDir dir;
    const RunResult run = runSweep(dir,
                                   "--size 64x64 --random-pictures 1 --noise 0 --seeds 1:4 "
                                   "--iterations 1 --temperature 0.5,0.9,1.2 --csv -");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = splitLines(run.out);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::string> names = splitFields(rows[0]);
    // Finds a column by its header name, so the test does not depend on which other columns a hot
    // table has.
    const auto column = [&names](const std::string& name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                        names.begin());
    };
    ASSERT_EQ(names.back(), "nearest_own") << "a hot table counts the recalls nearest their own";
    // The solutions of m = tanh(m / T) for T = 0.5, 0.9 and 1.2, in the order of the rows. For
    // 0.5, tanh(0.9575 / 0.5) = tanh(1.915) gives 0.9575 again; above T = 1 only 0 is left.
    const double roots[] = {0.9575, 0.5254, 0};
    const double margins[] = {0.03, 0.03, 0.06};
    for (int k = 0; k < 3; ++k) {
        const std::vector<std::string> row = splitFields(rows[k + 1]);
        EXPECT_NEAR(std::stod(row[column("overlap_mean")]), roots[k], margins[k]) << rows[k + 1];
        const int nearest = std::stoi(row[column("nearest_own")]);
        // One picture under four seeds makes four recalls. The first two temperatures lie below
        // the critical one and must keep all four; at 1.2 at least one must have left its picture.
        if (k < 2) {
            EXPECT_EQ(nearest, 4) << rows[k + 1];
        } else {
            EXPECT_LT(nearest, 4) << rows[k + 1];
        }
    }
}

// The continuous network after one step from a clean picture, and after
// ten: at 32 x 32 with 250 random pictures the mean raw overlap of one step
// is the theory's p + (1 - p) b / N with p = e^b / (e^b + (K - 1)
// e^(b^2 / 2N)); ten steps at b = 8 fall into an average of many pictures,
// and at b = 12 retrieve the picture.
TEST(Pat2dSweep, ContinuousOverlapsFollowTheSoftmaxsTheory) {
    TempDir dir;
    const std::string lists =
        "--rule continuous --size 32x32 --random-pictures 250 --noise 0 "
        "--seeds 1:2 --csv - ";
    // The b of the theory is beta times the number of neurons: times 1024 these three values are
    // 4, 6 and 8, and the two of the longer run are 8 and 12.
    const RunResult one =
        runSweep(dir, lists + "--steps 1 --beta 0.00390625,0.005859375,0.0078125");
    const RunResult ten = runSweep(dir, lists + "--steps 10 --beta 0.0078125,0.01171875");
    for (const RunResult* run : {&one, &ten}) {
        ASSERT_EQ(run->status, 0) << run->err;
    }
    // Reads one field by column name and row, k counting from 0 below the header. The call of at
    // throws on a name the header lacks, so a renamed column fails the test instead of giving a
    // wrong field.
    const auto column = [](const std::vector<std::string>& rows, const std::string& name, int k) {
        const std::vector<std::string> names = splitFields(rows[0]);
        const auto at =
            static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        return splitFields(rows[static_cast<std::size_t>(k) + 1]).at(at);
    };
    const std::vector<std::string> oneRows = splitLines(one.out);
    ASSERT_EQ(oneRows.size(), 4u);
    // The formula above for b = 4, 6 and 8 with K = 250. For b = 4, e^4 = 54.6 against 249 *
    // 1.0078 = 251.0 gives p = 0.1787, and the small second term, 0.8213 * 4 / 1024, brings it to
    // 0.1819.
    const double theory[] = {0.1819, 0.6165, 0.9213};
    const char* betas[] = {"0.00390625", "0.005859375", "0.0078125"};
    for (int k = 0; k < 3; ++k) {
        // Compared as text: the values are sums of powers of two, exact in a double, and must be
        // printed with every digit.
        EXPECT_EQ(column(oneRows, "beta", k), betas[k]);
        // 250 pictures under 2 seeds.
        EXPECT_EQ(column(oneRows, "trials", k), "500");
        EXPECT_NEAR(std::stod(column(oneRows, "clean_raw_overlap_mean", k)), theory[k], 0.002);
    }
    const std::vector<std::string> tenRows = splitLines(ten.out);
    ASSERT_EQ(tenRows.size(), 3u);
    // The same beta of 0.0078125 gives about 0.92 after one step and nearly nothing after ten, so
    // the row shows that the steps are really repeated.
    EXPECT_LE(std::stod(column(tenRows, "clean_raw_overlap_mean", 0)), 0.01);
    EXPECT_GE(std::stod(column(tenRows, "clean_raw_overlap_mean", 1)), 0.998);
}

// Beside another rule the continuous one has its beta, the default 1 /
// sqrt(N) exactly, and the other rule none; both have their raw overlaps,
// which for a two-state rule are the overlaps; one iterations value, and
// the sync order for continuous.
TEST(Pat2dSweep, ContinuousBesideAnotherRuleHasItsOwnColumns) {
    TempDir dir;
    const RunResult run = runSweep(
        dir,
        "--rule hebb,continuous --size 8x8 --random-pictures 5 --noise 10 --seeds 1:3 --csv -");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = splitLines(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    EXPECT_EQ(rows[0],
              "size,rule,update,beta,iterations,noise_level,noise_iterations,pictures,picture,"
              "trials,restored,inverse,other,spurious,unstable,damage_mean,changes_mean,"
              "clean_restored,clean_flips_mean,clean_overlap_mean,overlap_mean,"
              "clean_raw_overlap_mean,noisy_raw_overlap_mean");
    const std::vector<std::string> hebb = splitFields(rows[1]);
    const std::vector<std::string> continuous = splitFields(rows[2]);
    // The double comma is the empty beta field of the row for hebb; it keeps the later columns of
    // both rows in line, and splitFields returns it as an empty string.
    EXPECT_EQ(hebb[1] + "," + hebb[2] + "," + hebb[3] + "," + hebb[4], "hebb,random,,1");
    // 8 x 8 has 64 neurons, so the default beta is 1 / 8 = 0.125, printed without rounding.
    EXPECT_EQ(continuous[1] + "," + continuous[2] + "," + continuous[3] + "," + continuous[4],
              "continuous,sync,0.125,1");
    EXPECT_EQ(hebb[19], hebb[21]);  // clean: the overlap of a +1/-1 state is its raw overlap
    EXPECT_EQ(hebb[20], hebb[22]);
}

// Only a sweep with a hot recall counts the recalls nearest their own: a
// table at 0 keeps its columns, and the JSON of its page its sums.
TEST(Pat2dSweep, NearestOwnOnlyWhereARecallIsHot) {
    TempDir dir;
    const std::string lists =
        "--random-pictures 3 --size 6x6 --iterations 1 --noise 20 --seeds 1:3 ";
    for (const std::string heat : {"", "--temperature 0 ", "--temperature 0,0.5 ", "--anneal 1 "}) {
        const RunResult run = runSweep(dir, lists + heat + "--csv - --html page.html");
        ASSERT_EQ(run.status, 0) << run.err;
        // Derived from the text of the options: a sweep counts as hot if it has an annealing or a
        // temperature of 0.5. In the third case one hot value beside a 0 is enough for the whole
        // table to have the column.
        const bool hot =
            heat.find("0.5") != std::string::npos || heat.find("anneal") != std::string::npos;
        const std::string header = splitLines(run.out)[0];
        // The searched ending is 12 characters long. The length is tested first because
        // header.size() - 12 is unsigned and would wrap for a shorter header.
        EXPECT_EQ(header.size() > 12 && header.substr(header.size() - 12) == ",nearest_own", hot)
            << heat;
        EXPECT_EQ(readFile(dir.path() / "page.html").find("\"nearestOwn\"") != std::string::npos,
                  hot)
            << heat;
    }
}

// A noise level of 0 leaves the copies untouched however many noise iterations there are, so 1 and
// 100 must both give rows without damage or changes.
TEST(Pat2dSweep, NoNoiseRestoresEveryTrialUndamaged) {
    TempDir dir;
    const RunResult run = runSweep(dir, "--iterations 1,5 --noise 0 --noise-iterations 1,100");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = splitLines(run.out);
    ASSERT_EQ(rows.size(), 1u + 2 * 2 * 6);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // Starts at the trials column, because the answers and the picture in front differ from
        // row to row. The 100 trials come from the seeds used when --seeds is not given.
        EXPECT_NE(rows[k].find(",100,100,0,0,0,0,0.000,0.000,100,0.000"), std::string::npos)
            << rows[k];
    }
}

// The six stored pictures are written out and read back through --pictures. They must train the
// same weights in the same order, and the table must not show where the pictures came from.
TEST(Pat2dSweep, TablePicturesFromAFileGiveTheSameTable) {
    TempDir dir;
    writeFile(dir / "six.txt", tablePictures());
    const std::string sweep = "--iterations 1,4 --noise 10:60:25 --seeds 3:12 --csv ";
    const RunResult table = runSweep(dir, sweep + "table.csv");
    const RunResult file = runSweep(dir, sweep + "file.csv --pictures six.txt");
    ASSERT_EQ(table.status, 0) << table.err;
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(readFile(dir / "file.csv"), readFile(dir / "table.csv"));
}

// The page shows the pat2d-replay command of a trial, the picture file
// named as one shell word; run as it stands, it replays that trial.
TEST(Pat2dSweep, PageReplayCommandRunsAsShown) {
    // The sweep, and the command its page shows for a trial: under a rule of
    // one order, that order, and its beta and steps.
    const std::pair<const char*, const char*> cases[] = {
        {"--iterations 2 --noise 10:30:10 --seeds 5:6 --pictures 'my six.txt'",
         "--seed 5 --pictures 'my six.txt' 2 20 1 --html replay.html"},
        {"--rule continuous,hebb --noise 10 --seeds 5:6 --pictures 'my six.txt' --beta 0.1 "
         "--steps 4",
         "--seed 5 --pictures 'my six.txt' --rule continuous --update sync --beta 0.1 --steps 4 "
         "1 10 1 --html replay.html"},
    };
    // The first command shows a trial from the middle of the noise list, level 20, under the first
    // seed; the second shows the first rule of its list, with the order the user did not give.
    for (const auto& [lists, command] : cases) {
        TempDir dir;
        writeFile(dir / "my six.txt", tablePictures());
        const RunResult sweep = runSweep(dir, std::string(lists) + " --html p.html");
        ASSERT_EQ(sweep.status, 0) << sweep.err;
        // The closing quote is part of the searched text, so the page's command must end where the
        // expected one does and cannot carry further options unseen.
        EXPECT_NE(readFile(dir / "p.html").find("pat2d-replay " + std::string(command) + "\""),
                  std::string::npos)
            << lists;
        // The same text goes through a real shell, which proves that the quoting around the name
        // with a space works and that pat2d-replay accepts the options as the page writes them.
        const RunResult replay = runProgram(PAT2D_REPLAY_EXE, dir.path(), "", command);
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_TRUE(fs::exists(dir / "replay.html"));
    }
}

// One row per answer set, iterations, then K, then noise level and noise
// iterations; every presentation of every trial counted.
TEST(Pat2dSweep, RandomPicturesGiveOneRowPerAnswerSetAndCount) {
    TempDir dir;
    const std::string sweep =
        "--random-pictures 1,12,40 --iterations 1,3 --noise 0,30 --seeds 5:12 --csv ";
    const RunResult one = runSweep(dir, sweep + "one.csv --jobs 1");
    const RunResult three = runSweep(dir, sweep + "- --jobs 3");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_EQ(three.out, readFile(dir / "one.csv"));

    const std::vector<std::string> rows = splitLines(three.out);
    // 2 iteration values, 3 picture counts and 2 noise levels. Random pictures are not listed one
    // by one: the picture column says all, and one row sums them up.
    ASSERT_EQ(rows.size(), 1u + 2 * 3 * 2);
    // The first five rows in order: the noise level changes faster than the picture count. The
    // last number is pictures times the 8 seeds, so 12 pictures make 96 trials and 40 make 320.
    const char* const starts[] = {"1,0,1,1,all,8,", "1,30,1,1,all,8,", "1,0,1,12,all,96,",
                                  "1,30,1,12,all,96,", "1,0,1,40,all,320,"};
    for (std::size_t k = 0; k < std::size(starts); ++k) {
        EXPECT_EQ(rows[k + 1].find(starts[k]), 0u) << rows[k + 1];
    }
    // Row 7 is the first with 3 iterations, after 3 * 2 rows with 1. With a single stored picture
    // and no noise, the 8 trials must come back without a change.
    EXPECT_EQ(rows[7].find("3,0,1,1,all,8,8,0,0,0,0,0.000,0.000,8,0.000"), 0u)
        << "one stored picture always comes back: " << rows[7];
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // Fields are kept as text here because the picture column holds the word all, which stol
        // would not take.
        std::vector<std::string> f;
        std::string field;
        std::istringstream line(rows[k]);
        while (std::getline(line, field, ',')) {
            f.push_back(field);
        }
        ASSERT_EQ(f.size(), 17u) << rows[k];
        const long presentations = std::stol(f[5]);
        EXPECT_EQ(presentations, 8 * std::stol(f[3])) << rows[k];
        EXPECT_EQ(std::stol(f[6]) + std::stol(f[7]) + std::stol(f[8]) + std::stol(f[9]),
                  presentations)
            << "the outcomes add up: " << rows[k];
        // Only an upper bound: with many pictures stored, a clean picture need not be a fixed
        // point, so some may fail to come back.
        EXPECT_LE(std::stol(f[13]), presentations) << rows[k];
    }
}

// A size given, or a file's pictures of another size than 25 x 10, put the
// size in a first column; the rest of the table is what it would be without.
TEST(Pat2dSweep, SizeOfThePicturesLeadsTheTable) {
    TempDir dir;
    const std::string lists = "--random-pictures 3,30 --iterations 2 --noise 10 --seeds 1:6 ";
    const RunResult plain = runSweep(dir, lists + "--csv -");
    // Giving the default size and the default rule changes nothing in the counts but brings their
    // columns; naming the rule brings the update column as well.
    const RunResult sized = runSweep(dir, lists + "--size 25x10 --rule hebb --csv -");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(sized.status, 0) << sized.err;
    const std::vector<std::string> base = splitLines(plain.out);
    const std::vector<std::string> rows = splitLines(sized.out);
    ASSERT_EQ(rows.size(), base.size());
    EXPECT_EQ(rows[0], "size,rule,update," + base[0]);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k], "25x10,hebb,random," + base[k]);
    }

    // Two pictures of 2 rows and 4 columns, an empty line after each. The size comes from the
    // file, so no --size is needed, and with no rule named the table has the size column alone in
    // front.
    writeFile(dir / "pictures.txt", "1100\n0110\n\n0011\n1001\n\n");
    const RunResult file =
        runSweep(dir, "--pictures pictures.txt --noise 0 --iterations 1 --csv -");
    ASSERT_EQ(file.status, 0) << file.err;
    const std::vector<std::string> two = splitLines(file.out);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].substr(0, 16), "size,iterations,");
    EXPECT_EQ(two[1].substr(0, 17), "2x4,1,0,1,2,0,100");
    EXPECT_EQ(two[2].substr(0, 17), "2x4,1,0,1,2,1,100");
}

TEST(Pat2dSweep, BrokenPictureFileStopsTheSweepBeforeAnyOutput) {
    // A broken input file ends with status 1, unlike a wrong command line, which ends with 2. Both
    // output files are named, to show that neither is created before the pictures have been read.
    TempDir dir;
    writeFile(dir / "pictures.txt", "");
    const RunResult run = runSweep(dir, "--pictures pictures.txt --csv t.csv --html p.html");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "pat2d-sweep: pictures.txt:1: expected row 1 of grid 1, characters '0' or "
              "'1', found the end of the file\n");
    EXPECT_FALSE(fs::exists(dir / "t.csv") || fs::exists(dir / "p.html"));
}

struct BadSweep {
    const char* name;
    // Words added behind the two output options that each case gets; they pass through the shell,
    // so '' is an empty value.
    const char* args;
    // A piece of the message that must occur in the one line on standard error; it need not be the
    // whole message.
    const char* problem;
};

void PrintTo(const BadSweep& b, std::ostream* out) { *out << b.name; }

// Limits are tried just past their edge where the sizes allow it: 65 x 64 is 4160 neurons against
// 4096, 129 x 129 is 16641 against 16384. Of the two lists too long for memory, the first makes
// 20000 * 101 * 100 = 202000000 sets. The second repeats its ranges, which count again each time:
// 100000 * 303 * 300 * 1000 sets, far past 32 bits.
const BadSweep badSweeps[] = {
    {"MalformedList", "--noise 1,,2", "--noise: '' in '1,,2' is not a number"},
    {"IterationsOutOfRange", "--iterations 0:10", "--iterations: 0 is outside 1 to 20000"},
    {"NoiseIterationsOutOfRange", "--noise-iterations 101", "101 is outside 1 to 100"},
    {"Backwards", "--noise 50:10", "runs backwards"},
    {"SeedsBackwards", "--seeds 9:3", "--seeds: seeds '9:3' run backwards"},
    {"SeedTooLarge", "--seeds 1:4294967296", "is outside 0 to 4294967295"},
    {"JobsZero", "--jobs 0", "--jobs: 0 is outside 1 to 1024"},
    {"JobsWord", "--jobs many", "'many' is not a whole number"},
    {"UnknownOption", "--colour", "unknown option --colour"},
    {"Operand", "extra", "unexpected argument: extra"},
    {"ListMissing", "--noise", "--noise needs a value"},
    {"OptionTwice", "--seeds 1:2 --seeds 3:4", "--seeds is given more than once"},
    {"PicturesAndRandom", "--pictures p.txt --random-pictures 3",
     "--pictures excludes --random-pictures"},
    {"RandomPicturesOutOfRange", "--random-pictures 0:250:50",
     "--random-pictures: 0 is outside 1 to 4000"},
    {"RandomPicturesTooMany", "--random-pictures 10,4001", "4001 is outside 1 to 4000"},
    {"SizeNoRows", "--random-pictures 3 --size 0x5", "--size: 0x5 has no cells"},
    {"SizePastTheMost", "--random-pictures 3 --size 129x129",
     "--size: 129x129 is 16641 neurons, more than 16384"},
    {"SizeOfThree", "--random-pictures 3 --size 25x10x3", "--size: '25x10x3' is not a size RxC"},
    {"SizeWithPictures", "--size 5x5 --pictures p.txt", "--pictures excludes --size"},
    {"SizeWithoutRandom", "--size 5x5", "--size requires --random-pictures"},
    {"StorkeyPastItsMost", "--random-pictures 3 --size 65x64 --rule hebb,storkey",
     "--rule storkey keeps real weights for at most 4096 neurons; --size 65x64 has 4160"},
    {"UnknownRule", "--rule hebb,oja", "--rule: 'oja' is not a rule"},
    {"DenseOne", "--rule dense:1", "--rule: 'dense:1' is not a rule"},
    {"DenseNine", "--rule dense:9", "--rule: 'dense:9' is not a rule"},
    {"DenseWord", "--rule dense:x", "--rule: 'dense:x' is not a rule"},
    {"RuleEmptyItem", "--rule hebb,,exp", "--rule: an empty item in 'hebb,,exp'"},
    {"UnknownUpdate", "--update random,async", "--update: 'async' is not an update order"},
    {"UpdateEmpty", "--update ''", "--update: an empty item in ''"},
    {"TemperatureOutOfRange", "--temperature 0.5,11",
     "--temperature: 11 is outside 0 to 10 in '0.5,11'"},
    {"AnnealAsAList", "--anneal 1,2", "--anneal: '1,2' is not a number (0 to 10)"},
    {"ExpWhenHot", "--rule hebb,exp --temperature 0,0.5",
     "--rule exp recalls at no temperature above 0"},
    {"SweepsWithoutHeat", "--sweeps 3", "--sweeps requires --temperature or --anneal"},
    {"BetaZero", "--rule continuous --beta 0.5,0",
     "--beta: 0 is outside 0 (not included) to "
     "1000 in '0.5,0'"},
    {"BetaPastItsMost", "--rule continuous --beta 1e4",
     "--beta: 10000 is outside 0 (not included) to 1000 in '1e4'"},
    {"BetaInfinite", "--rule continuous --beta inf", "--beta: 'inf' is not a number"},
    {"BetaWithoutContinuous", "--beta 0.1",
     "--beta is read under the rule continuous alone, not under hebb"},
    {"StepsOutOfRange", "--rule continuous --steps 0", "--steps: 0 is outside 1 to 1000"},
    {"StepsWithoutContinuous", "--rule exp --steps 3",
     "--steps is read under the rule continuous alone, not under exp"},
    {"ContinuousAtATemperature", "--rule continuous --temperature 0.5",
     "--rule continuous recalls at no temperature above 0"},
    {"ContinuousInTheRandomOrder", "--rule continuous --update random",
     "--update random does not go with --rule continuous"},
    {"ContinuousIterations", "--rule continuous --iterations 1,10",
     "--iterations: the rule continuous does not read them"},
    {"BetasBesideHebb", "--rule hebb,continuous --beta 0.1,0.2",
     "--beta: the rule hebb does not read it"},

    {"TableBeyondMemory", "--iterations 1:20000 --noise 0:100 --noise-iterations 1:100",
     "the lists make 202000000 answer sets, whose table would take"},
    {"LongListsBeyondMemory",
     "--iterations 1:20000,1:20000,1:20000,1:20000,1:20000 --noise 0:100,0:100,0:100 "
     "--noise-iterations 1:100,1:100,1:100 --random-pictures 1:250,1:250,1:250,1:250",
     "the lists make 9090000000000 answer sets"},
};

class SweepBadArguments : public ::testing::TestWithParam<BadSweep> {};

TEST_P(SweepBadArguments, OneLineStatusTwoAndNoFile) {
    const BadSweep& b = GetParam();
    TempDir dir;
    // Both outputs are named in each case, so that the check for an empty folder means something.
    // The files that some cases name, such as p.txt, do not exist: the refusal must come from the
    // command line alone.
    const RunResult run = runSweep(dir, std::string("--csv t.csv --html p.html ") + b.args);
    expectMisuse(run, dir, "pat2d-sweep", b.problem);
}

INSTANTIATE_TEST_SUITE_P(Table, SweepBadArguments, ::testing::ValuesIn(badSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

// Stands outside the table because each case there already has --csv and --html, and giving them
// again would be refused for another reason.
TEST(Pat2dSweep, OnlyOneFileCanGoToStandardOutput) {
    TempDir dir;
    expectMisuse(runSweep(dir, "--csv - --html -"), dir, "pat2d-sweep",
                 "--csv and --html cannot both go to standard output");
}

TEST(Pat2dSweep, UnwritableFileNamesItselfAndTheReason) {
    TempDir dir;
    // A folder under the output's name makes opening it for writing fail whatever the user's
    // rights, and the system's reason must reach the message.
    fs::create_directory(dir / "folder");
    const RunResult run = runSweep(dir, "--iterations 1 --noise 0 --seeds 1:2 --html folder");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pat2d-sweep: cannot write folder: Is a directory\n");
}

}  // namespace

// The time left weighs the trials left by their cost at each rule's pace so
// far: given costs and measured seconds, never a clock.
TEST(SweepTimeLeft, WeighsWhatIsLeftAtEachRulesPace) {
    const struct {
        const char* name;
        // Three lists with one entry for each rule: the cost done, the cost left, and the seconds
        // the workers spent on what is done.
        SweepPace pace;
        // Seconds on the clock since the start. The workers' seconds divided by it give how many
        // ran side by side: 5 / 2.5 = 2 halves the 15 seconds left to 7.5.
        double elapsed;
        // Seconds expected, or -1 while nothing is done and there is no pace to go by. With two
        // rules, 10 units at 0.1 s and 20 at 0.4 s give 1 + 8; a rule not begun takes the common
        // pace, 2 s for 10 units, so 10 and 20 units give 2 + 4.
        double left;
    } cases[] = {
        {"nothing done yet", {{0, 0}, {10, 10}, {0, 0}}, 1, -1},
        // One rule: cost left at the seconds a unit took, the workers side by side.
        {"one rule, one worker", {{10}, {30}, {5}}, 5, 15},
        {"one rule, two workers", {{10}, {30}, {5}}, 2.5, 7.5},
        // Each rule at its own pace; a rule not begun at all rules' pace together.
        {"two rules", {{10, 10}, {10, 20}, {1, 4}}, 5, 1 + 8},
        {"a rule not begun", {{10, 0}, {10, 20}, {2, 0}}, 2, 2 + 4},
        {"all done", {{10, 10}, {0, 0}, {1, 4}}, 5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(sweepTimeLeft(c.pace, c.elapsed), c.left) << c.name;
    }
}

// The model of a trial's cost grows with the pictures and the neurons, and
// the pace of a sweep begun counts every trial left.
TEST(SweepCost, GrowsWithTheLoadAndCountsEveryTrial) {
    // Two picture counts and two rules make 4 answer sets, each run under the 3 seeds from 1 to 3.
    SweepPlan plan;
    plan.randomPictures = PlanList{{10, 10, 1}, {40, 40, 1}};
    plan.size = PlanSize{16, 16};
    plan.rules = std::vector<RecallChoice>{
        RecallChoice{}, RecallChoice{namedRule("storkey"), 2, UpdateOrder::random}};
    plan.firstSeed = 1;
    plan.lastSeed = 3;
    const SweepSettings settings = planCheck(plan);
    const SweepPace pace = sweepPace(settings);
    double left = 0;
    // The count is 64 bits wide, since lists can make more sets than 32 bits hold.
    for (std::int64_t a = 0; a < sweepAnswerSets(settings); ++a) {
        const SweepAnswers answers = sweepAnswers(settings, a);
        // Adds up by hand what sweepPace must find: the cost of one trial for each of the 3 seeds
        // of the set.
        left += 3 * sweepCost(settings, answers);
        if (answers.pictures == 40) {
            // A copy that differs in the picture count alone, so the comparison shows the effect
            // of the load under the same rule and size.
            SweepAnswers fewer = answers;
            fewer.pictures = 10;
            EXPECT_GT(sweepCost(settings, answers), sweepCost(settings, fewer));
        }
    }
    // The pace keeps the cost left for each rule apart; only the sum over both is compared with
    // the total.
    EXPECT_DOUBLE_EQ(pace.costLeft[0] + pace.costLeft[1], left);
    SweepPace after = pace;
    // Reports trial 0 as done in 2 seconds. Its time must be entered under one of the rules and
    // its cost taken from what is left; the copy keeps the earlier pace for comparison.
    sweepPaced(settings, 0, 2.0, &after);
    EXPECT_DOUBLE_EQ(after.secondsDone[0] + after.secondsDone[1], 2.0);
    EXPECT_LT(after.costLeft[0] + after.costLeft[1], left);
}
