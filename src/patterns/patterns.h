// Pattern sets: the six stored pictures, their bipolar encoding into the clean
// set inputStd and the test set inputTest, and the noise in the test set.
#pragma once

#include "pat2d.h"

// Sets the record's size (initialSize) and gives it pattern sets with room
// for its choice.patternCount vectors, unless it has them; sets given by a
// host must have the room.
void patReserve(NeuroElement* element);

// Returns +1 for a picture character above '0' (as a signed byte), else -1.
int depthFunc(char* pixel);

// Writes the encoding of picture p into vector p of both of the record's
// pattern sets: from choice.patternChosen when a host set it, else from the
// stored table, for a record of 25 x 10.
void patEncode(NeuroElement* element, int p);

// Writes a random picture into vector p of both of the record's pattern
// sets, taking one value of its random source per cell, cell 0 first: 1
// makes the cell +1 (black), 0 makes it -1 (white).
void patDraw(NeuroElement* element, int p);

// Returns the number of noise draws each picture of the record's run
// receives: levelNoise percent of its count cells, rounded down.
int patNoiseCount(const NeuroElement* element);

// Sets patNoiseCount() random cells of vector p of the record's inputTest to
// random signs, taking two values of its random source per draw (cell, then
// sign).
void patNoise(NeuroElement* element, int p);

// Builds the record's pattern sets for choice.patternCount pictures, picture
// by picture with its noise, then draws the known cells (patKnown) and opens
// the report; random pictures (choice.patternRandom) are all drawn first.
void progInit(NeuroElement* element);

// Returns how many cells a presentation knows where answers.known is below
// 100: known * count / 100, in integers.
int patKnownCount(const NeuroElement* element);

// Returns the values of the random source that patKnown takes per picture:
// patKnownCount where answers.known is below 100 and no half is hidden, else 0.
int patKnownDraws(const NeuroElement* element);

// Returns whether cell lies in the half that answers.hide hides: the first
// or last rows / 2 rows, or columns / 2 columns.
bool patHidden(const NeuroElement* element, int cell);

// Gives the record the known cells of every picture's presentations
// (knownBits) where answers.known is below 100 or answers.hide hides a
// half, else none: a half's cells without a draw, or per picture in turn a
// partial shuffle that draws known cells from the random source (one
// randScan each). Throws a RunFailure when the storage cannot be had.
void patKnown(NeuroElement* element);
