// Associative network: storage, Hebbian training and recall.
#include "network/network.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "pat2d.h"
#include "patterns/patterns.h"
#include "plan/plan.h"
#include "run/random.h"
#include "run/run.h"
#include "support.h"

namespace {

// A record with storage and the weights trained on the six stored pictures;
// recall writes its grids to a scratch stream instead of the report.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        element.choice = pat2dChoices();
        initialElement(&element);
        patReserve(&element);
        for (int p = 0; p < pictureCount; ++p) {
            patEncode(&element, p);
        }
        element.filePoint = std::tmpfile();
        ASSERT_NE(element.filePoint, nullptr);
    }
    void TearDown() override {
        std::fclose(element.filePoint);
        element.filePoint = nullptr;
        freeElement(&element);
    }

    // Loads vector into the state as a presentation does.
    void load(const int* vector) { patInput(&element, const_cast<int*>(vector)); }

    // How many values of the random source the call takes, found by
    // comparing what comes next with a replay from the seed.
    template <typename Call>
    long drawsTaken(Call call) {
        randSeed(&element);
        call();
        const int next = std::rand();
        std::srand(randomSeed);
        for (long taken = 0; taken < 100000000; ++taken) {
            if (std::rand() == next) {
                return taken;
            }
        }
        return -1;
    }

    NeuroElement element{};
};

TEST_F(NetworkTest, StartsEmpty) {
    EXPECT_EQ(element.count, cellCount);
    for (int i = 0; i < cellCount; ++i) {
        ASSERT_EQ(element.state[i], 0);
        ASSERT_EQ(element.threshold[i], 0);
        for (int j = 0; j < cellCount; ++j) {
            ASSERT_EQ(element.weight[i][j], 0);
        }
    }
}

TEST_F(NetworkTest, TrainingFollowsTheHebbianRuleFromTheStoredTable) {
    patTrainNet(&element);
    std::set<int> seen;
    for (int i = 0; i < cellCount; ++i) {
        for (int j = 0; j < cellCount; ++j) {
            // Straight from the characters: +1 per picture where the two
            // cells agree, -1 where they differ.
            int expected = 0;
            for (int p = 0; p < pictureCount && i != j; ++p) {
                const std::string* rows = patternDefined[p];
                bool same = rows[i / 10][i % 10] == rows[j / 10][j % 10];
                expected += same ? 1 : -1;
            }
            ASSERT_EQ(element.weight[i][j], expected) << i << ", " << j;
            ASSERT_EQ(element.weight[i][j], element.weight[j][i]);
            seen.insert(element.weight[i][j]);
        }
    }
    EXPECT_EQ(seen, (std::set<int>{-6, -4, -2, 0, 2, 4, 6}));
    EXPECT_EQ(element.count, cellCount);
    for (int i = 0; i < cellCount; ++i) {
        ASSERT_EQ(element.threshold[i], 0);
    }
}

TEST_F(NetworkTest, CleanPicturesAreFixedPoints) {
    patTrainNet(&element);
    element.trainIter = 3;
    for (int p = 0; p < pictureCount; ++p) {
        const int* picture = element.inputStd + p * cellCount;
        load(picture);
        for (int r = 0; r < cellCount; ++r) {
            ASSERT_FALSE(processPixData(&element, r)) << "picture " << p << " neuron " << r;
        }
        EXPECT_EQ(drawsTaken([&] { processNeuro(&element); }), 250 * 3) << "picture " << p;
        EXPECT_TRUE(std::equal(picture, picture + cellCount, element.state.get()));
    }
}

TEST_F(NetworkTest, NeuronTakesTheSignOfItsFieldOrKeepsItsStateAtZero) {
    // Neuron 0 hears only neuron 1, with weight 2; neuron 2 hears nobody.
    element.weight[0][1] = 2;
    const struct {
        int neuron;
        int before;
        int source;  // state of neuron 1
        bool changes;
        int after;
    } cases[] = {
        {0, -1, 1, true, 1},    {0, 1, -1, true, -1}, {0, 1, 1, false, 1},
        {0, -1, -1, false, -1}, {2, 1, 1, false, 1},  {2, -1, 1, false, -1},
    };
    for (const auto& c : cases) {
        int vector[cellCount];
        std::fill(vector, vector + cellCount, 1);
        vector[c.neuron] = c.before;
        vector[1] = c.source;
        load(vector);
        EXPECT_EQ(processPixData(&element, c.neuron), c.changes) << "neuron " << c.neuron;
        vector[c.neuron] = c.after;
        EXPECT_TRUE(std::equal(vector, vector + cellCount, element.state.get()));
    }
}

