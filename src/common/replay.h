// pat2d-replay: runs pat2d's own run with chosen answers and seed, records
// every step of every recall that changed a neuron, and gives the record as
// CSV, as a summary and as a player page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/judge.h"
#include "pat2d.h"
#include "plan/plan.h"

// One step that changed a neuron.
struct ReplayChange {
    long step;      // the recall's step number, from 1, every step counted
    int neuron;     // 0..count - 1: row neuron / columns, column neuron % columns
    int state;      // the neuron's new state, +1 or -1
    Energy energy;  // energy of the whole state after the step (after a sync step: all of it)
};

// The weights of the stored pictures that a step shows, at most.
constexpr int replayBarsMost = 8;

// The state of a rule whose state is real, as presented (step 0) or after
// a step, which replaced all of it.
struct ReplayStep {
    long step;                    // 0: as presented
    double rawOverlap;            // xi . x / N with the presented picture's own x
    double signOverlap;           // the same of the state's signs, an exact 0 as -1
    double energy;                // the energy as a real number
    int top;                      // the stored picture of the largest weight
    double topWeight;             // its weight
    int half;                     // how few pictures, the heaviest first, carry half the weight
    std::vector<int> heaviest;    // up to replayBarsMost pictures, heaviest first
    std::vector<double> weights;  // their weights
    // [count] the state xi as grey levels: 0 for -1 to 255 for +1, rounded,
    // a byte a cell where the values would take eight.
    std::vector<std::uint8_t> grey;
};

// One presentation and its recall.
struct ReplayPresentation {
    std::string label;           // "clean 0", "noisy 3", ...
    int picture;                 // the stored picture presented, clean or damaged
    long steps;                  // every step of the recall, the quiet run included
    long changed;                // steps that changed a neuron
    int unstable;                // neurons an update would change in the state as presented
    int unstableSettled;         // ... and in the settled state
    bool recorded;               // whether the fields below are filled
    std::vector<int> presented;  // [count] the state as loaded, bipolar
    std::vector<int> settled;    // [count] the state when the recall ended
    std::vector<int> overlaps;   // [K] sum over i of presented(i) * x(i; q), for each picture q
    Energy energyPresented;
    Energy energySettled;
    std::vector<ReplayChange> changes;
    std::vector<ReplayStep> walk;  // a real state: as presented and after each step
    Verdict verdict;               // what the settled state is
};

// A whole run of K stored pictures: presentation n is "clean n" for n < K,
// else "noisy n - K".
struct ReplayTrace {
    RunPlan plan;        // the run as given, its pictures' cells left out (stored holds them)
    RunAnswers answers;  // its answers, the defaults filled in
    int pictures;        // K
    int rows;            // the network's size: rows x columns
    int columns;         // neurons, count of them
    int count;
    std::vector<int> stored;                       // [K * count] the stored pictures, bipolar
    int energyScale;                               // units of an energy that make one
    std::vector<ReplayPresentation> presentation;  // [2K]
};

// Runs pat2d's run as the checked plan describes it, writing its report to
// reportFile unless that is null, and records it in *trace: every
// presentation in full, or with focus n only presentation n, the others
// keeping their label, picture and step counts; a host's poll, unless
// null, may stop it during training and recall. Throws a RunFailure when
// the report cannot be written or the poll stops the run, the record freed
// and the report closed.
void replayRun(const RunChecked& run, const char* reportFile, ReplayTrace* trace, int focus = -1,
               const RunPoll* poll = nullptr);

// Runs the plan as replayRun does, without a report, on *element, a
// zero-filled record or one that ran before and keeps its storage (and, for
// the same pictures and rule, its trained weights), and keeps its storage
// afterwards, so that replayPresentation can show any presentation again.
void replayRunOn(NeuroElement* element, const RunChecked& run, ReplayTrace* trace, int focus = -1,
                 const RunPoll* poll = nullptr);

// The draws of the random source that the run of *trace took before the
// recall of each of its presentations.
std::vector<long> replayStarts(const NeuroElement* element, const ReplayTrace& trace);

// Records presentation n of the run that *element made with replayRunOn
// again, in full, in *trace: its recall draws from start values on (as
// replayStarts gives them), as it did in the whole run, so that the record
// is the one a whole run focused on n makes; the other presentations keep
// their counts, without their records.
void replayPresentation(NeuroElement* element, int n, long start, ReplayTrace* trace,
                        const RunPoll* poll = nullptr);

// Runs as replayRun does, with the report written in memory; returns it.
std::string replayReport(const RunChecked& run, ReplayTrace* trace, const RunPoll* poll = nullptr);

// Runs one presentation of presented, a copy of stored picture picture
// damaged in any way, on the network trained on the plan's pictures, and
// records it as the one presentation of *trace. The recall draws from the
// seed afresh: its first step takes the seed's first value, or the first
// after the random pictures. The plan's noise is not drawn. Throws as
// replayRun does.
void replayRecall(const RunChecked& run, const int* presented, int picture, ReplayTrace* trace);

// Runs the plan's cues (run.plan.cue, read): cue g is presented, as
// replayRecall presents a copy, as a cue of stored picture g on the network
// trained on the plan's pictures, and recorded as presentation g, "cue g".
// Throws as replayRun does.
void replayCues(const RunChecked& run, ReplayTrace* trace);

// Records in *trace, as its one presentation, a recall of presented (a
// copy of stored picture picture, damaged in any way) on *element, a
// network that progLearn trained and that keeps its storage: its draws start
// at the record's seed afresh, as replayRecall's do. The trace's answers
// stay as they were.
void replayRecallOn(NeuroElement* element, const int* presented, int picture, ReplayTrace* trace,
                    const RunPoll* poll = nullptr);

// Returns the changing steps as CSV: the header
// "presentation,step,neuron,state,energy", then one line per step in run
// order. Under a rule whose state is real, every step instead, from 0, as
// presented: "presentation,step,raw_overlap,sign_overlap,energy,top_weight,
// top_picture,half_pictures", its real numbers in the fewest digits that
// read back exactly.
std::string replayCsv(const ReplayTrace& trace);

// Returns the words for the stored pictures of a trace: "the six pictures of
// pat2d", "24 pictures from FILE" or "30 random pictures".
std::string replaySource(const ReplayTrace& trace);

// Returns one line per presentation: its label, changing and all steps, the
// energy presented and settled, and what it settled into (at a temperature,
// the stored picture or inverse nearest its end, with the overlap); and, when
// the answers name their rule and order, which they are.
std::string replaySummary(const ReplayTrace& trace);

// Overlap lines that the player draws for one presentation, at most.
constexpr int replayLinesMost = 6;

// Returns the trace as the JSON object that the player plays: the answers,
// the stored pictures, and each presentation with its label, picture and
// step counts and, where recorded, its changing steps, the overlap lines of
// up to replayLinesMost pictures and the distance from its picture, each as
// presented and after every change.
std::string replayJson(const ReplayTrace& trace);
