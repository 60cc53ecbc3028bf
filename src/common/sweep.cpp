// pat2d-sweep: the lists of answers, one trial of pat2d's run as the recall's
// watch sees it, and the table that sums the trials. The workers that run
// the trials are the caller's: processes in pat2d-sweep, Web Workers in the
// lab.
#include "common/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/judge.h"
#include "common/page.h"
#include "network/network.h"
#include "plan/words.h"
#include "run/run.h"

namespace {

// ---- one trial --------------------------------------------------------------

// The watch's state during one trial.
struct TrialWatch {
    SweepOutcome* outcome;  // [K]
    // Runs from 0 to 2K - 1 in one trial: the clean presentations come first, then the noisy ones.
    // So next % K is the picture and next < K tells a clean presentation from a noisy one. With K
    // = 6, next = 8 is the noisy presentation of picture 2.
    int next;               // the presentation being recalled
    JudgeBits bits;         // the trial's pictures in bits, packed at its first presentation
    bool raw;               // the table measures the raw overlaps (realColumns)
};

// Takes the measurements that need the state as it was loaded, before the recall's steps change
// it. The clean and the noisy presentation of picture p write different fields of the same
// outcome.
void trialPresented(void* context, const NeuroElement* element) {
    auto* watch = static_cast<TrialWatch*>(context);
    const int pictures = element->choice.patternCount;
    const int p = watch->next % pictures;
    SweepOutcome& o = watch->outcome[p];
    // Done once a trial, before the first recall ends, because trialSettled reads these bits at
    // every presentation.
    if (watch->next == 0) {
        judgePack(&watch->bits, element);
    }
    if (watch->next < pictures) {
        // How many neurons an update would change in the undamaged picture. A 0 here is what
        // sweepAdd counts as cleanFixed.
        o.cleanFlips = static_cast<std::int16_t>(element->unstable);
    } else {
        // Damage is in the known cells: an unknown one (0) is no damage.
        const int* picture = judgePicture(element, p);
        int damage = 0;
        // With every cell known the plain distance is the damage. Otherwise the loop passes over
        // zeros: a state of 1, -1, 0, 1 against a picture of 1, 1, -1, 1 has damage 1, since the
        // second cell differs and the third is unknown.
        if (element->presentedKnown == nullptr) {
            damage = judgeDistance(element->state, picture, element->count);
        } else {
            for (int i = 0; i < element->count; ++i) {
                damage += element->state[i] != 0 && element->state[i] != picture[i] ? 1 : 0;
            }
        }
        o.damage = static_cast<std::int16_t>(damage);
        // trialChanged only adds to this count, so it has to start from 0 here, whatever the
        // caller's outcome held before.
        o.changes = 0;
    }
}

// Returns the free cells of the presentation under way (those it did not
// know) in which the state differs from picture, and sets *free to how
// many free cells there are; 0 and 0 where every cell is known.
int freeDistance(const NeuroElement* element, const int* picture, int* free) {
    const std::uint64_t* known = element->presentedKnown;
    *free = 0;
    int distance = 0;
    for (int i = 0; known != nullptr && i < element->count; ++i) {
        // Cell i is bit i % 64 of word i / 64, so cell 70 is bit 6 of word 1; a clear bit marks a
        // cell that was not known. The mask is read rather than the state, because by the end of a
        // recall an unknown cell may hold +1 or -1.
        if (((known[i / 64] >> (i % 64)) & 1U) == 0) {
            ++*free;
            distance += element->state[i] != picture[i] ? 1 : 0;
        }
    }
    return distance;
}

// Returns the raw overlap of the settled state with picture p, xi . x_p /
// N, in units of 2^-32, rounded: of the real state where the rule has one,
// else of the state.
std::int64_t rawOverlap(const NeuroElement* element, int p) {
    const int* picture = judgePicture(element, p);
    const double* values = processValues(element);
    double sum = 0;
    for (int i = 0; i < element->count; ++i) {
        sum += (values != nullptr ? values[i] : element->state[i]) * picture[i];
    }
    // An overlap of 0.5 becomes 2147483648. Whole units make the sums over trials exact, so a row
    // comes out the same in whatever order the trials are added or partial rows merged; sums of
    // doubles could differ in their last digits.
    return std::llround(std::ldexp(sum / element->count, 32));
}

void trialChanged(void* context, const NeuroElement* element, int /*neuron*/) {
    auto* watch = static_cast<TrialWatch*>(context);
    const int pictures = element->choice.patternCount;
    // Clean presentations add 0: the table's changes count the noisy recalls alone.
    watch->outcome[watch->next % pictures].changes += watch->next < pictures ? 0 : 1;
}

// A step of a rule whose state is real replaces the whole state: one change.
void trialStepped(void* context, const NeuroElement* element) { trialChanged(context, element, 0); }

// Closes one presentation: judges the settled state against picture p, writes the clean or the
// noisy fields of the outcome, and moves the watch on to the next presentation.
void trialSettled(void* context, const NeuroElement* element) {
    auto* watch = static_cast<TrialWatch*>(context);
    const int pictures = element->choice.patternCount;
    const int p = watch->next % pictures;
    SweepOutcome& o = watch->outcome[p];
    // The result picks one of two ways to the same answers, here and for nearestOwn below: the
    // packed functions work on the bits in the watch, the others on element->state itself. A
    // change to one way has to be made to the other too, or results would depend on which one ran.
    const bool packed = judgePackState(&watch->bits, element->state);
    const JudgeOutcome outcome = judgeOutcome(
        packed ? judgePackedVerdict(watch->bits, p) : judgeVerdict(element, element->state, p), p);
    const auto distance = static_cast<std::int16_t>(
        packed ? judgePackedDistance(watch->bits, p)
               : judgeDistance(element->state, judgePicture(element, p), element->count));
    int free = 0;
    const auto freeDiffer =
        static_cast<std::int16_t>(freeDistance(element, judgePicture(element, p), &free));
    // Written at both presentations of p, so the count of the noisy one, which comes later, stays.
    // The CSV divides the clean and the noisy free distances by the sum of these counts.
    o.freeCells = static_cast<std::int16_t>(free);
    // The sum over all the neurons is spared when the table has no column for it; the field is
    // then 0, which adds nothing to the row.
    const std::int64_t raw = watch->raw ? rawOverlap(element, p) : 0;
    if (watch->next < pictures) {
        o.cleanRaw = raw;
        o.cleanRestored = outcome == JudgeOutcome::restored ? 1 : 0;
        o.cleanDistance = distance;
        o.cleanFreeDistance = freeDiffer;
    } else {
        o.freeDistance = freeDiffer;
        o.raw = raw;
        // The number of the outcome is kept, not its name, because sweepAdd uses it as the index
        // into the row's outcomes.
        o.noisyOutcome = static_cast<std::int8_t>(outcome);
        // Cut down to a flag, so the row's sum counts the noisy recalls that ended where an update
        // would still change some neuron, not the neurons themselves.
        o.unstable = element->unstable > 0 ? 1 : 0;
        o.distance = distance;
        // What a hot recall kept of its picture: where it ended, nearest p or not.
        const RunAnswers& answers = element->answers;
        o.nearestOwn = 0;
        // Only a recall with a temperature or an annealing is asked this; for the others the field
        // stays at the 0 set above.
        if (answers.temperature > 0 || answers.anneal > 0) {
            o.nearestOwn = (packed ? judgePackedNearestOwn(watch->bits, p)
                                   : judgeNearestOwn(element, element->state, p))
                               ? 1
                               : 0;
        }
    }
    // Has to come last: everything above, and trialChanged during the recall, takes the picture
    // and the kind of presentation from next.
    ++watch->next;
}

// The row's answer set and, without random pictures, its picture (-1: all).
SweepAnswers rowAnswers(const SweepSettings& settings, std::size_t k, int* picture) {
    // Random pictures get one row for each answer set, all pictures summed. Otherwise an answer
    // set takes as many rows in a run as there are pictures: with 6 of them, row 20 is picture 2
    // of answer set 3. sweepAdd computes the same numbering forwards, so the two must change
    // together.
    if (settings.randomPictures) {
        *picture = -1;
        return sweepAnswers(settings, static_cast<std::int64_t>(k));
    }
    // Without random pictures only the first entry of the list gives the number of pictures, as in
    // sweepRows and sweepFits.
    const auto pictures = static_cast<std::size_t>(settings.pictures[0]);
    *picture = static_cast<int>(k % pictures);
    return sweepAnswers(settings, static_cast<std::int64_t>(k / pictures));
}

// trials must not be 0; the tables pass over rows without trials before they come here.
std::string mean(std::int64_t sum, std::int64_t trials) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f",
                  static_cast<double>(sum) / static_cast<double>(trials));
    return text;
}

