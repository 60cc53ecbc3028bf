// The real executable, run in a temporary folder with real standard input.
#include "pat2d.h"

#include <gtest/gtest.h>

#include "reference.h"
#include "support.h"

namespace {

// The whole of standard output for a run that asks for all three answers; a run cut short is
// compared with fewer prompts.
const std::string allPrompts = prompts("123");

// Each grid takes 25 rows of 10 cells plus a newline, 275 bytes, and one blank line, so 276 bytes
// and 26 lines; 24 grids make 6624 bytes and 624 lines.
TEST(Pat2d, CompleteRunWritesTwentyFourGrids) {
    TempDir dir;
    RunResult run = runPat2d(dir, "10\n50\n5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, allPrompts);
    EXPECT_EQ(run.err, "");

    const std::string report = readFile(dir / "0pattern.txt");
    EXPECT_EQ(report.size(), 24u * 276u);
    const std::vector<std::string> lines = splitLines(report);
    ASSERT_EQ(lines.size(), 624u);
    for (std::size_t n = 1; n <= lines.size(); ++n) {
        const std::string& line = lines[n - 1];
        // n counts from 1, so the blank line that closes a grid falls on 26, 52 and so on up to
        // 624.
        if (n % 26 == 0) {
            EXPECT_EQ(line, "") << "line " << n;
        } else {
            EXPECT_EQ(line.size(), 10u) << "line " << n;
            EXPECT_EQ(line.find_first_not_of("01"), std::string::npos) << "line " << n;
        }
    }
    EXPECT_EQ(report.substr(0, cleanHalf().size()), cleanHalf()) << "the first 312 lines";
    EXPECT_EQ(lines[0], "1100011000");
    // Index 24 is the 25th row, the last of the first grid.
    EXPECT_EQ(lines[24], "0000110001");
}

struct AnswerSet {
    int iterations;
    int noiseLevel;
    int noiseIterations;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the three answers in a
// failure instead of the struct's raw bytes.
void PrintTo(const AnswerSet& a, std::ostream* out) {
    *out << a.iterations << " " << a.noiseLevel << " " << a.noiseIterations;
}

class ReportMatchesModel : public ::testing::TestWithParam<AnswerSet> {};

// The first half is compared on its own too, because it must equal the clean half whatever the
// answers are; a failure there points away from the noise.
TEST_P(ReportMatchesModel, ByteForByte) {
    const AnswerSet a = GetParam();
    TempDir dir;
    RunResult run =
        runPat2d(dir, std::to_string(a.iterations) + " " + std::to_string(a.noiseLevel) + " " +
                          std::to_string(a.noiseIterations) + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = readFile(dir / "0pattern.txt");
    EXPECT_EQ(report.substr(0, report.size() / 2), cleanHalf());
    EXPECT_EQ(report, referenceReport(a.iterations, a.noiseLevel, a.noiseIterations));
}

const AnswerSet answerSets[] = {
    {1, 0, 1},     {1, 10, 1},   {1, 40, 1},    {3, 25, 2},     {10, 50, 5},       {2, 73, 22},
    {5, 100, 100}, {200, 30, 1}, {1000, 20, 1}, {40, 100, 100}, {20000, 100, 100},
};
INSTANTIATE_TEST_SUITE_P(Answers, ReportMatchesModel, ::testing::ValuesIn(answerSets));

// At noise level 0 the 17 noise iterations must change no cell, so the second half equals the
// first.
TEST(Pat2d, NoNoiseRepeatsTheCleanHalf) {
    TempDir dir;
    ASSERT_EQ(runPat2d(dir, "4 0 17\n").status, 0);
    EXPECT_EQ(readFile(dir / "0pattern.txt"), cleanHalf() + cleanHalf());
}

// The two inputs also differ in their separators, spaces against newlines, and in the final
// newline. Each run needs its own folder since both write the same file name.
TEST(Pat2d, SameAnswersSameReportWhateverTheCommandLine) {
    TempDir first, second;
    ASSERT_EQ(runPat2d(first, "2 30 3").status, 0);
    RunResult run = runPat2d(second, "2\n30\n3\n", "--help extra words");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.out, allPrompts);
    EXPECT_EQ(readFile(first / "0pattern.txt"), readFile(second / "0pattern.txt"));
}

TEST(Pat2d, ReplacesALongerEarlierReport) {
    TempDir dir;
    // 20000 bytes outlast the 6624 of a report, so a file opened without truncation would keep a
    // tail of sevens.
    writeFile(dir / "0pattern.txt", std::string(20000, '7'));
    ASSERT_EQ(runPat2d(dir, "1 0 1\n").status, 0);
    EXPECT_EQ(readFile(dir / "0pattern.txt"), cleanHalf() + cleanHalf());
}

TEST(Pat2d, AnswersThroughAPipe) {
    TempDir dir;
    // printf sends no final newline, so the last number ends with the input itself. The shell
    // returns the status of the pipeline's last command, which is the program's.
    const std::string command =
        "cd '" + dir.path().string() + "' && printf '10 50 5' | '" + PAT2D_EXE + "' > out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(dir / "out.txt"), allPrompts);
    EXPECT_EQ(readFile(dir / "0pattern.txt"), referenceReport(10, 50, 5));
}

// Each fault ends the run with status 1 and one line on standard error.
struct Fault {
    const char* name;
    const char* input;
    const char* expectedOut;  // prompts written before the fault
    const char* errorText;    // part of the one error line
    // Sets up the folder before the run; null where the input alone causes the fault.
    void (*prepare)(const TempDir&);
};

void PrintTo(const Fault& f, std::ostream* out) { *out << f.name; }

// A third answer that is missing still gets its prompt, hence "123" for "10 50". The link to
// /dev/full can be opened, but writing to it fails for lack of space.
const Fault faults[] = {
    {"InputEndsEarly", "10 50", "123", "input ended", nullptr},
    {"NoInputAtAll", "", "1", "input ended", nullptr},
    {"ReportIsAFolder", "10 50 5\n", "123", "0pattern.txt for writing: Is a directory",
     [](const TempDir& dir) { fs::create_directory(dir / "0pattern.txt"); }},
    {"DiskFull", "10 50 5\n", "123", "0pattern.txt: No space left on device",
     [](const TempDir& dir) { fs::create_symlink("/dev/full", dir / "0pattern.txt"); }},
    {"NoPermission", "10 50 5\n", "123", "0pattern.txt",
     [](const TempDir& dir) {
         // The file must exist before its mode can change; owner_read replaces all the permission
         // bits, so opening it for writing is refused.
         writeFile(dir / "0pattern.txt", "");
         fs::permissions(dir / "0pattern.txt", fs::perms::owner_read);
     }},
};

class FaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTest, EndsWithStatusOneAndOneLine) {
    const Fault& f = GetParam();
    // Permission bits do not hold root back, so the run would succeed and the expected status 1
    // would not come.
    if (std::string(f.name) == "NoPermission" && geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    TempDir dir;
    if (f.prepare != nullptr) {
        f.prepare(dir);
    }
    RunResult run = runPat2d(dir, f.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, prompts(f.expectedOut));
    EXPECT_NE(run.err.find(f.errorText), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// The fault's name ends the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(faults),
                         [](const auto& info) { return std::string(info.param.name); });

// The report may be opened only after the third answer is read: opening it sooner would empty the
// earlier one or leave a new file behind.
TEST(Pat2d, InputThatEndsEarlyLeavesAnEarlierReportAlone) {
    TempDir dir;
    writeFile(dir / "0pattern.txt", "earlier");
    EXPECT_EQ(runPat2d(dir, "10 50").status, 1);
    EXPECT_EQ(readFile(dir / "0pattern.txt"), "earlier");

    TempDir empty;
    EXPECT_EQ(runPat2d(empty, "10").status, 1);
    EXPECT_FALSE(fs::exists(empty / "0pattern.txt"));
}

}  // namespace
