// pat2d-sweep: pat2d's run tried over many answer sets and seeds, with what
// became of each picture counted per answer set, as CSV and as a page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pat2d.h"

// What a sweep tries: every answer set of the three lists, with every seed.
struct SweepSettings {
    std::vector<int> iterations;       // each 1..20000, in the order given
    std::vector<int> noiseLevels;      // each 0..100
    std::vector<int> noiseIterations;  // each 1..100
    std::uint32_t firstSeed;
    std::uint32_t lastSeed;  // not below firstSeed
};

// What one trial did to one picture p.
struct SweepOutcome {
    std::int8_t noisyOutcome;   // a JudgeOutcome: where the noisy copy of p settled
    std::int8_t unstable;       // 1 when a neuron of that settled state would still change
    std::int8_t cleanRestored;  // 1 when the clean picture p settled into p
    std::int16_t damage;        // cells in which the noisy copy differs from p
    std::int16_t cleanFlips;    // neurons that an update would change in the clean picture p
    std::int32_t changes;       // changing steps in the recall of the noisy copy
};

// The sums over the trials of one answer set and picture.
struct SweepRow {
    std::int64_t trials;
    std::int64_t outcomes[4];  // restored, inverse, other, spurious: by JudgeOutcome
    std::int64_t unstable;
    std::int64_t damage;
    std::int64_t changes;
    std::int64_t cleanRestored;
    std::int64_t cleanFlips;
};

// Reads a list: comma-separated items, each a whole number or a range
// FIRST:LAST or FIRST:LAST:STEP, every value from low to high. Returns false,
// with *problem naming what is wrong, for anything else.
bool sweepParseList(const std::string& text, int low, int high, std::vector<int>* values,
                    std::string* problem);

// Reads seeds as FIRST:LAST (or one seed alone), 0..4294967295, FIRST not
// above LAST. Returns false, with *problem set, otherwise.
bool sweepParseSeeds(const std::string& text, std::uint32_t* first, std::uint32_t* last,
                     std::string* problem);

// The number of answer sets, and of trials, that the settings ask for.
std::int64_t sweepAnswerSets(const SweepSettings& settings);
std::int64_t sweepTrials(const SweepSettings& settings);

// The answers of answer set a: iterations outermost, noise iterations innermost.
void sweepAnswers(const SweepSettings& settings, std::int64_t a, int* iterations, int* noiseLevel,
                  int* noiseIterations);

// Gives the record its storage and trains it, once for all trials of a
// process: the weights depend on the stored pictures alone.
void sweepPrepare(NeuroElement* element);

// Runs pat2d's run with the answers and seed, without a report, on the record
// that sweepPrepare trained; fills outcome[p] for the six pictures.
void sweepTrial(NeuroElement* element, int iterations, int noiseLevel, int noiseIterations,
                std::uint32_t seed, SweepOutcome outcome[pictureCount]);

// Reports progress: trials done so far of all, and whether the sweep is over.
using SweepProgress = void (*)(std::int64_t done, std::int64_t all, bool over);

// Runs every trial in jobs worker processes and sums them into rows, one per
// answer set and picture (answer set a, picture p at a * 6 + p). The sums do
// not depend on jobs. Ends the run through progFail if a worker fails.
void sweepRun(const SweepSettings& settings, int jobs, SweepProgress progress,
              std::vector<SweepRow>* rows);

// Returns the table as CSV, with its header line.
std::string sweepCsv(const SweepSettings& settings, const std::vector<SweepRow>& rows);

// Returns the page that charts the table, self-contained.
std::string sweepPage(const SweepSettings& settings, const std::vector<SweepRow>& rows);
