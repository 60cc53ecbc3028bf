// pat2d-sweep: the lists of answers, one trial of pat2d's run as the recall's
// watch sees it, the worker processes that run the trials, and the table.
//
// The run keeps its state in program-wide variables and in the C library's
// one random source, so the workers are processes, not threads: each has its
// own copy of everything, and sends what its trials did through a pipe.
#include "sweep/sweep.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/grids.h"
#include "common/judge.h"
#include "common/page.h"
#include "common/tool.h"
#include "network/network.h"
#include "patterns/patterns.h"
#include "run/run.h"

extern const char sweepBodyHtml[];
extern const char sweepStyleCss[];
extern const char sweepScriptJs[];

namespace {

// ---- lists ------------------------------------------------------------------

// Splits text at every separator; keeps empty pieces.
std::vector<std::string> split(const std::string& text, char separator) {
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
    long long bounds[3] = {0, 0, 1};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!toolParseWhole(parts[k], k < 2 ? low : 1, high, &bounds[k], problem)) {
            *problem = (k < 2 ? "" : "step ") + *problem;
            return RangeFault::number;
        }
    }
    if (parts.size() == 1) {
        bounds[1] = bounds[0];
    }
    *range = {bounds[0], bounds[1], bounds[2]};
    return bounds[0] > bounds[1] ? RangeFault::backwards : RangeFault::none;
}

// ---- one trial --------------------------------------------------------------

// The watch's state during one trial.
struct TrialWatch {
    SweepOutcome* outcome;  // [runChoice.patternCount]
    int next;               // the presentation being recalled
};

void trialPresented(void* context, const NeuroElement* element) {
    auto* watch = static_cast<TrialWatch*>(context);
    const int p = watch->next % runChoice.patternCount;
    SweepOutcome& o = watch->outcome[p];
    if (watch->next < runChoice.patternCount) {
        o.cleanFlips = static_cast<std::int16_t>(element->unstable);
    } else {
        o.damage = static_cast<std::int16_t>(judgeDistance(element->state, judgePicture(p)));
        o.changes = 0;
    }
}

void trialChanged(void* context, const NeuroElement* /*element*/, int /*neuron*/) {
    auto* watch = static_cast<TrialWatch*>(context);
    watch->outcome[watch->next % runChoice.patternCount].changes +=
        watch->next < runChoice.patternCount ? 0 : 1;
}

void trialSettled(void* context, const NeuroElement* element) {
    auto* watch = static_cast<TrialWatch*>(context);
    const int p = watch->next % runChoice.patternCount;
    SweepOutcome& o = watch->outcome[p];
    const JudgeOutcome outcome = judgeOutcome(judgeVerdict(element->state, p), p);
    if (watch->next < runChoice.patternCount) {
        o.cleanRestored = outcome == JudgeOutcome::restored ? 1 : 0;
    } else {
        o.noisyOutcome = static_cast<std::int8_t>(outcome);
        o.unstable = element->unstable > 0 ? 1 : 0;
    }
    ++watch->next;
}

// ---- workers ----------------------------------------------------------------

// What a worker sends for each picture of each trial.
struct TrialRecord {
    std::int64_t trial;
    std::int32_t picture;
    SweepOutcome outcome;
};

constexpr int recordsPerWrite = 64;

void writeAll(int fd, const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, next, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            _exit(1);  // the parent is gone; nobody is left to tell
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Runs trials worker, worker + jobs, ... and sends their records to fd.
[[noreturn]] void work(const SweepSettings& settings, NeuroElement* element, int worker, int jobs,
                       int fd) {
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    const std::int64_t all = sweepTrials(settings);
    std::vector<SweepOutcome> outcome(pictureMax);
    TrialRecord batch[recordsPerWrite];
    int filled = 0;
    for (std::int64_t t = worker; t < all; t += jobs) {
        const SweepAnswers answers = sweepAnswers(settings, t / seeds);
        sweepTrial(element, answers, static_cast<std::uint32_t>(settings.firstSeed + t % seeds),
                   outcome.data());
        for (int p = 0; p < answers.pictures; ++p) {
            batch[filled] = {t, p, outcome[p]};
            if (++filled == recordsPerWrite) {
                writeAll(fd, batch, sizeof batch);
                filled = 0;
            }
        }
    }
    writeAll(fd, batch, filled * sizeof(TrialRecord));
    _exit(0);
}

// Adds one picture's outcome to its row; returns whether the picture was the
// last of its trial.
bool addRecord(const SweepSettings& settings, const TrialRecord& record, std::int64_t seeds,
               std::vector<SweepRow>* rows) {
    const std::int64_t set = record.trial / seeds;
    const int pictures = sweepAnswers(settings, set).pictures;
    const SweepOutcome& o = record.outcome;
    SweepRow& row = (*rows)[settings.randomPictures ? set : set * pictures + record.picture];
    ++row.trials;
    ++row.outcomes[o.noisyOutcome];
    row.unstable += o.unstable;
    row.damage += o.damage;
    row.changes += o.changes;
    row.cleanRestored += o.cleanRestored;
    row.cleanFlips += o.cleanFlips;
    row.cleanFixed += o.cleanFlips == 0 ? 1 : 0;
    return record.picture == pictures - 1;
}

// The row's answer set and, without random pictures, its picture (-1: all).
SweepAnswers rowAnswers(const SweepSettings& settings, std::size_t k, int* picture) {
    if (settings.randomPictures) {
        *picture = -1;
        return sweepAnswers(settings, static_cast<std::int64_t>(k));
    }
    const auto pictures = static_cast<std::size_t>(settings.pictures[0]);
    *picture = static_cast<int>(k % pictures);
    return sweepAnswers(settings, static_cast<std::int64_t>(k / pictures));
}

std::string mean(std::int64_t sum, std::int64_t trials) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f",
                  static_cast<double>(sum) / static_cast<double>(trials));
    return text;
}

}  // namespace

