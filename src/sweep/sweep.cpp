// pat2d-sweep: the lists of answers, one trial of pat2d's run as the recall's
// watch sees it, and the table that sums the trials. The workers that run
// the trials are the caller's: processes in pat2d-sweep, Web Workers in the
// lab.
#include "sweep/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/grids.h"
#include "common/judge.h"
#include "common/page.h"
#include "common/tool.h"
#include "network/network.h"
#include "run/run.h"

// Reads lists of answers into settings, numbers every combination as an answer set, watches single
// trials and sums their outcomes into rows, which become CSV, JSON or a page. Numbers tie the
// steps together: a trial number yields its answer set, sweepAnswers decodes that set, and
// sweepAdd stores into the row that rowAnswers later decodes, so a change to one order must reach
// the others. sweepReadLists comes first, then sweepChoose, which settles the picture count and
// size that later functions read. sweepPrepare readies an element before sweepTrial uses it. The
// sweepSums table drives both merging and the JSON columns.
extern const char sweepBodyHtml[];
extern const char sweepStyleCss[];
extern const char sweepScriptJs[];

namespace {

// ---- lists ------------------------------------------------------------------

// Splits text at every separator; keeps empty pieces.
std::vector<std::string> split(const std::string& text, char separator) {
    // The result has one piece more than the text has separators: "1,,2" gives "1", "" and "2",
    // and an empty text gives one empty piece. Callers rely on this to notice a missing item.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// A range of whole numbers: first, first + step, ... up to last.
struct Range {
    long long first;
    long long last;
    long long step;
};

// readRange tells only the kind of fault, and its callers word the message, since lists and seeds
// are described differently. Only for number does readRange itself put text into *problem.
enum class RangeFault { none, shape, number, backwards };

// Reads text as FIRST, FIRST:LAST or, with maxParts 3, FIRST:LAST:STEP into
// *range: FIRST and LAST from low to high, STEP from 1 to high (a step of
// high or more leaves FIRST alone, so no larger one is needed). For a bad
// number *problem says why, with "step " in front for the step.
RangeFault readRange(const std::string& text, long long low, long long high, std::size_t maxParts,
                     Range* range, std::string* problem) {
    const std::vector<std::string> parts = split(text, ':');
    if (parts.size() > maxParts) {
        return RangeFault::shape;
    }
    // The defaults matter for parts that are not given: the step stays 1. With at most three parts
    // accepted, the loop below cannot write past the array.
    long long bounds[3] = {0, 0, 1};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!toolParseWhole(parts[k], k < 2 ? low : 1, high, &bounds[k], problem)) {
            *problem = (k < 2 ? "" : "step ") + *problem;
            return RangeFault::number;
        }
    }
    // A single number is the range from itself to itself, so "5" becomes 5, 5, 1 and the caller's
    // loop yields it once.
    if (parts.size() == 1) {
        bounds[1] = bounds[0];
    }
    *range = {bounds[0], bounds[1], bounds[2]};
    // The range is stored even when it runs backwards; a caller must look at the fault before
    // using it.
    return bounds[0] > bounds[1] ? RangeFault::backwards : RangeFault::none;
}

// ---- one trial --------------------------------------------------------------

// The watch's state during one trial.
struct TrialWatch {
    SweepOutcome* outcome;  // [K]
    // Counts from 0 through both passes over the K pictures: below K the clean pictures are
    // recalled, from K on their noisy copies. With K = 6, the value 8 means the noisy copy of
    // picture 2. Only trialSettled moves it.
    int next;               // the presentation being recalled
};

// Called before a recall changes the state. For a clean picture it notes how many neurons are
// unstable at the start, which is zero for a picture that is a fixed point; for a noisy copy it
// measures how far the noise has moved it from the stored picture.
void trialPresented(void* context, const NeuroElement* element) {
    auto* watch = static_cast<TrialWatch*>(context);
    const int pictures = element->choice.patternCount;
    const int p = watch->next % pictures;
    SweepOutcome& o = watch->outcome[p];
    if (watch->next < pictures) {
        o.cleanFlips = static_cast<std::int16_t>(element->unstable);
    } else {
        o.damage = static_cast<std::int16_t>(
            judgeDistance(element->state, judgePicture(element, p), element->count));
        // trialChanged only adds to this count, so it has to start at 0 here; the outcome array
        // may still hold the values of an earlier trial.
        o.changes = 0;
    }
}

