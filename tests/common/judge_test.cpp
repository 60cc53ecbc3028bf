// Judging states against the stored pictures: verdicts, outcomes, overlap and
// energy, as every tool reports them.
#include "common/judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "support.h"

namespace {

class JudgeTest : public TrainedTable {};

TEST_F(JudgeTest, ClassifiesStoredInverseAndSpurious) {
    int state[cellCount];
    const int* picture2 = element.inputStd + 2 * cellCount;

    std::copy(picture2, picture2 + cellCount, state);
    Verdict v = judgeVerdict(&element, state);
    EXPECT_EQ(v.kind, JudgeKind::stored);
    EXPECT_EQ(v.picture, 2);

    std::transform(picture2, picture2 + cellCount, state, [](int s) { return -s; });
    v = judgeVerdict(&element, state);
    EXPECT_EQ(v.kind, JudgeKind::inverse);
    EXPECT_EQ(v.picture, 2);

    state[0] = -state[0];  // inverse of picture 2 with one cell back
    v = judgeVerdict(&element, state);
    EXPECT_EQ(v.kind, JudgeKind::spurious);
    EXPECT_EQ(v.picture, 2);
    EXPECT_TRUE(v.inverse);
    EXPECT_EQ(v.distance, 1);

    std::copy(picture2, picture2 + cellCount, state);
    for (int i = 0; i < 3; ++i) {
        state[i * 40] = -state[i * 40];
    }
    v = judgeVerdict(&element, state);
    EXPECT_EQ(v.kind, JudgeKind::spurious);
    EXPECT_EQ(v.picture, 2);
    EXPECT_FALSE(v.inverse);
    EXPECT_EQ(v.distance, 3);
}

// A picture file may hold a picture twice (a report's clean grids do): the
// presented one is named first, and so a recall that kept it is restored.
TEST_F(JudgeTest, PresentedPictureWinsOverItsDuplicate) {
    std::vector<int> pictures(3 * cellCount);
    for (int i = 0; i < cellCount; ++i) {
        pictures[i] = element.inputStd[2 * cellCount + i];  // picture 2 of the table
        pictures[cellCount + i] = pictures[i];              // again
        pictures[2 * cellCount + i] = -element.inputStd[2 * cellCount + i];  // its inverse
    }
    element.choice.patternChosen = pictures.data();
    element.choice.patternCount = 3;
    for (int p = 0; p < 3; ++p) {
        patEncode(&element, p);
    }
    const int* state = pictures.data();
    EXPECT_EQ(judgeVerdict(&element, state).picture, 0) << "without a presented picture, the first";
    const Verdict v = judgeVerdict(&element, state, 1);
    EXPECT_EQ(v.kind, JudgeKind::stored);
    EXPECT_EQ(v.picture, 1);
    EXPECT_EQ(judgeOutcome(v, 1), JudgeOutcome::restored);
    EXPECT_EQ(judgeVerdict(&element, state, 2).kind, JudgeKind::inverse);
    EXPECT_EQ(judgeOutcome(judgeVerdict(&element, state, 2), 2), JudgeOutcome::inverse);
    EXPECT_EQ(judgeLabel(&element, 3), "noisy 0");
    EXPECT_EQ(judgePresentations(&element), 6);
}

TEST_F(JudgeTest, EnergyOfTheCheckerboardWorkedOutByHand) {
    // With w(i, j) = sum over p of x_p(i) x_p(j) off the diagonal,
    // E(x) = -1/2 * sum over p of (o_p^2 - 250), o_p the overlap of x with
    // picture p. The checkerboard (picture 2) has overlap 250 with itself, -2
    // with the row stripes (picture 1: row 24 of both is "1010101010"
    // against "1111111111"), and 0 with the other four pictures, so
    // E = -1/2 * ((62500 - 250) + (4 - 250) + 4 * (0 - 250)) = -30502.
    EXPECT_EQ(judgeEnergy(&element, element.inputStd + 2 * cellCount), -30502);
    int inverse[cellCount];
    std::transform(element.inputStd + 2 * cellCount, element.inputStd + 3 * cellCount, inverse,
                   [](int s) { return -s; });
    EXPECT_EQ(judgeEnergy(&element, inverse), -30502);
}

TEST_F(JudgeTest, OverlapCountsAgreeingMinusDifferingCells) {
    const int* picture2 = judgePicture(&element, 2);
    EXPECT_EQ(judgeOverlap(picture2, picture2), cellCount);
    int state[cellCount];
    std::transform(picture2, picture2 + cellCount, state, [](int s) { return -s; });
    EXPECT_EQ(judgeOverlap(state, picture2), -cellCount);
    state[7] = -state[7];
    EXPECT_EQ(judgeOverlap(state, picture2), -cellCount + 2);
    // Overlap and distance are two views of the same count.
    for (int q = 0; q < pictureCount; ++q) {
        EXPECT_EQ(judgeOverlap(state, judgePicture(&element, q)),
                  cellCount - 2 * judgeDistance(state, judgePicture(&element, q)));
    }
}

TEST_F(JudgeTest, OutcomeOfARecallOfPictureThree) {
    struct Case {
        JudgeKind kind;
        int picture;
        JudgeOutcome outcome;
        const char* words;
    };
    const Case cases[] = {
        {JudgeKind::stored, 3, JudgeOutcome::restored, "picture 3 itself"},
        {JudgeKind::inverse, 3, JudgeOutcome::inverse, "the inverse of picture 3"},
        {JudgeKind::stored, 1, JudgeOutcome::other, "picture 1 itself"},
        {JudgeKind::inverse, 5, JudgeOutcome::other, "the inverse of picture 5"},
        {JudgeKind::spurious, 3, JudgeOutcome::spurious, "a spurious state, 1 cell from picture 3"},
    };
    for (const Case& c : cases) {
        const Verdict v{c.kind, c.picture, false, c.kind == JudgeKind::spurious ? 1 : 0};
        EXPECT_EQ(judgeOutcome(v, 3), c.outcome) << c.words;
        EXPECT_EQ(judgeVerdictText(v), c.words);
    }
}

TEST(JudgeLabel, NamesCleanThenNoisyPresentations) {
    NeuroElement element{};
    EXPECT_EQ(judgeLabel(&element, 0), "clean 0");
    EXPECT_EQ(judgeLabel(&element, 5), "clean 5");
    EXPECT_EQ(judgeLabel(&element, 6), "noisy 0");
    EXPECT_EQ(judgeLabel(&element, 11), "noisy 5");
}

// The bit-packed judging gives the plain one's verdicts and distances: for
// the stored pictures themselves, their inverses, states a few cells from
// one, and random states, at pat2d's 250 cells and at sizes on and off a
// 64-cell word; a cell other than +1 and -1 leaves it to the plain loops.
TEST(JudgeBits, PackedVerdictsAndDistancesAreThePlainOnes) {
    for (const int side : {0, 8, 9, 33}) {
        SCOPED_TRACE("side " + std::to_string(side));
        NeuroElement element{};
        element.rows = side;
        element.columns = side;
        initialSize(&element);
        const int cells = element.count;
        constexpr int pictures = 7;
        element.choice.patternCount = pictures;
        std::srand(3);
        std::vector<int> stored(static_cast<std::size_t>(pictures) * cells);
        for (int& cell : stored) {
            cell = std::rand() % 2 * 2 - 1;
        }
        std::copy(stored.begin() + 2 * cells, stored.begin() + 3 * cells,
                  stored.begin() + 5 * cells);  // picture 5 repeats picture 2
        element.inputStd = stored.data();
        JudgeBits bits;
        judgePack(&bits, &element);
        std::vector<std::vector<int>> states;
        for (int p = 0; p < pictures; ++p) {
            std::vector<int> state(judgePicture(&element, p), judgePicture(&element, p) + cells);
            states.push_back(state);
            for (int& cell : state) {
                cell = -cell;
            }
            states.push_back(state);
            for (int i = 0; i < cells; i += 17) {
                state[i] = -state[i];
            }
            states.push_back(state);
            for (int& cell : state) {
                cell = std::rand() % 2 * 2 - 1;
            }
            states.push_back(state);
        }
        for (std::size_t n = 0; n < states.size(); ++n) {
            const int* state = states[n].data();
            ASSERT_TRUE(judgePackState(&bits, state)) << "state " << n;
            for (const int own : {-1, 5, static_cast<int>(n % pictures)}) {
                const Verdict plain = judgeVerdict(&element, state, own);
                const Verdict packed = judgePackedVerdict(bits, own);
                EXPECT_EQ(packed.kind, plain.kind) << "state " << n << " own " << own;
                EXPECT_EQ(packed.picture, plain.picture) << "state " << n << " own " << own;
                EXPECT_EQ(packed.inverse, plain.inverse) << "state " << n << " own " << own;
                EXPECT_EQ(packed.distance, plain.distance) << "state " << n << " own " << own;
            }
            for (int own = 0; own < pictures; ++own) {
                EXPECT_EQ(judgePackedNearestOwn(bits, own), judgeNearestOwn(&element, state, own))
                    << "state " << n << " own " << own;
            }
            for (int p = 0; p < pictures; ++p) {
                EXPECT_EQ(judgePackedDistance(bits, p),
                          judgeDistance(state, judgePicture(&element, p), cells))
                    << "state " << n << " picture " << p;
            }
        }
        states[0][cells - 1] = 0;
        EXPECT_FALSE(judgePackState(&bits, states[0].data()));
        stored[3 * cells + 1] = 2;
        judgePack(&bits, &element);
        EXPECT_FALSE(judgePackState(&bits, states[1].data()));
        element.inputStd = nullptr;
    }
}

// A state at a temperature counts as kept when it lies strictly nearer its
// own picture than any other picture and any inverse, its own included: on
// 8 cells, x0 all +1, x1 its first half +1, x2 a copy of x1.
TEST(JudgeNearestOwn, StrictlyNearerThanEveryOtherPictureAndInverse) {
    NeuroElement element{};
    element.rows = 1;
    element.columns = 8;
    initialSize(&element);
    element.choice.patternCount = 3;
    std::vector<int> stored = {1,  1,  1,  1,  1, 1, 1, 1, 1,  1,  1,  1,
                               -1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1};
    element.inputStd = stored.data();
    const struct {
        const char* what;
        std::vector<int> state;
        int own;
        bool nearest;
    } cases[] = {
        {"x0 with a cell flipped", {1, 1, 1, 1, 1, 1, 1, -1}, 0, true},
        {"x0 itself", {1, 1, 1, 1, 1, 1, 1, 1}, 0, true},
        {"halfway between x0 and x1", {1, 1, 1, 1, 1, 1, -1, -1}, 0, false},
        {"as near x0 as its inverse", {1, 1, 1, 1, -1, -1, -1, -1}, 0, false},
        {"nearer the inverse of x0", {-1, -1, -1, -1, -1, 1, 1, 1}, 0, false},
        {"nearest x1, which x2 repeats", {1, 1, 1, 1, -1, -1, -1, -1}, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judgeNearestOwn(&element, c.state.data(), c.own), c.nearest) << c.what;
    }
    element.inputStd = nullptr;
}

// The words of a hot recall's end name the nearest picture or inverse and
// the overlap with it, exact matches included.
TEST(JudgeNearestText, NamesThePictureAndTheOverlap) {
    EXPECT_EQ(judgeNearestText({JudgeKind::spurious, 2, false, 8}, 250),
              "ended nearest picture 2, overlap 0.936");
    EXPECT_EQ(judgeNearestText({JudgeKind::spurious, 4, true, 1}, 250),
              "ended nearest the inverse of picture 4, overlap 0.992");
    EXPECT_EQ(judgeNearestText({JudgeKind::stored, 1, false, 0}, 250),
              "ended nearest picture 1, overlap 1.000");
    EXPECT_EQ(judgeNearestText({JudgeKind::inverse, 0, false, 0}, 4096),
              "ended nearest the inverse of picture 0, overlap 1.000");
}

// Judging takes the pictures in bits that Hebb's training kept for the
// fields, and only while they are the pictures stored: after another rule
// has trained on other pictures in the same record, it packs those.
TEST(JudgeBits, TakeTrainingsPicturesOnlyWhileTheyAreTheOnesStored) {
    NeuroElement element{};
    element.choice.patternCount = 6;
    initialElement(&element);
    patReserve(&element);
    const std::vector<int> first = randomPictures(6, 1);
    const std::vector<int> second = randomPictures(6, 2);
    for (const auto& [rule, pictures] :
         {std::pair{namedRule("hebb"), &first}, std::pair{namedRule("storkey"), &second}}) {
        element.answers.rule = rule;
        element.choice.patternChosen = pictures->data();
        for (int p = 0; p < 6; ++p) {
            patEncode(&element, p);
        }
        patTrainNet(&element);
        JudgeBits bits;
        judgePack(&bits, &element);
        EXPECT_EQ(bits.pictures == element.pictureBits.get(), rule == namedRule("hebb"));
        ASSERT_TRUE(judgePackState(&bits, judgePicture(&element, 2)));
        const Verdict verdict = judgePackedVerdict(bits, 2);
        EXPECT_EQ(verdict.kind, JudgeKind::stored);
        EXPECT_EQ(verdict.picture, 2);
    }
    freeElement(&element);
}

}  // namespace
