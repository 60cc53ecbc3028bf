// pat2d: asks for the run parameters, trains the network on the six stored
// pictures, presents each clean and each noisy picture, and writes every
// presented and settled picture to "0pattern.txt".
#include <cstdio>
#include <exception>

#include "network/network.h"
#include "pat2d.h"
#include "report/report.h"
#include "run/run.h"

int main() {
    try {
        userSimdat();

        // The one run, on pat2d's own variables: its choices are the shell's,
        // its pattern sets the program's arrays, its random source the C
        // library's rand().
        NeuroElement element{};
        element.choice = runChoice;
        element.trainIter = trainIter;
        element.levelNoise = levelNoise;
        element.inputStd = inputStd;
        element.inputTest = inputTest;
        element.patternRoom = pictureCount;
        progLearn(&element);
        filePoint = element.filePoint;
        progPresent(&element);
        progFin(&element);
        filePoint = nullptr;
        freeElement(&element);
    } catch (const std::exception& failure) {
        // The one line of a run that cannot go on (a RunFailure, or storage
        // that the library could not have), and status 1.
        std::fprintf(stderr, "pat2d: %s\n", failure.what());
        return 1;
    }
    return 0;
}