// Counts changes of the noisy pass alone; during the clean pass it adds 0.
void trialChanged(void* context, const NeuroElement* element, int /*neuron*/) {
    auto* watch = static_cast<TrialWatch*>(context);
    const int pictures = element->choice.patternCount;
    watch->outcome[watch->next % pictures].changes += watch->next < pictures ? 0 : 1;
}

// Judges the state in which a recall ended against picture p and files the result under the clean
// or the noisy fields. The distance is kept besides the verdict because the mean overlaps are made
// from it.
void trialSettled(void* context, const NeuroElement* element) {
    auto* watch = static_cast<TrialWatch*>(context);
    const int pictures = element->choice.patternCount;
    const int p = watch->next % pictures;
    SweepOutcome& o = watch->outcome[p];
    const JudgeOutcome outcome = judgeOutcome(judgeVerdict(element, element->state, p), p);
    const auto distance = static_cast<std::int16_t>(
        judgeDistance(element->state, judgePicture(element, p), element->count));
    if (watch->next < pictures) {
        o.cleanRestored = outcome == JudgeOutcome::restored ? 1 : 0;
        o.cleanDistance = distance;
    } else {
        // The enumerator's number is stored and later indexes SweepRow's outcomes, so the order of
        // JudgeOutcome must agree with the names in sweepSums and the CSV heading.
        o.noisyOutcome = static_cast<std::int8_t>(outcome);
        o.unstable = element->unstable > 0 ? 1 : 0;
        o.distance = distance;
    }
    // Has to come last: everything above derives the picture and the pass from the old value, and
    // the next presentation expects the new one.
    ++watch->next;
}

// The row's answer set and, without random pictures, its picture (-1: all).
SweepAnswers rowAnswers(const SweepSettings& settings, std::size_t k, int* picture) {
    // Undoes the row number that sweepAdd computes. Random pictures share one row per answer set,
    // so k is the set itself. Otherwise each set has a row per picture: with 6 pictures, row 20 is
    // picture 2 of set 3.
    if (settings.randomPictures) {
        *picture = -1;
        return sweepAnswers(settings, static_cast<std::int64_t>(k));
    }
    const auto pictures = static_cast<std::size_t>(settings.pictures[0]);
    *picture = static_cast<int>(k % pictures);
    return sweepAnswers(settings, static_cast<std::int64_t>(k / pictures));
}

// Needs at least one trial, since it divides by their number; the table writers skip empty rows
// first. A sum of 7 over 3 trials gives "2.333".
std::string mean(std::int64_t sum, std::int64_t trials) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f",
                  static_cast<double>(sum) / static_cast<double>(trials));
    return text;
}

// The mean overlap 1 - 2d/N of trials settled states with their pictures,
// whose distances d sum to distances.
std::string overlap(std::int64_t distances, std::int64_t trials, int neurons) {
    // With 60 neurons, 10 trials and distances summing to 30, this is 1 - 60/600 = "0.9000". Equal
    // pictures give 1, half the cells differing gives 0, and an exact inverse gives -1. Like mean,
    // it needs trials above 0.
    char text[32];
    std::snprintf(text, sizeof text, "%.4f",
                  1.0 - 2.0 * static_cast<double>(distances) /
                            (static_cast<double>(neurons) * static_cast<double>(trials)));
    return text;
}

// The settings' size as "RxC".
std::string sizeName(const SweepSettings& settings) {
    return std::to_string(settings.rows) + "x" + std::to_string(settings.columns);
}

}  // namespace