// The mean overlap 1 - 2d/N of trials settled states with their pictures,
// whose distances d sum to distances.
std::string overlap(std::int64_t distances, std::int64_t trials, int neurons) {
    char text[32];
    // Two trials of 120 neurons with 12 wrong cells between them give 1 - 24 / 240 = 0.9000. The
    // product of neurons and trials is taken in doubles, so it cannot overflow an int.
    std::snprintf(text, sizeof text, "%.4f",
                  1.0 - 2.0 * static_cast<double>(distances) /
                            (static_cast<double>(neurons) * static_cast<double>(trials)));
    return text;
}

// The mean overlap 1 - 2d/F on the free cells, whose count over the
// presentations is free and in which the settled states differ from their
// pictures in distances; "" without free cells.
std::string freeOverlap(std::int64_t distances, std::int64_t free) {
    // The CSV field stays empty, as there is nothing to divide by; a 0 would read as a measured
    // overlap.
    if (free == 0) {
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.4f",
                  1.0 - 2.0 * static_cast<double>(distances) / static_cast<double>(free));
    return text;
}

// The mean of trials raw overlaps that sum to sum, in units of 2^-32.
std::string rawMean(std::int64_t sum, std::int64_t trials) {
    char text[32];
    // Takes back the scaling of rawOverlap: two trials with 2^31 and 2^32 units, overlaps of 0.5
    // and 1, give 0.7500.
    std::snprintf(text, sizeof text, "%.4f",
                  std::ldexp(static_cast<double>(sum), -32) / static_cast<double>(trials));
    return text;
}

