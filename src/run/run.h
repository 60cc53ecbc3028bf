// Run control: the console dialogue and the run sequence that follows it,
// from seeding the random source to closing the report.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "pat2d.h"

// Asks the three questions on standard output and reads the answers from
// standard input; sets pat2d's trainIter and levelNoise. Throws a
// RunFailure when standard input ends before all three answers are accepted.
void userSimdat();

// The dialogue itself, over any pair of streams: asks until every answer is a
// whole number within its range, setting *iterations and *noise (the noise
// level times the noise iterations) on the way. A read that yields no whole
// number counts as a rejected answer and drops the rest of its input line.
// Returns false when the input ends first.
bool userDialog(std::istream& in, std::ostream& out, int* iterations, int* noise);

// Runs everything after the dialogue, with the record's choice and run
// parameters set: progLearn, progPresent and progFin, under the call's
// watch and poll. Unless the record had storage when called, its storage
// goes at the end; a run cut short closes its report and frees the same
// before the failure goes on.
void progRun(NeuroElement* element, const RunCall& call = {});

// The run up to the presentations: seeds the random source, gives the record
// its storage unless it has some, builds the pattern sets and opens the
// report, and trains the weights under answers.rule, unless the record has
// learned these pictures under that rule already. poll, unless null, may
// stop the training.
void progLearn(NeuroElement* element, const RunPoll* poll = nullptr);

// Returns the known cells of picture p's presentations (knownBits), or null
// where every cell is known.
const std::uint64_t* progKnownOf(const NeuroElement* element, int p);

// Presents the choice.patternCount vectors of inputStd, then those of
// inputTest (6 and 6 in pat2d), to the trained network in the record.
void progPresent(NeuroElement* element, const RunCall& call = {});

// Presents copy (count cells, bipolar) alone on the trained network in the
// record, as a copy damaged by hand: its draws start at the seed afresh,
// after the random pictures' draws, where the noisy copies' would.
void progPresentCopy(NeuroElement* element, const int* copy, const RunCall& call = {});