// Expands each item in the order written, keeping duplicates: "1,4:10:3" gives 1, 4, 7, 10, and
// "3,3" gives 3 twice, which makes two answer sets. After a failure *values may hold the items
// before the bad one, so it is to be used only on true.
bool sweepParseList(const std::string& text, int low, int high, std::vector<int>* values,
                    std::string* problem) {
    values->clear();
    for (const std::string& item : split(text, ',')) {
        Range range{};
        // An empty item, as in "1,,2", is caught here as a fault of shape, so the message shows
        // the whole list instead of complaining about an empty number.
        const RangeFault fault =
            item.empty() ? RangeFault::shape : readRange(item, low, high, 3, &range, problem);
        switch (fault) {
            case RangeFault::none:
                break;
            case RangeFault::shape:
                *problem = "'" + item;
                *problem += "' in '" + text + "' is not a number, FIRST:LAST or FIRST:LAST:STEP";
                return false;
            case RangeFault::number:
                *problem += " in '" + text + "'";
                return false;
            case RangeFault::backwards:
                *problem = "'" + item + "' runs backwards: FIRST is above LAST";
                return false;
        }
        // The last value is left out when the step jumps over it: 2:9:3 gives 2, 5, 8. Counting in
        // long long lets v pass the largest int without overflow before the loop ends.
        for (long long v = range.first; v <= range.last; v += range.step) {
            values->push_back(static_cast<int>(v));
        }
    }
    return true;
}

// Allows at most two parts, so a step is a fault of shape. Both bounds are read as long long, wide
// enough for every 32-bit seed, and written to *first and *last only after the range was accepted.
bool sweepParseSeeds(const std::string& text, std::uint32_t* first, std::uint32_t* last,
                     std::string* problem) {
    Range range{};
    switch (readRange(text, 0, UINT32_MAX, 2, &range, problem)) {
        case RangeFault::none:
            break;
        case RangeFault::shape:
            *problem = "seeds '" + text + "' are not FIRST:LAST";
            return false;
        case RangeFault::number:
            *problem = "seed " + *problem;
            return false;
        case RangeFault::backwards:
            *problem = "seeds '" + text + "' run backwards: FIRST is above LAST";
            return false;
    }
    *first = static_cast<std::uint32_t>(range.first);
    *last = static_cast<std::uint32_t>(range.last);
    return true;
}

// One place that names the sums and reaches them in a row. sweepMerge adds exactly these fields,
// and sweepJson writes them in this order as both column names and values; a new counter of
// SweepRow missing here would be lost in merging. The functions return a plain reference, so
// callers with a const row must copy it first.
const SweepSum sweepSums[sweepSumCount] = {
    {"trials", [](SweepRow& r) -> std::int64_t& { return r.trials; }},
    {"restored", [](SweepRow& r) -> std::int64_t& { return r.outcomes[0]; }},
    {"inverse", [](SweepRow& r) -> std::int64_t& { return r.outcomes[1]; }},
    {"other", [](SweepRow& r) -> std::int64_t& { return r.outcomes[2]; }},
    {"spurious", [](SweepRow& r) -> std::int64_t& { return r.outcomes[3]; }},
    {"unstable", [](SweepRow& r) -> std::int64_t& { return r.unstable; }},
    {"damage", [](SweepRow& r) -> std::int64_t& { return r.damage; }},
    {"changes", [](SweepRow& r) -> std::int64_t& { return r.changes; }},
    {"cleanRestored", [](SweepRow& r) -> std::int64_t& { return r.cleanRestored; }},
    {"cleanFlips", [](SweepRow& r) -> std::int64_t& { return r.cleanFlips; }},
    {"cleanFixed", [](SweepRow& r) -> std::int64_t& { return r.cleanFixed; }},
    {"cleanDistance", [](SweepRow& r) -> std::int64_t& { return r.cleanDistance; }},
    {"distance", [](SweepRow& r) -> std::int64_t& { return r.distance; }},
};