// Whether the table of the settings counts, and writes, sum.
bool sumWritten(const SweepSettings& settings, const SweepSum& sum) {
    // A sum marked hot, partial or real needs its group of columns switched on; an unmarked one is
    // written in every table. sweepJson asks this for the column names and again for each row,
    // which keeps names and numbers in step.
    return (!sum.hot || settings.nearestColumn) && (!sum.partial || settings.partialColumns) &&
           (!sum.real || settings.realColumns);
}

// The settings' size as "RxC".
std::string sizeName(const SweepSettings& settings) {
    return std::to_string(settings.rows) + "x" + std::to_string(settings.columns);
}

}  // namespace

// The one list of a row's sums, in the order of the JSON columns. Each entry returns a reference,
// so the same function serves to read a sum and to add to it. A new sum in SweepRow needs an entry
// here, or sweepMerge drops it and the JSON lacks it. The names given to outcomes[0] to
// outcomes[3] must follow the values of JudgeOutcome, by which sweepAdd picks the place.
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
    {"nearestOwn", [](SweepRow& r) -> std::int64_t& { return r.nearestOwn; }, true},
    {"freeCells", [](SweepRow& r) -> std::int64_t& { return r.freeCells; }, false, true},
    {"cleanFreeDistance", [](SweepRow& r) -> std::int64_t& { return r.cleanFreeDistance; }, false,
     true},
    {"freeDistance", [](SweepRow& r) -> std::int64_t& { return r.freeDistance; }, false, true},
    {"cleanRaw", [](SweepRow& r) -> std::int64_t& { return r.cleanRaw; }, false, false, true},
    {"raw", [](SweepRow& r) -> std::int64_t& { return r.raw; }, false, false, true},
};

