// pat2d-sweep's workers: processes that run the trials and send what each
// picture of each trial did through a pipe to the parent, which sums them.
//
// Processes rather than threads: a worker that fails (out of memory, say)
// ends alone, and the parent reports it.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

#include "common/sweep.h"
#include "network/network.h"

namespace {

// What a worker sends for each picture of each trial, with the seconds that
// the whole trial took.
struct TrialRecord {
    std::int64_t trial;
    std::int32_t picture;
    SweepOutcome outcome;
    double seconds;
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

// Runs the worker-th of every jobs trials and sends their records to fd.
void work(const SweepSettings& settings, int worker, int jobs, int fd) {
    NeuroElement element{};
    sweepPrepare(&element, settings);
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    const std::int64_t all = sweepTrials(settings);
    std::vector<SweepOutcome> outcome(pictureMax);
    TrialRecord batch[recordsPerWrite];
    int filled = 0;
    // Trials go seed by seed over the answer sets (the u-th is answer set
    // u % sets with the (u / sets)-th seed), so that whatever part of the
    // sweep is done holds every answer set alike, and the time it took
    // tells the time the rest will take, whatever the sets' costs.
    const std::int64_t sets = sweepAnswerSets(settings);
    for (std::int64_t u = worker; u < all; u += jobs) {
        const std::int64_t t = u % sets * seeds + u / sets;  // answer set t / seeds, seed t % seeds
        const SweepAnswers answers = sweepAnswers(settings, t / seeds);
        const auto started = std::chrono::steady_clock::now();
        sweepTrial(&element, settings, answers,
                   static_cast<std::uint32_t>(settings.firstSeed + t % seeds), outcome.data());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        for (int p = 0; p < answers.pictures; ++p) {
            batch[filled] = {t, p, outcome[p], seconds};
            if (++filled == recordsPerWrite) {
                writeAll(fd, batch, sizeof batch);
                filled = 0;
            }
        }
    }
    writeAll(fd, batch, filled * sizeof(TrialRecord));
}

// A worker's whole life: its trials, then its end, never a return into the
// parent's code. One that fails says why and ends with status 1; the parent
// then reports that a worker failed.
[[noreturn]] void workAlone(const SweepSettings& settings, int worker, int jobs, int fd) {
    try {
        work(settings, worker, jobs, fd);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pat2d-sweep: %s\n", failure.what());
        _exit(1);
    }
    _exit(0);
}

}  // namespace

void sweepRun(const SweepSettings& settings, int jobs, SweepProgress progress,
              std::vector<SweepRow>* rows) {
    const std::int64_t all = sweepTrials(settings);
    rows->assign(static_cast<std::size_t>(sweepRows(settings)), SweepRow{});
    if (jobs > all) {
        jobs = static_cast<int>(all);
    }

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
            workAlone(settings, w, jobs, fd[1]);
        }
        close(fd[1]);
        pipes.push_back({fd[0], POLLIN, 0});
        workers.push_back(pid);
    }

    // Each pipe's bytes that do not yet make a whole record.
    std::vector<std::string> pending(pipes.size());
    std::int64_t done = 0;
    SweepPace pace = sweepPace(settings);
    const auto started = std::chrono::steady_clock::now();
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
                if (sweepAdd(settings, record.trial, record.picture, record.outcome, rows)) {
                    ++done;
                    sweepPaced(settings, record.trial, record.seconds, &pace);
                }
            }
            pending[k].erase(0, used);
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        progress(done, all, sweepTimeLeft(pace, elapsed), false);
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
    progress(done, all, 0, true);
}
