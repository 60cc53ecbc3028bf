// The run sequence that follows the dialogue, from seeding the random source
// to closing the report, and the presentations within it. pat2d runs it on
// its own variables; the tools run the same sequence on records of their own,
// with the choices they set.
#include <vector>

#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "report/report.h"
#include "run/run.h"

void progLearn(NeuroElement* element) {
    randSeed(element);
    if (element->state == nullptr) {
        initialElement(element);
    }
    patReserve(element);
    progInit(element);
    // Random pictures are new with every run; other pictures are the same
    // for a record that keeps its storage, and so are the weights trained on them.
    if (element->choice.patternRandom || (element->learned & (1U << ruleKey(element))) == 0) {
        patTrainNet(element);
    }
}

void progRun(NeuroElement* element) {
    const bool kept = element->state != nullptr;
    try {
        progLearn(element);
        progPresent(element);
        progFin(element);
    } catch (...) {  // a host's poll stopped the run, or a failure under a host that throws
        reportAbandon(element);
        if (!kept) {
            freeElement(element);
        }
        throw;
    }
    if (!kept) {
        freeElement(element);
    }
}

void progPresentCopy(NeuroElement* element, const int* copy, RecallWatch* watch) {
    RunChoice& choice = element->choice;
    RecallWatch* const watched = choice.watch;
    const int* const handCopy = choice.handCopy;
    choice.watch = watch;
    choice.handCopy = copy;
    progPresent(element);
    choice.watch = watched;
    choice.handCopy = handCopy;
}

void progPresent(NeuroElement* element) {
    const RunChoice& choice = element->choice;
    if (choice.handCopy != nullptr) {
        // The copy damaged by hand stands in for the noisy copies: its
        // recall starts where theirs would, after the random pictures.
        randSeed(element);
        if (choice.patternRandom) {
            randSkip(element, static_cast<long>(choice.patternCount) * element->count);
        }
        std::vector<int> copy(choice.handCopy, choice.handCopy + element->count);
        processPattern(element, copy.data());
        return;
    }
    const auto cells = static_cast<std::size_t>(element->count);
    for (int i = 0; i < choice.patternCount; ++i) {
        processPattern(element, element->inputStd + i * cells);
    }
    for (int i = 0; i < choice.patternCount; ++i) {
        processPattern(element, element->inputTest + i * cells);
    }
}
