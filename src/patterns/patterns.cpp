// Pattern sets: the stored pictures, their encoding as bipolar vectors in the
// clean set and the test set, and the random noise in the test set.
#include "patterns/patterns.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "network/network.h"
#include "plan/plan.h"
#include "report/report.h"
#include "run/random.h"

// Holds the built-in pictures and fills a record's two pattern sets, vectors of -1 and +1 laid
// back to back: the clean one, which training reads, and the test one, which takes the noise.
// patReserve has to run before progInit, because the filling writes through the sets' pointers
// without checking them. progInit takes each picture from random draws, a host's vectors or the
// table, puts noise on its test copy, and at the end marks the cells that presentations know. The
// draws follow one another from one random source, so changing their order changes a seed's
// results.
const std::string patternDefined[pictureCount][rowCount] = {
    // Picture 0: diagonal stripes two cells wide; row 24 breaks the rule at column 0.
    {
        "1100011000", "0110001100", "0011000110", "0001100011", "1000110001",
        "1100011000", "0110001100", "0011000110", "0001100011", "1000110001",
        "1100011000", "0110001100", "0011000110", "0001100011", "1000110001",
        "1100011000", "0110001100", "0011000110", "0001100011", "1000110001",
        "1100011000", "0110001100", "0011000110", "0001100011", "0000110001",
    },
    // Picture 1: horizontal stripes one row high.
    {
        "1111111111", "0000000000", "1111111111", "0000000000", "1111111111",
        "0000000000", "1111111111", "0000000000", "1111111111", "0000000000",
        "1111111111", "0000000000", "1111111111", "0000000000", "1111111111",
        "0000000000", "1111111111", "0000000000", "1111111111", "0000000000",
        "1111111111", "0000000000", "1111111111", "0000000000", "1111111111",
    },
    // Picture 2: checkerboard of single cells.
    {
        "1010101010", "0101010101", "1010101010", "0101010101", "1010101010",
        "0101010101", "1010101010", "0101010101", "1010101010", "0101010101",
        "1010101010", "0101010101", "1010101010", "0101010101", "1010101010",
        "0101010101", "1010101010", "0101010101", "1010101010", "0101010101",
        "1010101010", "0101010101", "1010101010", "0101010101", "1010101010",
    },
    // Picture 3: vertical stripes two columns wide.
    {
        "1100110011", "1100110011", "1100110011", "1100110011", "1100110011",
        "1100110011", "1100110011", "1100110011", "1100110011", "1100110011",
        "1100110011", "1100110011", "1100110011", "1100110011", "1100110011",
        "1100110011", "1100110011", "1100110011", "1100110011", "1100110011",
        "1100110011", "1100110011", "1100110011", "1100110011", "1100110011",
    },
    // Picture 4: checkerboard of 2 x 2 blocks.
    {
        "1100110011", "1100110011", "0011001100", "0011001100", "1100110011",
        "1100110011", "0011001100", "0011001100", "1100110011", "1100110011",
        "0011001100", "0011001100", "1100110011", "1100110011", "0011001100",
        "0011001100", "1100110011", "1100110011", "0011001100", "0011001100",
        "1100110011", "1100110011", "0011001100", "0011001100", "1100110011",
    },
    // Picture 5: column of diamonds.
    {
        "0000110000", "0001111000", "0011111100", "0111111110", "1111111111",
        "0111111110", "0011111100", "0001111000", "0000110000", "0001111000",
        "0011111100", "0111111110", "1111111111", "0111111110", "0011111100",
        "0001111000", "0000110000", "0001111000", "0011111100", "0111111110",
        "1111111111", "0111111110", "0011111100", "0001111000", "0000110000",
    },
};

// Sets that already have room are kept even if larger: with room for 10 vectors and 6 wanted,
// nothing is allocated here and learned and trained stay as they are.
void patReserve(NeuroElement* element) {
    initialSize(element);
    const RunChoice& choice = element->choice;
    planRecord(element);
    // choice is a reference, so this reads the count as it stands after both calls above.
    const int count = choice.patternCount;
    if (element->inputStd != nullptr && element->patternRoom >= count) {
        return;
    }
    // Sets without ownStd are a host's memory, which the record cannot replace with a larger
    // block.
    if (element->inputStd != nullptr && element->ownStd == nullptr) {
        progFail("the pattern sets have no room for the pictures", 0);
    }
    // The sets are gone before new ones come, and the record has none
    // until both could be had.
    element->inputStd = nullptr;
    element->inputTest = nullptr;
    element->patternRoom = 0;
    element->learned = 0;  // the weights were trained on pictures that are gone
    element->trained = 0;
    const auto cells = static_cast<std::size_t>(count) * element->count;
    element->ownStd.give(cells, "cannot allocate the clean pattern set");
    element->ownTest.give(cells, "cannot allocate the test pattern set");
    element->inputStd = element->ownStd;
    element->inputTest = element->ownTest;
    element->patternRoom = count;
}

// Characters above '0' give +1, all others -1. The cast makes bytes from 128 up negative, hence
// -1, whether or not the platform's char is signed.
int depthFunc(char* pixel) { return static_cast<signed char>(*pixel) - '0' > 0 ? 1 : -1; }

