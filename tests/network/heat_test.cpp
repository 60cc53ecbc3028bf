// Recall at a temperature: the gains it reads, the sweeps and draws it
// makes, the fields it leaves, and its two limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "network/network.h"
#include "network/rules.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "run/random.h"
#include "support.h"

namespace {

struct HeatCase {
    const char* name;
    const RuleRow* rule;
    int degree;
    UpdateOrder update;
    double temperature;
    double anneal;
    int sweeps;
};

void PrintTo(const HeatCase& c, std::ostream* out) { *out << c.name; }

// Counts each neuron's changes, as a watch sees them.
struct Changes {
    std::vector<int> count = std::vector<int>(cellCount, 0);
    static void presented(void*, const NeuroElement*) {}
    static void changed(void* context, const NeuroElement*, int neuron) {
        ++static_cast<Changes*>(context)->count[neuron];
    }
    static void settled(void*, const NeuroElement*) {}
};

// A 25 x 10 record on the tools' own source, trained under the case's rule
// on five random pictures, recalling at the case's heat, without a report.
class HeatTest : public ::testing::TestWithParam<HeatCase> {
protected:
    void SetUp() override {
        const HeatCase& c = GetParam();
        pictures = randomPictures(5, 7);
        element.answers.rule = c.rule;
        element.answers.degree = c.degree;
        element.answers.update = c.update;
        element.answers.temperature = c.temperature;
        element.answers.anneal = c.anneal;
        element.answers.sweeps = c.sweeps;
        element.answers.seed = 99;
        element.choice.patternChosen = pictures.data();
        element.choice.patternCount = 5;
        element.trainIter = 3;
        patReserve(&element);
        for (int p = 0; p < 5; ++p) {
            patEncode(&element, p);
        }
        initialElement(&element);
        patTrainNet(&element);
    }
    void TearDown() override { freeElement(&element); }

    // Picture 0 with every seventh cell turned.
    std::vector<int> damaged() const {
        std::vector<int> vector(pictures.begin(), pictures.begin() + cellCount);
        for (int i = 0; i < cellCount; i += 7) {
            vector[i] = -vector[i];
        }
        return vector;
    }