TEST_F(NetworkTest, QuietRunCountsFromTheLastChange) {
    // Let exactly the first drawn neuron be unstable: the recall then takes
    // one changing step and a full quiet run after it.
    randSeed(&element);
    const int first = randScan(&element, 0, cellCount - 1);
    const int other = (first + 1) % cellCount;
    element.weight[first][other] = 2;
    int vector[cellCount];
    std::fill(vector, vector + cellCount, 1);
    vector[first] = -1;
    for (int iterations : {1, 4}) {
        element.trainIter = iterations;
        load(vector);
        EXPECT_EQ(drawsTaken([&] { processNeuro(&element); }), 1 + 250 * iterations);
        EXPECT_EQ(element.state[first], 1);
    }
}

TEST_F(NetworkTest, FieldsStayEqualToTheirFullSums) {
    patTrainNet(&element);
    std::srand(99);
    int vector[cellCount];
    for (int& cell : vector) {
        cell = std::rand() % 2 * 2 - 1;
    }
    load(vector);
    int changes = 0;
    for (int step = 0; step < 5000; ++step) {
        changes += processPixData(&element, std::rand() % cellCount) ? 1 : 0;
        int unstable = 0;
        for (int i = 0; i < cellCount; ++i) {
            int field = 0;
            for (int j = 0; j < cellCount; ++j) {
                field += element.weight[i][j] * element.state[j];
            }
            ASSERT_EQ(element.field[i], field) << "neuron " << i << " after step " << step;
            unstable += (field > 0 && element.state[i] < 0) || (field < 0 && element.state[i] > 0);
        }
        ASSERT_EQ(element.unstable, unstable) << "after step " << step;
    }
    EXPECT_GT(changes, 20);
    EXPECT_EQ(element.unstable, 0);
}

// Loading computes the fields from the pictures' overlaps when few pictures
// were trained, from the weight rows when many were; both must give the
// weight sums, on either side of the switch.
TEST_F(NetworkTest, LoadedFieldsAreTheWeightSumsForAnyNumberOfPictures) {
    std::srand(7);
    std::vector<int> pictures(pictureMax * cellCount);
    for (int& cell : pictures) {
        cell = std::rand() % 2 * 2 - 1;
    }
    element.choice.patternChosen = pictures.data();
    for (const int count : {1, 2, 6, 99, 100, 250}) {
        element.choice.patternCount = count;
        patReserve(&element);
        for (int p = 0; p < count; ++p) {
            patEncode(&element, p);
        }
        patTrainNet(&element);
        EXPECT_EQ(element.trained, count);
        int vector[cellCount];
        for (int& cell : vector) {
            cell = std::rand() % 2 * 2 - 1;
        }
        load(vector);
        for (int i = 0; i < cellCount; ++i) {
            int field = 0;
            for (int j = 0; j < cellCount; ++j) {
                field += element.weight[i][j] * vector[j];
            }
            ASSERT_EQ(element.field[i], field) << count << " pictures, neuron " << i;
        }
    }
}

TEST_F(NetworkTest, PresentationWritesPresentedThenSettledGrid) {
    patTrainNet(&element);
    element.trainIter = 2;
    int noisy[cellCount];
    std::copy(element.inputStd + 3 * cellCount, element.inputStd + 4 * cellCount, noisy);
    for (int i = 0; i < cellCount; i += 7) {
        noisy[i] = -noisy[i];
    }
    randSeed(&element);
    processPattern(&element, noisy);

    std::rewind(element.filePoint);
    std::string written;
    for (int ch; (ch = std::fgetc(element.filePoint)) != EOF;) {
        written += static_cast<char>(ch);
    }
    EXPECT_EQ(written, vectorGrid(noisy) + vectorGrid(element.state));
    EXPECT_EQ(vectorGrid(element.state), storedGrid(3)) << "36 flipped cells should heal";
}

