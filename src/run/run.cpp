// Run control: the console dialogue that sets the run parameters, the seeded
// random source, and the failure path shared by every subsystem.
#include "run/run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

#include "pat2d.h"
#include "run/random.h"

int trainIter = 0;
int levelNoise = 0;
RunChoice runChoice;
const char* progName = "pat2d";
bool progFailThrows = false;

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

bool userDialog(std::istream& in, std::ostream& out) {
    int iterations = 0;
    int noiseLevel = -1;
    int noiseIterations = 0;

    while (outside(iterations, trainIterMin, trainIterMax)) {
        askQuestion(out, promptIterations);
        if (!readAnswer(in, &iterations)) {
            return false;
        }
    }
    trainIter = iterations;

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
    levelNoise = noiseLevel * noiseIterations;
    return true;
}

void userSimdat() {
    if (!userDialog(std::cin, std::cout)) {
        progFail("standard input ended before all three answers were given", 0);
    }
}

namespace {

RandOwn randState;  // the tools' source, while runChoice.source is own

}  // namespace

void randSeed() {
    if (runChoice.source == RandSource::own) {
        randOwnSeed(&randState, runChoice.seed);
    } else {
        std::srand(runChoice.seed);
    }
}

int randNext() {
    return runChoice.source == RandSource::own ? randOwnNext(&randState) : std::rand();
}

int randScan(int low, int high) { return low + randNext() % (high - low + 1); }

void randSkip(long draws) {
    if (runChoice.source == RandSource::own) {
        randOwnSkip(&randState, static_cast<std::uint64_t>(draws));
        return;
    }
    for (long i = 0; i < draws; ++i) {
        std::rand();
    }
}

void progFail(const char* what, int error) {
    std::string message = std::string(progName) + ": " + what;
    if (error != 0) {
        message += std::string(": ") + std::strerror(error);
    }
    if (progFailThrows) {
        throw std::runtime_error(message);
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

void* progAlloc(std::size_t count, std::size_t size, const char* what) {
    void* storage = std::calloc(count, size);
    if (storage == nullptr) {
        progFail(what, errno != 0 ? errno : ENOMEM);
    }
    return storage;
}
