// The learning rules beside Hebb's, and the synchronous update order.
#include "network/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "run/random.h"
#include "support.h"

namespace {

// A record trained under a rule on chosen pictures, with no report.
class RuleTest : public ::testing::Test {
protected:
    void train(const RuleRow* rule, int degree, const std::vector<int>& pictures) {
        trainOn(&element, rule, degree, pictures);
    }
    void TearDown() override {
        if (element.state != nullptr) {
            freeElement(&element);
        }
    }
    void load(std::vector<int> vector) { patInput(&element, vector.data()); }

    NeuroElement element{};
};

// ---- dense and exp against a slow exact evaluation -------------------------------

// An integer of any size as binary digits, for the exact exp field.
struct Binary {
    std::vector<long long> digit = std::vector<long long>(600, 0);  // digit k weighs 2^k
    void add(int exponent, int sign) { digit[exponent] += sign; }
    int sign() {
        long long carry = 0;  // normalize from the bottom; the top carry holds the sign
        for (long long& d : digit) {
            d += carry;
            carry = d >= 0 ? d / 2 : -((-d + 1) / 2);
            d -= 2 * carry;
        }
        if (carry != 0) {
            return carry > 0 ? 1 : -1;
        }
        for (auto d = digit.rbegin(); d != digit.rend(); ++d) {
            if (*d != 0) {
                return 1;
            }
        }
        return 0;
    }
};

// The state neuron i's field calls for, straight from the definition:
// h(i) = sum over mu of F(x_mu(i) + a) - F(-x_mu(i) + a), a = sum over j != i
// of x_mu(j) s(j).
int slowTarget(const RuleRow* rule, int degree, const std::vector<int>& pictures, const int* s,
               int i) {
    const int count = static_cast<int>(pictures.size()) / cellCount;
    Energy field = 0;
    Binary exact;
    for (int mu = 0; mu < count; ++mu) {
        const int* x = pictures.data() + mu * cellCount;
        int a = 0;
        for (int j = 0; j < cellCount; ++j) {
            a += j != i ? x[j] * s[j] : 0;
        }
        if (rule == namedRule("exp")) {
            // 2^(a + 1) - 2^(a - 1) = 3 * 2^(a - 1): the sign of sum x 2^a.
            exact.add(a + cellCount, x[i]);
            continue;
        }
        Energy plus = 1;
        Energy minus = 1;
        for (int k = 0; k < degree; ++k) {
            plus *= x[i] + a;
            minus *= -x[i] + a;
        }
        field += plus - minus;
    }
    const int sign = rule == namedRule("exp") ? exact.sign() : (field > 0) - (field < 0);
    return sign == 0 ? s[i] : sign;
}

struct DenseCase {
    const char* name;
    const RuleRow* rule;
    int degree;
    int pictures;
};

class DenseTest : public RuleTest, public ::testing::WithParamInterface<DenseCase> {};

// The fields after loading and after a whole recall, whose changes the rule
// follows through the overlaps, call for what the definition calls for.
TEST_P(DenseTest, TargetsAreThoseOfTheDefinition) {
    const DenseCase& c = GetParam();
    const std::vector<int> pictures = randomPictures(c.pictures, 11);
    train(c.rule, c.degree, pictures);
    std::vector<std::vector<int>> states;
    states.push_back(std::vector<int>(pictures.begin(), pictures.begin() + cellCount));
    std::vector<int> damaged = states[0];
    for (int i = 0; i < cellCount; i += 3) {
        damaged[i] = -damaged[i];  // 84 cells: far from picture 0
    }
    states.push_back(damaged);
    states.push_back(randomPictures(1, 99));
    states.push_back(std::vector<int>(cellCount, 1));
    element.trainIter = 1;
    element.choice.source = RandSource::own;
    randSeed(&element);
    for (const std::vector<int>& state : states) {
        load(state);
        for (int pass = 0; pass < 2; ++pass) {
            int unstable = 0;
            for (int i = 0; i < cellCount; ++i) {
                const int want = slowTarget(c.rule, c.degree, pictures, element.state, i);
                ASSERT_EQ(processTarget(&element, i), want) << "neuron " << i << ", pass " << pass;
                unstable += want != element.state[i] ? 1 : 0;
            }
            processCheck(&element);
            ASSERT_EQ(element.unstable, unstable);
            processNeuro(&element);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DenseTest,
                         ::testing::Values(DenseCase{"Cubic5", namedRule("dense"), 3, 5},
                                           DenseCase{"Cubic60", namedRule("dense"), 3, 60},
                                           DenseCase{"Degree7Split", namedRule("dense"), 7, 40},
                                           DenseCase{"Degree8Split", namedRule("dense"), 8, 300},
                                           DenseCase{"Exp3", namedRule("exp"), 2, 3},
                                           DenseCase{"Exp400", namedRule("exp"), 2, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pictures x and y = x with cells 0, 1 and 2 flipped, and a state s = x with
// cell 2 flipped: for neurons 0 and 1 the terms of x and y cancel, so their
// exp field is exactly zero, and zero keeps the state.
TEST_F(RuleTest, ExpFieldOfExactlyZeroKeepsTheState) {
    std::vector<int> pictures = randomPictures(1, 3);
    pictures.insert(pictures.end(), pictures.begin(), pictures.end());
    for (int i = 0; i < 3; ++i) {
        pictures[cellCount + i] = -pictures[i];
    }
    train(namedRule("exp"), 2, pictures);
    std::vector<int> state(pictures.begin(), pictures.begin() + cellCount);
    state[2] = -state[2];
    load(state);
    for (int i = 0; i < cellCount; ++i) {
        const int want = slowTarget(namedRule("exp"), 2, pictures, state.data(), i);
        ASSERT_TRUE(i > 1 || want == state[i]) << "neuron " << i << " has a zero field";
        ASSERT_EQ(processTarget(&element, i), want) << "neuron " << i;
    }
}

// ---- storkey and projection against their definitions -------------------------------

TEST_F(RuleTest, StorkeyWeightsFollowTheDefinition) {
    const int count = 4;
    const std::vector<int> pictures = randomPictures(count, 5);
    std::vector<double> weight(cellCount * cellCount);
    patStorkey(pictures.data(), count, cellCount, weight.data());
    std::vector<double> want(cellCount * cellCount, 0.0);
    for (int p = 0; p < count; ++p) {
        const int* x = pictures.data() + p * cellCount;
        std::vector<double> h(cellCount * cellCount);  // h(i, j), from the weights before x
        for (int i = 0; i < cellCount; ++i) {
            for (int j = 0; j < cellCount; ++j) {
                double sum = 0;
                for (int k = 0; k < cellCount; ++k) {
                    sum += k != i && k != j ? want[i * cellCount + k] * x[k] : 0;
                }
                h[i * cellCount + j] = sum;
            }
        }
        for (int i = 0; i < cellCount; ++i) {
            for (int j = 0; j < cellCount; ++j) {
                if (i != j) {
                    want[i * cellCount + j] +=
                        (x[i] * x[j] - x[i] * h[j * cellCount + i] - h[i * cellCount + j] * x[j]) /
                        cellCount;
                }
            }
        }
    }
    for (int k = 0; k < cellCount * cellCount; ++k) {
        const int i = k / cellCount;
        const int j = k % cellCount;
        ASSERT_NEAR(weight[k], want[k], 1e-12) << "weight " << i << ", " << j;
        // Both copies of a pair hold one value, to the bit: each picture's
        // gain is worked out from them.
        ASSERT_EQ(weight[k], weight[j * cellCount + i]) << "weight " << i << ", " << j;
    }
}

TEST_F(RuleTest, ProjectionIsAProjectionOntoThePictures) {
    for (const int count : {1, 30, 249, 260}) {
        std::vector<int> pictures = randomPictures(count, 8);
        // A picture stored twice adds nothing to the span.
        pictures.insert(pictures.end(), pictures.begin(), pictures.begin() + cellCount);
        std::vector<double> p(cellCount * cellCount);
        patProjection(pictures.data(), count + 1, cellCount, p.data());
        double trace = 0;
        for (int i = 0; i < cellCount; ++i) {
            trace += p[i * cellCount + i];
            for (int j = 0; j < cellCount; ++j) {
                double square = 0;
                for (int k = 0; k < cellCount; ++k) {
                    square += p[i * cellCount + k] * p[k * cellCount + j];
                }
                ASSERT_NEAR(square, p[i * cellCount + j], 1e-9) << count << " pictures";
                ASSERT_EQ(p[i * cellCount + j], p[j * cellCount + i]);
            }
        }
        EXPECT_NEAR(trace, std::min(count, cellCount), 1e-9) << "the rank";
        for (int mu = 0; mu < count + 1; ++mu) {
            for (int i = 0; i < cellCount; ++i) {
                double image = 0;
                for (int j = 0; j < cellCount; ++j) {
                    image += p[i * cellCount + j] * pictures[mu * cellCount + j];
                }
                ASSERT_NEAR(image, pictures[mu * cellCount + i], 1e-9);
            }
        }
    }
}

TEST_F(RuleTest, RealRulesKeepTheirPicturesFixed) {
    const std::vector<int> pictures = randomPictures(120, 21);
    for (const RuleRow* const rule : {namedRule("projection"), namedRule("storkey")}) {
        const int count = rule == namedRule("projection") ? 120 : 20;
        train(rule, 2, std::vector<int>(pictures.begin(), pictures.begin() + count * cellCount));
        for (int mu = 0; mu < count; ++mu) {
            load(std::vector<int>(pictures.begin() + mu * cellCount,
                                  pictures.begin() + (mu + 1) * cellCount));
            ASSERT_EQ(element.unstable, 0) << "picture " << mu;
        }
    }
}

// ---- what every rule of the table keeps to ------------------------------------

// Every row of the table, with its lowest degree, on a few pictures: a recall
// in the random order at no temperature lowers the row's energy at every
// change (by the amount its energyChange gives, where it gives one), and
// ends where no neuron's field calls for a change and freshly loaded fields
// agree. A new rule's row is checked here with no line to add.
TEST_F(RuleTest, EveryRuleOfTheTableLowersItsEnergyToAFixedPoint) {
    const std::vector<int> pictures = randomPictures(3, 17);
    for (int k = 0; k < ruleRowCount; ++k) {
        const RuleRow* rule = ruleRows[k];
        if (rule->realState) {
            continue;  // no neuron changes alone: its steps are tested below
        }
        SCOPED_TRACE(rule->name);
        train(rule, rule->degreeLow, pictures);
        element.answers.update = UpdateOrder::random;
        element.answers.temperature = 0;
        element.choice.source = RandSource::own;
        element.trainIter = 2000;
        std::vector<int> state(pictures.begin(), pictures.begin() + cellCount);
        for (int i = 0; i < cellCount; i += 4) {
            state[i] = -state[i];
        }
        struct Seen {
            Energy energy = 0;
            long changes = 0;
            bool rose = false;
            bool missed = false;  // an energyChange that differs from the energies' difference
        } seen;
        RecallWatch watch{};
        watch.context = &seen;
        watch.presented = [](void* context, const NeuroElement* e) {
            static_cast<Seen*>(context)->energy = ruleOps(e).energy(e);
        };
        watch.changed = [](void* context, const NeuroElement* e, int neuron) {
            auto* seen = static_cast<Seen*>(context);
            const Energy energy = ruleOps(e).energy(e);
            seen->rose = seen->rose || energy >= seen->energy;
            if (ruleOps(e).energyChange != nullptr) {
                seen->missed =
                    seen->missed || ruleOps(e).energyChange(e, neuron) != energy - seen->energy;
            }
            seen->energy = energy;
            ++seen->changes;
        };
        watch.settled = [](void*, const NeuroElement*) {};
        randSeed(&element);
        processPattern(&element, state.data(), RunCall{&watch, nullptr});
        EXPECT_GT(seen.changes, 0);
        EXPECT_FALSE(seen.rose) << "the energy rose or stood still at a change";
        EXPECT_FALSE(seen.missed) << "energyChange differs from the energies' difference";
        for (int i = 0; i < cellCount; ++i) {
            ASSERT_EQ(processTarget(&element, i), element.state[i]) << "neuron " << i;
        }
        std::vector<int> settled(element.state.get(), element.state + cellCount);
        load(settled);
        processCheck(&element);
        EXPECT_EQ(element.unstable, 0);
        freeElement(&element);
    }
}

// ---- the synchronous order ----------------------------------------------------

// Under Hebb's weights of one picture x, the field is x (x . s) - s: a state
// with overlap 0 flips whole, to its inverse and back, a 2-cycle; a damaged
// copy comes back in one step and the next changes nothing.
TEST_F(RuleTest, SyncEndsAtAFixedPointOrATwoCycle) {
    const std::vector<int> picture = randomPictures(1, 4);
    train(namedRule("hebb"), 2, picture);
    element.answers.update = UpdateOrder::sync;
    element.choice.source = RandSource::own;
    element.trainIter = 10;
    struct Case {
        const char* name;
        int flipEvery;  // cells flipped in the presented copy: every k-th, 0 none
        long steps;
        int unstable;
        bool back;  // whether the picture comes back
    };
    const Case cases[] = {{"picture itself", 0, 1, 0, true},
                          {"a damaged copy", 5, 2, 0, true},
                          {"overlap zero", 1, 2, cellCount, false}};
    for (const Case& c : cases) {
        std::vector<int> state = picture;
        int overlap = 0;
        for (int i = 0; c.flipEvery > 0 && i < cellCount; ++i) {
            if (c.flipEvery == 1 ? i % 2 == 0 : i % c.flipEvery == 0) {
                state[i] = -state[i];
            }
        }
        for (int i = 0; i < cellCount; ++i) {
            overlap += state[i] * picture[i];
        }
        ASSERT_TRUE(c.flipEvery != 1 || overlap == 0);
        randSeed(&element);
        load(state);
        processNeuro(&element);
        EXPECT_EQ(element.steps, c.steps) << c.name;
        EXPECT_EQ(element.unstable, c.unstable) << c.name;
        EXPECT_EQ(std::vector<int>(element.state.get(), element.state + cellCount) == picture,
                  c.back)
            << c.name;
        RandOwn fresh;
        randOwnSeed(&fresh, element.answers.seed);
        EXPECT_EQ(randNext(&element), randOwnNext(&fresh)) << c.name << ": sync draws nothing";
    }
}

}  // namespace
