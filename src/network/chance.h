// The chance that a neuron takes +1 at a temperature, from an exponential of
// the project's own, and the logarithm beside it: the same bits on every
// platform, in the browser and from Python, where the C library's exp() and
// log() may differ in their last bit.
//
// The exponential is built only of IEEE-754 double additions, subtractions,
// multiplications and divisions, in one fixed order, compiled without
// contracted multiply-adds (-ffp-contract=off): e^y = 2^k e^r with k the
// whole number nearest y / ln 2 and r = y - k ln 2 (ln 2 in two parts, so
// that k ln 2 is exact in its high part), |r| <= ln 2 / 2; e^r by its Taylor
// series to the term r^13 / 13! (whose remainder is below 2^-60 there),
// summed by Horner's rule; 2^k by squaring 2 or 1/2. The logarithm, of the
// same parts: ln x = k ln 2 + 2 atanh(z) for x = 2^k f, f within [sqrt(1/2),
// sqrt(2)) and z = (f - 1) / (f + 1), |z| < 0.172, the series of atanh to
// the term z^25 / 25 (whose remainder is below 2^-60 there).
#pragma once

// Returns e^y for any double y, as chanceExp computes it on every platform:
// 0 below -745, infinity above 709.7, within 2 units of the last place of
// the true value in between.
double chanceExp(double y);

// Returns ln x for a positive finite x, as chanceLog computes it on every
// platform, within 2 units of the last place of the true value; -infinity
// for 0, nan below 0 or for nan, infinity for infinity.
double chanceLog(double x);

// Returns the probability that a neuron whose energy falls by gain when it
// takes +1 rather than -1 takes +1 at temperature (above 0), in units where
// the rule's scale is scale: 1 / (1 + e^(-gain / (scale * temperature))).
double chancePlus(double gain, double scale, double temperature);

// Whether a draw of the random source (0 to 2^31 - 1) makes the neuron +1
// at probability plus: draw / 2^31 < plus.
inline bool chanceTakesPlus(int draw, double plus) {
    constexpr double range = 2147483648.0;  // 2^31
    return static_cast<double>(draw) / range < plus;
}
