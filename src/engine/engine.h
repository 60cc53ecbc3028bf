// The engine's host layer: what the lab's WebAssembly module and the Python
// module call to run the tools' runs without their command lines. The runs'
// calls take the tools' options as text (null: not given), check them as the
// tool would, and answer with the tool's output or the tool's one line of
// refusal, so that a refused choice never reaches the run. A network kept
// for recalls (EngineNetwork) takes its states as cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pat2d.h"
#include "replay/replay.h"
#include "sweep/sweep.h"

// What a call gives: the tool's output, or the tool's line when ok is false.
struct EngineReply {
    bool ok;
    std::string text;
};

// The options of a replay, as pat2d-replay takes them; null is not given.
// pictures is a picture file's text, named name in messages.
struct EngineChoices {
    const char* iterations;
    const char* noiseLevel;
    const char* noiseIterations;
    const char* seed;
    const char* pictures;
    const char* random;  // --random-pictures
    const char* name;
    const char* rule;
    const char* update;
    const char* size;  // --size RxC, for random pictures
};

// What pat2d-replay writes for the choices: kind "csv" its --csv, "report"
// its --report, "json" the trace its page plays (with presentation focus
// alone recorded in full unless focus is -1), "summary" what it prints,
// "trace" nothing. The run stays in the host's *trace; pictures and report
// stay in memory. poll, unless null, may stop the run (see replayRun).
EngineReply engineRun(ReplayTrace* trace, const char* kind, const EngineChoices& choices,
                      int focus = -1, RunPoll* poll = nullptr);

// The trace, as JSON, of one recall of presented (the network's cells as
// characters '0' and '1', row by row), a copy of stored picture picture
// damaged by hand, kept in the host's *trace; the noise answers of choices
// are not read.
EngineReply engineRecall(ReplayTrace* trace, const EngineChoices& choices, const char* presented,
                         int picture);

// Checks text as a picture file named name, of any size the tools take:
// its pictures as characters '0' and '1', a line each, with their size in
// *size; or the parser's line.
EngineReply engineParse(const char* text, const char* name, GridSize* size);

// The picture file of pictures of the size given as characters '0' and '1',
// one after another.
std::string engineGrids(const std::string& bits, GridSize size = GridSize{});

// Returns the pat2d-replay command that makes the run of the choices: --seed,
// the pictures (a picture file by its name), --rule and --update where given,
// then the three answers; the words quoted where a shell needs it.
std::string engineReplayCommand(const EngineChoices& choices);

// A sweep that runs in pieces: each worker runs trials of it into its own
// table and hands on what a piece added; the caller sums those pieces into
// the table it keeps. Start it with engineSweepBegin, end it with
// engineSweepEnd.
struct EngineSweep {
    SweepSettings settings;
    std::vector<SweepRow> rows;   // the table: sweepRows rows
    std::vector<SweepRow> piece;  // what the trials of one engineSweepRun added, else zero
    NeuroElement element;         // trained under each rule by its first trial
    bool prepared;                // element has storage
};

// The lists of a sweep, as pat2d-sweep takes them; null is not given.
struct EngineLists {
    const char* iterations;
    const char* noise;
    const char* noiseIterations;
    const char* seeds;
    const char* pictures;  // a picture file's text, named name in messages
    const char* randomPictures;
    const char* name;
    const char* rules;
    const char* updates;
    const char* size;  // --size RxC, for random pictures
};

// Returns the pat2d-sweep command that runs the lists, given ones only, in
// the order of pat2d-sweep --help; the words quoted where a shell needs it.
std::string engineSweepCommand(const EngineLists& lists);

// Starts *sweep as pat2d-sweep would run the lists, with an empty table,
// unless the table and texts of it would take more than most bytes (the
// refusal says "<have> <most>"). Answers the number
// of trials, of answer sets and of the table's rows, and the number of
// stored pictures (0 when random), separated by blanks.
EngineReply engineSweepBegin(EngineSweep* sweep, const EngineLists& lists, double most, int texts,
                             const char* have);