// Fills the settings option by option and stops at the first fault, with the option's name put
// before the message. On false the settings are filled only in part. Without random pictures the
// list of picture counts is not set here; sweepChoose does that.
bool sweepReadLists(const SweepLists& lists, SweepSettings* settings, std::string* problem) {
    std::vector<RecallChoice> updates;
    if (!choiceReadList(lists.rules, false, &settings->rules, problem)) {
        *problem = "--rule: " + *problem;
        return false;
    }
    if (!choiceReadList(lists.updates, true, &updates, problem)) {
        *problem = "--update: " + *problem;
        return false;
    }
    settings->updates.clear();
    for (const RecallChoice& u : updates) {
        // The same reader returns whole RecallChoice values for update orders too; only their
        // update field is kept, and sweepAnswers later joins it with each rule.
        settings->updates.push_back(u.update);
    }
    settings->choiceColumns = lists.choiceNamed;
    const auto list = [problem](const char* option, const std::string& text, int low, int high,
                                std::vector<int>* values) {
        if (sweepParseList(text, low, high, values, problem)) {
            return true;
        }
        *problem = std::string(option) + ": " + *problem;
        return false;
    };
    if (!list("--iterations", lists.iterations, trainIterMin, trainIterMax,
              &settings->iterations) ||
        !list("--noise", lists.noise, noiseLevelMin, noiseLevelMax, &settings->noiseLevels) ||
        !list("--noise-iterations", lists.noiseIterations, noiseIterMin, noiseIterMax,
              &settings->noiseIterations)) {
        return false;
    }
    if (!sweepParseSeeds(lists.seeds, &settings->firstSeed, &settings->lastSeed, problem)) {
        *problem = "--seeds: " + *problem;
        return false;
    }
    // Without a given size, rows, columns and sizeColumn keep what the settings already hold.
    if (lists.sized) {
        if (!toolParseSize(lists.size, &settings->rows, &settings->columns, problem)) {
            *problem = "--size: " + *problem;
            return false;
        }
        settings->sizeColumn = true;
    }
    settings->randomPictures = lists.random;
    // The counts are read only when random pictures were asked for; otherwise the text in
    // lists.randomPictures is ignored and the result is true.
    return !lists.random ||
           list("--random-pictures", lists.randomPictures, 1, pictureMax, &settings->pictures);
}

bool sweepFits(const SweepSettings& settings, int texts, double most, const char* have,
               std::string* problem) {
    // Multiplied in double because the product of long lists could wrap in an integer and then
    // pass as a small table.
    const double answerSets = static_cast<double>(settings.rules.size()) *
                              static_cast<double>(settings.updates.size()) *
                              static_cast<double>(settings.iterations.size()) *
                              static_cast<double>(settings.pictures.size()) *
                              static_cast<double>(settings.noiseLevels.size()) *
                              static_cast<double>(settings.noiseIterations.size());
    // Stored pictures get a row each, random ones share a row, as in sweepRows. 1000 answer sets
    // with 6 stored pictures make 6000 rows, and two texts then add 320 bytes to the size of each
    // SweepRow.
    const double rows = answerSets * (settings.randomPictures ? 1 : settings.pictures[0]);
    constexpr double textPerRow = 160;  // bytes of a CSV line or of a page's row, at most
    const double need = rows * (static_cast<double>(sizeof(SweepRow)) + texts * textPerRow);
    if (need <= most) {
        return true;
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "the lists make %.0f answer sets, whose table would take %.1f GB of memory; "
                  "%s %.1f GB",
                  answerSets, need / 1e9, have, most / 1e9);
    *problem = line;
    return false;
}

// The number of combinations of the six lists, hence the bound for the index that sweepAnswers
// takes. If any list is empty there are none.
std::int64_t sweepAnswerSets(const SweepSettings& settings) {
    return static_cast<std::int64_t>(settings.rules.size() * settings.updates.size() *
                                     settings.iterations.size() * settings.pictures.size() *
                                     settings.noiseLevels.size() * settings.noiseIterations.size());
}

std::int64_t sweepTrials(const SweepSettings& settings) {
    // Both ends of the seed range count, so 1:100 makes 100 trials per set. The last seed is
    // widened first: in 32 bits the full range from 0 to 4294967295 would wrap to 0.
    return sweepAnswerSets(settings) * (std::int64_t{settings.lastSeed} - settings.firstSeed + 1);
}

// The size that a row vector needs so that sweepAdd's index stays inside it.
std::int64_t sweepRows(const SweepSettings& settings) {
    return sweepAnswerSets(settings) * (settings.randomPictures ? 1 : settings.pictures[0]);
}

