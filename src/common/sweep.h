// pat2d-sweep: pat2d's run tried over many answer sets and seeds, with what
// became of each picture counted per answer set, as CSV and as a page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pat2d.h"
#include "plan/plan.h"

// What a sweep tries: every answer set of the lists, with every seed, as
// the check of its plan settled it (plan/plan.h).
using SweepSettings = SweepChecked;

// One answer set: the answers of its trials, each with a seed of its own,
// and where they stand in the settings' lists.
struct SweepAnswers {
    RunAnswers run{};  // iterations, noise, rule, order and heat; the seed is each trial's
    int pictures = 0;  // K
    int ruleAt = 0;    // where the rule, the update order and the temperature stand
    int updateAt = 0;  // in the settings' lists
    int temperatureAt = 0;
    int knownAt = 0;  // where the percent of known cells and the clamping stand
    int clampAt = 0;
    int betaAt = 0;  // where the beta stands
};

// What one trial did to one picture p.
struct SweepOutcome {
    std::int8_t noisyOutcome;    // a JudgeOutcome: where the noisy copy of p settled
    std::int8_t unstable;        // 1 when a neuron of that settled state would still change
    std::int8_t cleanRestored;   // 1 when the clean picture p settled into p
    std::int16_t damage;         // cells in which the noisy copy differs from p
    std::int16_t cleanFlips;     // neurons that an update would change in the clean picture p
    std::int32_t changes;        // changing steps in the recall of the noisy copy
    std::int16_t cleanDistance;  // cells in which the state settled from p differs from p
    std::int16_t distance;       // cells in which the state settled from the noisy copy differs
    std::int8_t nearestOwn;      // 1 when the noisy copy ended nearer p than any other picture
                                 // and any inverse (judgeNearestOwn); counted in a hot sweep only
    // With unknown cells (a sweep's partialColumns): the free cells, and
    // those of them in which the settled states differ from p.
    std::int16_t freeCells;
    std::int16_t cleanFreeDistance;
    std::int16_t freeDistance;
    // The raw overlaps xi . x_p / N of the settled states with p, in units
    // of 2^-32, rounded: after the clean and the noisy presentation. Of a
    // two-state rule's states, their overlaps.
    std::int64_t cleanRaw;
    std::int64_t raw;
};

// The sums over the presentations of one row: an answer set and picture, or
// with random pictures an answer set and all of its pictures.
struct SweepRow {
    std::int64_t trials;       // presentations counted: seeds, or seeds * K for all pictures
    std::int64_t outcomes[4];  // restored, inverse, other, spurious: by JudgeOutcome
    std::int64_t unstable;
    std::int64_t damage;
    std::int64_t changes;
    std::int64_t cleanRestored;
    std::int64_t cleanFlips;
    std::int64_t cleanFixed;     // clean presentations in which no neuron would change
    std::int64_t cleanDistance;  // cells in which the settled states differ from their pictures:
    std::int64_t distance;       // after the clean presentations, and after the noisy ones
    std::int64_t nearestOwn;     // noisy presentations that ended nearest their own picture
    std::int64_t freeCells;      // the free cells of the presentations counted, each once
    std::int64_t cleanFreeDistance;  // free cells in which the settled states differ from
    std::int64_t freeDistance;       // their pictures: after the clean and the noisy ones
    std::int64_t cleanRaw;           // the raw overlaps of the settled states, in units of
    std::int64_t raw;                // 2^-32: after the clean and the noisy ones
};

// The sums of a row by name, in the order in which the JSON and the lab's
// pieces carry them; every pass over all sums goes through this list. A hot
// sum is counted, and written in the JSON, only where the sweep is hot
// (SweepSettings::nearestColumn).
struct SweepSum {
    const char* name;
    std::int64_t& (*of)(SweepRow& row);
    bool hot = false;
    bool partial = false;  // counted, and written, only with unknown cells (partialColumns)
    bool real = false;     // written only where a rule's state is real (realColumns)
};
constexpr int sweepSumCount = 19;
extern const SweepSum sweepSums[sweepSumCount];

// Returns whether the table, and texts of it made from it, fit in most
// bytes; if not, *problem gives the number of answer sets, the bytes needed,
// and then have, which says what holds the most bytes ("this machine has").
// Counted in floating point, since the lists' product may overflow any
// integer.
bool sweepFits(const SweepSettings& settings, int texts, double most, const char* have,
               std::string* problem);