bool sweepParseList(const std::string& text, int low, int high, std::vector<int>* values,
                    std::string* problem) {
    values->clear();
    for (const std::string& item : split(text, ',')) {
        Range range{};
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
        for (long long v = range.first; v <= range.last; v += range.step) {
            values->push_back(static_cast<int>(v));
        }
    }
    return true;
}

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

std::int64_t sweepAnswerSets(const SweepSettings& settings) {
    return static_cast<std::int64_t>(settings.iterations.size() * settings.pictures.size() *
                                     settings.noiseLevels.size() * settings.noiseIterations.size());
}

std::int64_t sweepTrials(const SweepSettings& settings) {
    return sweepAnswerSets(settings) * (std::int64_t{settings.lastSeed} - settings.firstSeed + 1);
}

std::int64_t sweepRows(const SweepSettings& settings) {
    return sweepAnswerSets(settings) * (settings.randomPictures ? 1 : settings.pictures[0]);
}

SweepAnswers sweepAnswers(const SweepSettings& settings, std::int64_t a) {
    SweepAnswers answers{};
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
    return answers;
}

void sweepChoose(SweepSettings* settings) {
    // With random pictures each trial sets its own count.
    gridChoosePictures(settings->pictureFile,
                       settings->randomPictures ? settings->pictures.front() : 0);
    if (!settings->randomPictures) {
        settings->pictures = {runChoice.patternCount};
    }
}

void sweepPrepare(NeuroElement* element) {
    initialElement(element);
    if (!runChoice.patternRandom) {
        for (int p = 0; p < runChoice.patternCount; ++p) {
            patEncode(p);
        }
        patTrainNet(element);
    }
}

void sweepTrial(NeuroElement* element, const SweepAnswers& answers, std::uint32_t seed,
                SweepOutcome* outcome) {
    TrialWatch trial{outcome, 0};
    RecallWatch watch{&trial, trialPresented, trialChanged, trialSettled};
    trainIter = answers.iterations;
    levelNoise = answers.noiseLevel * answers.noiseIterations;
    runChoice.seed = seed;
    runChoice.source = RandSource::own;
    runChoice.report = nullptr;
    runChoice.patternCount = answers.pictures;
    runChoice.watch = &watch;
    // pat2d's run from the seed on. Pictures of a file or the table were
    // trained once by sweepPrepare, and training again would set the same
    // weights; random ones are new with every seed.
    randSeed();
    progInit(element);
    if (runChoice.patternRandom) {
        patTrainNet(element);
    }
    progPresent(element);
    runChoice.watch = nullptr;
}

