// The run sequence that follows the dialogue, from seeding the random source
// to closing the report, and the presentations within it. pat2d runs it as
// it stands; the tools run the same sequence with the choices they set in
// runChoice.
#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "report/report.h"
#include "run/run.h"

void progLearn(NeuroElement* element) {
    randSeed();
    if (element->state == nullptr) {
        initialElement(element);
    }
    progInit(element);
    // Random pictures are new with every run; other pictures are the same
    // for a record that keeps its storage, and so are the weights trained on them.
    if (runChoice.patternRandom || (element->learned & (1U << ruleKey())) == 0) {
        patTrainNet(element);
    }
}

void progRun(NeuroElement* element) {
    const bool kept = element->state != nullptr;
    progLearn(element);
    progPresent(element);
    progFin(element);
    if (!kept) {
        freeElement(element);
    }
}

void progPresent(NeuroElement* element) {
    if (runChoice.handCopy != nullptr) {
        // The copy damaged by hand stands in for the noisy copies: its
        // recall starts where theirs would, after the random pictures.
        randSeed();
        if (runChoice.patternRandom) {
            randSkip(static_cast<long>(runChoice.patternCount) * cellCount);
        }
        int copy[cellCount];
        for (int i = 0; i < cellCount; ++i) {
            copy[i] = runChoice.handCopy[i];
        }
        processPattern(element, copy);
        return;
    }
    for (int i = 0; i < runChoice.patternCount; ++i) {
        processPattern(element, inputStd + i * cellCount);
    }
    for (int i = 0; i < runChoice.patternCount; ++i) {
        processPattern(element, inputTest + i * cellCount);
    }
}
