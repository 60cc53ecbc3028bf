// pat2d-sweep's workers: processes that take the trials one at a time, as
// each is free, and send what each picture of each trial did through a pipe
// to the parent, which sums them.
//
// Processes rather than threads: a worker that fails (out of memory, say)
// ends alone, and the parent reports it.
#include "sweep/workers.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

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

// Runs trials until none is left: each the next of order (trial numbers)
// that no worker has taken yet, by next, which every worker shares; sends
// their records to fd.
void work(const SweepSettings& settings, const std::vector<std::int64_t>& order,
          std::atomic<std::int64_t>* next, int fd) {
    NeuroElement element{};
    sweepPrepare(&element, settings);
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    const auto all = static_cast<std::int64_t>(order.size());
    std::vector<SweepOutcome> outcome(pictureMax);
    TrialRecord batch[recordsPerWrite];
    int filled = 0;
    for (std::int64_t u = next->fetch_add(1); u < all; u = next->fetch_add(1)) {
        // Answer set t / seeds, with seed t % seeds.
        const std::int64_t t = order[static_cast<std::size_t>(u)];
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

// The order in which the workers take the trials: seed by seed over the
// answer sets, so that whatever part of the sweep is done holds every answer
// set alike and the time it took tells the time the rest will take; within
// a seed the costliest answer sets first, so that no worker is left with a
// long trial at the end while the others wait.
std::vector<std::int64_t> trialOrder(const SweepSettings& settings) {
    const std::int64_t seeds = std::int64_t{settings.lastSeed} - settings.firstSeed + 1;
    const std::int64_t sets = sweepAnswerSets(settings);
    std::vector<std::int64_t> bySet(static_cast<std::size_t>(sets));
    std::vector<double> cost(bySet.size());
    for (std::int64_t a = 0; a < sets; ++a) {
        bySet[static_cast<std::size_t>(a)] = a;
        cost[static_cast<std::size_t>(a)] = sweepCost(settings, sweepAnswers(settings, a));
    }
    std::stable_sort(bySet.begin(), bySet.end(), [&cost](std::int64_t a, std::int64_t b) {
        return cost[static_cast<std::size_t>(a)] > cost[static_cast<std::size_t>(b)];
    });
    std::vector<std::int64_t> order;
    order.reserve(static_cast<std::size_t>(sets * seeds));
    for (std::int64_t seed = 0; seed < seeds; ++seed) {
        for (const std::int64_t a : bySet) {
            order.push_back(a * seeds + seed);
        }
    }
    return order;
}

// The count of trials taken, shared by the workers: in memory that the
// parent maps before it starts them, and unmaps when it is dropped.
struct SharedNext {
    std::atomic<std::int64_t>* next = nullptr;
    SharedNext() {
        void* page = mmap(nullptr, sizeof(std::atomic<std::int64_t>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) {
            progFail("cannot start a worker", errno);
        }
        next = new (page) std::atomic<std::int64_t>(0);
    }
    SharedNext(const SharedNext&) = delete;
    SharedNext& operator=(const SharedNext&) = delete;
    ~SharedNext() { munmap(next, sizeof(std::atomic<std::int64_t>)); }
};

// A worker's whole life: its trials, then its end, never a return into the
// parent's code. One that fails says why and ends with status 1; the parent
// then reports that a worker failed.
[[noreturn]] void workAlone(const SweepSettings& settings, const std::vector<std::int64_t>& order,
                            std::atomic<std::int64_t>* next, int fd) {
    try {
        work(settings, order, next, fd);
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

    const std::vector<std::int64_t> order = trialOrder(settings);
    const SharedNext shared;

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
            workAlone(settings, order, shared.next, fd[1]);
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