void sweepRun(const SweepSettings& settings, int jobs, SweepProgress progress,
              std::vector<SweepRow>* rows) {
    const std::int64_t all = sweepTrials(settings);
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    rows->assign(static_cast<std::size_t>(sweepRows(settings)), SweepRow{});
    if (jobs > all) {
        jobs = static_cast<int>(all);
    }

    static NeuroElement element{};
    sweepPrepare(&element);
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<pollfd> pipes;
    std::vector<pid_t> workers;
    for (int w = 0; w < jobs; ++w) {
        int fd[2];
        if (pipe(fd) != 0) {
            progFail("cannot start a worker", errno);
        }
        const pid_t pid = fork();
        if (pid < 0) {
            progFail("cannot start a worker", errno);
        }
        if (pid == 0) {
            close(fd[0]);
            for (const pollfd& other : pipes) {
                close(other.fd);
            }
            work(settings, &element, w, jobs, fd[1]);
        }
        close(fd[1]);
        pipes.push_back({fd[0], POLLIN, 0});
        workers.push_back(pid);
    }

    // Each pipe's bytes that do not yet make a whole record.
    std::vector<std::string> pending(pipes.size());
    std::int64_t done = 0;
    for (std::size_t open = pipes.size(); open > 0;) {
        if (poll(pipes.data(), pipes.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            progFail("cannot hear from the workers", errno);
        }
        for (std::size_t k = 0; k < pipes.size(); ++k) {
            if (pipes[k].fd < 0 || pipes[k].revents == 0) {
                continue;
            }
            char buffer[recordsPerWrite * sizeof(TrialRecord)];
            const ssize_t got = read(pipes[k].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                close(pipes[k].fd);
                pipes[k].fd = -1;
                --open;
                continue;
            }
            pending[k].append(buffer, static_cast<std::size_t>(got));
            std::size_t used = 0;
            for (; pending[k].size() - used >= sizeof(TrialRecord); used += sizeof(TrialRecord)) {
                TrialRecord record{};
                std::memcpy(&record, pending[k].data() + used, sizeof record);
                done += addRecord(settings, record, seeds, rows) ? 1 : 0;
            }
            pending[k].erase(0, used);
        }
        progress(done, all, false);
    }
    for (const pid_t pid : workers) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            progFail("a worker failed before its trials were done", 0);
        }
    }
    if (done != all) {
        progFail("the workers sent fewer trials than were asked for", 0);
    }
    progress(done, all, true);
    freeElement(&element);
}

std::string sweepCsv(const SweepSettings& settings, const std::vector<SweepRow>& rows) {
    std::string csv =
        "iterations,noise_level,noise_iterations,pictures,picture,trials,restored,inverse,"
        "other,spurious,unstable,damage_mean,changes_mean,clean_restored,clean_flips_mean\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const SweepRow& r = rows[k];
        int picture = 0;
        const SweepAnswers a = rowAnswers(settings, k, &picture);
        csv += std::to_string(a.iterations) + "," + std::to_string(a.noiseLevel) + "," +
               std::to_string(a.noiseIterations) + "," + std::to_string(a.pictures) + "," +
               (picture < 0 ? "all" : std::to_string(picture)) + "," + std::to_string(r.trials);
        for (const std::int64_t count : r.outcomes) {
            csv += "," + std::to_string(count);
        }
        csv += "," + std::to_string(r.unstable) + "," + mean(r.damage, r.trials) + "," +
               mean(r.changes, r.trials) + "," + std::to_string(r.cleanRestored) + "," +
               mean(r.cleanFlips, r.trials) + "\n";
    }
    return csv;
}

std::string sweepPage(const SweepSettings& settings, const std::vector<SweepRow>& rows) {
    auto list = [](const std::vector<int>& values) {
        std::string json = "[";
        for (std::size_t k = 0; k < values.size(); ++k) {
            json += (k > 0 ? "," : "") + std::to_string(values[k]);
        }
        return json + "]";
    };
    std::string json = "{\"iterations\":" + list(settings.iterations) +
                       ",\"pictures\":" + list(settings.pictures) +
                       ",\"random\":" + (settings.randomPictures ? "true" : "false") +
                       ",\"pictureFile\":" + pageJsonString(settings.pictureFile) +
                       ",\"noiseLevels\":" + list(settings.noiseLevels) +
                       ",\"noiseIterations\":" + list(settings.noiseIterations) +
                       ",\"firstSeed\":" + std::to_string(settings.firstSeed) +
                       ",\"lastSeed\":" + std::to_string(settings.lastSeed) + ",\"rows\":[";
    // Each row: iterations, noise level, noise iterations, picture (-1: all),
    // presentations, restored, inverse, other, spurious, unstable, damage sum,
    // changes sum, pictures K, clean restored, clean flips sum, clean fixed.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const SweepRow& r = rows[k];
        int picture = 0;
        const SweepAnswers a = rowAnswers(settings, k, &picture);
        json += (k > 0 ? ",[" : "[") + std::to_string(a.iterations) + "," +
                std::to_string(a.noiseLevel) + "," + std::to_string(a.noiseIterations) + "," +
                std::to_string(picture) + "," + std::to_string(r.trials);
        for (const std::int64_t count : r.outcomes) {
            json += "," + std::to_string(count);
        }
        for (const std::int64_t sum : {r.unstable, r.damage, r.changes, std::int64_t{a.pictures},
                                       r.cleanRestored, r.cleanFlips, r.cleanFixed}) {
            json += "," + std::to_string(sum);
        }
        json += "]";
    }
    json += "]}";
    const PageParts parts{settings.randomPictures
                              ? "pat2d-sweep: how many pictures can one network hold?"
                              : "pat2d-sweep: how much damage can a picture take?",
                          sweepBodyHtml, sweepStyleCss, sweepScriptJs};
    return pageBuild(parts, json);
}