// The number of answer sets, and of trials, that the settings ask for.
std::int64_t sweepAnswerSets(const SweepSettings& settings);
std::int64_t sweepTrials(const SweepSettings& settings);

// The number of rows of the table: one per answer set and picture, or with
// random pictures one per answer set.
std::int64_t sweepRows(const SweepSettings& settings);

// Returns answer set a: rules outermost, then update orders, temperatures,
// betas, clampings, known cells, iterations, pictures, noise levels, noise
// iterations innermost.
SweepAnswers sweepAnswers(const SweepSettings& settings, std::int64_t a);

// Fills answers->run with what its places in the settings' lists (ruleAt,
// updateAt, temperatureAt, betaAt, knownAt, clampAt) stand for, and with the
// settings' sweeps, annealing, hidden half and steps; its iterations, noise
// and pictures stay as they are.
void sweepPlace(const SweepSettings& settings, SweepAnswers* answers);

// Gives a zero-filled record the storage of a network of the settings' size,
// for the trials that follow.
void sweepPrepare(NeuroElement* element, const SweepSettings& settings);

// Runs pat2d's run with the settings' pictures, the answers and seed, without
// a report, on a record that sweepPrepare gave its storage and that keeps
// it from trial to trial:
// the stored pictures are trained once under each rule, random ones with
// every seed. Fills outcome[p] for each of the K pictures.
void sweepTrial(NeuroElement* element, const SweepSettings& settings, const SweepAnswers& answers,
                std::uint32_t seed, SweepOutcome* outcome);

// Adds what trial t (answer set t / seeds, seed firstSeed + t % seeds) did to
// picture p to its row of rows, which holds the sweepRows rows. Returns
// whether p is the trial's last picture.
bool sweepAdd(const SweepSettings& settings, std::int64_t t, int p, const SweepOutcome& outcome,
              std::vector<SweepRow>* rows);

// Adds every sum of row from to row into.
void sweepMerge(SweepRow* into, const SweepRow& from);

// Reports progress: trials done so far of all, the seconds the rest will take
// as far as the trials done tell (below 0: not known yet), and whether the
// sweep is over.
using SweepProgress = void (*)(std::int64_t done, std::int64_t all, double left, bool over);

// Returns the progress line of a sweep: trials done of all after seconds,
// the rate and the time left: left seconds, or below 0 as the rate so far
// would have it.
std::string sweepProgressText(std::int64_t done, std::int64_t all, double seconds,
                              double left = -1);

// Returns what one trial of the answers costs, in the units of a model of
// its work (training, and each presentation's fields, recall and judging,
// by neurons, pictures and rule): trials of one rule take times nearly
// proportional to it. Never 0.
double sweepCost(const SweepSettings& settings, const SweepAnswers& answers);

// The trials of a sweep as far as they went, rule by rule: the model cost
// of those done and of those left, and the seconds that the workers
// measured for those done.
struct SweepPace {
    std::vector<double> costDone;     // [rules]
    std::vector<double> costLeft;     // [rules]
    std::vector<double> secondsDone;  // [rules]
};

// Returns a pace with every trial of the settings left.
SweepPace sweepPace(const SweepSettings& settings);

// Counts trial t (answer set t / seeds), which its worker measured to take
// seconds, as done.
void sweepPaced(const SweepSettings& settings, std::int64_t t, double seconds, SweepPace* pace);

// Returns the seconds that the trials left will take: each rule's cost left
// at the seconds a unit of cost took its trials done (a rule with none done
// yet at all rules' together), times the wall time elapsed for each second
// the workers measured (the workers run side by side); below 0 while no
// trial is done.
double sweepTimeLeft(const SweepPace& pace, double elapsed);

// Returns the table as CSV, with its header line. A row that no trial has
// reached yet (a sweep stopped early) is left out.
std::string sweepCsv(const SweepSettings& settings, const std::vector<SweepRow>& rows);

// Returns the settings and the rows that trials have reached, as the JSON
// value that the charts of the sweep page and of the lab draw.
std::string sweepJson(const SweepSettings& settings, const std::vector<SweepRow>& rows);