// Runs count trials from trial first of *sweep and adds them to its table.
// Trials go seed by seed, so that the first pieces already reach every
// answer set (trial u is answer set u % sets with the (u / sets)-th seed),
// or with bySet answer set by answer set, as pat2d-sweep's workers take
// them (answer set u / seeds with the (u % seeds)-th seed), which spares
// the network changes of rule between trials. Answers what the piece added,
// one line per row that it reached: the row's index and its sums, as
// engineSweepMerge reads them.
EngineReply engineSweepRun(EngineSweep* sweep, std::int64_t first, std::int64_t count,
                           bool bySet = false);

// Adds a piece that engineSweepRun answered, for the same sweep, to the
// table of *sweep.
EngineReply engineSweepMerge(EngineSweep* sweep, const char* piece);

// The table so far: kind "csv" as pat2d-sweep --csv writes it, "json" as
// the charts draw it.
std::string engineSweepTable(const EngineSweep& sweep, const char* kind);

// The trials of one point of the charts, seeds first to first + count - 1,
// with the answers and K stored pictures: for each seed and picture a line
// "seed picture outcome damage changes", the outcome a JudgeOutcome.
EngineReply engineSweepPoint(EngineSweep* sweep, const SweepAnswers& point, std::int64_t first,
                             int count);

// Releases what *sweep holds.
void engineSweepEnd(EngineSweep* sweep);

// ---- a network kept for recalls ----------------------------------------------

// A network trained once on stored pictures and kept for any number of
// recalls, energies and fields of states given to it; one thread at a time.
// Start it with engineNetworkBegin, end it with engineNetworkEnd.
struct EngineNetwork {
    NeuroElement element;       // trained, with its storage, while begun
    std::vector<int> pictures;  // [K][rows * columns] the stored pictures, bipolar
    bool begun;
};

// Trains *network on pictures ([K][size's cells] bipolar, K from 1 to
// pictureMax) under the rule's text as --rule takes it, Hebb's rule in as
// many threads as given; poll, unless null, is asked during training and
// every recall. Refuses, with the tools' words, a rule it does not know and
// storkey or projection past realNeuronMax neurons.
EngineReply engineNetworkBegin(EngineNetwork* network, std::vector<int> pictures, GridSize size,
                               const char* rule, RunPoll* poll, int threads = 1);

// What one recall did: its steps, the quiet run included, and how many of
// them changed a neuron.
struct EngineRecalled {
    long steps;
    long changes;
};

// Recalls presented ([count] bipolar) on *network as a copy damaged by hand
// is recalled: after training, its draws start at seed's first value, with
// no noise drawn, over a quiet run of iterations * count steps in the
// update order. Writes the settled state into settled ([count]) and, unless
// trace is null, records the recall as the trace's one presentation.
EngineRecalled engineNetworkRecall(EngineNetwork* network, const int* presented, int iterations,
                                   unsigned seed, UpdateOrder update, int* settled,
                                   ReplayTrace* trace);

// Loads state ([count] bipolar) into *network and returns its energy, in
// units of energyScale.
Energy engineNetworkEnergy(EngineNetwork* network, const int* state);

// Which numbers a network's weights and fields are under its rule.
enum class EngineNumbers {
    none,   // dense:n and exp, which have neither
    whole,  // hebb: integers, each weight at most pictureMax in size
    real,   // storkey and projection
};

// Loads state ([count] bipolar) into *network and writes every neuron's
// local field, sum over j of w(i, j) state(j), into whole or real ([count])
// as the rule's numbers are; returns which, none writing nothing.
EngineNumbers engineNetworkFields(EngineNetwork* network, const int* state, int* whole,
                                  double* real);

// The network's weights w(i, j) as they are kept, [count * count], row i at
// i * count, 0 on the diagonal: *whole or *real is set as the rule's numbers
// are (hebb's in 16 bits; pat2d's own 250 neurons, which keep int rows,
// have them copied into copy), the other null; none sets neither. They live
// as long as the network.
EngineNumbers engineNetworkWeights(const EngineNetwork& network, const std::int16_t** whole,
                                   const double** real, std::vector<std::int16_t>* copy);

// Releases what *network holds.
void engineNetworkEnd(EngineNetwork* network);
