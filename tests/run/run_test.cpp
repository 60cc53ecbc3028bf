// Run control: the console dialogue and the random source.
#include "run/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "pat2d.h"
#include "run/random.h"
#include "support.h"

namespace {

struct DialogueCase {
    const char* name;
    const char* input;
    // A repeated digit is a question asked again after a rejected answer. In 12332 the second 3
    // comes before the second 2: the noise iterations are settled first, then the noise level.
    const char* promptOrder;  // prompts written, as digits 1 to 3
    bool complete;            // all three answers accepted
    int trainIter;
    // The accepted noise level times the accepted noise iterations: 50 and 5 give 250, 100 and 100
    // give 10000. It stays 0 when the input ends before both are accepted.
    int levelNoise;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's bytes.
void PrintTo(const DialogueCase& c, std::ostream* out) { *out << c.name; }

const DialogueCase dialogueCases[] = {
    {"OneEach", "10\n50\n5\n", "123", true, 10, 250},
    {"AllOnOneLine", "10 50 5\n", "123", true, 10, 250},
    {"NoFinalLineEnd", "10 50 5", "123", true, 10, 250},
    {"LowestValues", "1\n0\n1\n", "123", true, 1, 0},
    {"HighestValues", "20000\n100\n100\n", "123", true, 20000, 10000},
    {"IterationsOutOfRange", "0\n-5\n20001\n7\n50\n5\n", "111123", true, 7, 250},
    {"NoiseLevelAskedAgainAlone", "10 150 5 20", "1232", true, 10, 100},
    {"NoiseIterationsAskedUntilAccepted", "10 50 0 200 4", "12333", true, 10, 200},
    {"BothNoiseLoops", "10 150 0 3 40", "12332", true, 10, 120},
    {"NoiseBoundsRejected", "10 -1 101 1 101 100", "123322", true, 10, 100},
    {"LettersAfterANumber", "10abc\n50\n5\n", "1232", true, 10, 250},
    {"DecimalPoint", "10\n5.5\n7\n", "1233", true, 10, 35},
    {"BeyondThirtyTwoBits", "99999999999\n10 50 5\n", "1123", true, 10, 250},
    {"FailedReadIsNotZero", "10\nx\n3\n4\n", "1232", true, 10, 12},
    {"SignsAndBlankLines", "\n\n  +10\n\t-0\n+2\n", "123", true, 10, 0},
    {"EmptyInput", "", "1", false, 0, 0},
    {"EndsAfterTwoAnswers", "10 50", "123", false, 10, 0},
    {"EndsAfterRejectedNoiseLevel", "10 150 5", "1232", false, 10, 0},
    {"OnlyText", "abc", "11", false, 0, 0},
    {"SignAlone", "10 -", "12", false, 10, 0},
};

class DialogueTest : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(DialogueTest, AsksInOrderAndSetsParameters) {
    const DialogueCase& c = GetParam();
    // Both start at 0 because the cases that end early expect 0 for an answer that was not
    // accepted in time.
    int iterations = 0;
    int noise = 0;
    std::istringstream in(c.input);
    std::ostringstream out;

