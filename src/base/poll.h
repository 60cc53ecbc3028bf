// A host's poll: the question, asked now and then while a network trains or
// recalls, whether to stop, and where the work stands. A host that must stay
// responsive (the Python module under Ctrl-C, the page's workers that show
// how far a long task is) gives one with its call; pat2d and the tools give
// none.
#pragma once

#include "base/failure.h"

struct RunPoll {
    void* context;
    bool (*stop)(void* context);  // true: end the run now; null: never
    // Told now and then how far the work is: what is under way ("training",
    // "recording"), done of total; null: not wanted.
    void (*progress)(void* context, const char* what, long done, long total) = nullptr;
};

// Whether poll, unless null, asks the run to stop.
inline bool processStopAsked(const RunPoll* poll) {
    return poll != nullptr && poll->stop != nullptr && poll->stop(poll->context);
}

// Tells poll, unless null, that the work what is done of total far.
inline void processProgress(const RunPoll* poll, const char* what, long done, long total) {
    if (poll != nullptr && poll->progress != nullptr) {
        poll->progress(poll->context, what, done, total);
    }
}

// Throws an interrupted RunFailure ("interrupted") when poll, unless null,
// asks the run to stop; returns otherwise.
inline void processPoll(const RunPoll* poll) {
    if (processStopAsked(poll)) {
        throw RunFailure("interrupted", RunCause::interrupted);
    }
}
