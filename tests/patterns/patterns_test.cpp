// Pattern sets: the stored table, the bipolar encoding and the noisy copies.
#include "patterns/patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pat2d.h"
#include "run/random.h"
#include "support.h"

namespace {

// A record of pat2d's choices with pattern sets for the six pictures.
struct Patterns : ::testing::Test {
    Patterns() {
        element.choice = pat2dChoices();
        patReserve(&element);
    }
    ~Patterns() override { freeElement(&element); }
    // The destructor frees what element holds, so a copy would free the same sets twice, and its
    // two references would still point into the original.
    Patterns(const Patterns&) = delete;
    Patterns& operator=(const Patterns&) = delete;

    void encodeAll() {
        for (int p = 0; p < pictureCount; ++p) {
            patEncode(&element, p);
        }
    }

    NeuroElement element{};
    // References to the pointers, not copies: member initializers run before the constructor's
    // patReserve, and the random-picture test reserves again, so a copied pointer would miss both.
    int*& inputStd = element.inputStd;
    int*& inputTest = element.inputTest;
};

TEST_F(Patterns, EncodingEveryPictureHasItsCountOfPlusOnes) {
    const int plusOnes[pictureCount] = {99, 130, 125, 150, 126, 146};
    encodeAll();
    for (int p = 0; p < pictureCount; ++p) {
        const int* v = inputStd + p * cellCount;
        EXPECT_EQ(std::count(v, v + cellCount, 1), plusOnes[p]) << "picture " << p;
        EXPECT_EQ(std::count(v, v + cellCount, -1), cellCount - plusOnes[p]) << "picture " << p;
    }
    // No noise has been added yet, so the set to be presented must equal the stored one.
    EXPECT_TRUE(std::equal(inputStd, inputStd + pictureCount * cellCount, inputTest));
}

TEST_F(Patterns, EncodingLaysOutCellsRowByRow) {
    encodeAll();
    for (int c = 0; c < columnCount; ++c) {
        EXPECT_EQ(inputStd[cellCount + c], 1);        // picture 1, row 0
        EXPECT_EQ(inputStd[cellCount + 10 + c], -1);  // picture 1, row 1
    }
    // Picture 0 follows its stripe rule except at row 24, column 0.
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            // In C++ the remainder of a negative number is not positive, so 5 is added before the
            // second remainder: row 3, column 0 gives -3, then 2, a -1 cell; row 4, column 0 gives
            // -4, then 1, a +1 cell.
            int rule = ((c - r) % 5 + 5) % 5 <= 1 ? 1 : -1;
            int expected = (r == 24 && c == 0) ? -1 : rule;
            EXPECT_EQ(inputStd[r * columnCount + c], expected) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(inputStd[5 * cellCount + 249], -1);  // picture 5, row 24 "0000110000", column 9
    EXPECT_EQ(inputStd[5 * cellCount + 245], 1);
}

TEST(DepthFunc, SignOfTheCodeAboveZero) {
    const struct {
        char pixel;
        int value;
    } cases[] = {{'1', 1}, {'0', -1}, {'9', 1}, {'/', -1}, {' ', -1}, {'\x80', -1}, {'\xff', -1}};
    // '/' is the code just below '0'. Where char is signed, the last two codes are -128 and -1, so
    // they too lie below '0'.
    for (auto c : cases) {
        EXPECT_EQ(depthFunc(&c.pixel), c.value) << "code " << int(c.pixel);
    }
}

TEST_F(Patterns, NoiseCountIsLevelNoisePercentOfTheCellsRoundedDown) {
    const struct {
        int levelNoise;
        int count;
    } cases[] = {{0, 0}, {1, 2}, {3, 7}, {100, 250}, {73 * 22, 4015}, {100 * 100, 25000}};
    for (auto c : cases) {
        element.levelNoise = c.levelNoise;
        EXPECT_EQ(patNoiseCount(&element), c.count) << "levelNoise " << c.levelNoise;
    }
}

TEST_F(Patterns, NoiseDrawsCellThenSignForEachPictureInTurn) {
    for (int level : {0, 1, 40, 10000}) {
        element.levelNoise = level;
        const int draws = patNoiseCount(&element);

        // What the draws must give, replayed from the generator itself.
        int expected[pictureCount * cellCount];
        // The replay and the real run share one std::rand sequence, so each starts from its own
        // seeding. Encoding all pictures first here, but one at a time below, matches only if
        // patEncode draws nothing.
        std::srand(randomSeed);
        encodeAll();
        std::memcpy(expected, inputStd, sizeof expected);
        for (int p = 0; p < pictureCount; ++p) {
            for (int n = 0; n < draws; ++n) {
                // The cell is drawn in a statement of its own: inside the assignment below, C++17
                // would evaluate the sign's draw first. A cell may be drawn again, and the last
                // sign stays.
                int cell = std::rand() % cellCount;
                expected[p * cellCount + cell] = std::rand() % 2 == 1 ? 1 : -1;
            }
        }
        // The value after the last noise draw shows how many were taken: at level 40, 100 draws
        // for each of 6 pictures use 1200 values, so this is the 1201st.
        const int next = std::rand();

        randSeed(&element);
        for (int p = 0; p < pictureCount; ++p) {
            patEncode(&element, p);
            patNoise(&element, p);
        }
        SCOPED_TRACE(level);
        EXPECT_TRUE(std::equal(expected, expected + pictureCount * cellCount, inputTest));
        EXPECT_EQ(std::rand(), next) << "the noise took another number of values";
        // Encoding again must reproduce the stored set as it stood after the noise, which shows
        // that patNoise changed only the other one.
        int clean[pictureCount * cellCount];
        std::memcpy(clean, inputStd, sizeof clean);
        encodeAll();
        EXPECT_TRUE(std::equal(clean, clean + pictureCount * cellCount, inputStd));
    }
}

// Random pictures: K * 250 values, picture 0 and cell 0 first, a 1 for +1;
// then each picture's noise, as for the table. The same seed gives the same
// pictures, and progInit opens no report when none is named.
TEST_F(Patterns, RandomPicturesTakeAllTheirValuesBeforeTheNoise) {
    constexpr int count = 7;
    element.levelNoise = 6;
    const int draws = patNoiseCount(&element);
    std::vector<int> clean(count * cellCount);
    std::srand(99);
    for (int& cell : clean) {
        cell = std::rand() % 2 == 1 ? 1 : -1;
    }
    std::vector<int> noisy = clean;
    for (int p = 0; p < count; ++p) {
        for (int n = 0; n < draws; ++n) {
            const int cell = std::rand() % cellCount;
            noisy[p * cellCount + cell] = std::rand() % 2 == 1 ? 1 : -1;
        }
    }
    const int next = std::rand();

    element.choice.report = nullptr;
    element.choice.patternCount = count;
    element.choice.patternRandom = true;
    // The constructor reserved for six pictures, so the sets are reserved anew for seven before
    // progInit fills them.
    patReserve(&element);
    // The second round starts with sets already filled and must still give the same result from
    // the same seed.
    for (int round = 0; round < 2; ++round) {
        element.answers.seed = 99;
        randSeed(&element);
        progInit(&element);
        EXPECT_TRUE(std::equal(clean.begin(), clean.end(), inputStd)) << "round " << round;
        EXPECT_TRUE(std::equal(noisy.begin(), noisy.end(), inputTest)) << "round " << round;
        EXPECT_EQ(std::rand(), next) << "the pictures and noise took another number of values";
    }
}

}  // namespace
