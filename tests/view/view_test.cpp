// pat2d-view: report checking, classification, energy, the text view's
// layout at any width, and the real viewer run on a report that pat2d wrote,
// to a file, a pipe and a terminal.
#include "view/view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

#include "common/replay.h"
#include "network/network.h"
#include "pat2d.h"
#include "support.h"

namespace {

const NeuroElement table{};  // pat2d's choices: the labels of its twelve presentations

// A report as a complete run without noise writes it.
std::string validReport() { return cleanHalf() + cleanHalf(); }

// Replaces line n (from 1) of text, its line end kept.
std::string withLine(const std::string& text, int n, const std::string& line) {
    std::vector<std::string> lines = splitLines(text);
    // n counts from 1 and is used unchecked, so it must name a line that the text has. A
    // replacement may hold any characters, a carriage return included, because the line end is
    // added afterwards.
    lines[n - 1] = line;
    std::string joined;
    for (const std::string& l : lines) {
        joined += l + "\n";
    }
    return joined;
}

// The first n lines of text.
std::string firstLines(const std::string& text, int n) {
    std::vector<std::string> lines = splitLines(text);
    std::string joined;
    // n must not exceed the number of lines in text, since the index is not checked. The result
    // ends in a line end, so a report cut here stops between lines and not within one.
    for (int i = 0; i < n; ++i) {
        joined += lines[i] + "\n";
    }
    return joined;
}

// One damaged report and the fault that viewParse must report for it. The text comes from a
// function, so it is built when its case runs and not while the table is initialised.
struct BrokenReport {
    const char* name;
    std::function<std::string()> make;
    // Counted from 1 over the whole file, empty lines included.
    int line;
    // Looked for as a part of the fault's expected text, so an entry may leave out the words
    // around it; found below must match in full.
    const char* expected;
    const char* found;
};

// GoogleTest finds this overload by its argument's type and names the case with it in failure
// messages; otherwise it would print the bytes of the struct.
void PrintTo(const BrokenReport& b, std::ostream* out) { *out << b.name; }

const BrokenReport brokenReports[] = {
    {"BadCharacter", [] { return withLine(validReport(), 5, "1020011000"); }, 5, "row 5 of grid 1",
     "'2' in column 3"},
    {"LongLine", [] { return withLine(validReport(), 30, "11111111110"); }, 30, "row 4 of grid 2",
     "11 characters"},
    {"ShortLine", [] { return withLine(validReport(), 600, "1"); }, 600, "row 2 of grid 24",
     "1 characters"},
    {"MissingEmptyLine", [] { return withLine(validReport(), 52, "0000110001"); }, 52,
     "the empty line that closes grid 2", "10 characters"},
    {"ShortFile", [] { return firstLines(validReport(), 100); }, 101, "row 23 of grid 4",
     "the end of the file"},
    {"NoFinalEmptyLine", [] { return validReport().substr(0, 24 * 276 - 1); }, 624,
     "the empty line that closes grid 24", "the end of the file"},
    {"EmptyFile", [] { return std::string(); }, 1, "row 1 of grid 1", "the end of the file"},
    {"TrailingText", [] { return validReport() + "1111111111\n"; }, 626, "row 2 of grid 25",
     "the end of the file"},
    {"GridsNotFourAPicture", [] { return validReport() + firstLines(cleanHalf(), 52); }, 677,
     "row 1 of grid 27 (a report holds 4 grids a picture)", "the end of the file"},
    {"GridsOfAnotherSize", [] { return "11\n01\n\n" + validReport(); }, 4,
     "row 1 of grid 2, 2 characters", "10 characters"},
    {"CarriageReturns", [] { return withLine(validReport(), 1, "1100011000\r"); }, 1,
     "row 1 of grid 1", "byte 0x0d in column 11"},
};

// Gives each entry of the table its own test, so one report that is wrongly accepted does not hide
// the result of the others.
class ViewParseTest : public ::testing::TestWithParam<BrokenReport> {};

TEST_P(ViewParseTest, NamesTheFirstBadLine) {
    const BrokenReport& b = GetParam();
    // Static, so cases that run in one process parse into the same object, and a parse starts with
    // whatever the one before it left there.
    static ViewReport report;
    GridFault fault{};
    try {
        viewParse(b.make(), "r.txt", &report);
        // Reached when viewParse returns instead of throwing. FAIL leaves the test body at once,
        // so the comparisons below never look at the zeroed fault.
        FAIL() << "accepted";
    } catch (const GridRefused& refused) {
        // Copied out of the exception so that the checks can stand after the handler. An exception
        // of another type is not caught here and fails the test by itself.
        fault = refused.fault();
    }
    EXPECT_EQ(fault.line, b.line);
    EXPECT_NE(fault.expected.find(b.expected), std::string::npos) << fault.expected;
    EXPECT_EQ(fault.found, b.found);
}

// The third argument supplies the test's name from the table. GoogleTest needs these names to be
// unique and made of letters, digits and underscores, which a new entry must respect.
INSTANTIATE_TEST_SUITE_P(Broken, ViewParseTest, ::testing::ValuesIn(brokenReports),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes its trained network, element, from the TrainedTable fixture; the tests below compare
// reports with the pictures in element.inputStd.
class ViewTest : public TrainedTable {};

TEST_F(ViewTest, ParsesEveryGridInOrder) {
    static ViewReport report;
    viewParse(validReport(), "r.txt", &report);
    // An ASSERT, because the loop below indexes grids by pictureCount and would read the wrong
    // ones if the report held another number.
    ASSERT_EQ(report.pictures, pictureCount);
    EXPECT_EQ(report.size.rows, rowCount);
    EXPECT_EQ(report.size.columns, columnCount);
    for (int g = 0; g < 4 * pictureCount; ++g) {
        // Grids come in pairs, presented then settled, so g / 2 is the presentation, and the
        // remainder by pictureCount maps the noisy half back onto the same pictures. With 6
        // pictures, grid 15 belongs to presentation 7, which is noisy 1, and must equal picture 1.
        const int* stored = element.inputStd + (g / 2 % pictureCount) * cellCount;
        ASSERT_TRUE(std::equal(stored, stored + cellCount, viewGrid(report, g))) << "grid " << g;
    }
}

TEST_F(ViewTest, CountsRestoredNoisyPictures) {
    static ViewReport report;
    viewParse(validReport(), "r.txt", &report);
    // The second half of this report repeats the clean half, so the six noisy presentations all
    // end in their own picture. This is the baseline from which the two edits below take one each.
    EXPECT_EQ(viewRestored(report, &element), 6);
    // Presentation n has its presented grid at 2 * n and its settled grid at 2 * n + 1. Noisy 1 is
    // presentation 6 + 1 = 7, so this points at the first cell of grid 15.
    int* noisy1 = report.cells.data() + (2 * 7 + 1) * cellCount;
    // Cells are +1 or -1, so a change of sign flips one. The state is then one cell away from
    // picture 1 and must count as spurious, not as restored.
    noisy1[0] = -noisy1[0];  // noisy 1 settled one cell off
    // Puts picture 0 into grid 19, the settled grid of noisy 3. It is a stored picture but not the
    // presented one, so it must not count as restored. The presented grids stay as they were,
    // which is why the text still says 0 cells.
    std::copy(element.inputStd, element.inputStd + cellCount,
              report.cells.data() + (2 * 9 + 1) * cellCount);  // noisy 3 became 0
    EXPECT_EQ(viewRestored(report, &element), 4);
    const std::string text = viewText(report, &element, false);
    EXPECT_NE(text.find("noisy 1: presented differs from picture 1 in 0 cells; settled into a "
                        "spurious state, 1 cell from picture 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("noisy 3: presented differs from picture 3 in 0 cells; settled into "
                        "picture 0 itself\n"),
              std::string::npos);
    EXPECT_EQ(splitLines(text).back(), "restored 4 of 6 noisy pictures");
}

// Checks that text is well-formed XML: one root element, every tag closed in
// order, attributes quoted, and no bare '<' or '&' in character data.
bool wellFormedXml(const std::string& text, std::string* why) {
    // The names of the elements that are open at offset i, innermost last. An end tag may close
    // just the last of them.
    std::vector<std::string> open;
    std::size_t i = 0;
    int roots = 0;
    // Returns false so that a caller can report and leave in one statement. It reads i by
    // reference, and i stays at the '<' while a tag is being scanned, so a fault inside a tag is
    // reported at the tag's start.
    auto fail = [&](const std::string& what) {
        *why = what + " at offset " + std::to_string(i);
        return false;
    };
    auto isName = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == ':' || ch == '_';
    };
    // The declaration is optional and is skipped before the scan, because '?' is no name character
    // and the tag branch would refuse it.
    if (text.compare(0, 5, "<?xml") == 0) {
        i = text.find("?>");
        if (i == std::string::npos) {
            return fail("unclosed declaration");
        }
        i += 2;
    }
    while (i < text.size()) {
        if (text[i] == '&') {
            std::size_t end = text.find(';', i);
            // A ';' found far away belongs to later text and not to this '&'. For "&amp;" the
            // distance is 4; up to 8 is accepted, which leaves room for numeric references such as
            // "&#x1F600;".
            if (end == std::string::npos || end - i > 8) {
                return fail("bare &");
            }
            i = end + 1;
        } else if (text[i] != '<') {
            // Blanks and line ends may stand outside the root, such as the line end after the
            // declaration; other characters may not.
            if (open.empty() && !std::isspace(static_cast<unsigned char>(text[i]))) {
                return fail("text outside the root");
            }
            ++i;
        } else if (text.compare(i, 2, "</") == 0) {
            // The name must fill the tag exactly. In "<svg><g></svg>" the innermost open name is
            // "g" while the tag says "svg", so crossed tags stop here. The test for an empty stack
            // comes before the call of back(), which needs an element.
            std::size_t end = text.find('>', i);
            if (end == std::string::npos || open.empty() ||
                text.substr(i + 2, end - i - 2) != open.back()) {
                return fail("mismatched end tag");
            }
            open.pop_back();
            i = end + 1;
        } else {
            std::size_t j = i + 1;
            while (j < text.size() && isName(text[j])) {
                ++j;
            }
            const std::string name = text.substr(i + 1, j - i - 1);
            // Catches a bare '<' in character data: in "a < b" a blank follows it, so the name is
            // empty. A comment or a DOCTYPE stops here too, as '!' is not a name character.
            if (name.empty()) {
                return fail("bad tag");
            }
            // Attributes: name="value" pairs.
            for (;;) {
                while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) {
                    ++j;
                }
                // The input may end inside a tag. Testing j here keeps text[j] below within the
                // string.
                if (j >= text.size()) {
                    return fail("unclosed tag");
                }
                if (text[j] == '>' || text.compare(j, 2, "/>") == 0) {
                    break;
                }
                // k ends just past the attribute's name. The text there must be an equals sign and
                // a double quote, so width=10 and single quotes are both refused.
                std::size_t k = j;
                while (k < text.size() && isName(text[k])) {
                    ++k;
                }
                if (k == j || text.compare(k, 2, "=\"") != 0) {
                    return fail("bad attribute");
                }
                // The value runs to the next double quote, and the scan goes on behind it. A '>'
                // inside the value therefore does not end the tag.
                std::size_t close = text.find('"', k + 2);
                if (close == std::string::npos ||
                    text.substr(k + 2, close - k - 2).find_first_of("<") != std::string::npos) {
                    return fail("bad attribute value");
                }
                j = close + 1;
            }
            // The left side is tested first, so roots is raised just for tags that stand outside
            // any element. This must come before the push below, after which the stack is no
            // longer empty.
            if (open.empty() && ++roots > 1) {
                return fail("second root");
            }
            // A start tag stays open until its end tag, while a self-closing one is finished at
            // once. In the second case j stands on the '/', so two characters are passed.
            if (text[j] == '>') {
                open.push_back(name);
                i = j + 1;
            } else {
                i = j + 2;
            }
        }
    }
    // Both conditions are needed: a document with no element at all leaves the stack empty but has
    // no root. The message must not call back() on that empty stack.
    if (!open.empty() || roots != 1) {
        return fail("unclosed element " + (open.empty() ? std::string("(none)") : open.back()));
    }
    return true;
}

