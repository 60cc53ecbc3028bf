// Report: the text file in which every presented and every settled picture is
// written as a grid of '1' and '0'.
#pragma once

#include "pat2d.h"

// Characters in one grid: 25 rows of 10 cells and a line end, then an empty line.
constexpr int gridLength = rowCount * (columnCount + 1) + 1;

// Creates or empties the file that the record's choice.report names and
// sets its filePoint; does nothing when choice.report is null. Ends the run
// through progFail when the file cannot be opened for writing.
void reportOpen(NeuroElement* element);

// Returns '1' for a value above 0, else '0'. The report writes an unknown
// cell (0), which only a partial cue of the tools presents, as '.'.
char revertFunc(int* value);

// Appends the record's state to the report as one grid ('.' for an unknown
// cell), if one is open; ends the run through progFail when the write fails.
void utilOut(NeuroElement* element);

// Closes the record's report, if one is open, and clears its filePoint; ends
// the run through progFail when what was written could not all reach the
// file.
void progFin(NeuroElement* element);

// Closes the report of a run cut short, if one is open, and clears its
// filePoint, unchecked: what it holds is incomplete anyway.
void reportAbandon(NeuroElement* element);