bool sweepFits(const SweepSettings& settings, int texts, double most, const char* have,
               std::string* problem) {
    // Multiplied in doubles, so that lists too long for an integer give a huge number that fails
    // the test below, not one that has wrapped around to something small.
    const double answerSets =
        static_cast<double>(settings.rules.size()) * static_cast<double>(settings.updates.size()) *
        static_cast<double>(settings.temperatures.size()) *
        static_cast<double>(settings.betas.size()) * static_cast<double>(settings.known.size()) *
        static_cast<double>(settings.clamps.size()) *
        static_cast<double>(settings.iterations.size()) *
        static_cast<double>(settings.pictures.size()) *
        static_cast<double>(settings.noiseLevels.size()) *
        static_cast<double>(settings.noiseIterations.size());
    const double rows = answerSets * (settings.randomPictures ? 1 : settings.pictures[0]);
    constexpr double textPerRow = 160;  // bytes of a CSV line or of a page's row, at most
    // Each row costs its SweepRow and, for each of the texts kept of the table, 160 bytes. A
    // million rows with 2 texts need 320 MB on top of the rows themselves.
    const double need = rows * (static_cast<double>(sizeof(SweepRow)) + texts * textPerRow);
    if (need <= most) {
        return true;
    }
    char line[256];
    // have is the phrase that leads up to the limit in the message. A GB is 1e9 bytes here, and
    // *problem is written only on this path.
    std::snprintf(line, sizeof line,
                  "the lists make %.0f answer sets, whose table would take %.1f GB of memory; "
                  "%s %.1f GB",
                  answerSets, need / 1e9, have, most / 1e9);
    *problem = line;
    return false;
}

std::int64_t sweepAnswerSets(const SweepSettings& settings) {
    // The product is taken in whole numbers without a check of its own; sweepFits is the one that
    // measures the lists in doubles. An empty list makes the count 0.
    return static_cast<std::int64_t>(settings.rules.size() * settings.updates.size() *
                                     settings.temperatures.size() * settings.betas.size() *
                                     settings.clamps.size() * settings.known.size() *
                                     settings.iterations.size() * settings.pictures.size() *
                                     settings.noiseLevels.size() * settings.noiseIterations.size());
}

std::int64_t sweepTrials(const SweepSettings& settings) {
    // Both end seeds count: seeds 1 to 10 make 10 trials for each answer set. The last seed is
    // widened before the subtraction, so that a very wide range does not overflow.
    return sweepAnswerSets(settings) * (std::int64_t{settings.lastSeed} - settings.firstSeed + 1);
}

std::int64_t sweepRows(const SweepSettings& settings) {
    return sweepAnswerSets(settings) * (settings.randomPictures ? 1 : settings.pictures[0]);
}

// Reads a as a number whose digits are places in the lists, the lowest digit first. The order of
// the calls below is therefore the order of the table: the noise iterations change fastest from
// one answer set to the next, the rule slowest. Moving a call would renumber the trials and the
// rows.
SweepAnswers sweepAnswers(const SweepSettings& settings, std::int64_t a) {
    SweepAnswers answers{};
    RunAnswers& run = answers.run;
    // Takes one digit off a, which is this function's own copy and shrinks with each call. With 2
    // noise iterations and 3 noise levels, a = 11 takes place 1 of the first list and leaves 5,
    // then place 2 of the second and leaves 1 for the pictures.
    const auto pick = [&a](const std::vector<int>& values) {
        const auto size = static_cast<std::int64_t>(values.size());
        const int value = values[static_cast<std::size_t>(a % size)];
        a /= size;
        return value;
    };
    run.noiseIterations = pick(settings.noiseIterations);
    run.noiseLevel = pick(settings.noiseLevels);
    answers.pictures = pick(settings.pictures);
    run.iterations = pick(settings.iterations);
    // The place in a list of size values that the answer set takes.
    const auto place = [&a](std::size_t size) {
        const auto at = static_cast<int>(a % static_cast<std::int64_t>(size));
        a /= static_cast<std::int64_t>(size);
        return at;
    };
    answers.knownAt = place(settings.known.size());
    answers.clampAt = place(settings.clamps.size());
    answers.betaAt = place(settings.betas.size());
    answers.temperatureAt = place(settings.temperatures.size());
    const auto updates = static_cast<std::int64_t>(settings.updates.size());
    answers.updateAt = static_cast<int>(a % updates);
    // The rule is the last digit, so what is left of a is its place, without a remainder taken.
    // That holds only for a from 0 to sweepAnswerSets - 1; a larger one would make sweepPlace read
    // past the end of the rules.
    answers.ruleAt = static_cast<int>(a / updates);
    sweepPlace(settings, &answers);
    return answers;
}

