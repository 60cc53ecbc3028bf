// Run control: the console dialogue that sets the run parameters.
#include "run/run.h"

#include <istream>
#include <limits>
#include <ostream>

#include "pat2d.h"

namespace {

const char* const promptIterations = "Enter number of pattern classification iterration (1~20000)";
const char* const promptNoiseLevel = "Enter noise level (0~100)";
const char* const promptNoiseIterations = "Enter noise process iterration (1~100) ";

// Writes one prompt line and flushes it, so it is seen before the read.
void askQuestion(std::ostream& out, const char* prompt) { out << prompt << std::endl; }

// Reads one whole number into *answer; a failed read leaves *answer as it was
// and drops the rest of the input line. Returns false once the input has ended.
bool readAnswer(std::istream& in, int* answer) {
    int value = 0;
    if (in >> value) {
        *answer = value;
        return true;
    }
    if (in.eof()) {
        return false;
    }
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return true;
}

bool outside(int value, int low, int high) { return value < low || value > high; }

}  // namespace

bool userDialog(std::istream& in, std::ostream& out, int* iterations, int* noise) {
    int iterationCount = 0;
    int noiseLevel = -1;
    int noiseIterations = 0;

    while (outside(iterationCount, trainIterMin, trainIterMax)) {
        askQuestion(out, promptIterations);
        if (!readAnswer(in, &iterationCount)) {
            return false;
        }
    }
    *iterations = iterationCount;

    // The noise iterations are asked after each noise level until one is
    // accepted; only then is the noise level judged.
    while (outside(noiseLevel, noiseLevelMin, noiseLevelMax)) {
        askQuestion(out, promptNoiseLevel);
        if (!readAnswer(in, &noiseLevel)) {
            return false;
        }
        while (outside(noiseIterations, noiseIterMin, noiseIterMax)) {
            askQuestion(out, promptNoiseIterations);
            if (!readAnswer(in, &noiseIterations)) {
                return false;
            }
        }
    }
    *noise = noiseLevel * noiseIterations;
    return true;
}