// Writes vector p of both sets without drawing random values. It overwrites the test copy, so
// noise must come after it. A host's vectors are copied as they are, with no check that they are
// bipolar.
void patEncode(NeuroElement* element, int p) {
    const auto cells = static_cast<std::size_t>(element->count);
    int* clean = element->inputStd + p * cells;
    int* test = element->inputTest + p * cells;
    if (element->choice.patternChosen != nullptr) {
        const int* chosen = element->choice.patternChosen + p * cells;
        for (std::size_t i = 0; i < cells; ++i) {
            test[i] = chosen[i];
            clean[i] = chosen[i];
        }
        return;
    }
    // The table fits only 25 x 10 networks and p below pictureCount. Row 2, column 3 lands in cell
    // 23 of the vector.
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            char pixel = patternDefined[p][r][c];
            int value = depthFunc(&pixel);
            test[r * columnCount + c] = value;
            clean[r * columnCount + c] = value;
        }
    }
}

// Computed in integers: levelNoise * 250 / 100 in floating point would come
// out one short for some products, 73 * 22 among them.
int patNoiseCount(const NeuroElement* element) {
    // The product comes before the division, which drops the remainder: level 1 of 250 cells gives
    // 250 / 100 = 2 draws. The largest product, 10000 * 16384, still fits an int.
    return element->levelNoise * element->count / 100;
}

// Takes one draw per cell, in cell order, and maps 0 and 1 to -1 and +1.
void patDraw(NeuroElement* element, int p) {
    const auto cells = static_cast<std::size_t>(element->count);
    int* clean = element->inputStd + p * cells;
    int* test = element->inputTest + p * cells;
    for (std::size_t i = 0; i < cells; ++i) {
        const int value = randScan(element, 0, 1) * 2 - 1;
        test[i] = value;
        clean[i] = value;
    }
}

// Cells are drawn with replacement and may be given the value they already had, so fewer cells
// than patNoiseCount can end up changed. Each round draws the cell first, then its value.
void patNoise(NeuroElement* element, int p) {
    int* test = element->inputTest + static_cast<std::size_t>(p) * element->count;
    for (int n = patNoiseCount(element); n > 0; --n) {
        int cell = randScan(element, 0, element->count - 1);
        int value = randScan(element, 0, 1) * 2 - 1;
        test[cell] = value;
    }
}

// Rounds down, so a small network can know no cell at all: 1 percent of 50 cells gives 0.
int patKnownCount(const NeuroElement* element) {
    return element->answers.known * element->count / 100;
}

// The random values that patKnown takes per picture. A hidden half takes precedence over the
// percentage and needs none.
int patKnownDraws(const NeuroElement* element) {
    const RunAnswers& answers = element->answers;
    return answers.known < 100 && answers.hide == HiddenHalf::none ? patKnownCount(element) : 0;
}

// Halves round down, so an odd middle row is never hidden: of 25 rows, top hides 0 to 11 and
// bottom 13 to 24, leaving row 12 known either way.
bool patHidden(const NeuroElement* element, int cell) {
    const int row = cell / element->columns;
    const int column = cell % element->columns;
    switch (element->answers.hide) {
        case HiddenHalf::top:
            return row < element->rows / 2;
        case HiddenHalf::bottom:
            return row >= element->rows - element->rows / 2;
        case HiddenHalf::left:
            return column < element->columns / 2;
        case HiddenHalf::right:
            return column >= element->columns - element->columns / 2;
        case HiddenHalf::none:
            break;
    }
    return false;
}

// Leaves knownBits null when every cell is known. Otherwise each picture gets its own words, 4 of
// them for 250 cells.
void patKnown(NeuroElement* element) {
    const RunAnswers& answers = element->answers;
    element->knownBits.free();
    if (answers.known >= 100 && answers.hide == HiddenHalf::none) {
        return;
    }
    const int count = element->count;
    const int words = (count + 63) / 64;
    const int pictures = element->choice.patternCount;
    // The loops below only set bits, so they rely on these words starting at zero.
    element->knownBits.give(static_cast<std::size_t>(pictures) * words,
                            "cannot allocate the known cells");
    // A partial shuffle of the cells' numbers: the first `known` of them
    // after it are the known ones. The recall's working states hold the numbers.
    int* order = element->spare;
    const int known = patKnownCount(element);
    for (int p = 0; p < pictures; ++p) {
        std::uint64_t* bits = element->knownBits + static_cast<std::size_t>(p) * words;
        if (answers.hide != HiddenHalf::none) {
            for (int i = 0; i < count; ++i) {
                bits[i / 64] |= patHidden(element, i) ? 0 : std::uint64_t{1} << (i % 64);
            }
            continue;
        }
        // Starting again from cell order keeps one picture's shuffle from carrying over into the
        // next.
        for (int i = 0; i < count; ++i) {
            order[i] = i;
        }
        for (int k = 0; k < known; ++k) {
            // Position k swaps with one from k to the end, so a cell once chosen cannot come up
            // again and exactly `known` different bits are set.
            std::swap(order[k], order[randScan(element, k, count - 1)]);
            bits[order[k] / 64] |= std::uint64_t{1} << (order[k] % 64);
        }
    }
}

void progInit(NeuroElement* element) {
    const RunChoice& choice = element->choice;
    // Random pictures take all of their values before the first noise draw.
    if (choice.patternRandom) {
        for (int p = 0; p < choice.patternCount; ++p) {
            patDraw(element, p);
        }
    }
    // Noise goes picture by picture, and patKnown draws only after the last one, so partial cues
    // leave the noise of a given seed unchanged.
    for (int p = 0; p < choice.patternCount; ++p) {
        if (!choice.patternRandom) {
            patEncode(element, p);
        }
        patNoise(element, p);
    }
    patKnown(element);
    reportOpen(element);
}
