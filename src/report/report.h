// Report: the text file in which every presented and every settled picture is
// written as a grid of '1' and '0'.
#pragma once

#include "pat2d.h"

// Characters in one grid: 25 rows of 10 cells and a line end, then an empty line.
constexpr int gridLength = rowCount * (columnCount + 1) + 1;

// Creates or empties the file that runChoice.report names and sets filePoint;
// does nothing when runChoice.report is null. Ends the run through progFail when
// the file cannot be opened for writing.
void reportOpen();

// Returns '1' for a value above 0, else '0'.
char revertFunc(int* value);

// Appends the record's state to the report as one grid, if one is open; ends
// the run through progFail when the write fails.
void utilOut(NeuroElement* element);

// Closes the report, if one is open, and clears filePoint; ends the run
// through progFail when what was written could not all reach the file. The
// record is not used.
void progFin(NeuroElement* element);
