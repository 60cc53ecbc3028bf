// pat2d: asks for the run parameters, trains the network on the six stored
// pictures, presents each clean and each noisy picture, and writes every
// presented and settled picture to "0pattern.txt".
#include "network/network.h"
#include "pat2d.h"
#include "report/report.h"
#include "run/run.h"

int main() {
    userSimdat();

    // The one run, on pat2d's own variables: its choices are the defaults,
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
    return 0;
}
