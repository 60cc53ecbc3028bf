// The run sequence that follows the dialogue, from seeding the random source
// to closing the report, and the presentations within it.
#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "report/report.h"
#include "run/run.h"

void progRun(NeuroElement* element) {
    randSeed();
    initialElement(element);
    progInit(element);
    patTrainNet(element);
    progPresent(element);
    progFin(element);
    freeElement(element);
}

void progPresent(NeuroElement* element) {
    for (int i = 0; i < runChoice.patternCount; ++i) {
        processPattern(element, inputStd + i * cellCount);
    }
    for (int i = 0; i < runChoice.patternCount; ++i) {
        processPattern(element, inputTest + i * cellCount);
    }
}