// Takes a apart like a number with a different base for each digit. The noise iterations change
// fastest, then noise level, picture count, iterations, update and, slowest, the rule. With 2
// noise iterations and 3 noise levels, a = 5 picks the second iteration count (5 % 2 = 1) and the
// third level (2 % 3 = 2). It needs 0 <= a < sweepAnswerSets.
SweepAnswers sweepAnswers(const SweepSettings& settings, std::int64_t a) {
    SweepAnswers answers{};
    // Each call uses up one digit of a through the captured reference, so the order of the calls
    // below is the order of the rows in every table. A list of one value leaves a unchanged.
    const auto pick = [&a](const std::vector<int>& values) {
        const auto size = static_cast<std::int64_t>(values.size());
        const int value = values[static_cast<std::size_t>(a % size)];
        a /= size;
        return value;
    };
    answers.noiseIterations = pick(settings.noiseIterations);
    answers.noiseLevel = pick(settings.noiseLevels);
    answers.pictures = pick(settings.pictures);
    answers.iterations = pick(settings.iterations);
    const auto updates = static_cast<std::int64_t>(settings.updates.size());
    answers.updateAt = static_cast<int>(a % updates);
    // What remains of a is the rule's index, with no remainder taken; an a beyond the last answer
    // set would read past the rules.
    answers.ruleAt = static_cast<int>(a / updates);
    answers.choice = settings.rules[static_cast<std::size_t>(answers.ruleAt)];
    answers.choice.update = settings.updates[static_cast<std::size_t>(answers.updateAt)];
    return answers;
}

// Settles the stored pictures and their size. It has to run before sweepRows, sweepFits or
// sweepAdd are used with stored pictures, because they take the picture count from the pictures
// list that is set here.
void sweepChoose(SweepSettings* settings) {
    if (!settings->chosen.empty()) {  // given by the host, of the settings' size
        // The host gives cells, not a count: 300 cells at 10 x 10 are 3 pictures. The size must
        // therefore already be right and not zero.
        settings->pictures = {static_cast<int>(settings->chosen.size() /
                                               (static_cast<std::size_t>(settings->rows) *
                                                static_cast<std::size_t>(settings->columns)))};
        return;
    }
    // With random pictures each trial sets its own count.
    NeuroElement chooser{};
    chooser.rows = settings->rows;
    chooser.columns = settings->columns;
    gridChoosePictures(&chooser, &settings->chosen, settings->pictureFile,
                       settings->randomPictures ? settings->pictures.front() : 0);
    if (!settings->randomPictures) {
        settings->pictures = {chooser.choice.patternCount};
    }
    // Read back because choosing the pictures may have changed the chooser's size. A size other
    // than rowCount x columnCount turns the size column on, and a column already asked for stays
    // on.
    settings->rows = chooser.rows;
    settings->columns = chooser.columns;
    settings->sizeColumn =
        settings->sizeColumn || settings->rows != rowCount || settings->columns != columnCount;
}

// Checks each rule against the number of neurons, rows times columns, and stops at the first that
// does not fit, so *problem speaks of that rule.
bool sweepSizeFits(const SweepSettings& settings, std::string* problem) {
    const std::string what = settings.pictureFile.empty()
                                 ? "--size " + sizeName(settings) + " has"
                                 : "the pictures of " + settings.pictureFile + " have";
    return std::all_of(settings.rules.begin(), settings.rules.end(), [&](const RecallChoice& rule) {
        return choiceFits(rule, settings.rows * settings.columns, what, problem);
    });
}

// The size is entered before initialElement is called, so that the element is set up with the
// sweep's rows and columns.
void sweepPrepare(NeuroElement* element, const SweepSettings& settings) {
    element->rows = settings.rows;
    element->columns = settings.columns;
    initialElement(element);
}

// Writes everything about one run that depends on the answers or the seed, so that an element can
// be used for one trial after another.
void sweepSet(NeuroElement* element, const SweepSettings& settings, const SweepAnswers& answers,
              std::uint32_t seed) {
    RunChoice& choice = element->choice;
    element->trainIter = answers.iterations;
    // The run takes one total, so a noise level of 10 with 3 noise iterations is passed as 30.
    element->levelNoise = answers.noiseLevel * answers.noiseIterations;
    choice.seed = seed;
    choice.source = RandSource::own;
    choice.report = nullptr;
    choice.patternCount = answers.pictures;
    choice.patternRandom = settings.randomPictures;
    // Only a pointer into the settings' vector: the settings must outlive the run, and chosen must
    // not be changed or resized meanwhile.
    choice.patternChosen = settings.chosen.empty() ? nullptr : settings.chosen.data();
    choiceApply(element, answers.choice);
}