// Turns the places in *answers into the values they stand for and adds the settings that all
// answer sets share. Each place must lie within its list, as nothing is checked here. The picture
// count, iterations and noise are left as they are, since sweepAnswers stores those as values.
void sweepPlace(const SweepSettings& settings, SweepAnswers* answers) {
    RunAnswers& run = answers->run;
    const auto at = [](int place) { return static_cast<std::size_t>(place); };
    run.known = settings.known[at(answers->knownAt)];
    run.clamp = settings.clamps[at(answers->clampAt)];
    run.hide = settings.hide;
    run.temperature = settings.temperatures[at(answers->temperatureAt)];
    const RecallChoice& rule = settings.rules[at(answers->ruleAt)];
    run.rule = rule.rule;
    run.degree = rule.degree;
    // The rule has a say in the order, so run.update is what planOrder returns for the pair. The
    // CSV names this result, while the JSON gives updateAt, the place in the list as it was set.
    run.update = planOrder(rule.rule, settings.updates[at(answers->updateAt)]);
    // A rule whose state is not real leaves beta and steps untouched. Its answer sets still run
    // through every beta in the list, because the numbering is the same for all rules.
    if (rule.rule->realState) {
        run.beta = settings.betas[at(answers->betaAt)];
        run.steps = settings.steps;
    }
    run.sweeps = settings.sweeps;
    run.anneal = settings.anneal;
}

// Sizes the record for the trials to come. sweepTrial sets no rows or columns, so this has to run
// on the element first, and again when the settings' size changes.
void sweepPrepare(NeuroElement* element, const SweepSettings& settings) {
    element->rows = settings.rows;
    element->columns = settings.columns;
    initialElement(element);
}

void sweepTrial(NeuroElement* element, const SweepSettings& settings, const SweepAnswers& answers,
                std::uint32_t seed, SweepOutcome* outcome) {
    TrialWatch trial{outcome, 0, {}, settings.realColumns};
    // Both the watch and its context live on this stack frame, so they are good only until progRun
    // returns. The callbacks count on their order: presented, then the changes or steps, then
    // settled, for one presentation after another.
    RecallWatch watch{&trial, trialPresented, trialChanged, trialSettled, trialStepped};
    // A copy, because the seed differs from trial to trial while the caller's answers serve all
    // the seeds of the set.
    RunAnswers run = answers.run;
    run.seed = seed;
    planApply(element, run, settings.store(answers.pictures));
    progRun(element, {&watch, nullptr});
}

bool sweepAdd(const SweepSettings& settings, std::int64_t t, int p, const SweepOutcome& outcome,
              std::vector<SweepRow>* rows) {
    // The trials of an answer set lie together, one for each seed. With 10 seeds, trial 25 belongs
    // to set 2; with 6 pictures that are not random, its picture 4 goes to row 2 * 6 + 4 = 16.
    const std::int64_t set = t / (std::int64_t{settings.lastSeed} - settings.firstSeed + 1);
    const int pictures = sweepAnswers(settings, set).pictures;
    SweepRow& row =
        (*rows)[static_cast<std::size_t>(settings.randomPictures ? set : set * pictures + p)];
    // Counts presentations of a picture, not runs: with random pictures a single run of K pictures
    // adds K to its row.
    ++row.trials;
    ++row.outcomes[outcome.noisyOutcome];
    row.unstable += outcome.unstable;
    row.damage += outcome.damage;
    row.changes += outcome.changes;
    row.cleanRestored += outcome.cleanRestored;
    row.cleanFlips += outcome.cleanFlips;
    // Counts the pictures that no update would change, which the sum of flips cannot show: flips
    // of 0 and 8 have the same mean as 4 and 4, but only the first pair has a fixed picture.
    row.cleanFixed += outcome.cleanFlips == 0 ? 1 : 0;
    row.cleanDistance += outcome.cleanDistance;
    row.distance += outcome.distance;
    row.nearestOwn += outcome.nearestOwn;
    row.freeCells += outcome.freeCells;
    row.cleanFreeDistance += outcome.cleanFreeDistance;
    row.freeDistance += outcome.freeDistance;
    row.cleanRaw += outcome.cleanRaw;
    row.raw += outcome.raw;
    // True at the trial's last picture, so a caller that adds the outcomes in picture order learns
    // from it that the trial is complete.
    return p == pictures - 1;
}

void sweepMerge(SweepRow* into, const SweepRow& from) {
    // A copy, since the functions of sweepSums need a row they could change. Every sum is added,
    // also those that the settings leave out of the table, and because all are whole numbers the
    // order of merging does not matter.
    SweepRow added = from;
    for (const SweepSum& sum : sweepSums) {
        sum.of(*into) += sum.of(added);
    }
}