// Every flip brings the fields and the count of unstable neurons up to date
// in one pass: with int rows (250 neurons) and 16-bit rows (other sizes), for
// states of +1 and -1 and for loaded states that hold a 0, which the count
// must treat as the full test does. The sync order flips many at once.
TEST(NetworkFlips, FieldsAndUnstableStayExactAfterEveryFlip) {
    struct Case {
        int rows;
        int columns;
        int zeros;  // every zeros-th loaded cell is 0; none for 0
        UpdateOrder update;
    };
    const Case cases[] = {
        {25, 10, 0, UpdateOrder::random}, {20, 23, 0, UpdateOrder::random},
        {25, 10, 7, UpdateOrder::random}, {20, 23, 7, UpdateOrder::random},
        {20, 23, 0, UpdateOrder::sync},   {20, 23, 7, UpdateOrder::sync},
    };
    constexpr int pictures = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " zeros " +
                     std::to_string(c.zeros) + (c.update == UpdateOrder::sync ? " sync" : ""));
        NeuroElement element{};
        element.choice = pat2dChoices();
        element.answers.update = c.update;
        element.choice.patternCount = pictures;
        element.rows = c.rows;
        element.columns = c.columns;
        initialElement(&element);
        const int count = element.count;
        std::srand(5);
        std::vector<int> stored(static_cast<std::size_t>(pictures) * count);
        for (int& cell : stored) {
            cell = std::rand() % 2 * 2 - 1;
        }
        element.inputStd = stored.data();
        patTrainNet(&element);
        std::vector<int> vector(count);
        for (int i = 0; i < count; ++i) {
            vector[i] = c.zeros != 0 && i % c.zeros == 0 ? 0 : std::rand() % 2 * 2 - 1;
        }
        patInput(&element, vector.data());
        // The fields from their full sums, and the neurons whose target differs.
        const auto check = [&](int step) {
            int unstable = 0;
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(element.field[i], processWeightSum(&element, i, element.state))
                    << "neuron " << i << " after step " << step;
                unstable += processTarget(&element, i) != element.state[i] ? 1 : 0;
            }
            ASSERT_EQ(element.unstable, unstable) << "after step " << step;
        };
        check(0);
        if (c.update == UpdateOrder::sync) {
            element.trainIter = 1;
            randSeed(&element);
            processNeuro(&element);
            EXPECT_GT(element.steps, 1);
            check(static_cast<int>(element.steps));
        } else {
            int changes = 0;
            for (int step = 1; step <= 3000 && !HasFatalFailure(); ++step) {
                changes += processPixData(&element, std::rand() % count) ? 1 : 0;
                check(step);
            }
            EXPECT_GT(changes, 20);
        }
        element.inputStd = nullptr;
        freeElement(&element);
    }
}

}  // namespace

// ---- partial cues ---------------------------------------------------------------

namespace {

struct CueCase {
    const char* name;
    const char* rule;
    UpdateOrder update;
    double temperature;
    bool clamp;
};

void PrintTo(const CueCase& c, std::ostream* out) { *out << c.name; }

// What a watch sees of a partial cue's recall: the presented state, which
// cells changed and whether a held one did.
struct CueWatch {
    std::vector<int> presented;
    std::vector<int> changed = std::vector<int>(cellCount, 0);
    static void onPresented(void* context, const NeuroElement* element) {
        auto* watch = static_cast<CueWatch*>(context);
        watch->presented.assign(element->state.get(), element->state + element->count);
    }
    static void onChanged(void* context, const NeuroElement*, int neuron) {
        ++static_cast<CueWatch*>(context)->changed[neuron];
    }
    static void onSettled(void*, const NeuroElement*) {}
};

// A 25 x 10 record on eight random pictures under the case's rule, order
// and heat, its presentations knowing 40 % of the cells.
class CueTest : public ::testing::TestWithParam<CueCase> {
protected:
    void SetUp() override {
        const CueCase& c = GetParam();
        pictures = randomPictures(8, 11);
        RunAnswers answers;
        answers.iterations = 3;
        answers.noiseLevel = 10;
        answers.seed = 5;
        answers.rule = ruleNamed(c.rule);
        answers.update = c.update;
        answers.temperature = c.temperature;
        answers.sweeps = c.temperature > 0 ? 20 : 0;
        answers.known = 40;
        answers.clamp = c.clamp;
        planApply(&element, answers, {8, rowCount, columnCount, false, pictures.data()});
        progLearn(&element);
    }
    void TearDown() override { freeElement(&element); }

