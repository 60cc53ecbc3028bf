// Run control: the console dialogue, the random source and the one path by
// which a run that cannot go on ends.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "pat2d.h"

// Asks the three questions on standard output and reads the answers from
// standard input; sets pat2d's trainIter and levelNoise. Ends the run with
// status 1 when standard input ends before all three answers are accepted.
void userSimdat();

// The dialogue itself, over any pair of streams: asks until every answer is a
// whole number within its range, setting *iterations and *noise (the noise
// level times the noise iterations) on the way. A read that yields no whole
// number counts as a rejected answer and drops the rest of its input line.
// Returns false when the input ends first.
bool userDialog(std::istream& in, std::ostream& out, int* iterations, int* noise);

// Runs everything after the dialogue, with the record's choice and run
// parameters set:
// progLearn, progPresent, closes the report and, unless the record had
// storage when called, releases the storage; a run cut short under a host
// that throws does the same before the exception goes on.
void progRun(NeuroElement* element);

// The run up to the presentations: seeds the random source, gives the record
// its storage unless it has some, builds the pattern sets and opens the
// report, and trains the weights under choice.rule, unless the record has
// learned these pictures under that rule already.
void progLearn(NeuroElement* element);

// Presents the choice.patternCount vectors of inputStd, then those of
// inputTest (6 and 6 in pat2d), to the trained network in the record; or,
// when choice.handCopy is set, that copy alone, from the seed afresh.
void progPresent(NeuroElement* element);

// Presents copy (count cells, bipolar) alone on the trained network in the
// record, as progPresent presents a copy damaged by hand, under watch (or
// none); the record's choices are as they were afterwards.
void progPresentCopy(NeuroElement* element, const int* copy, RecallWatch* watch);

// Seeds the random source that the record's choice.source names with
// choice.seed: pat2d's is the C library's, seeded with randomSeed.
void randSeed(NeuroElement* element);

// Takes one value of the record's random source and returns it as it is: 0
// to RAND_MAX from the C library's, 0 to 2^31 - 1 from the project's own.
int randNext(NeuroElement* element);

// Takes one value of the record's random source; returns it mapped to
// low..high, both included (high >= low).
int randScan(NeuroElement* element, int low, int high);

// Takes and drops the next draws values of the record's random source: one
// by one from the C library's, in one jump from the project's own.
void randSkip(NeuroElement* element, long draws);

// The name that failure messages begin with: "pat2d", or the tool's own.
extern const char* progName;

// Set by hosts that must outlive a failed run (the Python module): progFail
// then throws instead of ending the process.
extern bool progFailThrows;

// Writes "<progName>: <what>" and, when error is not 0, the system's reason for it
// to standard error, then ends the process with status 1; or, with
// progFailThrows set, throws that line as a std::runtime_error.
[[noreturn]] void progFail(const char* what, int error);

// Returns zero-filled storage for count items of size bytes; ends the run
// through progFail, naming what, when none can be had.
void* progAlloc(std::size_t count, std::size_t size, const char* what);
