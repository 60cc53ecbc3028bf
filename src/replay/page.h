// pat2d-replay's page: the player of one run, one self-contained HTML file.
#pragma once

#include <string>

#include "common/replay.h"

// Returns the player page for the trace, self-contained.
std::string replayPage(const ReplayTrace& trace);