// Runs one trial and leaves one outcome per picture in outcome, which must have room for
// answers.pictures of them. The three watch functions fill it while progRun works; nothing is
// returned otherwise.
void sweepTrial(NeuroElement* element, const SweepSettings& settings, const SweepAnswers& answers,
                std::uint32_t seed, SweepOutcome* outcome) {
    TrialWatch trial{outcome, 0};
    RecallWatch watch{&trial, trialPresented, trialChanged, trialSettled};
    sweepSet(element, settings, answers, seed);
    element->choice.watch = &watch;
    progRun(element);
    // The watch is a local variable, so the pointer is cleared before it goes out of scope and
    // would dangle in the reused element.
    element->choice.watch = nullptr;
}

// Adds the outcome of picture p in trial t to its row. It returns true for the trial's last
// picture, which tells a caller that the trial is complete.
bool sweepAdd(const SweepSettings& settings, std::int64_t t, int p, const SweepOutcome& outcome,
              std::vector<SweepRow>* rows) {
    // All seeds of one answer set follow each other. With seeds 1:100, trial 250 belongs to set 2;
    // with 6 stored pictures its picture 4 goes to row 2 * 6 + 4 = 16, with random pictures to row
    // 2.
    const std::int64_t set = t / (std::int64_t{settings.lastSeed} - settings.firstSeed + 1);
    const int pictures = sweepAnswers(settings, set).pictures;
    SweepRow& row =
        (*rows)[static_cast<std::size_t>(settings.randomPictures ? set : set * pictures + p)];
    // Counts pictures, not runs: with random pictures one seed adds K to the same row, so the
    // means are per picture.
    ++row.trials;
    ++row.outcomes[outcome.noisyOutcome];
    row.unstable += outcome.unstable;
    row.damage += outcome.damage;
    row.changes += outcome.changes;
    row.cleanRestored += outcome.cleanRestored;
    row.cleanFlips += outcome.cleanFlips;
    // Counts the clean pictures that no neuron wanted to leave, which the sum of the flips alone
    // could not tell.
    row.cleanFixed += outcome.cleanFlips == 0 ? 1 : 0;
    row.cleanDistance += outcome.cleanDistance;
    row.distance += outcome.distance;
    return p == pictures - 1;
}

// Adds two partial sums of the same row, so rows filled separately can be joined in any order. The
// copy is needed because the functions of sweepSums take a row that is not const.
void sweepMerge(SweepRow* into, const SweepRow& from) {
    SweepRow added = from;
    for (const SweepSum& sum : sweepSums) {
        sum.of(*into) += sum.of(added);
    }
}

// Builds the heading and the rows with the same optional columns in the same order: size first,
// then rule and update. A column added to one must be added to the other at the same place.
std::string sweepCsv(const SweepSettings& settings, const std::vector<SweepRow>& rows) {
    const std::string size = settings.sizeColumn ? sizeName(settings) + "," : "";
    std::string csv = settings.sizeColumn ? "size," : "";
    csv += settings.choiceColumns ? "rule,update," : "";
    csv +=
        "iterations,noise_level,noise_iterations,pictures,picture,trials,restored,inverse,"
        "other,spurious,unstable,damage_mean,changes_mean,clean_restored,clean_flips_mean,"
        "clean_overlap_mean,overlap_mean\n";
    const int neurons = settings.rows * settings.columns;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const SweepRow& r = rows[k];
        // A row without trials has no means, and dividing by its count would fail; it is left out
        // of the table.
        if (r.trials == 0) {
            continue;
        }
        int picture = 0;
        const SweepAnswers a = rowAnswers(settings, k, &picture);
        csv += size;
        if (settings.choiceColumns) {
            csv += choiceRuleName(a.choice) + "," + choiceUpdateName(a.choice.update) + ",";
        }
        csv += std::to_string(a.iterations) + "," + std::to_string(a.noiseLevel) + "," +
               std::to_string(a.noiseIterations) + "," + std::to_string(a.pictures) + "," +
               (picture < 0 ? "all" : std::to_string(picture)) + "," + std::to_string(r.trials);
        // Written in index order, which has to match restored, inverse, other, spurious in the
        // heading.
        for (const std::int64_t count : r.outcomes) {
            csv += "," + std::to_string(count);
        }
        csv += "," + std::to_string(r.unstable) + "," + mean(r.damage, r.trials) + "," +
               mean(r.changes, r.trials) + "," + std::to_string(r.cleanRestored) + "," +
               mean(r.cleanFlips, r.trials) + "," + overlap(r.cleanDistance, r.trials, neurons) +
               "," + overlap(r.distance, r.trials, neurons) + "\n";
    }
    return csv;
}

