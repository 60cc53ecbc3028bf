// The chance of a neuron's state at a temperature: the project's own
// exponential and logarithm against the C library's, at their ends, and the
// draw's rule.
#include "network/chance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Units of the last place between a and b, both finite and of one sign.
std::int64_t ulpsApart(double a, double b) {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x > y ? x - y : y - x;
}

TEST(ChanceExp, IsWithinTwoUnitsOfTheLastPlaceOfTheLibrarysExp) {
    // Across the whole range, densely near 0 where a recall's gains fall.
    for (double y = -745; y <= 709.7; y += 0.0173) {
        const double expected = std::exp(y);
        if (expected < std::numeric_limits<double>::min()) {
            EXPECT_NEAR(chanceExp(y), expected, 1e-320) << y;  // below the normal doubles
            continue;
        }
        ASSERT_LE(ulpsApart(chanceExp(y), expected), 2) << y;
    }
    for (double y = -3; y <= 3; y += 1.0 / 1024) {
        ASSERT_LE(ulpsApart(chanceExp(y), std::exp(y)), 2) << y;
    }
}

TEST(ChanceExp, KeepsItsEnds) {
    EXPECT_EQ(chanceExp(0), 1.0);
    EXPECT_EQ(chanceExp(-800), 0.0);
    EXPECT_EQ(chanceExp(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(chanceExp(800), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(chanceExp(std::nan(""))));
}

TEST(ChanceLog, IsWithinTwoUnitsOfTheLastPlaceOfTheLibrarysLog) {
    // Across the doubles by factors, and densely near 1 where the sums of
    // a softmax's weights fall.
    for (double x = 1e-300; x < 1e300; x *= 1.0137) {
        ASSERT_LE(ulpsApart(chanceLog(x), std::log(x)), 2) << x;
    }
    for (double x = 0.5; x <= 4100; x += 0.0311) {
        if (x != 1.0) {
            ASSERT_LE(ulpsApart(chanceLog(x), std::log(x)), 2) << x;
        }
    }
    EXPECT_LE(ulpsApart(chanceLog(std::numeric_limits<double>::denorm_min()),
                        std::log(std::numeric_limits<double>::denorm_min())),
              2);
}

TEST(ChanceLog, KeepsItsEnds) {
    EXPECT_EQ(chanceLog(1), 0.0);
    EXPECT_EQ(chanceLog(0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(chanceLog(std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(chanceLog(-1)));
    EXPECT_TRUE(std::isnan(chanceLog(std::nan(""))));
}

// A neuron whose energy falls by gain when it takes +1: half a chance at no
// gain, the sign's side more likely the larger the gain or the colder, and
// the two states' chances adding up to one.
TEST(ChancePlus, FollowsTheGainAndTheTemperature) {
    EXPECT_EQ(chancePlus(0, 250, 0.5), 0.5);
    const struct {
        double gain;
        double scale;
        double temperature;
        double plus;
    } cases[] = {
        {2, 1, 1, 1 / (1 + std::exp(-2.0))},
        {-2, 1, 1, 1 / (1 + std::exp(2.0))},
        {500, 250, 0.5, 1 / (1 + std::exp(-4.0))},
        {1e6, 1, 0.01, 1.0},
        {-1e6, 1, 0.01, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(chancePlus(c.gain, c.scale, c.temperature), c.plus, 1e-15) << c.gain;
        EXPECT_NEAR(chancePlus(c.gain, c.scale, c.temperature) +
                        chancePlus(-c.gain, c.scale, c.temperature),
                    1.0, 1e-15)
            << c.gain;
    }
}

// A draw makes the neuron +1 when draw / 2^31 falls below the chance: never
// at chance 0, always at chance 1, and at one half for the lower half of
// the draws.
TEST(ChanceTakesPlus, ComparesTheDrawWithTheChance) {
    EXPECT_FALSE(chanceTakesPlus(0, 0.0));
    EXPECT_TRUE(chanceTakesPlus(2147483647, 1.0));
    EXPECT_TRUE(chanceTakesPlus(1073741823, 0.5));
    EXPECT_FALSE(chanceTakesPlus(1073741824, 0.5));
}

}  // namespace
