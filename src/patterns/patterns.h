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
// by picture with its noise, then opens the report; random pictures
// (choice.patternRandom) are all drawn first.
void progInit(NeuroElement* element);
