// The forms of the hosts' words: whole numbers, sizes, lists and seeds read
// as people type them, and what is said of text that has none of the forms.
#include "plan/words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "plan/plan.h"

namespace {

// What a reader refuses, in words of its own: the fault's sentence without
// the field named ahead of it; empty when it refuses nothing.
template <typename Read>
std::string refusal(Read read) {
    try {
        read();
    } catch (const PlanRefused& refused) {
        const std::string& sentence = refused.fault().sentence;
        return sentence.substr(sentence.find(": ") + 2);
    }
    return "";
}

constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// ---- whole numbers -----------------------------------------------------------------

struct Whole {
    std::string text;
    bool read;
    std::int64_t value;  // when read
};

void PrintTo(const Whole& c, std::ostream* out) { *out << "'" << c.text << "'"; }

const Whole wholes[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"+7", true, 7},
    {"-7", true, -7},
    {"-0", true, 0},
    {"+0", true, 0},
    // Leading zeros mean nothing: not octal.
    {"007", true, 7},
    {"010", true, 10},
    {"-0010", true, -10},
    {"4294967295", true, 4294967295},
    {"4294967296", true, 4294967296},
    // The ends of 64 bits read exactly; past them, the nearest end.
    {"9223372036854775807", true, int64Max},
    {"-9223372036854775808", true, int64Min},
    {"9223372036854775808", true, int64Max},
    {"-9223372036854775809", true, int64Min},
    {"99999999999999999999", true, int64Max},
    {"-99999999999999999999", true, int64Min},
    {"00000000000000000000000000042", true, 42},
    {"123456789012345678901234567890", true, int64Max},
    // Anything else is no whole number.
    {"", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"--5", false, 0},
    {"+-5", false, 0},
    {"5-", false, 0},
    {"0x10", false, 0},
    {"0X1F", false, 0},
    {"1f", false, 0},
    {"0b1", false, 0},
    {"1e3", false, 0},
    {"1.0", false, 0},
    {"1,000", false, 0},
    {"1_000", false, 0},
    {" 5", false, 0},
    {"5 ", false, 0},
    {"\t5", false, 0},
    {"5\n", false, 0},
    {"- 5", false, 0},
    {std::string("5\0", 2), false, 0},
    {"\xd9\xa3", false, 0},  // ARABIC-INDIC DIGIT THREE
    {"ten", false, 0},
};

class WordsWholeTest : public ::testing::TestWithParam<Whole> {};