// Builds the object that the page's script reads: the settings first, then the column names, then
// the rows as plain arrays. A value is found by its position, so names and values must keep the
// same order. The closing brace must stay the last character, as sweepPage removes it to add a
// member.
std::string sweepJson(const SweepSettings& settings, const std::vector<SweepRow>& rows) {
    auto list = [](const std::vector<int>& values) {
        std::string json = "[";
        for (std::size_t k = 0; k < values.size(); ++k) {
            json += (k > 0 ? "," : "") + std::to_string(values[k]);
        }
        return json + "]";
    };
    std::string rules;
    std::string limits;
    std::string limitWords;
    const int neurons = settings.rows * settings.columns;
    for (const RecallChoice& rule : settings.rules) {
        rules += (rules.empty() ? "" : ",") + pageJsonString(choiceRuleName(rule));
        limitWords +=
            (limitWords.empty() ? "" : ",") + pageJsonString(choiceLimitText(rule, neurons));
        char limit[32];
        // The limits are written as bare numbers with one decimal, while limitWords holds the same
        // rules' limits as text; both follow the order of rules, so one index serves all three.
        std::snprintf(limit, sizeof limit, "%s%.1f", limits.empty() ? "" : ",",
                      choiceLimit(rule, neurons));
        limits += limit;
    }
    std::string updates;
    for (const UpdateOrder update : settings.updates) {
        updates += (updates.empty() ? "" : ",") + pageJsonString(choiceUpdateName(update));
    }
    std::string json = "{\"iterations\":" + list(settings.iterations) +
                       ",\"pictures\":" + list(settings.pictures) +
                       ",\"random\":" + (settings.randomPictures ? "true" : "false") +
                       ",\"pictureFile\":" + pageJsonString(settings.pictureFile) +
                       ",\"noiseLevels\":" + list(settings.noiseLevels) +
                       ",\"noiseIterations\":" + list(settings.noiseIterations) +
                       ",\"firstSeed\":" + std::to_string(settings.firstSeed) +
                       ",\"lastSeed\":" + std::to_string(settings.lastSeed) + ",\"rules\":[" +
                       rules + "],\"updates\":[" + updates + "],\"limits\":[" + limits +
                       "],\"limitWords\":[" + limitWords +
                       "],\"choiceNamed\":" + (settings.choiceColumns ? "true" : "false") +
                       ",\"size\":[" + std::to_string(settings.rows) + "," +
                       std::to_string(settings.columns) + "]" +
                       ",\"columns\":[\"iterations\",\"noiseLevel\",\"noiseIterations\","
                       "\"picture\",\"pictures\",\"rule\",\"update\"";
    for (const SweepSum& sum : sweepSums) {
        json += ",\"" + std::string(sum.name) + "\"";
    }
    json += "],\"rows\":[";
    // Each row: the answers as the columns name them (picture -1: all; rule
    // and update as indexes into their lists), then the sums.
    bool first = true;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // A copy, because sum.of below needs a row it could change.
        SweepRow r = rows[k];
        if (r.trials == 0) {
            continue;
        }
        int picture = 0;
        const SweepAnswers a = rowAnswers(settings, k, &picture);
        // Uses a flag and not k for the comma, since the first rows may have been skipped as
        // empty.
        json += (first ? "[" : ",[") + std::to_string(a.iterations) + "," +
                std::to_string(a.noiseLevel) + "," + std::to_string(a.noiseIterations) + "," +
                std::to_string(picture) + "," + std::to_string(a.pictures) + "," +
                std::to_string(a.ruleAt) + "," + std::to_string(a.updateAt);
        for (const SweepSum& sum : sweepSums) {
            json += "," + std::to_string(sum.of(r));
        }
        json += "]";
        first = false;
    }
    return json + "]}";
}

