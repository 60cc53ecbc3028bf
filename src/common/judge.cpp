// Judging a network state against the stored pictures, in one place for every
// tool, so that their words and numbers agree.
#include "common/judge.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "network/bits.h"
#include "network/network.h"

// Compares a network state with the stored pictures and their inverses, and words the result. The
// same verdict and nearest-picture logic runs over two distance sources, one comparing ints cell
// by cell and the other comparing packed 64-bit words. The packed path needs judgePack once for
// the pictures, then a successful judgePackState for each state before a distance or verdict is
// asked. Verdicts then feed the outcome, label and text functions, while energy is computed
// separately from the network's weight sums.
const int* judgePicture(const NeuroElement* element, int p) {
    return element->inputStd + static_cast<std::size_t>(p) * element->count;
}

namespace {

// The loops of judgeDistance and judgeOverlap, built for AVX2 as well; kept
// within this file, as a function with several builds must be.
PAT2D_WIDE int countDiffering(const int* a, const int* b, int count) {
    int distance = 0;
    for (int i = 0; i < count; ++i) {
        distance += a[i] != b[i] ? 1 : 0;
    }
    return distance;
}

PAT2D_WIDE int sumProducts(const int* a, const int* b, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// The verdict of judgeVerdict, for cells cells, pictures pictures and the
// distance distance(p) of the state from picture p.
template <typename Distance>
Verdict verdictBy(int cells, int pictures, int own, const Distance& distance) {
    // Trying own first saves the scan when recall succeeded, and lets own win when another picture
    // is a duplicate. A negative own skips this step.
    if (own >= 0) {
        const int d = distance(own);
        if (d == 0 || d == cells) {
            return {d == 0 ? JudgeKind::stored : JudgeKind::inverse, own, false, 0};
        }
    }
    // Distances run from 0 to cells, so cells + 1 loses to the first picture looked at.
    Verdict nearest{JudgeKind::spurious, 0, false, cells + 1};
    for (int p = 0; p < pictures; ++p) {
        const int d = distance(p);
        if (d == 0) {
            return {JudgeKind::stored, p, false, 0};
        }
        if (d == cells) {
            return {JudgeKind::inverse, p, false, 0};
        }
        // The strict comparison keeps the lower-numbered picture on a tie, and a picture ahead of
        // its own inverse.
        if (d < nearest.distance) {
            nearest = {JudgeKind::spurious, p, false, d};
        }
        // A distance d from a picture is cells - d from its inverse: with 250 cells, d = 240 means
        // 10 from the inverse.
        if (cells - d < nearest.distance) {
            nearest = {JudgeKind::spurious, p, true, cells - d};
        }
    }
    return nearest;
}

// Whether the state lies nearer picture own than any other picture and any
// inverse: its distance d(own) below N - d(own) and below d(q) and N - d(q)
// for every other q.
template <typename Distance>
bool nearestOwnBy(int cells, int pictures, int own, const Distance& distance) {
    const int d = distance(own);
    // A state halfway between own and its inverse, 125 of 250 cells, counts as not nearest.
    if (d >= cells - d) {
        return false;
    }
    for (int q = 0; q < pictures; ++q) {
        if (q == own) {
            continue;
        }
        const int other = distance(q);
        // Ties fail too, so a duplicate of own among the pictures makes the answer false.
        if (other <= d || cells - other <= d) {
            return false;
        }
    }
    return true;
}

}  // namespace

void judgePack(JudgeBits* bits, const NeuroElement* element) {
    const int pictures = element->choice.patternCount;
    bits->count = element->count;
    // Rounds up to whole 64-bit words: 250 cells take (250 + 63) / 64 = 4.
    bits->stride = (element->count + 63) / 64;
    bits->pictureCount = pictures;
    bits->state.assign(bits->stride, 0);
    // Training's packed pictures are borrowed, not copied, so they must outlive bits; they are
    // used only when their number matches the pictures in use.
    if (element->pictureBits != nullptr && element->trained == pictures) {
        bits->own.clear();
        bits->pictures = element->pictureBits;  // training's, of the same pictures
        return;
    }
    bits->own.assign(static_cast<std::size_t>(pictures) * bits->stride, 0);
    bits->pictures = bits->own.data();
    for (int p = 0; p < pictures; ++p) {
        // One picture that cannot be packed drops them all. The null pointer then makes
        // judgePackState return false, which tells the caller to use the unpacked functions.
        if (!bitsPack(judgePicture(element, p), bits->count,
                      bits->own.data() + static_cast<std::size_t>(p) * bits->stride)) {
            bits->own.clear();
            bits->pictures = nullptr;
            return;
        }
    }
}

bool judgePackState(JudgeBits* bits, const int* state) {
    return bits->pictures != nullptr && bitsPack(state, bits->count, bits->state.data());
}

int judgePackedDistance(const JudgeBits& bits, int p) {
    return bitsDiffering(bits.state.data(),
                         bits.pictures + static_cast<std::size_t>(p) * bits.stride, bits.stride);
}

Verdict judgePackedVerdict(const JudgeBits& bits, int own) {
    return verdictBy(bits.count, bits.pictureCount, own,
                     [&bits](int p) { return judgePackedDistance(bits, p); });
}

bool judgePackedNearestOwn(const JudgeBits& bits, int own) {
    return nearestOwnBy(bits.count, bits.pictureCount, own,
                        [&bits](int p) { return judgePackedDistance(bits, p); });
}

bool judgeNearestOwn(const NeuroElement* element, const int* state, int own) {
    const int cells = element->count;
    return nearestOwnBy(cells, element->choice.patternCount, own, [&](int p) {
        return judgeDistance(state, judgePicture(element, p), cells);
    });
}

int judgeDistance(const int* a, const int* b, int count) { return countDiffering(a, b, count); }

int judgeOverlap(const int* a, const int* b, int count) { return sumProducts(a, b, count); }

int judgePresentations(const NeuroElement* element) { return 2 * element->choice.patternCount; }

Verdict judgeVerdict(const NeuroElement* element, const int* state, int own) {
    const int cells = element->count;
    return verdictBy(cells, element->choice.patternCount, own,
                     [&](int p) { return judgeDistance(state, judgePicture(element, p), cells); });
}

JudgeOutcome judgeOutcome(const Verdict& v, int p) {
    if (v.kind == JudgeKind::spurious) {
        return JudgeOutcome::spurious;
    }
    // Covers both another picture and the inverse of another picture.
    if (v.picture != p) {
        return JudgeOutcome::other;
    }
    return v.kind == JudgeKind::stored ? JudgeOutcome::restored : JudgeOutcome::inverse;
}

long long judgeEnergy(const NeuroElement* element, const int* state) {
    // A field is at most K * N, within an int; their sum over N neurons is not.
    long long sum = 0;
    for (int i = 0; i < element->count; ++i) {
        // Widened before multiplying, so that the product and the running sum are both 64-bit.
        sum += static_cast<long long>(processWeightSum(element, i, state)) * state[i];
    }
    return -sum / 2;
}

std::string judgeEnergyText(Energy energy, int scale) {
    if (scale == 1 && energy >= INT64_MIN && energy <= INT64_MAX) {
        return std::to_string(static_cast<long long>(energy));
    }
    const bool negative = energy < 0;
    // Negating after the conversion to unsigned keeps the most negative value from overflowing.
    unsigned __int128 magnitude =
        negative ? -static_cast<unsigned __int128>(energy) : static_cast<unsigned __int128>(energy);
    std::string digits;
    // Runs at least once, so that zero yields "0" rather than no digits.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale != 1) {
        constexpr std::size_t places = 6;  // millionths
        // Pads so that a digit stands before the point: 42 becomes "0000042", then "0.000042".
        if (digits.size() <= places) {
            digits.insert(0, places + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - places, ".");
    }
    return (negative ? "-" : "") + digits;
}

std::string judgeCells(int n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

std::string judgeVerdictText(const Verdict& v) {
    switch (v.kind) {
        case JudgeKind::stored:
            return "picture " + std::to_string(v.picture) + " itself";
        case JudgeKind::inverse:
            return "the inverse of picture " + std::to_string(v.picture);
        case JudgeKind::spurious:
            break;
    }
    return "a spurious state, " + judgeCells(v.distance) + " from " +
           (v.inverse ? "the inverse of picture " : "picture ") + std::to_string(v.picture);
}

std::string judgeNearestText(const Verdict& v, int count) {
    // An exact match is the nearest there is, at distance 0.
    const bool inverse =
        v.kind == JudgeKind::inverse || (v.kind == JudgeKind::spurious && v.inverse);
    const int distance = v.kind == JudgeKind::spurious ? v.distance : 0;
    char overlap[32];
    // Each differing cell turns a +1 product into -1, hence count - 2 * distance: 10 of 250 cells
    // gives 230 / 250 = 0.920. For an inverse, the distance and overlap are measured against the
    // inverse itself.
    std::snprintf(overlap, sizeof overlap, "%.3f",
                  static_cast<double>(count - 2 * distance) / static_cast<double>(count));
    return std::string("ended nearest ") + (inverse ? "the inverse of picture " : "picture ") +
           std::to_string(v.picture) + ", overlap " + overlap;
}

std::string judgeLabel(const NeuroElement* element, int n) {
    const int pictures = element->choice.patternCount;
    // Presentations are numbered with the clean ones first, then the noisy ones in the same
    // picture order: with 24 pictures, n = 30 is "noisy 6".
    return (n < pictures ? "clean " : "noisy ") + std::to_string(n % pictures);
}