TEST_P(WordsWholeTest, ReadsDecimalDigitsOnly) {
    const Whole& c = GetParam();
    std::int64_t value = 12345;
    const std::string problem = refusal([&] { value = wordsWhole(c.text, PlanField::seed); });
    ASSERT_EQ(problem.empty(), c.read) << problem;
    if (c.read) {
        EXPECT_EQ(value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, WordsWholeTest, ::testing::ValuesIn(wholes));

// Text that is no whole number is named with the field's range.
TEST(WordsNotWhole, QuotesTheTextAndTheRange) {
    const struct {
        const char* text;
        PlanField field;
        const char* sentence;
    } cases[] = {
        {"ten", PlanField::iterations, "'ten' is not a whole number (1 to 20000)"},
        {"", PlanField::noiseLevel, "'' is not a whole number (0 to 100)"},
        {"0x1", PlanField::noiseIterations, "'0x1' is not a whole number (1 to 100)"},
        {"-", PlanField::seed, "'-' is not a whole number (0 to 4294967295)"},
        {"1.5", PlanField::randomPictures, "'1.5' is not a whole number (1 to 4000)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal([&] { wordsWhole(c.text, c.field); }), c.sentence);
    }
}

// ---- real numbers ------------------------------------------------------------------

struct Real {
    std::string text;
    bool read;
    double value;  // when read
};

void PrintTo(const Real& c, std::ostream* out) { *out << "'" << c.text << "'"; }

const double infinity = std::numeric_limits<double>::infinity();

const Real reals[] = {
    {"0.5", true, 0.5},
    {".5", true, 0.5},
    {"5.", true, 5},
    {"2", true, 2},
    {"-1", true, -1},
    {"+1.25", true, 1.25},
    // The scientific forms, with either letter and a signed exponent.
    {"5e-1", true, 0.5},
    {"1E0", true, 1},
    {"1e-7", true, 1e-7},
    {"2.5e+3", true, 2500},
    {".5E1", true, 5},
    {"1e9", true, 1e9},
    // Past the double's range: infinite, for the limits to refuse.
    {"1e999", true, infinity},
    {"-1e999", true, -infinity},
    // Anything else is no number.
    {"", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {"e5", false, 0},
    {".e5", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"1e1.5", false, 0},
    {"1.2.3", false, 0},
    {"inf", false, 0},
    {"nan", false, 0},
    {"0x1p3", false, 0},
    {" 1", false, 0},
    {"1 ", false, 0},
    {"1,5", false, 0},
    {"warm", false, 0},
};

class WordsRealTest : public ::testing::TestWithParam<Real> {};

TEST_P(WordsRealTest, ReadsDecimalAndScientificForms) {
    const Real& c = GetParam();
    double value = 12345;
    const std::string problem = refusal([&] { value = wordsReal(c.text, PlanField::temperature); });
    ASSERT_EQ(problem.empty(), c.read) << problem;
    EXPECT_EQ(value, c.read ? c.value : 12345);
}

INSTANTIATE_TEST_SUITE_P(Forms, WordsRealTest, ::testing::ValuesIn(reals));

// A value past its limit is quoted as it was given, in the fewest digits that
// read back as it, never rounded into the range.
TEST(PlanRealExact, QuotesTheValueAsGiven) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {10, "10"},
        {10.0000001, "10.0000001"},
        {1e9, "1e9"},
        {1e-7, "1e-7"},
        {-2.5e-7, "-2.5e-7"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1234567, "1234567"},
        {12345678, "1.2345678e7"},
        {0.00001, "0.00001"},
        {-1, "-1"},
        {infinity, "inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(planRealExact(c.value), c.text);
        if (std::isfinite(c.value)) {
            EXPECT_EQ(wordsReal(c.text, PlanField::temperature), c.value)
                << c.text << " reads back as the value";
        }
    }
}

// ---- sizes ------------------------------------------------------------------------------

struct Size {
    const char* text;
    bool read;
    std::int64_t rows;  // when read
    std::int64_t columns;
};

void PrintTo(const Size& c, std::ostream* out) { *out << "'" << c.text << "'"; }

const Size sizes[] = {
    {"28x28", true, 28, 28},
    {"1x1", true, 1, 1},
    {"128x128", true, 128, 128},
    {"25x10", true, 25, 10},
    {"007x03", true, 7, 3},
    // The form only: a size without cells, or past the neurons, is the plan's to refuse.
    {"0x5", true, 0, 5},
    {"200x100", true, 200, 100},
    {"999999999x999999999", true, 999999999, 999999999},
    // Ten digits or more are no size.
    {"1234567890x1", false, 0, 0},
    {"1x0000000001", false, 0, 0},
    {"", false, 0, 0},
    {"x", false, 0, 0},
    {"28", false, 0, 0},
    {"28x", false, 0, 0},
    {"x28", false, 0, 0},
    {"28X28", false, 0, 0},
    {"28*28", false, 0, 0},
    {"28x28x2", false, 0, 0},
    {"-1x5", false, 0, 0},
    {"+1x5", false, 0, 0},
    {"1x-5", false, 0, 0},
    {" 28x28", false, 0, 0},
    {"28 x 28", false, 0, 0},
    {"28x28 ", false, 0, 0},
    {"2.5x4", false, 0, 0},
    {"0x10x", false, 0, 0},
};

class WordsSizeTest : public ::testing::TestWithParam<Size> {};

TEST_P(WordsSizeTest, ReadsRowsByColumns) {
    const Size& c = GetParam();
    PlanSize size{-1, -1};
    const std::string problem = refusal([&] { size = wordsSize(c.text); });
    ASSERT_EQ(problem.empty(), c.read) << problem;
    if (c.read) {
        EXPECT_EQ(size.rows, c.rows);
        EXPECT_EQ(size.columns, c.columns);
    } else {
        EXPECT_EQ(problem,
                  "'" + std::string(c.text) + "' is not a size RxC, rows x columns (as 28x28)");
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, WordsSizeTest, ::testing::ValuesIn(sizes));

// ---- lists ------------------------------------------------------------------------------

struct ListRead {
    const char* text;
    PlanList list;
};

void PrintTo(const ListRead& c, std::ostream* out) { *out << "'" << c.text << "'"; }

const ListRead listsRead[] = {
    {"5", {{5, 5, 1}}},
    {"1:10", {{1, 10, 1}}},
    {"0:100:5", {{0, 100, 5}}},
    {"0:100:5,90", {{0, 100, 5}, {90, 90, 1}}},
    {"1,2,3", {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}}},
    {"007:010:02", {{7, 10, 2}}},
    {"+3:-3", {{3, -3, 1}}},
    // The form only: the plan refuses what runs backwards, a step of 0,
    // values past the range.
    {"10:1", {{10, 1, 1}}},
    {"1:10:0", {{1, 10, 0}}},
    {"-5:-1:-2", {{-5, -1, -2}}},
    {"99999999999999999999", {{int64Max, int64Max, 1}}},
    {"-9223372036854775808:9223372036854775807", {{int64Min, int64Max, 1}}},
};

class WordsListReadTest : public ::testing::TestWithParam<ListRead> {};

TEST_P(WordsListReadTest, ReadsEveryItem) {
    const ListRead& c = GetParam();
    const PlanList list = wordsList(c.text, PlanField::iterations);
    ASSERT_EQ(list.size(), c.list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(list[k].first, c.list[k].first) << k;
        EXPECT_EQ(list[k].last, c.list[k].last) << k;
        EXPECT_EQ(list[k].step, c.list[k].step) << k;
    }
}

// A list written as it is read reads back as the same list.
TEST_P(WordsListReadTest, ReadsBackWhatItWrites) {
    const PlanList& written = GetParam().list;
    const std::string text = wordsListText(written);
    PlanList list;
    list = wordsList(text, PlanField::noiseLevel);
    ASSERT_EQ(list.size(), written.size()) << text;
    for (std::size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(list[k].first, written[k].first) << text;
        EXPECT_EQ(list[k].last, written[k].last) << text;
        EXPECT_EQ(list[k].step, written[k].step) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, WordsListReadTest, ::testing::ValuesIn(listsRead));

// The shortest text: a single value alone, a step only where it is not 1.
TEST(WordsListText, WritesTheShortestForm) {
    const struct {
        PlanList list;
        const char* text;
    } cases[] = {
        {{{5, 5, 1}}, "5"},     {{{1, 10, 1}}, "1:10"}, {{{0, 100, 5}, {90, 90, 1}}, "0:100:5,90"},
        {{{5, 5, 2}}, "5:5:2"}, {{{-3, -3, 1}}, "-3"},  {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordsListText(c.list), c.text);
    }
}

struct ListFault {
    const char* text;
    PlanField field;
    const char* problem;
};

void PrintTo(const ListFault& c, std::ostream* out) { *out << "'" << c.text << "'"; }

const ListFault listFaults[] = {
    // The shape of an item.
    {"", PlanField::iterations, "'' in '' is not a number, FIRST:LAST or FIRST:LAST:STEP"},
    {"1,,2", PlanField::iterations, "'' in '1,,2' is not a number, FIRST:LAST or FIRST:LAST:STEP"},
    {"1,", PlanField::iterations, "'' in '1,' is not a number, FIRST:LAST or FIRST:LAST:STEP"},
    {",1", PlanField::iterations, "'' in ',1' is not a number, FIRST:LAST or FIRST:LAST:STEP"},
    {"1:2:3:4", PlanField::iterations,
     "'1:2:3:4' in '1:2:3:4' is not a number, FIRST:LAST or FIRST:LAST:STEP"},
    {"5,1:2:3:4:5", PlanField::noiseLevel,
     "'1:2:3:4:5' in '5,1:2:3:4:5' is not a number, FIRST:LAST or FIRST:LAST:STEP"},
    // A value that is no whole number, with the field's range.
    {"a", PlanField::iterations, "'a' is not a whole number (1 to 20000) in 'a'"},
    {"1:", PlanField::iterations, "'' is not a whole number (1 to 20000) in '1:'"},
    {":5", PlanField::iterations, "'' is not a whole number (1 to 20000) in ':5'"},
    {"1:x", PlanField::noiseIterations, "'x' is not a whole number (1 to 100) in '1:x'"},
    {"1.5", PlanField::noiseLevel, "'1.5' is not a whole number (0 to 100) in '1.5'"},
    {"0x10", PlanField::noiseLevel, "'0x10' is not a whole number (0 to 100) in '0x10'"},
    {"1, 2", PlanField::randomPictures, "' 2' is not a whole number (1 to 4000) in '1, 2'"},
    {"1,2,three", PlanField::randomPictures,
     "'three' is not a whole number (1 to 4000) in '1,2,three'"},
    // A step that is no whole number: its range runs from 1.
    {"1:5:x", PlanField::iterations, "step 'x' is not a whole number (1 to 20000) in '1:5:x'"},
    {"1:5:", PlanField::iterations, "step '' is not a whole number (1 to 20000) in '1:5:'"},
    {"0:100:2.5", PlanField::noiseLevel,
     "step '2.5' is not a whole number (1 to 100) in '0:100:2.5'"},
    {"1:9:+", PlanField::randomPictures, "step '+' is not a whole number (1 to 4000) in '1:9:+'"},
};

class WordsListFaultTest : public ::testing::TestWithParam<ListFault> {};

TEST_P(WordsListFaultTest, SaysWhatIsWrong) {
    const ListFault& c = GetParam();
    EXPECT_EQ(refusal([&] { wordsList(c.text, c.field); }), c.problem);
}

INSTANTIATE_TEST_SUITE_P(Forms, WordsListFaultTest, ::testing::ValuesIn(listFaults));

// ---- seeds ------------------------------------------------------------------------------

struct Seeds {
    const char* text;
    bool read;
    std::int64_t first;  // when read
    std::int64_t last;
    const char* problem;  // when not
};

void PrintTo(const Seeds& c, std::ostream* out) { *out << "'" << c.text << "'"; }

const Seeds seeds[] = {
    {"7", true, 7, 7, ""},
    {"1:100", true, 1, 100, ""},
    {"0:4294967295", true, 0, 4294967295, ""},
    {"007:010", true, 7, 10, ""},
    // The form only: the plan refuses seeds past the range or backwards.
    {"5:4", true, 5, 4, ""},
    {"-1", true, -1, -1, ""},
    {"1:99999999999999999999", true, 1, int64Max, ""},
    {"1:2:3", false, 0, 0, "seeds '1:2:3' are not FIRST:LAST"},
    {"::", false, 0, 0, "seeds '::' are not FIRST:LAST"},
    {"", false, 0, 0, "seed '' is not a whole number (0 to 4294967295)"},
    {"a:5", false, 0, 0, "seed 'a' is not a whole number (0 to 4294967295)"},
    {"1:", false, 0, 0, "seed '' is not a whole number (0 to 4294967295)"},
    {":1", false, 0, 0, "seed '' is not a whole number (0 to 4294967295)"},
    {"1:0x2", false, 0, 0, "seed '0x2' is not a whole number (0 to 4294967295)"},
    {"1,5", false, 0, 0, "seed '1,5' is not a whole number (0 to 4294967295)"},
};

class WordsSeedsTest : public ::testing::TestWithParam<Seeds> {};

TEST_P(WordsSeedsTest, ReadsFirstAndLast) {
    const Seeds& c = GetParam();
    std::int64_t first = -2;
    std::int64_t last = -2;
    const std::string problem = refusal([&] { wordsSeeds(c.text, &first, &last); });
    ASSERT_EQ(problem.empty(), c.read) << problem;
    if (c.read) {
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    } else {
        EXPECT_EQ(problem, c.problem);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, WordsSeedsTest, ::testing::ValuesIn(seeds));

}  // namespace