std::string sweepCsv(const SweepSettings& settings, const std::vector<SweepRow>& rows) {
    // The header below and the fields in the loop are built by separate conditions on the same
    // settings. A column added to one needs its twin at the same place in the other, or all the
    // fields after it shift.
    const std::string size = settings.sizeColumn ? sizeName(settings) + "," : "";
    std::string csv = settings.sizeColumn ? "size," : "";
    csv += settings.choiceColumns ? "rule,update," : "";
    csv += settings.temperatureColumn ? "temperature," : "";
    csv += settings.realColumns ? "beta," : "";
    csv += settings.partialColumns ? "known,clamp," : "";
    csv +=
        "iterations,noise_level,noise_iterations,pictures,picture,trials,restored,inverse,"
        "other,spurious,unstable,damage_mean,changes_mean,clean_restored,clean_flips_mean,"
        "clean_overlap_mean,overlap_mean";
    csv += settings.nearestColumn ? ",nearest_own" : "";
    csv += settings.partialColumns ? ",clean_free_overlap_mean,noisy_free_overlap_mean" : "";
    csv += settings.realColumns ? ",clean_raw_overlap_mean,noisy_raw_overlap_mean\n" : "\n";
    const int neurons = settings.rows * settings.columns;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const SweepRow& r = rows[k];
        // Rows that no trial has reached are left out, so the table of an unfinished sweep can be
        // written; the means below would also divide by 0.
        if (r.trials == 0) {
            continue;
        }
        int picture = 0;
        const SweepAnswers a = rowAnswers(settings, k, &picture);
        csv += size;
        if (settings.choiceColumns) {
            csv += choiceRuleName({a.run.rule, a.run.degree, a.run.update}) + "," +
                   choiceUpdateName(a.run.update) + ",";
        }
        if (settings.temperatureColumn) {
            csv += planRealText(a.run.temperature) + ",";
        }
        if (settings.realColumns) {
            // The field stays empty for a rule without a real state, so that one table can hold
            // rules of both kinds.
            csv += (a.run.rule->realState ? planRealExact(a.run.beta) : "") + ",";
        }
        if (settings.partialColumns) {
            // A hidden half takes the place of the percentage in the known column: 60 percent
            // without clamping gives "60,off,", while a half gives its name.
            csv += (a.run.hide != HiddenHalf::none ? std::string(wordsHalfName(a.run.hide))
                                                   : std::to_string(a.run.known)) +
                   (a.run.clamp ? ",on," : ",off,");
        }
        // rowAnswers gives picture -1 for a row that sums all of its pictures.
        csv += std::to_string(a.run.iterations) + "," + std::to_string(a.run.noiseLevel) + "," +
               std::to_string(a.run.noiseIterations) + "," + std::to_string(a.pictures) + "," +
               (picture < 0 ? "all" : std::to_string(picture)) + "," + std::to_string(r.trials);
        for (const std::int64_t count : r.outcomes) {
            csv += "," + std::to_string(count);
        }
        // unstable and cleanRestored stay plain counts; damage, changes and flips are divided by
        // the trials, and the distances become overlaps.
        csv += "," + std::to_string(r.unstable) + "," + mean(r.damage, r.trials) + "," +
               mean(r.changes, r.trials) + "," + std::to_string(r.cleanRestored) + "," +
               mean(r.cleanFlips, r.trials) + "," + overlap(r.cleanDistance, r.trials, neurons) +
               "," + overlap(r.distance, r.trials, neurons);
        csv += settings.nearestColumn ? "," + std::to_string(r.nearestOwn) : "";
        if (settings.partialColumns) {
            csv += "," + freeOverlap(r.cleanFreeDistance, r.freeCells) + "," +
                   freeOverlap(r.freeDistance, r.freeCells);
        }
        if (settings.realColumns) {
            csv += "," + rawMean(r.cleanRaw, r.trials) + "," + rawMean(r.raw, r.trials);
        }
        csv += "\n";
    }
    return csv;
}