TEST(WellFormedXml, RejectsBrokenDocuments) {
    const char* const broken[] = {
        "<svg><rect/>",                   // root never closed
        "<svg><g></svg></g>",             // crossed tags
        "<svg><text>a < b</text></svg>",  // bare '<'
        "<svg width=10></svg>",           // unquoted attribute
        "<svg/><svg/>",                   // two roots
    };
    std::string why;
    // Shows that the checker accepts a declaration, a quoted attribute, a self-closing tag and an
    // entity; without it a checker that refused everything would pass the loop below.
    EXPECT_TRUE(wellFormedXml("<?xml version=\"1.0\"?>\n<svg a=\"1\"><g/>x &amp; y</svg>\n", &why))
        << why;
    for (const char* text : broken) {
        EXPECT_FALSE(wellFormedXml(text, &why)) << text;
    }
}

// The framed pictures of a viewer's SVG: one stroked rectangle each.
std::size_t framesIn(const std::string& svg) {
    std::size_t frames = 0;
    // The search text includes the equals sign, so an attribute like stroke-width= is not counted.
    // The count equals the number of frames as long as nothing else in the SVG carries a stroke.
    for (std::size_t at = svg.find("stroke="); at != std::string::npos;
         at = svg.find("stroke=", at + 1)) {
        ++frames;
    }
    return frames;
}

