// The engine's layer for the hosts that keep their state from call to call
// (the lab's WebAssembly module, the Python module): runs of a plan with
// what the tools write of them, sweeps run in pieces, and networks trained
// once and kept for recalls. Every call takes typed values; a plan that the
// check refuses throws PlanRefused, which the host names in its own words,
// and a run that fails throws a RunFailure. Pictures and reports stay in
// memory: no call touches a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/replay.h"
#include "common/sweep.h"
#include "pat2d.h"
#include "plan/plan.h"

// What engineRun gives of a run: pat2d-replay's --csv, its --report, the
// trace its page plays (JSON), what it prints (summary), or nothing (the
// trace alone, kept in the host's trace).
enum class EngineKind { csv, report, json, summary, trace };

// Runs the checked plan as pat2d-replay does and returns what kind asks
// for; the run stays in the host's *trace. With kind json and focus n,
// presentation n alone is recorded in full. poll, unless null, may stop the run.
std::string engineRun(ReplayTrace* trace, EngineKind kind, const RunChecked& run, int focus = -1,
                      const RunPoll* poll = nullptr);

// The trace, as JSON, of one recall of presented ([count] bipolar), a copy
// of stored picture picture damaged by hand, on the network of the plan,
// kept in the host's *trace; the plan's noise is not read. Throws
// PlanRefused when the copy is not of the network's size or there is no
// such picture.
std::string engineRecall(ReplayTrace* trace, const RunChecked& run,
                         const std::vector<int>& presented, int picture);

// A run kept for a player: its network trained once for its pictures and
// rule, and the counts of its whole run, so that showing another of its
// presentations costs one recall, and a copy damaged by hand is recalled on
// the same network. One thread at a time.
struct EngineKept {
    std::optional<RunChecked> run;  // the run kept, its pictures' cells included (the record
                                    // reads them); none before the first
    NeuroElement element;      // trained on the plan's pictures under its rule, with its storage
    ReplayTrace trace;         // the whole run's counts, one presentation recorded in full
    std::vector<long> starts;  // draws before each presentation's recall
    bool ran = false;          // trace and starts are the run of plan; else only the network
};

// The trace, as JSON, of the run of the plan with presentation focus
// recorded in full: what engineRun gives for kind json. A run kept for the
// same plan shows focus by one recall; another plan is run whole, trained
// again only for other pictures or another rule, and kept.
std::string engineShow(EngineKept* kept, const RunChecked& run, int focus,
                       const RunPoll* poll = nullptr);

// As engineRecall, on the network kept when the plan stores the same
// pictures under the same rule (else it trains one and keeps it).
std::string engineKeptRecall(EngineKept* kept, ReplayTrace* trace, const RunChecked& run,
                             const std::vector<int>& presented, int picture,
                             const RunPoll* poll = nullptr);

// The stored pictures of the plan's network ([K][count] bipolar) and, for
// each, how many of its neurons an update would change: what the run's
// clean presentations find. Uses and keeps the network as engineShow does.
struct EngineFlips {
    std::vector<int> stored;
    std::vector<int> flips;
};
EngineFlips engineFlips(EngineKept* kept, const RunChecked& run, const RunPoll* poll = nullptr);

// Reads text as a picture file named name, of any size the tools take, into
// *pictures (its name, size and cells); throws a RunFailure with the
// parser's line when it breaks the form.
void engineParse(const std::string& text, const std::string& name, PlanPictures* pictures);

// Returns the pat2d-replay command that makes the run of the plan as given,
// its pictures not read: --seed, the pictures (a picture file by its name),
// --rule and --update where the plan names them (no --update for a rule of
// one order unless given), its heat, beta and steps, the cue, then the three
// answers; words quoted where a shell needs it.
std::string engineReplayCommand(const RunPlan& plan);

// Returns the pat2d-sweep command that runs the plan, its lists where they
// are not the tool's defaults, in the order of pat2d-sweep --help.
std::string engineSweepCommand(const SweepPlan& plan);

// ---- a sweep in pieces --------------------------------------------------------

// A sweep that runs in pieces: each worker runs trials of it into its own
// table and hands on what a piece added; the caller sums those pieces into
// the table it keeps. Start it with engineSweepBegin, end it with
// engineSweepEnd.
struct EngineSweep {
    std::optional<SweepChecked> settings;  // the sweep begun, or none
    std::vector<SweepRow> rows;            // the table: sweepRows rows
    std::vector<SweepRow> piece;           // what the trials of one engineSweepRun added, else zero
    NeuroElement element;                  // trained under each rule by its first trial
    bool prepared = false;                 // element has storage
};

// The size of a sweep begun.
struct EngineCounts {
    std::int64_t trials;
    std::int64_t answerSets;
    std::int64_t rows;      // of the table
    std::int64_t pictures;  // stored pictures K, 0 when random
};

// What a host's memory holds for a sweep's table: the bytes, the texts of
// the table it makes beside it, and the words for who holds them ("the lab
// holds at most").
struct EngineBudget {
    double bytes;
    int texts;
    const char* have;
};

