// The run sequence that follows the dialogue, from seeding the random source
// to closing the report, and the presentations within it. pat2d runs it on
// its own variables; the tools run the same sequence on records of their own,
// with the choices they set.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "report/report.h"
#include "run/random.h"
#include "run/run.h"

void progLearn(NeuroElement* element, const RunPoll* poll) {
    randSeed(element);
    if (element->state == nullptr) {
        initialElement(element);
    }
    patReserve(element);
    progInit(element);
    // Random pictures are new with every run; other pictures are the same
    // for a record that keeps its storage, and so are the weights trained on them.
    if (element->choice.patternRandom || (element->learned & (1U << ruleKey(element))) == 0) {
        patTrainNet(element, poll);
    }
}

void progRun(NeuroElement* element, const RunCall& call) {
    const bool kept = element->state != nullptr;
    try {
        progLearn(element, call.poll);
        progPresent(element, call);
        progFin(element);
    } catch (...) {  // a host's poll stopped the run, or it failed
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

void progPresentCopy(NeuroElement* element, const int* copy, const RunCall& call) {
    // The copy damaged by hand stands in for the noisy copies: its recall
    // starts where theirs would, after the random pictures.
    randSeed(element);
    if (element->choice.patternRandom) {
        randSkip(element, static_cast<long>(element->choice.patternCount) * element->count);
    }
    const auto cells = static_cast<std::size_t>(element->count);
    Owned<int> presented;
    presented.give(cells, "the presented copy");
    std::copy(copy, copy + cells, presented.get());
    processPattern(element, presented, call);
}

const std::uint64_t* progKnownOf(const NeuroElement* element, int p) {
    const auto words = static_cast<std::size_t>((element->count + 63) / 64);
    return element->knownBits != nullptr ? element->knownBits + p * words : nullptr;
}

void progPresent(NeuroElement* element, const RunCall& call) {
    const auto cells = static_cast<std::size_t>(element->count);
    const int pictures = element->choice.patternCount;
    for (int i = 0; i < pictures; ++i) {
        processProgress(call.poll, "recording", i, 2L * pictures);
        element->presentedKnown = progKnownOf(element, i);
        processPattern(element, element->inputStd + i * cells, call);
    }
    for (int i = 0; i < pictures; ++i) {
        processProgress(call.poll, "recording", pictures + i, 2L * pictures);
        element->presentedKnown = progKnownOf(element, i);
        processPattern(element, element->inputTest + i * cells, call);
    }
    element->presentedKnown = nullptr;
}
