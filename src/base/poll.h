// A host's poll: the question, asked now and then while a network trains or
// recalls, whether to stop. A host that must stay responsive (the Python
// module under Ctrl-C) gives one with its call; pat2d and the tools give
// none.
#pragma once

#include "base/failure.h"

struct RunPoll {
    void* context;
    bool (*stop)(void* context);  // true: end the run now
};

// Whether poll, unless null, asks the run to stop.
inline bool processStopAsked(const RunPoll* poll) {
    return poll != nullptr && poll->stop(poll->context);
}

// Throws an interrupted RunFailure ("interrupted") when poll, unless null,
// asks the run to stop; returns otherwise.
inline void processPoll(const RunPoll* poll) {
    if (processStopAsked(poll)) {
        throw RunFailure("interrupted", true);
    }
}