// Gives the settings once at the top and then the rows as bare arrays of numbers, where rule,
// update, temperature, known, clamp and beta are places in the lists above. The sums go out
// undivided, unlike the CSV's means, so a reader has to divide by trials itself, and cleanRaw and
// raw are still in units of 2^-32.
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
    // Fills three lists side by side, so that entry r of rules, limits and limitWords all speak of
    // the same rule; ruleAt in a row points into each of them.
    for (const RecallChoice& rule : settings.rules) {
        rules += (rules.empty() ? "" : ",") + pageJsonString(choiceRuleName(rule));
        limitWords += (limitWords.empty() ? "" : ",") +
                      pageJsonString(rule.rule->capacityWords(rule.degree, neurons));
        char limit[32];
        std::snprintf(limit, sizeof limit, "%s%.1f", limits.empty() ? "" : ",",
                      rule.rule->capacity(rule.degree, neurons));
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
                       std::to_string(settings.columns) + "]";
    // The temperatures, and a column of their places, only where the table
    // names them.
    std::string temperatures;
    for (const double temperature : settings.temperatures) {
        temperatures += (temperatures.empty() ? "" : ",") + planRealText(temperature);
    }
    if (settings.temperatureColumn) {
        json += ",\"temperatures\":[" + temperatures + "]";
    }
    // The percents of known cells (or the hidden half) and the clampings,
    // and columns of their places, only with unknown cells.
    if (settings.partialColumns) {
        std::string clamps;
        for (const bool clamp : settings.clamps) {
            clamps += (clamps.empty() ? "" : ",") + std::string(clamp ? "true" : "false");
        }
        json += ",\"known\":" + list(settings.known) + ",\"hide\":" +
                (settings.hide == HiddenHalf::none ? std::string("null")
                                                   : pageJsonString(wordsHalfName(settings.hide))) +
                ",\"clamps\":[" + clamps + "]";
    }
    // The betas, exact, and a column of their places, only where a rule's
    // state is real.
    if (settings.realColumns) {
        std::string betas;
        for (const double beta : settings.betas) {
            betas += (betas.empty() ? "" : ",") + planRealExact(beta);
        }
        json += ",\"betas\":[" + betas + "],\"steps\":" + std::to_string(settings.steps);
    }
    // These names fix the order in which the loop below writes its numbers. The order is not the
    // CSV's: here picture comes before pictures, and the rule and update follow the numbers of the
    // run.
    json +=
        ",\"columns\":[\"iterations\",\"noiseLevel\",\"noiseIterations\","
        "\"picture\",\"pictures\",\"rule\",\"update\"";
    json += settings.temperatureColumn ? ",\"temperature\"" : "";
    json += settings.partialColumns ? ",\"known\",\"clamp\"" : "";
    json += settings.realColumns ? ",\"beta\"" : "";
    for (const SweepSum& sum : sweepSums) {
        if (sumWritten(settings, sum)) {
            json += ",\"" + std::string(sum.name) + "\"";
        }
    }
    json += "],\"rows\":[";
    // Each row: the answers as the columns name them (picture -1: all; rule,
    // update, temperature, known and clamp as indexes into their lists),
    // then the sums.
    bool first = true;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // A copy, because the functions of sweepSums take a row that can be changed.
        SweepRow r = rows[k];
        if (r.trials == 0) {
            continue;
        }
        int picture = 0;
        const SweepAnswers a = rowAnswers(settings, k, &picture);
        json += (first ? "[" : ",[") + std::to_string(a.run.iterations) + "," +
                std::to_string(a.run.noiseLevel) + "," + std::to_string(a.run.noiseIterations) +
                "," + std::to_string(picture) + "," + std::to_string(a.pictures) + "," +
                std::to_string(a.ruleAt) + "," + std::to_string(a.updateAt);
        if (settings.temperatureColumn) {
            json += "," + std::to_string(a.temperatureAt);
        }
        if (settings.partialColumns) {
            json += "," + std::to_string(a.knownAt) + "," + std::to_string(a.clampAt);
        }
        if (settings.realColumns) {
            json += "," + std::to_string(a.betaAt);
        }
        for (const SweepSum& sum : sweepSums) {
            if (sumWritten(settings, sum)) {
                json += "," + std::to_string(sum.of(r));
            }
        }
        json += "]";
        // A flag rather than a test of k, since row 0 itself may have been passed over and the
        // first row written must have no comma before it.
        first = false;
    }
    return json + "]}";
}

