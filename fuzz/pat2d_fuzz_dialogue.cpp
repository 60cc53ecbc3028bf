// Feeds arbitrary bytes to the console dialogue as its standard input and
// checks its contract: either three answers were accepted and the two run
// parameters lie in their ranges, or the input ended; every prompt is one of
// the three, and every prompt after the first was paid for with input.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "pat2d.h"
#include "run/run.h"

namespace {

const std::string promptText[] = {
    "Enter number of pattern classification iterration (1~20000)",
    "Enter noise level (0~100)",
    "Enter noise process iterration (1~100) ",
};

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// True when value is a noise level times a noise-iteration count in range.
bool isNoiseProduct(int value) {
    for (int iterations = noiseIterMin; iterations <= noiseIterMax; ++iterations) {
        if (value % iterations == 0 && value / iterations <= noiseLevelMax) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    int trainIter = 0;
    int levelNoise = 0;

    const bool complete = userDialog(in, out, &trainIter, &levelNoise);

    std::istringstream written(out.str());
    std::size_t prompts = 0;
    for (std::string line; std::getline(written, line); ++prompts) {
        check(line == promptText[0] || line == promptText[1] || line == promptText[2]);
    }
    // Each read either takes at least one byte or meets the end of input.
    check(prompts >= 1 && prompts <= size + 1);
    if (complete) {
        check(trainIter >= trainIterMin && trainIter <= trainIterMax);
        check(levelNoise >= 0 && isNoiseProduct(levelNoise));
    } else {
        check(in.eof());
    }
    return 0;
}