    std::vector<int> pictures;
    NeuroElement element{};
};

TEST_P(CueTest, UnknownCellsStartAtZeroAndHeldOnesNeverChange) {
    const CueCase& c = GetParam();
    const int words = (cellCount + 63) / 64;
    for (int p = 0; p < 8; ++p) {
        CueWatch watch;
        RecallWatch hooks{&watch, CueWatch::onPresented, CueWatch::onChanged, CueWatch::onSettled};
        element.presentedKnown = element.knownBits + p * words;
        processPattern(&element, element.inputTest + p * cellCount, {&hooks, nullptr});
        int known = 0;
        int heldChanges = 0;
        for (int i = 0; i < cellCount; ++i) {
            const bool isKnown = ((element.knownBits[p * words + i / 64] >> (i % 64)) & 1U) != 0;
            known += isKnown ? 1 : 0;
            EXPECT_EQ(watch.presented[i], isKnown ? element.inputTest[p * cellCount + i] : 0);
            heldChanges += isKnown ? watch.changed[i] : 0;
        }
        EXPECT_EQ(known, patKnownCount(&element));
        if (c.clamp) {
            EXPECT_EQ(heldChanges, 0) << "picture " << p;
        }
        // The fields kept through the recall are those of the final state.
        const Energy kept = processEnergy(&element);
        const int unstable = element.unstable;
        processFields(&element);
        EXPECT_EQ(processEnergy(&element), kept) << "picture " << p;
        if (c.temperature == 0) {
            EXPECT_EQ(element.unstable, unstable) << "picture " << p;
        }
    }
    element.presentedKnown = nullptr;
}

const CueCase cueCases[] = {
    {"HebbRandom", "hebb", UpdateOrder::random, 0, true},
    {"HebbSync", "hebb", UpdateOrder::sync, 0, true},
    {"HebbHot", "hebb", UpdateOrder::random, 0.3, true},
    {"HebbHotSync", "hebb", UpdateOrder::sync, 0.3, true},
    {"HebbFree", "hebb", UpdateOrder::random, 0, false},
    {"StorkeyRandom", "storkey", UpdateOrder::random, 0, true},
    {"ProjectionSync", "projection", UpdateOrder::sync, 0, true},
    {"ProjectionHot", "projection", UpdateOrder::random, 0.3, true},
};

INSTANTIATE_TEST_SUITE_P(Cues, CueTest, ::testing::ValuesIn(cueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unclamped, the known cells are free too: the noise in them is mended.
TEST(CueTest, UnclampedKnownCellsMayChange) {
    const std::vector<int> pictures = randomPictures(3, 4);
    RunAnswers answers;
    answers.iterations = 3;
    answers.noiseLevel = 30;
    answers.known = 60;
    answers.clamp = false;
    NeuroElement element{};
    planApply(&element, answers, {3, rowCount, columnCount, false, pictures.data()});
    progLearn(&element);
    CueWatch watch;
    RecallWatch hooks{&watch, CueWatch::onPresented, CueWatch::onChanged, CueWatch::onSettled};
    element.presentedKnown = element.knownBits.get();
    processPattern(&element, element.inputTest, {&hooks, nullptr});
    int knownChanges = 0;
    for (int i = 0; i < cellCount; ++i) {
        knownChanges += watch.presented[i] != 0 ? watch.changed[i] : 0;
    }
    EXPECT_GT(knownChanges, 0);
    EXPECT_EQ(std::vector<int>(element.state.get(), element.state + cellCount),
              std::vector<int>(pictures.begin(), pictures.begin() + cellCount));
    freeElement(&element);
}

}  // namespace
