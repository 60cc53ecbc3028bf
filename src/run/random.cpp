// The tools' random source: seeding as glibc does, and skipping ahead.
//
// A skip by 2^k values uses the polynomial x^(2^k) reduced modulo the
// recurrence's characteristic polynomial x^31 - x^28 - 1: with coefficients
// c(0)..c(30), r(n + 2^k) = sum over j of c(j) * r(n + j) for every n whose
// values follow the recurrence. The 64 polynomials are worked out once, by
// squaring, the first time a skip needs them.
#include "run/random.h"

#include <cstdlib>

#include "pat2d.h"

namespace {

constexpr int seedSteps = 310;          // values glibc drops after seeding, r(34)..r(343)
constexpr int lcgModulus = 2147483647;  // 2^31 - 1
constexpr int lcgFactor = 16807;
constexpr int shortSkip = 256;  // skips below this many values are stepped

// A polynomial below degree randDegree, coefficients modulo 2^32.
struct Residue {
    std::uint32_t c[randDegree];
};

// Returns a * b modulo x^31 - x^28 - 1.
Residue multiply(const Residue& a, const Residue& b) {
    std::uint32_t product[2 * randDegree - 1] = {};
    for (int i = 0; i < randDegree; ++i) {
        for (int j = 0; j < randDegree; ++j) {
            product[i + j] += a.c[i] * b.c[j];
        }
    }
    // x^d = x^(d - 3) + x^(d - 31), from the top down.
    for (int d = 2 * randDegree - 2; d >= randDegree; --d) {
        product[d - 3] += product[d];
        product[d - randDegree] += product[d];
    }
    Residue result{};
    for (int j = 0; j < randDegree; ++j) {
        result.c[j] = product[j];
    }
    return result;
}

// power[k]: x^(2^k) modulo the characteristic polynomial.
struct Powers {
    Residue power[64];
    Powers() : power{} {
        power[0].c[1] = 1;
        for (int k = 1; k < 64; ++k) {
            power[k] = multiply(power[k - 1], power[k - 1]);
        }
    }
};

const Powers& powers() {
    static const Powers table;
    return table;
}

// Moves source on by the jump whose polynomial is jump.
void apply(RandOwn* source, const Residue& jump) {
    // The state and the 30 values after it: r(i - 31) .. r(i + 29).
    std::uint32_t ahead[2 * randDegree - 1];
    for (int t = 0; t < randDegree; ++t) {
        ahead[t] = source->ring[(source->next + t) % randDegree];
    }
    for (int t = randDegree; t < 2 * randDegree - 1; ++t) {
        ahead[t] = ahead[t - 3] + ahead[t - randDegree];
    }
    std::uint32_t moved[randDegree] = {};
    for (int j = 0; j < randDegree; ++j) {
        for (int t = 0; t < randDegree; ++t) {
            moved[t] += jump.c[j] * ahead[t + j];
        }
    }
    for (int t = 0; t < randDegree; ++t) {
        source->ring[t] = moved[t];
    }
    source->next = 0;
}

}  // namespace

void randOwnSeed(RandOwn* source, unsigned seed) {
    std::uint32_t r[randDegree];
    std::int32_t word = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
    r[0] = static_cast<std::uint32_t>(word);
    for (int i = 1; i < randDegree; ++i) {
        word = static_cast<std::int32_t>(std::int64_t{lcgFactor} * word % lcgModulus);
        if (word < 0) {
            word += lcgModulus;
        }
        r[i] = static_cast<std::uint32_t>(word);
    }
    // r(31)..r(33) repeat r(0)..r(2), so that r(34) = r(31) + r(3) follows
    // the recurrence from a ring that holds r(3)..r(33).
    for (int t = 0; t < randDegree; ++t) {
        source->ring[t] = r[(t + 3) % randDegree];
    }
    source->next = 0;
    for (int i = 0; i < seedSteps; ++i) {
        randOwnNext(source);
    }
}

void randOwnSkip(RandOwn* source, std::uint64_t count) {
    for (; count % shortSkip != 0; --count) {
        randOwnNext(source);
    }
    const Powers& table = powers();
    for (int k = 0; count != 0; ++k, count >>= 1) {
        if ((count & 1) != 0) {
            apply(source, table.power[k]);
        }
    }
}

void randSeed(NeuroElement* element) {
    if (element->choice.source == RandSource::own) {
        randOwnSeed(&element->random, element->answers.seed);
    } else {
        std::srand(element->answers.seed);
    }
}

int randNext(NeuroElement* element) {
    return element->choice.source == RandSource::own ? randOwnNext(&element->random) : std::rand();
}

int randScan(NeuroElement* element, int low, int high) {
    return low + randNext(element) % (high - low + 1);
}

void randSkip(NeuroElement* element, long draws) {
    if (element->choice.source == RandSource::own) {
        randOwnSkip(&element->random, static_cast<std::uint64_t>(draws));
        return;
    }
    for (long i = 0; i < draws; ++i) {
        std::rand();
    }
}