namespace {

// The pat2d-replay commands that the sweep page shows: one with the answers
// to fill in, and one that replays a trial of the middle noise level.
std::string replayCommands(const SweepSettings& s) {
    // Takes the value at half the list's length as written, without sorting: of 0,10,20,30 it is
    // the third, 20. The list must not be empty.
    const auto middle = [](const std::vector<int>& values) {
        return std::to_string(values[values.size() / 2]);
    };
    // Given only for random pictures; a picture file brings its own size, even when the table has
    // a size column.
    const std::string size =
        s.randomPictures && s.sizeColumn ? " --size " + sizeName(s) : std::string();
    const std::string stored = s.randomPictures ? size + " --random-pictures " + middle(s.pictures)
                               : s.pictureFile.empty()
                                   ? ""
                                   : " --pictures " + toolShellWord(s.pictureFile);
    const std::string named = s.choiceColumns ? " --rule " + choiceRuleName(s.rules[0]) +
                                                    " --update " + choiceUpdateName(s.updates[0])
                                              : "";
    // In the second command the size is already part of stored, so only the first, with K left
    // open, adds it by itself.
    return "pat2d-replay --seed SEED" +
           (s.randomPictures ? size + " --random-pictures K" : stored) +
           (s.choiceColumns ? " --rule RULE --update ORDER" : "") +
           " ITERATIONS NOISE_LEVEL NOISE_ITERATIONS --html replay.html\n" +
           "pat2d-replay --seed " + std::to_string(s.firstSeed) + stored + named + " " +
           std::to_string(s.iterations[0]) + " " + middle(s.noiseLevels) + " " +
           std::to_string(s.noiseIterations[0]) + " --html replay.html";
}

}  // namespace

std::string sweepPage(const SweepSettings& settings, const std::vector<SweepRow>& rows) {
    // The page is the shared charts in the sweep's frame.
    std::string body = sweepBodyHtml;
    const std::string marker = "@@MEASURE_HTML@@";
    // The frame must contain the marker: find would otherwise return npos, and replace throws
    // std::out_of_range for such a position.
    body.replace(body.find(marker), marker.size(), measureHtml);
    // The sweep's own rules come after the shared ones, so that they win where both are equally
    // specific.
    const std::string style = std::string(measureCss) + sweepStyleCss;
    // The parts hold pointers into body and style, which must stay alive and unchanged until
    // pageBuild has returned.
    const PageParts parts{settings.randomPictures
                              ? "pat2d-sweep: how many pictures can one network hold?"
                              : "pat2d-sweep: how much damage can a picture take?",
                          body.c_str(), style.c_str(), sweepScriptJs};
    // The page's data is the table's JSON object with the commands added.
    std::string json = sweepJson(settings, rows);
    // Takes off the object's closing brace, so that the replay member can be appended before a new
    // one.
    json.pop_back();
    json += ",\"replay\":" + pageJsonString(replayCommands(settings)) + "}";
    return pageBuild(parts, json);
}

namespace {

// A time in seconds as "12 s", "3 min 05 s" or "2 h 07 min".
std::string duration(double seconds) {
    char text[32];
    // Rounded before the unit is chosen, so 59.7 seconds become "1 min 00 s" and not "60 s". From
    // an hour on, the seconds are dropped.
    const long whole = std::lround(seconds);
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole / 60 % 60);
    } else if (whole >= 60) {
        std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld s", whole);
    }
    return text;
}

}  // namespace

std::string sweepProgressText(std::int64_t done, std::int64_t all, double seconds) {
    // The average rate since the start. Before any time has passed or any trial is done it is 0,
    // and the time left is then omitted instead of divided by zero. With 200 of 1000 trials done
    // in 10 seconds the rate is 20 and "40 s left" follows.
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const std::string left =
        rate > 0 ? duration(static_cast<double>(all - done) / rate) + " left" : "";
    char text[160];
    std::snprintf(text, sizeof text, "pat2d-sweep: %lld of %lld trials, %.0f per second, %s",
                  static_cast<long long>(done), static_cast<long long>(all), rate, left.c_str());
    return text;
}
