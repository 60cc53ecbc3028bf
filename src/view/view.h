// pat2d-view: reads a report of pat2d, checks it, and shows each presented
// picture beside the one the network settled into, with what the settled
// picture is and the network energy of both, on the terminal or as SVG.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/grids.h"
#include "pat2d.h"

// A whole report: K stored pictures presented clean, then noisy, each
// presentation as two grids; grid 2n is presentation n as presented, grid
// 2n + 1 as settled. Every grid has the size of the first.
struct ViewReport {
    GridSize size;            // rows x columns of every grid
    int pictures = 0;         // K: the report holds 4K grids
    std::vector<int> cells;   // [4K][rows * columns] +1 for '1', -1 for '0', 0 for '.' (unknown)
    std::vector<int> stored;  // [K][rows * columns] the clean presentations as presented:
                              // the stored pictures
};

// Parses text, the report named name, into *report: 4 to 4 * pictureMax
// grids of any one size, a multiple of 4, whose clean presentations (the
// stored pictures) know every cell. Throws GridRefused at the first line
// that breaks the format.
void viewParse(const std::string& text, const std::string& name, ViewReport* report);

// Returns grid g of the report.
const int* viewGrid(const ViewReport& report, int g);

// Trains a zero-filled record, without a report, under Hebb's rule on the
// report's stored pictures, at the report's size; the record reads them
// from the report, which must outlive it.
void viewLearn(NeuroElement* element, const ViewReport& report);

// Returns the terminal view of a report: every presentation as two pictures
// in block characters (utf8) or '#' and '.', with its verdict and energies,
// and a closing count of restored noisy pictures. A picture's clean and noisy
// pairs go side by side where width allows (always for width 0: no limit),
// else one pair, or one picture, a line, the words broken to fit. With
// nearest, as for a report of recalls at a temperature, each settled picture
// is judged by the stored picture (or inverse) nearest it and the overlap,
// and the count is of the noisy pictures that ended nearest their own.
std::string viewText(const ViewReport& report, const NeuroElement* element, bool utf8,
                     std::size_t width = 0, bool nearest = false);

// Returns the width that the terminal view fits, 0 for no limit: the value of
// the environment's COLUMNS (columns, which may be null) when it is a whole
// number above 0, else the terminal's columns (0 where there is no terminal).
std::size_t viewWidth(const char* columns, int terminalColumns);

// Returns the report as one SVG image: its 4K pictures in labelled pairs,
// judged against the pictures of element, trained by viewLearn; with
// nearest, judged as viewText judges them.
std::string viewSvg(const ViewReport& report, const NeuroElement* element, bool nearest = false);

// Returns the number of noisy presentations whose settled picture equals its
// own stored picture among those of element.
int viewRestored(const ViewReport& report, const NeuroElement* element);

// Returns the number of noisy presentations whose settled picture lies
// nearer its own stored picture than any other and any inverse
// (judgeNearestOwn).
int viewNearest(const ViewReport& report, const NeuroElement* element);