namespace {

// A time in seconds as "12 s", "3 min 05 s" or "2 h 07 min".
std::string duration(double seconds) {
    char text[32];
    // Rounded before the unit is chosen, so 59.6 seconds read "1 min 00 s" and not "60 s". From an
    // hour on the seconds are dropped: 7630 gives "2 h 07 min".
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

std::string sweepProgressText(std::int64_t done, std::int64_t all, double seconds,
                              double timeLeft) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // A timeLeft below 0, as sweepTimeLeft returns before anything is measured, means that there
    // is none. The plain rate then stands in: 200 of 1000 trials in 10 seconds make 20 per second
    // and leave 40 seconds. With no rate either, no time is shown.
    const double estimate = timeLeft >= 0 ? timeLeft
                            : rate > 0    ? static_cast<double>(all - done) / rate
                                          : -1;
    const std::string left = estimate >= 0 ? duration(estimate) + " left" : "";
    char text[160];
    std::snprintf(text, sizeof text, "pat2d-sweep: %lld of %lld trials, %.0f per second, %s",
                  static_cast<long long>(done), static_cast<long long>(all), rate, left.c_str());
    return text;
}

// An estimate of the work in one trial, in units that mean nothing by themselves: sweepPaced sets
// measured seconds against them, so only the ratios between answer sets matter.
double sweepCost(const SweepSettings& settings, const SweepAnswers& answers) {
    const double n = static_cast<double>(settings.rows) * settings.columns;
    const double k = answers.pictures;
    // The rule's training and the fields of a loaded state; every
    // presentation is judged against the K pictures, K N.
    const RuleCost cost = answers.run.rule->cost(n, k);
    const double train = cost.train;
    const double fields = cost.fields;
    // Training happens once, while 2K presentations, clean and noisy, each pay for the rest. With
    // 100 neurons and 5 pictures that is the training plus 10 times the fields and 600.
    return train + 2 * k * (fields + k * n + n);
}

// Starts the account with all the work still to do, kept apart for each rule because the seconds
// that a unit of cost takes may differ between them. It goes through every answer set, so it is
// meant for the start of a sweep and not for each trial.
SweepPace sweepPace(const SweepSettings& settings) {
    const std::size_t rules = settings.rules.size();
    SweepPace pace{std::vector<double>(rules), std::vector<double>(rules),
                   std::vector<double>(rules)};
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    for (std::int64_t a = 0; a < sweepAnswerSets(settings); ++a) {
        const SweepAnswers answers = sweepAnswers(settings, a);
        pace.costLeft[static_cast<std::size_t>(answers.ruleAt)] +=
            sweepCost(settings, answers) * static_cast<double>(seeds);
    }
    return pace;
}

void sweepPaced(const SweepSettings& settings, std::int64_t t, double seconds, SweepPace* pace) {
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    const SweepAnswers answers = sweepAnswers(settings, t / seeds);
    const double cost = sweepCost(settings, answers);
    const auto rule = static_cast<std::size_t>(answers.ruleAt);
    pace->costDone[rule] += cost;
    // Held at 0, since taking many rounded costs from a rounded sum can end slightly below it.
    pace->costLeft[rule] = std::max(0.0, pace->costLeft[rule] - cost);
    pace->secondsDone[rule] += seconds;
}

double sweepTimeLeft(const SweepPace& pace, double elapsed) {
    double cost = 0;
    double seconds = 0;
    for (std::size_t r = 0; r < pace.costDone.size(); ++r) {
        cost += pace.costDone[r];
        seconds += pace.secondsDone[r];
    }
    // Nothing has been measured yet, so there is no pace to go by; sweepProgressText takes the -1
    // as no estimate.
    if (cost <= 0 || seconds <= 0) {
        return -1;
    }
    double left = 0;
    for (std::size_t r = 0; r < pace.costLeft.size(); ++r) {
        // A rule that has finished trials is reckoned at its own pace, one that has not yet run at
        // the average of all the others.
        const double perCost = pace.costDone[r] > 0 && pace.secondsDone[r] > 0
                                   ? pace.secondsDone[r] / pace.costDone[r]
                                   : seconds / cost;
        left += pace.costLeft[r] * perCost;
    }
    // Turns seconds summed over the trials into time on the clock, which is shorter when several
    // workers run at once. If 40 trial seconds took 10 elapsed ones, 80 trial seconds left will
    // take about 20.
    return left * elapsed / seconds;
}
