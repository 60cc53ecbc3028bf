// The continuous network: one step against the update written out, the
// energy and the attention over whole recalls, the held cells of a partial
// cue, and how a recall ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "network/network.h"
#include "network/rules.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "plan/rule.h"
#include "run/random.h"
#include "support.h"

namespace {

const RuleRow* continuous() { return ruleNamed("continuous"); }

// A record of pat2d's size trained under the continuous rule on pictures.
class ContinuousTest : public ::testing::Test {
protected:
    void train(const std::vector<int>& pictures, double beta, int steps = 0) {
        element.answers.update = UpdateOrder::sync;
        element.answers.beta = beta;
        element.answers.steps = steps;
        trainOn(&element, continuous(), 2, pictures);
    }
    void TearDown() override {
        if (element.state != nullptr) {
            freeElement(&element);
        }
    }

    NeuroElement element{};
};

// What a watch saw of every step of a recall.
struct Walk {
    std::vector<double> energy;     // as presented, then after each step
    std::vector<double> attention;  // the sum of the weights at each of those
    std::vector<std::vector<double>> values;
};

void seeState(Walk* walk, const NeuroElement* e) {
    walk->energy.push_back(processRealEnergy(e));
    const double* p = processAttention(e);
    double sum = 0;
    for (int mu = 0; mu < e->choice.patternCount; ++mu) {
        sum += p[mu];
    }
    walk->attention.push_back(sum);
    walk->values.emplace_back(processValues(e), processValues(e) + e->count);
}

// Recalls vector on the trained record, watching every step.
Walk recall(NeuroElement* element, std::vector<int> vector) {
    Walk walk;
    RecallWatch watch{};
    watch.context = &walk;
    watch.presented = [](void* c, const NeuroElement* e) { seeState(static_cast<Walk*>(c), e); };
    watch.changed = [](void*, const NeuroElement*, int) { ADD_FAILURE() << "a neuron alone"; };
    watch.settled = [](void*, const NeuroElement*) {};
    watch.stepped = [](void* c, const NeuroElement* e) { seeState(static_cast<Walk*>(c), e); };
    processPattern(element, vector.data(), RunCall{&watch, nullptr});
    return walk;
}

// pat2d's six pictures, back to back.
std::vector<int> pat2dPictures() {
    std::vector<int> pictures;
    for (int p = 0; p < pictureCount; ++p) {
        for (int r = 0; r < rowCount; ++r) {
            for (const char c : patternDefined[p][r]) {
                pictures.push_back(c == '1' ? 1 : -1);
            }
        }
    }
    return pictures;
}

TEST_F(ContinuousTest, OneStepIsTheSoftmaxOfTheScoresWrittenOut) {
    const std::vector<int> pictures = randomPictures(40, 5);
    const double beta = 0.03;
    train(pictures, beta, 1);
    std::vector<int> cue(pictures.begin(), pictures.begin() + cellCount);
    for (int i = 0; i < cellCount; i += 3) {
        cue[i] = -cue[i];
    }
    const Walk walk = recall(&element, cue);
    ASSERT_EQ(walk.values.size(), 2U);
    // xi' = sum over mu of x_mu softmax(beta x_mu . xi), in long double.
    std::vector<long double> score(40);
    long double top = -1e300L;
    for (int mu = 0; mu < 40; ++mu) {
        score[mu] = 0;
        for (int i = 0; i < cellCount; ++i) {
            score[mu] += pictures[mu * cellCount + i] * cue[i];
        }
        top = std::max(top, score[mu]);
    }
    long double sum = 0;
    for (int mu = 0; mu < 40; ++mu) {
        sum += std::exp(beta * (score[mu] - top));
    }
    for (int i = 0; i < cellCount; ++i) {
        long double value = 0;
        for (int mu = 0; mu < 40; ++mu) {
            value += pictures[mu * cellCount + i] * std::exp(beta * (score[mu] - top)) / sum;
        }
        ASSERT_NEAR(walk.values[1][i], static_cast<double>(value), 1e-13) << i;
        EXPECT_EQ(element.state[i], walk.values[1][i] > 0 ? 1 : -1) << i;
    }
    EXPECT_EQ(element.steps, 1);
}

// The energy falls at every step, but for rounding, and the weights sum to
// 1, under every beta from an average of all pictures to one alone.
TEST_F(ContinuousTest, EnergyNeverRisesAndTheAttentionSumsToOne) {
    struct Case {
        const char* name;
        std::vector<int> pictures;
        int flipEvery;  // the cue: picture 0 with every flipEvery-th cell flipped
    };
    const std::vector<Case> cases = {
        {"pat2d's pictures", pat2dPictures(), 3},
        {"random pictures", randomPictures(120, 11), 4},
        {"random pictures, half flipped", randomPictures(60, 12), 2},
    };
    for (const Case& c : cases) {
        for (const double beta : {0.001, 0.01, 0.03, 0.08, 0.5, 5.0}) {
            SCOPED_TRACE(std::string(c.name) + ", beta " + std::to_string(beta));
            train(c.pictures, beta);
            std::vector<int> cue(c.pictures.begin(), c.pictures.begin() + cellCount);
            for (int i = 0; i < cellCount; i += c.flipEvery) {
                cue[i] = -cue[i];
            }
            const Walk walk = recall(&element, cue);
            ASSERT_GE(walk.energy.size(), 2U);
            for (std::size_t k = 1; k < walk.energy.size(); ++k) {
                const double rounding = 1e-12 * (1 + std::fabs(walk.energy[k - 1]));
                EXPECT_LE(walk.energy[k], walk.energy[k - 1] + rounding) << "step " << k;
            }
            for (const double sum : walk.attention) {
                EXPECT_NEAR(sum, 1.0, 1e-12);
            }
        }
    }
}

TEST_F(ContinuousTest, EndsWhereNoValueMovesOrAfterTheStepsAsked) {
    const std::vector<int> pictures = randomPictures(30, 7);
    std::vector<int> cue(pictures.begin(), pictures.begin() + cellCount);
    for (int i = 0; i < cellCount; i += 5) {
        cue[i] = -cue[i];
    }
    train(pictures, 0.02);
    const Walk settled = recall(&element, cue);
    const long steps = element.steps;
    ASSERT_GT(steps, 1);
    ASSERT_LT(steps, 1000);
    double last = 0;
    double before = 0;
    for (int i = 0; i < cellCount; ++i) {
        last = std::max(last, std::fabs(settled.values[steps][i] - settled.values[steps - 1][i]));
        before = std::max(before,
                          std::fabs(settled.values[steps - 1][i] - settled.values[steps - 2][i]));
    }
    EXPECT_LE(last, 1e-12);
    EXPECT_GT(before, 1e-12);
    for (const int asked : {1, 3}) {
        train(pictures, 0.02, asked);
        recall(&element, cue);
        EXPECT_EQ(element.steps, asked);
    }
}

// Unknown cells start at 0; held ones keep their values at every step, free
// ones move.
TEST_F(ContinuousTest, HoldsTheKnownCellsOfAPartialCue) {
    const std::vector<int> pictures = randomPictures(20, 9);
    for (const bool clamp : {true, false}) {
        SCOPED_TRACE(clamp ? "clamped" : "free");
        train(pictures, 0.05);
        element.answers.clamp = clamp;
        std::vector<int> cue(pictures.begin() + cellCount, pictures.begin() + 2 * cellCount);
        for (int i = 0; i < cellCount; i += 2) {
            cue[i] = 0;
        }
        cue[1] = -cue[1];  // a known cell against its picture
        const Walk walk = recall(&element, cue);
        EXPECT_EQ(walk.values[0][0], 0.0);
        bool moved = false;
        for (const std::vector<double>& values : walk.values) {
            for (int i = 1; i < cellCount; i += 2) {
                if (clamp) {
                    ASSERT_EQ(values[i], cue[i]) << i;
                }
                moved = moved || values[i] != cue[i];
            }
        }
        EXPECT_EQ(moved, !clamp);
        EXPECT_NE(walk.values.back()[0], 0.0);
    }
}

}  // namespace
