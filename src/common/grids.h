// Grids of '1' and '0' as pat2d's report holds them: 25 lines of 10
// characters and an empty line each, or R lines of C characters for a
// network of R x C neurons. One parser for every file of grids, so that a
// report and a file of pictures to store are checked alike.
#pragma once

#include <string>
#include <vector>

#include "base/failure.h"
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

// What the parser throws at the first line of a text that breaks the grid
// form: a RunFailure that says "name:line: expected ..., found ...".
class GridRefused : public RunFailure {
public:
    GridRefused(const std::string& name, GridFault fault);
    const GridFault& fault() const { return fault_; }

private:
    GridFault fault_;
};

// Parses text, named name in a fault, as least to most grids back to back
// and returns their cells: grid g takes the rows * columns cells from g *
// rows * columns on, row by row, +1 for '1' and -1 for '0', and with
// unknown 0 for '.', an unknown cell (a tool's report; stored pictures
// have none). The grids are
// 25 x 10 when size is null, else of *size; a size of 0 x 0 is learned from
// the first grid (its first line's length and its lines before the first
// empty one, at most the size's limit of cells) and set. Throws GridRefused
// at the first line that breaks the form.
std::vector<int> gridParse(const std::string& text, const std::string& name, int least, int most,
                           GridSize* size = nullptr, bool unknown = false);

// Returns grids vectors of cells of the size, back to back, as text in the
// form that gridParse reads: '1' for a cell above 0, '0' below, '.' for 0.
std::string gridText(const int* cells, int grids, GridSize size = GridSize{});

// Returns the message for a fault in file name: "name:line: expected ..., found ...".
std::string gridFaultText(const std::string& name, const GridFault& fault);
