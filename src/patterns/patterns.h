// Pattern sets: the six stored pictures, their bipolar encoding into the clean
// set inputStd and the test set inputTest, and the noise in the test set.
#pragma once

#include "pat2d.h"

// Returns +1 for a picture character above '0' (as a signed byte), else -1.
int depthFunc(char* pixel);

// Writes the encoding of picture p into vector p of both inputStd and
// inputTest: from the stored table, or from runChoice.patternChosen when a tool set it.
void patEncode(int p);

// Writes a random picture into vector p of both inputStd and inputTest,
// taking one value of the random source per cell, cell 0 first: 1 makes the
// cell +1 (black), 0 makes it -1 (white).
void patDraw(int p);

// Returns the number of noise draws each picture receives: levelNoise percent
// of its cells, rounded down.
int patNoiseCount();

// Sets patNoiseCount() random cells of vector p of inputTest to random signs,
// taking two values of the random source per draw (cell, then sign).
void patNoise(int p);

// Builds both pattern sets for runChoice.patternCount pictures, picture by picture with
// its noise, then opens the report; random pictures (runChoice.patternRandom) are all
// drawn first. The record is not used.
void progInit(NeuroElement* element);
