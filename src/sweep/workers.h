// pat2d-sweep's workers: the processes that run a sweep's trials, each
// taking the next trial as it is free, and the parent that sums them.
#pragma once

#include <vector>

#include "common/sweep.h"

// Runs every trial in jobs worker processes and sums them into the
// sweepRows rows: answer set a, picture p at a * K + p, or with random
// pictures answer set a at a. The sums do not depend on jobs. Throws a
// RunFailure if a worker fails.
void sweepRun(const SweepSettings& settings, int jobs, SweepProgress progress,
              std::vector<SweepRow>* rows);
