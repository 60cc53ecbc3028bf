// Pattern sets: the stored pictures, their encoding as bipolar vectors in the
// clean set and the test set, and the random noise in the test set.
#include "patterns/patterns.h"

#include "report/report.h"
#include "run/run.h"

int inputStd[pictureMax * cellCount];
int inputTest[pictureMax * cellCount];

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

int depthFunc(char* pixel) { return static_cast<signed char>(*pixel) - '0' > 0 ? 1 : -1; }

void patEncode(int p) {
    int* clean = inputStd + p * cellCount;
    int* test = inputTest + p * cellCount;
    if (runChoice.patternChosen != nullptr) {
        const int* chosen = runChoice.patternChosen + p * cellCount;
        for (int i = 0; i < cellCount; ++i) {
            test[i] = chosen[i];
            clean[i] = chosen[i];
        }
        return;
    }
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
int patNoiseCount() { return 5 * levelNoise / 2; }

void patDraw(int p) {
    int* clean = inputStd + p * cellCount;
    int* test = inputTest + p * cellCount;
    for (int i = 0; i < cellCount; ++i) {
        const int value = randScan(0, 1) * 2 - 1;
        test[i] = value;
        clean[i] = value;
    }
}

void patNoise(int p) {
    int* test = inputTest + p * cellCount;
    for (int n = patNoiseCount(); n > 0; --n) {
        int cell = randScan(0, cellCount - 1);
        int value = randScan(0, 1) * 2 - 1;
        test[cell] = value;
    }
}

void progInit(NeuroElement* /*element*/) {
    // Random pictures take all of their values before the first noise draw.
    if (runChoice.patternRandom) {
        for (int p = 0; p < runChoice.patternCount; ++p) {
            patDraw(p);
        }
    }
    for (int p = 0; p < runChoice.patternCount; ++p) {
        if (!runChoice.patternRandom) {
            patEncode(p);
        }
        patNoise(p);
    }
    reportOpen();
}