// Starts *sweep as pat2d-sweep would run the checked plan, with an empty
// table. Throws PlanRefused for a sweep whose table and its texts would
// take more than the budget's bytes (the refusal says "<have> <bytes>").
EngineCounts engineSweepBegin(EngineSweep* sweep, const SweepChecked& settings,
                              const EngineBudget& budget);

// A row of a piece: its index in the table and its sums, in the order of sweepSums.
struct EnginePieceRow {
    std::int64_t row;
    std::int64_t sums[sweepSumCount];
};

// Runs count trials from trial first of *sweep and adds them to its table.
// Trials go seed by seed, so that the first pieces already reach every
// answer set (trial u is answer set u % sets with the (u / sets)-th seed),
// or with bySet answer set by answer set, as pat2d-sweep's workers take
// them (answer set u / seeds with the (u % seeds)-th seed), which spares
// the network changes of rule between trials. Returns what the piece added:
// every row that it reached. Throws a RunFailure for trials the sweep has not.
std::vector<EnginePieceRow> engineSweepRun(EngineSweep* sweep, std::int64_t first,
                                           std::int64_t count, bool bySet = false);

// Adds a piece that engineSweepRun gave, for the same sweep, to the table
// of *sweep; throws a RunFailure for rows that are not of this sweep.
void engineSweepMerge(EngineSweep* sweep, const std::vector<EnginePieceRow>& piece);

// The table so far: as pat2d-sweep --csv writes it, or (json) as the charts draw it.
std::string engineSweepTable(const EngineSweep& sweep, bool json);

// One trial of one picture at a point of the charts.
struct EngineTrial {
    std::int64_t seed;
    int picture;
    int outcome;  // a JudgeOutcome
    int damage;
    int changes;
};

// The trials of one point of the charts, seeds first to first + count - 1,
// with the answers (rule, order, temperature, known cells, clamping and
// beta by their place in the sweep's lists) and
// K stored pictures. Throws a RunFailure for a point that is not of the sweep.
std::vector<EngineTrial> engineSweepPoint(EngineSweep* sweep, const SweepAnswers& point,
                                          std::int64_t first, int count);

// Releases what *sweep holds.
void engineSweepEnd(EngineSweep* sweep);

// ---- a network kept for recalls ----------------------------------------------

// A network trained once on stored pictures and kept for any number of
// recalls, energies and fields of states given to it; one thread at a time.
// Start it with engineNetworkBegin, end it with engineNetworkEnd.
struct EngineNetwork {
    std::optional<RunChecked> run;  // its stored pictures and rule; the record reads the
                                    // pictures' cells
    NeuroElement element;           // trained, with its storage, while begun
    bool begun = false;
};

// Trains *network on the pictures (which it keeps) under the rule, Hebb's
// rule in as many threads as given; poll, unless null, is asked during
// training. Throws PlanRefused for pictures or a rule past their limits.
void engineNetworkBegin(EngineNetwork* network, PlanPictures pictures, const RecallChoice& rule,
                        const RunPoll* poll, int threads = 1);

// What one recall did: its steps, the quiet run included, and how many of
// them changed a neuron.
struct EngineRecalled {
    long steps;
    long changes;
};

// Recalls presented ([count] bipolar) on *network as a copy damaged by hand
// is recalled: after training, its draws start at the seed's first value,
// with no noise drawn, under the recall's answers that planRecall checked
// (iterations, seed, update order, temperature, annealing and sweeps; its
// rule is the network's). Writes the settled state into settled ([count])
// and, unless trace is null, records the recall as the trace's one
// presentation; else watch, unless null, sees it in place of the count of
// changes (which is then 0). poll, unless null, may stop it.
EngineRecalled engineNetworkRecall(EngineNetwork* network, const int* presented,
                                   const RunAnswers& answers, int* settled, ReplayTrace* trace,
                                   const RunPoll* poll = nullptr, RecallWatch* watch = nullptr);

// Loads state ([count] bipolar) into *network and returns its energy, in
// units of energyScale.
Energy engineNetworkEnergy(EngineNetwork* network, const int* state);

// Loads state ([count] bipolar) into *network and writes every neuron's
// local field, sum over j of w(i, j) state(j), into whole or real ([count])
// as the rule's numbers are; returns which, none writing nothing.
RuleNumbers engineNetworkFields(EngineNetwork* network, const int* state, int* whole, double* real);

// The network's weights w(i, j) as they are kept, [count * count], row i at
// i * count, 0 on the diagonal: *whole or *real is set as the rule's numbers
// are (hebb's in 16 bits; pat2d's own 250 neurons, which keep int rows,
// have them copied into copy), the other null; none sets neither. They live
// as long as the network.
RuleNumbers engineNetworkWeights(const EngineNetwork& network, const std::int16_t** whole,
                                 const double** real, std::vector<std::int16_t>* copy);

// Releases what *network holds.
void engineNetworkEnd(EngineNetwork* network);