// The real viewer on a report that the real pat2d wrote.
TEST(Pat2dView, ShowsARealRun) {
    TempDir dir;
    // Leaves 0pattern.txt in dir. The viewer reads that file by default, so the call below can
    // pass no report name.
    ASSERT_EQ(runPat2d(dir, "10 50 5\n").status, 0);

    RunResult ascii = runProgram(PAT2D_VIEW_EXE, dir.path(), "", "--svg run.svg");
    ASSERT_EQ(ascii.status, 0) << ascii.err;
    EXPECT_EQ(ascii.err, "");
    // The labels come from judgeLabel and are not written out here, so the viewer must name its
    // presentations as the rest of the program does.
    for (int n = 0; n < presentationCount; ++n) {
        EXPECT_NE(ascii.out.find(judgeLabel(&table, n) + ": presented differs from picture "),
                  std::string::npos)
            << judgeLabel(&table, n);
    }
    const std::vector<std::string> lines = splitLines(ascii.out);
    ASSERT_FALSE(lines.empty());
    // How many pictures are restored depends on the run, so only the words around the number are
    // fixed: 9 characters before it and 20 after.
    EXPECT_EQ(lines.back().substr(0, 9), "restored ");
    EXPECT_EQ(lines.back().substr(lines.back().size() - 20), " of 6 noisy pictures");

    const std::string svg = readFile(dir / "run.svg");
    std::string why;
    EXPECT_TRUE(wellFormedXml(svg, &why)) << why;
    // One framed picture for each of the 24 grids.
    const std::size_t frames = framesIn(svg);
    EXPECT_EQ(frames, 24u);

    // Gives the default report by name and checks that this form is accepted too.
    RunResult utf8 = runProgram(PAT2D_VIEW_EXE, dir.path(), "", "0pattern.txt");
    EXPECT_EQ(utf8.status, 0);
    // Goes through env so that the locale is set for the viewer alone. The macro must be a string
    // literal for it to join the text in front of it.
    RunResult utf8Env =
        runProgram("/usr/bin/env", dir.path(), "", "LC_ALL=C.UTF-8 " PAT2D_VIEW_EXE);
    EXPECT_NE(utf8Env.out.find("█"), std::string::npos);
    // The drawing may change with the locale, the judgement may not: the last line must be the one
    // of the first run.
    EXPECT_EQ(splitLines(utf8Env.out).back(), lines.back());
}

// A replay's report of K random pictures of another size: the view learns
// the size and the pictures from it and judges as the replay did.
TEST(Pat2dView, JudgesAReportOfAnySizeAndNumberOfPictures) {
    constexpr int pictures = 7;
    constexpr int cells = 5 * 9;
    TempDir dir;
    RunPlan answers{3, 30, 1, 5};
    answers.randomPictures = pictures;
    answers.size = PlanSize{5, 9};
    static ReplayTrace trace;
    // Runs the recalls in this process, writes the report that the viewer will read, and keeps the
    // same results in trace to compare with.
    replayRun(planCheck(answers), (dir / "r.txt").c_str(), &trace);
    int restored = 0;
    for (int p = 0; p < pictures; ++p) {
        // The presentations are ordered clean first, so noisy p stands at pictures + p. With 7
        // pictures, noisy 6 is presentation 13.
        const Verdict v = trace.presentation[pictures + p].verdict;
        // Settling into a stored picture is not enough, it must be the presented one; inverses and
        // spurious states add nothing.
        restored += v.kind == JudgeKind::stored && v.picture == p ? 1 : 0;
    }

    const RunResult run = runProgram(PAT2D_VIEW_EXE, dir.path(), "", "--ascii --svg r.svg r.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(splitLines(run.out).back(),
              "restored " + std::to_string(restored) + " of 7 noisy pictures");
    // The pictures lie one after another with 45 cells each, so picture 6 starts at cell 270.
    const int* stored = trace.stored.data() + 6 * cells;
    EXPECT_NE(run.out.find("noisy 6: presented differs from picture 6 in " +
                           judgeCells(judgeDistance(trace.presentation[13].presented.data(), stored,
                                                    cells)) +
                           ";"),
              std::string::npos);
    // Two frames of nine dashes beside each other can be drawn only if the viewer took the width
    // of 9 from the report.
    EXPECT_NE(run.out.find("+---------+ +---------+"), std::string::npos) << "nine columns";
    const std::string svg = readFile(dir / "r.svg");
    std::string why;
    EXPECT_TRUE(wellFormedXml(svg, &why)) << why;
    const std::size_t frames = framesIn(svg);
    // Each picture has four grids, presented and settled for its clean and its noisy presentation,
    // so 7 pictures give 28 frames.
    EXPECT_EQ(frames, 4u * pictures);
}

