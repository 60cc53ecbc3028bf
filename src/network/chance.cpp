// The exponential of the chance of a neuron's state, in additions,
// multiplications and divisions alone (see chance.h).
#include "network/chance.h"

#include <cmath>
#include <limits>

namespace {

// ln 2 as a high part whose last 21 bits are zero, so that k * lnTwoHigh is
// exact for every |k| below 2^21, and the rest.
constexpr double lnTwoHigh = 6.93147180369123816490e-01;
constexpr double lnTwoLow = 1.90821492927058770002e-10;
constexpr double inverseLnTwo = 1.44269504088896338700e+00;

// 1 / n! for n = 0..13, the Taylor series' coefficients.
constexpr double inverseFactorial[] = {
    1.0,
    1.0,
    1.0 / 2,
    1.0 / 6,
    1.0 / 24,
    1.0 / 120,
    1.0 / 720,
    1.0 / 5040,
    1.0 / 40320,
    1.0 / 362880,
    1.0 / 3628800,
    1.0 / 39916800,
    1.0 / 479001600,
    1.0 / 6227020800,
};
constexpr int terms = sizeof inverseFactorial / sizeof inverseFactorial[0];

// Returns 2^k for |k| <= 1100 as a product of squares of 2 (or of 1/2):
// exact while it is a normal double.
double twoTo(int k) {
    double base = k < 0 ? 0.5 : 2.0;
    unsigned power = static_cast<unsigned>(k < 0 ? -k : k);
    double result = 1.0;
    while (power != 0) {
        if ((power & 1U) != 0) {
            result *= base;
        }
        base *= base;
        power >>= 1U;
    }
    return result;
}

}  // namespace

double chanceExp(double y) {
    if (std::isnan(y)) {
        return y;
    }
    if (y < -745.2) {
        return 0.0;
    }
    if (y > 709.78) {
        return std::numeric_limits<double>::infinity();
    }
    // k, the whole number nearest y / ln 2, by truncating toward zero after
    // moving half a unit away from it.
    const double scaled = y * inverseLnTwo;
    const int k = static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    const double r = (y - k * lnTwoHigh) - k * lnTwoLow;
    double sum = inverseFactorial[terms - 1];
    for (int n = terms - 2; n >= 0; --n) {
        sum = sum * r + inverseFactorial[n];
    }
    // 2^k in two steps where it would leave the normal doubles on its own.
    if (k < -1020) {
        return sum * twoTo(k + 60) * twoTo(-60);
    }
    if (k > 1020) {
        return sum * twoTo(k - 60) * twoTo(60);
    }
    return sum * twoTo(k);
}

double chanceLog(double x) {
    if (std::isnan(x) || x < 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (x == 0) {
        return -std::numeric_limits<double>::infinity();
    }
    if (std::isinf(x)) {
        return x;
    }
    // x = 2^k f with f within [1/2, 1) (exact), then moved into
    // [sqrt(1/2), sqrt(2)) so that z stays small.
    int k = 0;
    double f = std::frexp(x, &k);
    if (f < 0.70710678118654752440) {
        f *= 2.0;
        --k;
    }
    const double z = (f - 1.0) / (f + 1.0);
    const double square = z * z;
    // 2 atanh(z) = 2 (z + z^3 / 3 + ... + z^25 / 25), by Horner's rule in z^2.
    constexpr int lastOdd = 25;
    double sum = 1.0 / lastOdd;
    for (int n = lastOdd - 2; n >= 1; n -= 2) {
        sum = sum * square + 1.0 / n;
    }
    return (k * lnTwoHigh + (2.0 * z * sum + k * lnTwoLow));
}

double chancePlus(double gain, double scale, double temperature) {
    return 1.0 / (1.0 + chanceExp(-gain / (scale * temperature)));
}
