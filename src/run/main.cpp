// pat2d: asks for the run parameters, trains the network on the six stored
// pictures, presents each clean and each noisy picture, and writes every
// presented and settled picture to "0pattern.txt".
#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "report/report.h"
#include "run/run.h"

int main() {
    NeuroElement element{};

    userSimdat();
    randSeed();
    initialElement(&element);
    progInit(&element);
    patTrainNet(&element);
    for (int i = 0; i < pictureCount; ++i) {
        processPattern(&element, inputStd + i * cellCount);
    }
    for (int i = 0; i < pictureCount; ++i) {
        processPattern(&element, inputTest + i * cellCount);
    }
    progFin(&element);
    freeElement(&element);
    return 0;
}
