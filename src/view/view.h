// pat2d-view: reads a report of pat2d, checks it, and shows each presented
// picture beside the one the network settled into, with what the settled
// picture is and the network energy of both, on the terminal or as SVG.
#pragma once

#include <string>

#include "common/grids.h"
#include "common/judge.h"
#include "pat2d.h"

constexpr int gridCount = 2 * presentationCount;  // presented and settled per presentation

// A whole report: grid 2n is presentation n as presented, grid 2n + 1 as settled.
struct ViewReport {
    int grid[gridCount][cellCount];  // bipolar: +1 for '1', -1 for '0'
};

// Where a report breaks its format.
using ViewFault = GridFault;

// Parses text as a report into *report. Returns false, with *fault set, at the
// first line that breaks the format.
bool viewParse(const std::string& text, ViewReport* report, ViewFault* fault);

// Returns the terminal view of a report: every presentation as two pictures
// side by side in block characters (utf8) or '#' and '.', with its verdict
// and energies, and a closing count of restored noisy pictures.
std::string viewText(const ViewReport& report, const NeuroElement* element, bool utf8);

// Returns the report as one SVG image: the 24 pictures in labelled pairs,
// judged against the pictures of element, trained on the table's.
std::string viewSvg(const ViewReport& report, const NeuroElement* element);

// Returns the number of noisy presentations whose settled picture equals its
// own stored picture among those of element.
int viewRestored(const ViewReport& report, const NeuroElement* element);
