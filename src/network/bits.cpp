// Vectors of +1 and -1 packed one bit a cell.
#include "network/bits.h"

#include <algorithm>

#include "network/arith.h"

namespace {

// bitsDiffering's loop, built with POPCNT as well; kept within this file, as
// a function with several builds must be.
PAT2D_BITS int differing(const std::uint64_t* a, const std::uint64_t* b, int words) {
    int differ = 0;
    for (int w = 0; w < words; ++w) {
        differ += __builtin_popcountll(a[w] ^ b[w]);
    }
    return differ;
}

}  // namespace

bool bitsPack(const int* vector, int count, std::uint64_t* words) {
    bool bipolar = true;
    for (int w = 0; w * 64 < count; ++w) {
        const int end = std::min(count, (w + 1) * 64);
        std::uint64_t word = 0;
        for (int i = w * 64; i < end; ++i) {
            bipolar = bipolar && (vector[i] == 1 || vector[i] == -1);
            word |= static_cast<std::uint64_t>(vector[i] > 0) << (i - w * 64);
        }
        words[w] = word;
    }
    return bipolar;
}

int bitsDiffering(const std::uint64_t* a, const std::uint64_t* b, int words) {
    return differing(a, b, words);
}