    std::vector<int> pictures;
    NeuroElement element{};
};

// Gains are read in the units of the energy: the energy with the neuron at
// -1 less that with it at +1, whichever state it is in.
TEST_P(HeatTest, GainIsTheEnergyTheNeuronGivesUpByTakingPlusOne) {
    const double unit = energyScale(&element);
    std::vector<int> state = damaged();
    for (int r = 0; r < cellCount; r += 11) {
        state[r] = 1;
        patInput(&element, state.data());
        const Energy plus = processEnergy(&element);
        const double gainAtPlus = processGain(&element, r);
        state[r] = -1;
        patInput(&element, state.data());
        const Energy minus = processEnergy(&element);
        const double gainAtMinus = processGain(&element, r);
        const double difference = static_cast<double>(minus - plus) / unit;
        // Exact for the integer rules; the real rules' energies are kept to
        // millionths and their fields summed in another order.
        const double slack = unit > 1 ? 2.5e-6 : 0;
        EXPECT_NEAR(gainAtPlus, difference, slack) << "neuron " << r;
        EXPECT_NEAR(gainAtMinus, gainAtPlus, 1e-9) << "neuron " << r;
    }
}

// The hot sweeps make exactly their steps and draws, every change reaches
// the watch, and the fields and unstable are those of the state they leave.
TEST_P(HeatTest, SweepsMakeTheirStepsAndDrawsAndLeaveFieldsWhole) {
    const HeatCase& c = GetParam();
    std::vector<int> presented = damaged();
    randSeed(&element);
    patInput(&element, presented.data());
    Changes changes;
    RecallWatch watch{&changes, Changes::presented, Changes::changed, Changes::settled};
    processNeuro(&element, {&watch, nullptr});

    const long hot = c.update == UpdateOrder::sync ? c.sweeps : long{c.sweeps} * cellCount;
    if (c.anneal > 0) {
        EXPECT_GE(element.steps, hot + (c.update == UpdateOrder::sync ? 1 : 3 * cellCount));
    } else {
        EXPECT_EQ(element.steps, hot);
    }

    int changed = 0;
    for (int i = 0; i < cellCount; ++i) {
        const int expected = changes.count[i] % 2 == 0 ? presented[i] : -presented[i];
        changed += changes.count[i];
        ASSERT_EQ(element.state[i], expected) << "neuron " << i;
    }
    EXPECT_GT(changed, 0);

    // Where the source stands: as far as processDraws says from the seed.
    const int next = randNext(&element);
    randSeed(&element);
    randSkip(&element, processDraws(&element, element.steps));
    EXPECT_EQ(randNext(&element), next);

    const int unstable = element.unstable;
    const std::vector<int> fields(element.field.get(), element.field + cellCount);
    std::vector<double> realFields;
    if (c.rule == namedRule("storkey") || c.rule == namedRule("projection")) {
        realFields.assign(element.rules->field.get(), element.rules->field + cellCount);
    }
    processFields(&element);
    EXPECT_EQ(element.unstable, unstable);
    if (c.rule == namedRule("hebb")) {
        EXPECT_EQ(std::vector<int>(element.field.get(), element.field + cellCount), fields);
    }
    for (std::size_t i = 0; i < realFields.size(); ++i) {
        ASSERT_NEAR(element.rules->field[i], realFields[i], 1e-9) << "neuron " << i;
    }
}

const HeatCase heatCases[] = {
    {"HebbRandom", namedRule("hebb"), 2, UpdateOrder::random, 0.5, 0, 7},
    {"HebbSync", namedRule("hebb"), 2, UpdateOrder::sync, 0.5, 0, 7},
    {"HebbAnnealed", namedRule("hebb"), 2, UpdateOrder::random, 0, 1.5, 4},
    {"HebbSyncAnnealed", namedRule("hebb"), 2, UpdateOrder::sync, 0, 1.5, 4},
    {"StorkeyRandom", namedRule("storkey"), 2, UpdateOrder::random, 0.4, 0, 5},
    {"ProjectionSync", namedRule("projection"), 2, UpdateOrder::sync, 0.3, 0, 5},
    {"ProjectionAnnealed", namedRule("projection"), 2, UpdateOrder::random, 0, 1, 3},
    {"DenseRandom", namedRule("dense"), 2, UpdateOrder::random, 0.5, 0, 5},
    {"DenseOfDegreeThreeSync", namedRule("dense"), 3, UpdateOrder::sync, 0.5, 0, 5},
    {"DenseOfDegreeSevenAnnealed", namedRule("dense"), 7, UpdateOrder::random, 0, 2, 3},
};

INSTANTIATE_TEST_SUITE_P(Rules, HeatTest, ::testing::ValuesIn(heatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A record as HeatTest makes it, for the limits of the temperature.
class HeatLimitTest : public HeatTest {};

// Mean overlap of the state with picture 0 after a hot recall from it.
double overlapAfter(NeuroElement* element, std::vector<int> picture) {
    randSeed(element);
    patInput(element, picture.data());
    processNeuro(element);
    double overlap = 0;
    for (int i = 0; i < cellCount; ++i) {
        overlap += element->state[i] * picture[i];
    }
    return overlap / cellCount;
}

// Near 0 a neuron nearly always takes the sign of its field: a stored
// picture holds. Far above 1, the state forgets it.
TEST_P(HeatLimitTest, ColdKeepsAStoredPictureAndHotForgetsIt) {
    const std::vector<int> picture(pictures.begin(), pictures.begin() + cellCount);
    element.answers.temperature = 0.01;
    EXPECT_EQ(overlapAfter(&element, picture), 1.0);
    element.answers.temperature = 10;
    EXPECT_LT(std::abs(overlapAfter(&element, picture)), 0.25);
}

INSTANTIATE_TEST_SUITE_P(Rules, HeatLimitTest,
                         ::testing::Values(heatCases[0], heatCases[1], heatCases[4], heatCases[7]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
