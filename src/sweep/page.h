// pat2d-sweep's page: the charts of a sweep's table, one self-contained HTML
// file.
#pragma once

#include <string>
#include <vector>

#include "common/sweep.h"

// Returns the page that charts the table, self-contained.
std::string sweepPage(const SweepSettings& settings, const std::vector<SweepRow>& rows);
