// The run's random source: the record's seeding and draws, from the C
// library's rand() (pat2d's own source) or from the tools' own source.
//
// The tools' random source is the additive generator behind glibc's srand()
// and rand(), computed here so that the tools draw the same values on every
// platform and in the browser, and can skip any number of values at the cost
// of a few dozen steps instead of one step per value.
//
// For seed s (0 taken as 1): r(0) = s; r(i) = 16807 * r(i - 1) mod (2^31 - 1)
// for i = 1..30, with r(i - 1) read as a signed 32-bit number; r(i) = r(i - 31)
// for i = 31..33; then r(i) = r(i - 3) + r(i - 31) mod 2^32. The values
// r(0)..r(343) are dropped, and value k (from 0) is r(k + 344) / 2.
#pragma once

#include <cstdint>

#include "pat2d.h"

// Seeds source as glibc's srand(seed) seeds rand().
void randOwnSeed(RandOwn* source, unsigned seed);

// Takes the next value of source: what glibc's rand() gives, 0..2^31 - 1.
inline int randOwnNext(RandOwn* source) {
    const int i = source->next;
    const std::uint32_t value = source->ring[i] + source->ring[i >= 3 ? i - 3 : i + randDegree - 3];
    source->ring[i] = value;
    source->next = i + 1 == randDegree ? 0 : i + 1;
    return static_cast<int>(value >> 1);
}

// Leaves source as count calls of randOwnNext would leave it, in
// O(log count) time: the recurrence is linear modulo 2^32, so a jump by 2^k
// values is a fixed linear map of the state.
void randOwnSkip(RandOwn* source, std::uint64_t count);

struct NeuroElement;

// Seeds the random source that the record's choice.source names with
// answers.seed: pat2d's is the C library's, seeded with randomSeed.
void randSeed(NeuroElement* element);

// Takes one value of the record's random source and returns it as it is: 0
// to RAND_MAX from the C library's, 0 to 2^31 - 1 from the project's own.
int randNext(NeuroElement* element);

// Takes one value of the record's random source; returns it mapped to
// low..high, both included (high >= low).
int randScan(NeuroElement* element, int low, int high);

// Takes and drops the next draws values of the record's random source: one
// by one from the C library's, in one jump from the project's own.
void randSkip(NeuroElement* element, long draws);