    EXPECT_EQ(userDialog(in, out, &iterations, &noise), c.complete);
    EXPECT_EQ(out.str(), prompts(c.promptOrder));
    EXPECT_EQ(iterations, c.trainIter);
    EXPECT_EQ(noise, c.levelNoise);
}

INSTANTIATE_TEST_SUITE_P(Answers, DialogueTest, ::testing::ValuesIn(dialogueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Draws 1000 raw values, seeds again and checks that randScan turns the same values into numbers
// within the bounds. For -3 to 3 the span is 7, so a raw 10 gives -3 + 10 % 7 = 0.
TEST(RandScan, MapsEachValueByRemainderIntoTheBounds) {
    const struct {
        int low;
        int high;
    } bounds[] = {{0, 1}, {0, 249}, {7, 7}, {-3, 3}};
    for (const RandSource source : {RandSource::library, RandSource::own}) {
        NeuroElement element{};
        element.choice.source = source;
        for (const auto& b : bounds) {
            randSeed(&element);
            std::vector<int> values(1000);
            for (int& v : values) {
                v = randNext(&element);
            }
            // The second seeding replays the sequence. A randScan that took more or fewer than one
            // value a call, even for the bounds 7 to 7, would fall out of step with values.
            randSeed(&element);
            for (int v : values) {
                int drawn = randScan(&element, b.low, b.high);
                ASSERT_EQ(drawn, b.low + v % (b.high - b.low + 1));
                ASSERT_GE(drawn, b.low);
                ASSERT_LE(drawn, b.high);
            }
        }
    }
}

TEST(RandSkip, TakesExactlyTheGivenNumberOfValues) {
    for (const RandSource source : {RandSource::library, RandSource::own}) {
        NeuroElement element{};
        element.choice.source = source;
        randSeed(&element);
        for (int i = 0; i < 12345; ++i) {
            randNext(&element);
        }
        // The value after 12345 single steps, which the skip of 12345 from the same seed must give
        // next.
        const int next = randNext(&element);
        randSeed(&element);
        randSkip(&element, 12345);
        EXPECT_EQ(randNext(&element), next) << (source == RandSource::own ? "own" : "library");
    }
}

// The project's own source must give the C library's values wherever that
// library is glibc, whose generator it computes.
TEST(OwnSource, GivesGlibcsValuesForEverySeed) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the C library is not glibc, so its rand() follows another generator";
#else
    // The edges of the seed's range: 0 and 1, which glibc treats alike, and the values on both
    // sides of the sign bit.
    std::vector<unsigned> seeds = {0, 1, 2, randomSeed, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    for (unsigned k = 1; k <= 300; ++k) {
        // The product reaches 4294967100 at k = 300; the added 225 takes it past 32 bits, and
        // unsigned arithmetic wraps it to 29.
        seeds.push_back(k * 14316557u + 3u * (k >> 2));  // spread over all 32 bits
    }
    for (const unsigned seed : seeds) {
        RandOwn own{};
        randOwnSeed(&own, seed);
        std::srand(seed);
        for (int i = 0; i < 1000000; ++i) {
            const int expected = std::rand();
            const int got = randOwnNext(&own);
            // A plain comparison keeps the 307 million checks cheap, and FAIL leaves the test at
            // the first difference, since later values would differ as well.
            if (got != expected) {
                FAIL() << "seed " << seed << ", value " << i << ": " << got << " instead of "
                       << expected;
            }
        }
    }
#endif
}

// A skip of n values, one after another from one seed, against stepping
// through every value: the next 31 values, the whole state, must agree.
TEST(OwnSource, SkipsLandWhereSteppingDoes) {
    // Sizes on both sides of 31 and of powers of two, skips of nothing, and long ones. They run in
    // sequence on one state, so each skip starts where the last check ended.
    const std::uint64_t sizes[] = {0,       1,       2,   3,     30,  31,   32,    33,        63,
                                   64,      65,      127, 128,   343, 1000, 4096,  65535,     65536,
                                   1000003, 5000000, 0,   12345, 250, 2500, 25000, 100000007, 7};
    for (const unsigned seed : {0u, unsigned{randomSeed}, 0xffffffffu}) {
        RandOwn skipping{};
        RandOwn stepping{};
        randOwnSeed(&skipping, seed);
        randOwnSeed(&stepping, seed);
        std::uint64_t position = 0;
        for (const std::uint64_t n : sizes) {
            randOwnSkip(&skipping, n);
            for (std::uint64_t i = 0; i < n; ++i) {
                randOwnNext(&stepping);
            }
            position += n;
            for (int i = 0; i < randDegree; ++i) {
                // The check itself takes 31 values from both sources, which keeps them level and
                // moves the start of the next skip: after the first skip of 0, the skip of 1
                // starts at position 31.
                ASSERT_EQ(randOwnNext(&skipping), randOwnNext(&stepping))
                    << "seed " << seed << ", after a skip of " << n << " to " << position;
            }
            // position counts the checked values too; it serves the failure message alone.
            position += randDegree;
        }
    }
}

}  // namespace