// A report of recalls at a temperature, judged by the nearest picture: the
// view says for each presentation what the replay said, and counts the noisy
// pictures that ended nearest their own.
TEST(Pat2dView, JudgesAHotReportByTheNearestPicture) {
    TempDir dir;
    RunPlan answers{3, 30, 1, 8};
    answers.temperature = 0.6;
    answers.sweeps = 15;
    static ReplayTrace trace;
    replayRun(planCheck(answers), (dir / "r.txt").c_str(), &trace);
    const RunResult run =
        runProgram(PAT2D_VIEW_EXE, dir.path(), "", "--ascii --nearest --svg r.svg r.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string summary = replaySummary(trace);
    // Holds just the fields filled in below. Its pictures are borrowed from trace, which owns
    // them, so it must not be passed to freeElement.
    NeuroElement stored{};  // the trace's pictures, to judge its settled states by
    stored.count = cellCount;
    stored.choice.patternCount = pictureCount;
    stored.inputStd = trace.stored.data();
    int nearest = 0;
    // Covers both halves, clean and then noisy. The wording is built from the trace's verdict and
    // must appear both in the replay's summary and in the view, so the two programs cannot drift
    // apart in what they say.
    for (int n = 0; n < 2 * pictureCount; ++n) {
        const ReplayPresentation& p = trace.presentation[n];
        const std::string words = judgeNearestText(p.verdict, cellCount);
        EXPECT_NE(summary.find(p.label + ": "), std::string::npos);
        EXPECT_NE(summary.find(words), std::string::npos) << "the replay says it: " << words;
        EXPECT_NE(
            run.out.find(p.label + ": presented differs from picture " + std::to_string(p.picture)),
            std::string::npos);
        EXPECT_NE(run.out.find(words), std::string::npos) << "the view says it: " << words;
        // Counts the noisy half alone, n >= pictureCount, to match the view's last line. The
        // decision is made again from the settled cells and not read from the printed text.
        nearest +=
            n >= pictureCount && judgeNearestOwn(&stored, p.settled.data(), p.picture) ? 1 : 0;
    }
    EXPECT_EQ(splitLines(run.out).back(),
              std::to_string(nearest) + " of 6 noisy pictures ended nearest their own");
    std::string why;
    EXPECT_TRUE(wellFormedXml(readFile(dir / "r.svg"), &why)) << why;
    EXPECT_NE(readFile(dir / "r.svg").find("nearest picture"), std::string::npos);
    // Runs on the same report, so the option alone decides the wording; a hot report does not
    // switch it on by itself.
    const RunResult plain = runProgram(PAT2D_VIEW_EXE, dir.path(), "", "--ascii r.txt");
    EXPECT_EQ(plain.out.find("nearest"), std::string::npos) << "without --nearest, as before";
}

// One way to make the viewer fail. In the table, status 1 goes with a report that cannot be read
// or is malformed, and status 2 with a wrong command line.
struct ViewFailure {
    const char* name;
    const char* args;
    const char* report;  // content of 0pattern.txt, or nullptr for none
    int status;
    const char* errorText;
};

void PrintTo(const ViewFailure& f, std::ostream* out) { *out << f.name; }

const ViewFailure viewFailures[] = {
    {"NoReport", "", nullptr, 1, "cannot read 0pattern.txt: No such file or directory"},
    {"BrokenReport", "", "1100011000\n0110001100\n", 1,
     "0pattern.txt:3: expected the empty line that closes grid 1, found the end of the file"},
    {"UnknownOption", "--colour", nullptr, 2, "unknown option --colour"},
    {"SvgWithoutFile", "--svg", nullptr, 2, "--svg needs a file name"},
    {"TwoReports", "a.txt b.txt", nullptr, 2, "only one report"},
};

class ViewFailureTest : public ::testing::TestWithParam<ViewFailure> {};

TEST_P(ViewFailureTest, SaysWhyOnStandardErrorOnly) {
    const ViewFailure& f = GetParam();
    TempDir dir;
    // A null report means that no file is written, which differs from an empty one: the viewer
    // must then say that it cannot read the file.
    if (f.report != nullptr) {
        writeFile(dir / "0pattern.txt", f.report);
    }
    RunResult run = runProgram(PAT2D_VIEW_EXE, dir.path(), "", f.args);
    EXPECT_EQ(run.status, f.status);
    EXPECT_EQ(run.out, "");
    // Found at position 0, so the message must open the error output; what follows it is left
    // free.
    EXPECT_EQ(run.err.find(std::string("pat2d-view: ") + f.errorText), 0u) << run.err;
    // A failure with the report must take exactly one line. For a wrong command line the number of
    // lines is not checked.
    if (f.status == 1) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, ViewFailureTest, ::testing::ValuesIn(viewFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pat2dView, HelpPrintsUsage) {
    TempDir dir;
    RunResult run = runProgram(PAT2D_VIEW_EXE, dir.path(), "", "--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("usage: pat2d-view"), 0u);
}

// A report of random pictures of rows x columns, as a run might end: clean
// presentations settled where presented; noisy ones with about a tenth of
// their cells flipped, settled into their picture, its inverse, or a state
// of their own, by turns.
std::string randomReport(int rows, int columns, int pictures, unsigned seed) {
    // The generator's sequence is fixed by the standard, and its numbers are used through % rather
    // than a library distribution, whose results may differ between implementations. A seed
    // therefore gives the same report everywhere. An extra draw would change all that follows it.
    std::mt19937 random(seed);
    const int cells = rows * columns;
    auto grid = [&](const std::vector<int>& picture) {
        std::string text;
        for (int i = 0; i < cells; ++i) {
            text += picture[i] > 0 ? '1' : '0';
            // Ends a row after each columns-th cell. The line end added on return makes the empty
            // line that closes the grid.
            text += (i + 1) % columns == 0 ? "\n" : "";
        }
        return text + "\n";
    };
    std::string clean;
    std::string noisy;
    for (int p = 0; p < pictures; ++p) {
        std::vector<int> stored(cells);
        for (int& cell : stored) {
            cell = random() % 2 == 0 ? 1 : -1;
        }
        std::vector<int> presented = stored;
        for (int& cell : presented) {
            // A number is drawn for each cell whether it flips or not. On a small picture it can
            // happen that none flips, and then the presented grid equals the stored one.
            cell = random() % 10 == 0 ? -cell : cell;
        }
        // The turns go by p % 3: 0 keeps the stored picture, 1 is negated in the loop below into
        // its inverse, and 2 stays as presented, so nothing was repaired.
        std::vector<int> settled = p % 3 == 2 ? presented : stored;
        for (int& cell : settled) {
            cell = p % 3 == 1 ? -cell : cell;
        }
        clean += grid(stored) + grid(stored);
        noisy += grid(presented) + grid(settled);
    }
    // The clean pairs of all pictures come before the noisy ones, the order in which the view
    // numbers its presentations.
    return clean + noisy;
}

// A report read as the viewer reads it, with the network it trains on it.
class ViewedReport {
public:
    explicit ViewedReport(const std::string& text) {
        // Parsing comes first because viewLearn trains on the pictures of the parsed report. If
        // the text is refused, the exception leaves before element_ has learned anything.
        viewParse(text, "r.txt", &report_);
        viewLearn(&element_, report_);
    }
    ~ViewedReport() { freeElement(&element_); }
    // The destructor frees what element_ holds, so a copy would lead to the same memory being
    // freed twice.
    ViewedReport(const ViewedReport&) = delete;
    ViewedReport& operator=(const ViewedReport&) = delete;

    // Returns the text view at width (0: no limit).
    std::string text(bool utf8, std::size_t width) const {
        return viewText(report_, &element_, utf8, width);
    }

private:
    ViewReport report_;
    NeuroElement element_{};
};

// The characters of a line as a terminal shows them: one UTF-8 sequence each.
std::vector<std::string> shownCharacters(const std::string& line) {
    std::vector<std::string> shown;
    for (char ch : line) {
        // Bytes after the first of a UTF-8 sequence have 10 as their top bits. The three bytes E2
        // 94 80 of "─" thus become one entry, because 94 and 80 are joined to E2. Lengths counted
        // this way are columns on the screen, not bytes.
        if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80 && !shown.empty()) {
            shown.back() += ch;
        } else {
            shown.emplace_back(1, ch);
        }
    }
    return shown;
}

// Returns the line without the blanks it starts with.
std::string withoutIndent(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    // A line of blanks alone gives the empty string.
    return first == std::string::npos ? "" : line.substr(first);
}

// What a text view shows, wherever it puts it: its framed pictures (their
// rows inside the frame) in the order they begin, top to bottom and left to
// right, and the lines of words left when the pictures are blanked out.
struct ViewContent {
    std::vector<std::vector<std::string>> pictures;
    std::vector<std::string> lines;
    int mostPicturesALine = 0;  // pictures that begin in one line, at most

    // Returns the words of every line, one blank apart.
    std::string words() const {
        // Reading word by word drops indents, padding and line breaks, so two layouts that wrap
        // the same text differently give the same result.
        std::string all;
        for (const std::string& line : lines) {
            std::istringstream in(line);
            for (std::string word; in >> word;) {
                all += (all.empty() ? "" : " ") + word;
            }
        }
        return all;
    }
};

ViewContent contentOf(const std::string& text) {
    std::vector<std::vector<std::string>> shown;
    for (const std::string& line : splitLines(text)) {
        shown.push_back(shownCharacters(line));
    }
    // Returns an empty string outside the text. Lines have unequal lengths, and the searches below
    // may look one place past an end without a check of their own.
    auto at = [&](std::size_t l, std::size_t c) {
        return l < shown.size() && c < shown[l].size() ? shown[l][c] : std::string();
    };
    ViewContent content;
    for (std::size_t l = 0; l < shown.size(); ++l) {
        int begun = 0;
        for (std::size_t c = 0; c < shown[l].size(); ++c) {
            // A '+' opens a frame only when a '-' follows it. The right corner of a frame is
            // followed by a blank or the line's end and is therefore not taken for a start.
            const bool ascii = at(l, c) == "+" && at(l, c + 1) == "-";
            if (!ascii && at(l, c) != "┌") {
                continue;
            }
            std::size_t right = c + 1;
            while (right < shown[l].size() && at(l, right) != (ascii ? "+" : "┐")) {
                ++right;
            }
            std::vector<std::string> picture;
            std::size_t bottom = l + 1;
            // Goes down the left edge to the corner that closes the frame and collects what lies
            // between the edges, so a picture's rows come without their frame.
            for (; bottom < shown.size() && at(bottom, c) != (ascii ? "+" : "└"); ++bottom) {
                std::string row;
                for (std::size_t k = c + 1; k < right; ++k) {
                    row += at(bottom, k);
                }
                picture.push_back(row);
            }
            // The whole frame is blanked as soon as it is read. Otherwise its bottom edge, which
            // in ASCII looks just like a top edge, would be found as another picture when the scan
            // reaches that line. Words beside the frame are kept.
            for (std::size_t r = l; r <= bottom && r < shown.size(); ++r) {
                for (std::size_t k = c; k <= right && k < shown[r].size(); ++k) {
                    shown[r][k] = " ";
                }
            }
            content.pictures.push_back(picture);
            ++begun;
        }
        content.mostPicturesALine = std::max(content.mostPicturesALine, begun);
    }
    for (const std::vector<std::string>& characters : shown) {
        std::string line;
        for (const std::string& ch : characters) {
            line += ch;
        }
        // Indents are kept, since the layout test below recognises an energy line by the blanks in
        // front of it.
        content.lines.push_back(line);
    }
    return content;
}

TEST(ViewContentOf, FindsPicturesAndWordsInBothDrawings) {
    // Two frames of different widths, one blank apart: the first ends at column 3 and the second
    // begins at column 5. The words above and below must survive.
    const ViewContent ascii = contentOf("a\n+--+ +-+\n|#.| |.|\n+--+ +-+\nb c\n");
    EXPECT_EQ(ascii.pictures, (std::vector<std::vector<std::string>>{{"#."}, {"."}}));
    EXPECT_EQ(ascii.mostPicturesALine, 2);
    EXPECT_EQ(ascii.words(), "a b c");
    // The x stands beside the frame, so it must remain among the words, while the blank row inside
    // the frame must remain a row of the picture.
    const ViewContent utf8 = contentOf("┌─┐\n│▀│ x\n│ │\n└─┘\n");
    EXPECT_EQ(utf8.pictures, (std::vector<std::vector<std::string>>{{"▀", " "}}));
    EXPECT_EQ(utf8.words(), "x");
}

struct LayoutCase {
    const char* name;
    int rows;
    int columns;
    int pictures;
    bool utf8;
    std::size_t width;
    int picturesALine;  // the most pictures beside each other in a line
    bool fits;          // the width holds one picture with its heading and label
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// 25 x 10: a frame of 12, a pair of 25, two pairs of 54 characters. 30 x 40:
// 42, 85, 174. 4 x 3: a frame of 5 under the heading "presented", 9; a pair
// under "presented settled", 17; two pairs, 38.
const LayoutCase layoutCases[] = {
    {"Small_TwoPairs", 25, 10, 6, false, 54, 4, true},
    {"Small_OnePairJustShort", 25, 10, 6, false, 53, 2, true},
    {"Small_OnePair", 25, 10, 6, false, 25, 2, true},
    {"Small_OnePicture", 25, 10, 6, false, 24, 1, true},
    {"Small_OnePictureExactly", 25, 10, 6, false, 12, 1, true},
    {"Small_LessThanAPicture", 25, 10, 6, false, 11, 1, false},
    {"Small_OneColumn", 25, 10, 6, false, 1, 1, false},
    {"Large_TwoPairs", 30, 40, 3, true, 174, 4, true},
    {"Large_OnePair", 30, 40, 3, true, 173, 2, true},
    {"Large_OnePairExactly", 30, 40, 3, true, 85, 2, true},
    {"Large_OnePictureOnEighty", 30, 40, 3, true, 80, 1, true},
    {"Large_OnePictureExactly", 30, 40, 3, true, 42, 1, true},
    {"Large_LessThanAPicture", 30, 40, 3, true, 41, 1, false},
    {"Narrow_TwoPairs", 4, 3, 12, false, 38, 4, true},
    {"Narrow_OnePair", 4, 3, 12, false, 37, 2, true},
    {"Narrow_OnePairExactly", 4, 3, 12, false, 17, 2, true},
    {"Narrow_OnePicture", 4, 3, 12, false, 16, 1, true},
    {"Narrow_OnePictureAndWords", 4, 3, 12, false, 10, 1, true},
    {"Narrow_LessThanAPicture", 4, 3, 12, false, 4, 1, false},
};

class ViewLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ViewLayoutTest, FitsTheWidthAndShowsAllThatNoLimitShows) {
    const LayoutCase& c = GetParam();
    const ViewedReport viewed(randomReport(c.rows, c.columns, c.pictures, 7));
    // What a width that holds every line shows: the view without a limit, as
    // AWidthThatHoldsEveryLineIsNoLimit checks, but for the headings that it
    // runs together above pictures narrower than them.
    const std::string roomy = viewed.text(c.utf8, 100000);
    const std::string fitted = viewed.text(c.utf8, c.width);

    // Lines longer than the width: a word too long for any line, and where
    // not even one picture fits, one picture's lines, its heading and label.
    const std::size_t frame = static_cast<std::size_t>(c.columns) + 2;
    for (const std::string& line : splitLines(fitted)) {
        const std::size_t width = shownCharacters(line).size();
        if (width <= c.width) {
            continue;
        }
        const std::string words = withoutIndent(line);
        // A line with no blank left in it could not have been broken further, so it may stick out.
        const bool oneWord = words.find(' ') == std::string::npos;
        const bool inFrame = words.rfind('+', 0) == 0 || words.rfind('|', 0) == 0 ||
                             words.rfind("┌", 0) == 0 || words.rfind("│", 0) == 0 ||
                             words.rfind("└", 0) == 0;
        // The colon separates the two uses of these words: "clean 0" stands above a picture, while
        // "clean 0: presented differs ..." is a sentence that has to be wrapped.
        const bool label = (words.rfind("clean ", 0) == 0 || words.rfind("noisy ", 0) == 0) &&
                           words.find(':') == std::string::npos;
        // Where a picture fits, nothing but a single long word may pass the width, and never a
        // frame. Where none fits, a frame line must be exactly one frame wide, so two pictures
        // beside each other still fail: at width 11, lines of 12 are accepted and lines of 25 are
        // not.
        if (c.fits) {
            EXPECT_TRUE(oneWord && !inFrame) << width << " characters: " << line;
        } else {
            EXPECT_TRUE(inFrame ? width == frame : oneWord || label)
                << width << " characters: " << line;
        }
    }

    const ViewContent want = contentOf(roomy);
    const ViewContent got = contentOf(fitted);
    EXPECT_EQ(got.mostPicturesALine, c.picturesALine);
    // Makes sure that contentOf found the pictures, because two empty lists would also be equal in
    // the next check.
    ASSERT_EQ(want.pictures.size(), 4u * c.pictures);
    EXPECT_EQ(got.pictures, want.pictures);
    // The same words, and each presentation's words in one run, in the same order.
    std::istringstream wantIn(want.words());
    std::istringstream gotIn(got.words());
    std::vector<std::string> wantWords{std::istream_iterator<std::string>(wantIn), {}};
    std::vector<std::string> gotWords{std::istream_iterator<std::string>(gotIn), {}};
    // Headings change their places when fewer pictures stand in a line, so the words are compared
    // without their order. Sorting keeps repeats, so a word lost or printed twice is still
    // noticed.
    std::sort(wantWords.begin(), wantWords.end());
    std::sort(gotWords.begin(), gotWords.end());
    EXPECT_EQ(gotWords, wantWords);
    // The blanks at both ends let the first and the last run be matched as whole words, just like
    // those in the middle.
    const std::string gotAll = " " + got.words() + " ";
    std::size_t from = 0;
    for (const std::string& line : want.lines) {
        // Headings are passed over, since their order may change. What is left are the sentences
        // about a presentation, its energies and the final count.
        if (line.find(": presented differs") == std::string::npos &&
            line.rfind("         energy ", 0) != 0 && line.rfind("restored ", 0) != 0) {
            continue;
        }
        const std::string run = " " + ViewContent{{}, {line}}.words() + " ";
        const std::size_t at = gotAll.find(run, from);
        ASSERT_NE(at, std::string::npos) << "after offset " << from << ": " << line;
        // Searching on from here demands the same order as in the roomy view. One character is
        // taken back because the blank that ends this run is also the one that begins the next.
        from = at + run.size() - 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ViewLayoutTest, ::testing::ValuesIn(layoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewLayout, AWidthThatHoldsEveryLineIsNoLimit) {
    struct Wide {
        int rows;
        int columns;
        int pictures;
        bool utf8;
    };
    // Pictures at least as wide as their headings, "presented" and "settled".
    for (const Wide& w : {Wide{25, 10, 6, false}, Wide{25, 10, 6, true}, Wide{30, 40, 3, true},
                          Wide{2, 7, 1, false}}) {
        const ViewedReport viewed(randomReport(w.rows, w.columns, w.pictures, 3));
        const std::string unlimited = viewed.text(w.utf8, 0);
        std::size_t widest = 0;
        for (const std::string& line : splitLines(unlimited)) {
            widest = std::max(widest, shownCharacters(line).size());
        }
        EXPECT_EQ(viewed.text(w.utf8, widest), unlimited) << w.rows << " x " << w.columns;
        EXPECT_EQ(viewed.text(w.utf8, widest + 100), unlimited) << w.rows << " x " << w.columns;
        // One column less must change the layout, which shows that widest is the exact limit and
        // that the two checks above do not pass because the width is ignored.
        EXPECT_NE(viewed.text(w.utf8, widest - 1), unlimited) << w.rows << " x " << w.columns;
    }
}

TEST(ViewLayout, KeepsHeadingsApartAbovePicturesNarrowerThanThem) {
    const ViewedReport viewed(randomReport(1, 1, 2, 5));
    // Two pairs a line, and one.
    for (const std::size_t width : {std::size_t{100}, std::size_t{17}}) {
        const std::string text = viewed.text(false, width);
        EXPECT_EQ(text.find("presentedsettled"), std::string::npos) << width;
        EXPECT_NE(text.find("\npresented settled"), std::string::npos) << width;
        EXPECT_NE(text.find("\n+-+       +-+"), std::string::npos) << width;
    }
}

TEST(ViewWidth, TakesColumnsWhenUsableElseTheTerminal) {
    struct Case {
        const char* columns;  // COLUMNS, nullptr when unset
        int terminal;         // the terminal's columns, 0 for none
        std::size_t width;
    };
    // COLUMNS counts when it is made of digits alone and is above zero, and then it wins over the
    // terminal, even with 1 against 90. A leading zero does no harm: "080" is 80. A sign, a blank
    // or a letter makes it unusable, and the terminal decides; a terminal of 0 or -1 gives 0, no
    // limit.
    const Case cases[] = {
        {nullptr, 0, 0}, {nullptr, 100, 100}, {"80", 0, 80},   {"80", 120, 80},
        {"080", 0, 80},  {"", 120, 120},      {"0", 120, 120}, {"-5", 0, 0},
        {"+80", 90, 90}, {" 80", 90, 90},     {"80 ", 90, 90}, {"80x", 90, 90},
        {"abc", 90, 90}, {"1", 90, 1},        {"12", -1, 12},  {nullptr, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(viewWidth(c.columns, c.terminal), c.width)
            << (c.columns == nullptr ? "unset" : c.columns) << ", terminal " << c.terminal;
    }
    // A number past any line stays a usable width rather than wrapping around.
    EXPECT_GE(viewWidth("99999999999999999999999999", 80), std::size_t{1000000});
}

// A report of two 3 x 8 pictures whose noisy presentations end restored and
// inverted.
const char* const smallReport =
    "11110000\n00001111\n10101010\n\n11110000\n00001111\n10101010\n\n"
    "11001100\n00110011\n11111111\n\n11001100\n00110011\n11111111\n\n"
    "11110100\n00001111\n10100010\n\n11110000\n00001111\n10101010\n\n"
    "11001100\n10110011\n11011111\n\n00001111\n11110000\n01010101\n\n";

TEST(Pat2dView, KeepsItsLayoutInAFileOrAPipeWithoutColumns) {
    // A pair takes 10 + 1 + 10 = 21 characters, and two pairs with 4 blanks between them take 46.
    // The last presentation ends in the inverse of picture 0, which has the same energy, -264, as
    // the picture but does not count as restored.
    const std::string expected =
        "clean 0                  noisy 0\n"
        "presented  settled       presented  settled\n"
        "+--------+ +--------+    +--------+ +--------+\n"
        "|####....| |####....|    |####.#..| |####....|\n"
        "|....####| |....####|    |....####| |....####|\n"
        "|#.#.#.#.| |#.#.#.#.|    |#.#...#.| |#.#.#.#.|\n"
        "+--------+ +--------+    +--------+ +--------+\n"
        "clean 0: presented differs from picture 0 in 0 cells; settled into picture 0 itself\n"
        "         energy -264 presented, -264 settled\n"
        "noisy 0: presented differs from picture 0 in 2 cells; settled into picture 0 itself\n"
        "         energy -176 presented, -264 settled\n"
        "\n"
        "clean 1                  noisy 1\n"
        "presented  settled       presented  settled\n"
        "+--------+ +--------+    +--------+ +--------+\n"
        "|##..##..| |##..##..|    |##..##..| |....####|\n"
        "|..##..##| |..##..##|    |#.##..##| |####....|\n"
        "|########| |########|    |##.#####| |.#.#.#.#|\n"
        "+--------+ +--------+    +--------+ +--------+\n"
        "clean 1: presented differs from picture 1 in 0 cells; settled into picture 1 itself\n"
        "         energy -264 presented, -264 settled\n"
        "noisy 1: presented differs from picture 1 in 2 cells; settled into the inverse of "
        "picture 0\n"
        "         energy -184 presented, -264 settled\n"
        "\n"
        "restored 1 of 2 noisy pictures\n";
    TempDir dir;
    writeFile(dir / "r.txt", smallReport);
    // The second round puts a pipe behind the viewer. A shell pipeline returns the status of its
    // last command, there cat, so in that round it is the text that shows whether the viewer
    // worked.
    for (const char* to : {"", " | cat"}) {
        // COLUMNS is removed from the environment because one inherited from the shell that
        // started the tests would set a width.
        const RunResult run = runProgram(
            "/bin/sh", dir.path(), "",
            std::string("-c 'env -u COLUMNS " PAT2D_VIEW_EXE " --ascii r.txt") + to + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected) << "output" << to;
    }
}

// Runs pat2d-view --ascii r.txt in dir with standard output on a new
// terminal of the given columns, COLUMNS set to columns (unset for nullptr);
// returns what it wrote, its line ends as "\n", or sets *why.
std::string viewOnTerminal(const TempDir& dir, unsigned short terminalColumns, const char* columns,
                           std::string* why) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // The other side can be opened only after grantpt and unlockpt have succeeded.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        *why = "no terminal to open";
        return "";
    }
    // Copied at once, since ptsname returns a buffer that a later call may overwrite.
    const std::string terminal = ptsname(master);
    winsize size{};
    size.ws_row = 50;
    size.ws_col = terminalColumns;
    // Set before the child exists, so the viewer finds the right number of columns whenever it
    // asks.
    ioctl(master, TIOCSWINSZ, &size);
    // The environment, COLUMNS as asked, ready before the child starts.
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        // The equals sign is part of the prefix, so a variable whose name merely begins with
        // COLUMNS is kept.
        if (std::string(*v).rfind("COLUMNS=", 0) != 0) {
            variables.emplace_back(*v);
        }
    }
    if (columns != nullptr) {
        variables.push_back(std::string("COLUMNS=") + columns);
    }
    std::vector<char*> environment;
    environment.reserve(variables.size() + 1);
    for (std::string& v : variables) {
        // Points into the strings of variables, which must stay unchanged until execve has read
        // them.
        environment.push_back(v.data());
    }
    // execve finds the end of the list by this null pointer.
    environment.push_back(nullptr);
    const std::string exe = PAT2D_VIEW_EXE;
    const std::string folder = dir.path().string();
    // execve wants pointers to char that is not const, hence the casts; the strings are not
    // written to.
    char* const args[] = {const_cast<char*>("pat2d-view"), const_cast<char*>("--ascii"),
                          const_cast<char*>("r.txt"), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        // Starts a session of its own, so the child is cut off from the terminal that the tests
        // may be running on.
        setsid();
        const int out = open(terminal.c_str(), O_RDWR);
        // Only standard output goes to the new terminal; error messages still go where those of
        // the tests go.
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || chdir(folder.c_str()) != 0) {
            // _exit, not exit: the child is a copy of the test process and must not flush its
            // buffers or run its exit handlers. Codes 126 and 127 tell a failed setup from a
            // failed execve.
            _exit(126);
        }
        close(out);
        close(master);
        execve(exe.c_str(), args, environment.data());
        _exit(127);
    }
    std::string text;
    char buffer[4096];
    // Reads until the child has closed the terminal, which shows up as an error or as 0 depending
    // on the system; both end the loop. This has to come before waitpid, as a child with much to
    // write would block on a full terminal while the parent waited for it.
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    // Sets the reason but still returns the text, so the caller can compare what was written.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = "status " + std::to_string(status);
    }
    // A terminal turns each "\n" written to it into "\r\n" by default.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST(Pat2dView, FitsTheTerminalOrColumns) {
    // A case without a terminal must set columns, because the file branch below builds a string
    // from it. A width of 60 holds both pairs, 30 holds one, and 16 or 12 a single frame of 10.
    struct Case {
        const char* columns;  // COLUMNS, nullptr when unset
        int terminal;         // the terminal's columns; -1: output to a file
        std::size_t width;    // that the view fits
    };
    // The small report's pairs take 21 characters, side by side 46.
    const Case cases[] = {
        {nullptr, 60, 60}, {nullptr, 30, 30}, {nullptr, 16, 16}, {"30", 60, 30}, {"60", 30, 60},
        {"abc", 30, 30},   {"0", 60, 60},     {"30", -1, 30},    {"12", -1, 12}, {"x", -1, 0},
    };
    TempDir dir;
    writeFile(dir / "r.txt", smallReport);
    // The text expected in each case comes from viewText in this process at the given width, so
    // this test is about how the viewer finds its width, not about the layout.
    const ViewedReport viewed(smallReport);
    for (const Case& c : cases) {
        const std::string name = std::string(c.columns == nullptr ? "unset" : c.columns) +
                                 ", terminal " + std::to_string(c.terminal);
        std::string out;
        if (c.terminal < 0) {
            const RunResult run = runProgram(
                "/usr/bin/env", dir.path(), "",
                "COLUMNS=" + std::string(c.columns) + " " PAT2D_VIEW_EXE " --ascii r.txt");
            EXPECT_EQ(run.status, 0) << name << ": " << run.err;
            out = run.out;
        } else {
            std::string why;
            out = viewOnTerminal(dir, static_cast<unsigned short>(c.terminal), c.columns, &why);
            // A system may offer no pseudo-terminal, for example in a sandbox. That is no fault of
            // the viewer, so the rest of the test is skipped.
            if (why == "no terminal to open") {
                GTEST_SKIP() << why;
            }
            EXPECT_EQ(why, "") << name;
        }
        // Compared byte for byte, so even a difference in blanks at the end of a line fails.
        EXPECT_EQ(out, viewed.text(false, c.width)) << name;
    }
}

}  // namespace
