// Grids of '1' and '0' as pat2d's report holds them: 25 lines of 10
// characters and an empty line each, or R lines of C characters for a
// network of R x C neurons. One parser for every file of grids, so that a
// report and a file of pictures to store are checked alike.
#pragma once

#include <string>
#include <vector>

#include "pat2d.h"

// Where a text breaks the grid form.
struct GridFault {
    int line;              // line number, from 1; for a short text the first missing line
    std::string expected;  // what should stand there
    std::string found;     // what stands there instead, printable and on one line
};

// The size of the grids in a text: rows lines of columns characters each.
struct GridSize {
    int rows = rowCount;
    int columns = columnCount;
};

// Parses text as least to most grids back to back into *cells: grid g takes
// the rows * columns cells from g * rows * columns on, row by row, +1 for
// '1' and -1 for '0'. The grids are 25 x 10 when size is null, else of
// *size; a size of 0 x 0 is learned from the first grid (its first line's
// length and its lines before the first empty one, at most neuronMax cells)
// and set. Returns false, with *fault set, at the first line that breaks
// the form.
bool gridParse(const std::string& text, int least, int most, std::vector<int>* cells,
               GridFault* fault, GridSize* size = nullptr);

// Returns grids bipolar vectors of cells of the size, back to back, as text
// in the form that gridParse reads: '1' for a cell above 0, else '0'.
std::string gridText(const int* cells, int grids, GridSize size = GridSize{});

// Returns the message for a fault in file name: "name:line: expected ..., found ...".
std::string gridFaultText(const std::string& name, const GridFault& fault);

// Reads file name as least to most grids (of *size as gridParse takes it)
// and returns their cells as gridParse gives them; ends the run with status
// 1 and the fault's message when the file cannot be read or breaks the form.
std::vector<int> gridRead(const std::string& name, int least, int most, GridSize* size = nullptr);

// Makes the record's following runs store pictures, [K][rows * columns] of
// size, which must outlive the runs; the record takes their size. Sets its
// choice.patternCount, patternChosen and patternRandom.
void gridUsePictures(NeuroElement* element, const std::vector<int>& pictures, GridSize size);
