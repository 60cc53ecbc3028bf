// The fields of a run and of a sweep, one row each: what kind of value each
// takes, its limits and default, and every host's word for it. A host (a
// tool's command line, Python's keywords, the lab page's fields) reads its
// values and names its faults from these rows, and states no field, limit
// or default of its own; a new option is one more row.
#pragma once

#include <cstdint>
#include <string>

// The fields of a plan.
enum class PlanField {
    iterations,       // the quiet run that ends a recall, in steps of as many updates as neurons
    noiseLevel,       // percent of the cells drawn as noise per round
    noiseIterations,  // rounds of noise
    seed,             // the random source's seed
    seeds,            // a sweep's seeds, FIRST:LAST
    pictures,         // pictures given to store
    randomPictures,   // a number of random pictures to store instead
    size,             // the random pictures' size, rows x columns
    rule,             // the learning rule
    update,           // the update order
    lists,            // a sweep's lists as a whole: what they make together
    temperature,      // the temperature of recall, or a sweep's list of them
    sweeps,           // the sweeps a recall makes at a temperature above 0
    anneal,           // the temperature that an annealed recall starts from
    known,            // percent of a presentation's cells that are known, drawn
    hide,             // a half of every presentation that is unknown
    clamp,            // whether the known cells keep their values
    cue,              // cues of one's own, presented in place of the pictures' copies
    beta,             // the continuous rule's beta, or a sweep's list of them
    steps,            // the steps of a recall under the continuous rule
};
constexpr int planFieldCount = 20;

// The hosts that read plans, each with words of its own for the fields.
enum class PlanHost {
    plain,        // the record's own words, where no host's reach: "the iterations"
    replay,       // pat2d-replay's command line: ITERATIONS, --seed
    sweep,        // pat2d-sweep's command line: --iterations, --seeds
    pythonRun,    // Python's report(), trace() and Network: iterations, noise_level
    pythonSweep,  // Python's sweep(): iterations, noise
    labRun,       // the lab's recall view: its labels, and its options' keys
    labSweep,     // the lab's measure view
};
constexpr int planHostCount = 7;

// How a field's value is written, where a host gives it as text.
enum class FieldKind {
    none,      // the host has no such field
    whole,     // a whole number: 42
    real,      // a real number: 0.5, 5e-1
    list,      // whole numbers: N, FIRST:LAST or FIRST:LAST:STEP, comma-separated
    realList,  // real numbers: V or FIRST:LAST:STEP, comma-separated
    seeds,     // FIRST:LAST, or one seed
    size,      // RxC
    pictures,  // a picture file
    rule,      // a learning rule's name; a sweep's are a comma list
    update,    // an update order's name; a sweep's are a comma list
    half,      // a half of a picture: top, bottom, left or right
    onOff,     // on or off; a sweep's are a comma list
    cue,       // a picture file whose cells may be unknown ('.')
};

// What a host calls a field: the word in its sentences, and the key under
// which it reads the field (an option, a keyword, a key of the page's
// options), null where it does not read it.
struct PlanWord {
    const char* word;
    const char* key;
};

// One field.
struct PlanFieldRow {
    const char* marker;  // how a fault's sentence names it: "{iterations}"
    FieldKind run;       // how a run reads it
    FieldKind sweep;     // how a sweep reads it
    std::int64_t low;    // a whole number's limits, both included; a list's items'
    std::int64_t high;
    double realLow;  // a real number's limits, high included
    double realHigh;
    bool lowOpen;            // realLow itself is outside
    bool asked;              // every run's host asks for it: a run has no value of it unless given
    const char* runDefault;  // a run's value when none is given, as a host shows it; null: none
    const char* sweepDefault;       // a sweep's
    PlanWord words[planHostCount];  // each host's, by PlanHost
};

// Every field's row, by PlanField.
extern const PlanFieldRow planFields[planFieldCount];

// Returns the row of field.
inline const PlanFieldRow& planRow(PlanField field) { return planFields[static_cast<int>(field)]; }

// Returns what host calls field in its sentences.
inline const char* planWord(PlanField field, PlanHost host) {
    return planRow(field).words[static_cast<int>(host)].word;
}

// Returns the key under which host reads field, or null.
inline const char* planKey(PlanField field, PlanHost host) {
    return planRow(field).words[static_cast<int>(host)].key;
}

// Returns text with every {name.range}, {name.low}, {name.high},
// {name.default} and {name.sweepDefault} filled in from the row of the
// field that name is the marker of ({iterations.range}: "1 to 20000",
// {sweeps.default}: "100"), and {rules.list}, {rules.roff} and
// {rules.limits} with the learning rules (ruleList, ruleListRoff,
// ruleLimitsRoff): help texts and manual pages state
// no limit, default or rule of their own.
std::string planFill(const std::string& text);

// The most values that a list of real numbers may make (FIRST:LAST:STEP).
inline std::int64_t planListMost() { return planRow(PlanField::lists).high; }
