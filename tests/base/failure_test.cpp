// Storage that cannot be had, at every allocation of whole runs under every
// rule, and a host's poll that stops a run at every one of its polls: each
// ends the run with one RunFailure, leaves the record freeable with nothing
// left behind (the sanitizers' build finds what is leaked or freed twice),
// and the next run is whole. A whole run takes all its storage through
// progAlloc, where a failure reaches it: the test's operator new counts
// what a run asks of it, which must be nothing (a thread's own start aside).
//
// The failures come from the test's own calloc: pat2d_tests is linked with
// --wrap=calloc, so that the program's calls of calloc (progAlloc's, the
// only ones) reach __wrap_calloc below, which hands them on to the C
// library's, __real_calloc, unless it is set to fail one. Under
// AddressSanitizer __real_calloc resolves to the sanitizer's own calloc, as
// any call of calloc does, so that every block is still the sanitizer's.
#include "base/failure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "base/poll.h"
#include "network/network.h"
#include "pat2d.h"
#include "plan/plan.h"
#include "run/run.h"
#include "support.h"

#if defined(__SANITIZE_ADDRESS__)
#define PAT2D_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAT2D_TEST_ASAN 1
#endif
#endif
#if defined(PAT2D_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The test's calloc: counts the calls while a CallocWatch is there, and
// fails the one it was set to fail.
std::atomic<bool> callocWatched{false};
std::atomic<long> callocCalls{0};
std::atomic<long> callocFailAt{0};  // the call that fails, from 1; 0 for none

}  // namespace

// The linker makes the program's calls of calloc calls of these two.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the linker gives
extern "C" void* __real_calloc(std::size_t count, std::size_t size);

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the linker gives
extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
    if (callocWatched.load(std::memory_order_relaxed)) {
        const long call = ++callocCalls;
        if (call == callocFailAt.load(std::memory_order_relaxed)) {
            // As the C library fails, with ENOMEM; every other failure leaves
            // errno as it was, where progAlloc must still give a reason.
            if (call % 2 == 0) {
                errno = ENOMEM;
            }
            return nullptr;
        }
    }
    return __real_calloc(count, size);
}

// The test's operator new: counts the calls made while the program runs
// (newWatched), so that a run can show that all its storage comes through
// progAlloc.
namespace {
std::atomic<bool> newWatched{false};
std::atomic<long> newCalls{0};

// While it lives, the calls of operator new are the program's.
class NewWatch {
public:
    NewWatch() { newWatched = true; }
    ~NewWatch() { newWatched = false; }
    NewWatch(const NewWatch&) = delete;
    NewWatch& operator=(const NewWatch&) = delete;
};
}  // namespace

void* operator new(std::size_t size) {
    if (newWatched.load(std::memory_order_relaxed)) {
        ++newCalls;
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// The pair of the operator new above, which takes its blocks from malloc;
// GCC cannot see that and warns that free meets a block of operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// While it lives, counts the program's callocs and fails call failAt (from
// 1), or none for 0.
class CallocWatch {
public:
    explicit CallocWatch(long failAt) {
        callocCalls = 0;
        newCalls = 0;
        callocFailAt = failAt;
        callocWatched = true;
    }
    ~CallocWatch() {
        callocWatched = false;
        callocFailAt = 0;
    }
    CallocWatch(const CallocWatch&) = delete;
    CallocWatch& operator=(const CallocWatch&) = delete;
};

// The calls a CallocWatch has counted so far.
long callocCounted() { return callocCalls; }

// A host's poll that counts its calls and asks to stop at call at (from 1),
// or never for 0.
struct StopAt {
    long calls = 0;
    long at = 0;
};

bool stopAt(void* context) {
    auto* stop = static_cast<StopAt*>(context);
    return ++stop->calls == stop->at;
}

// A small run of one rule and order.
struct RunCase {
    const char* name;
    int rows;
    int columns;
    int pictures;  // random ones, or 0 for the table's six
    const RuleRow* rule;
    int degree;
    UpdateOrder update;
    int threads;  // that Hebb's training may use
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

// pat2d's 25 x 10 keeps its weights row by row, every other size keeps them
// in one block of 16 bits; 512 neurons train in two threads.
const RunCase runCases[] = {
    {"HebbOnTheTable", 25, 10, 0, namedRule("hebb"), 2, UpdateOrder::random, 1},
    {"HebbIn16Bits", 12, 9, 5, namedRule("hebb"), 2, UpdateOrder::random, 1},
    {"HebbInTwoThreads", 32, 16, 4, namedRule("hebb"), 2, UpdateOrder::sync, 2},
    {"Storkey", 8, 8, 4, namedRule("storkey"), 2, UpdateOrder::random, 1},
    {"StorkeyOnRows", 25, 10, 3, namedRule("storkey"), 2, UpdateOrder::sync, 1},
    {"Projection", 25, 10, 6, namedRule("projection"), 2, UpdateOrder::sync, 1},
    {"Dense3", 10, 7, 5, namedRule("dense"), 3, UpdateOrder::random, 1},
    {"Exp", 9, 9, 7, namedRule("exp"), 2, UpdateOrder::sync, 1},
};

// Makes element the case's run with seed, as a tool's plan would.
void setRun(NeuroElement* element, const RunCase& c, unsigned seed) {
    element->rows = c.rows;
    element->columns = c.columns;
    element->trainIter = 2;
    element->levelNoise = 30;
    RunChoice& choice = element->choice;
    element->answers.seed = seed;
    choice.patternRandom = c.pictures != 0;
    choice.patternCount = c.pictures != 0 ? c.pictures : pictureCount;
    element->answers.rule = c.rule;
    element->answers.degree = c.degree;
    element->answers.update = c.update;
    choice.threads = c.threads;
}

// Runs the record's run with its report in memory, under poll; returns the
// report.
std::string runReport(NeuroElement* element, const RunPoll* poll) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) {
        throw std::runtime_error("no stream in memory");
    }
    // The stream is the report from the start, so that a run cut short
    // before it opens the report closes it all the same.
    element->choice.reportStream = stream;
    element->filePoint = stream;
    try {
        const NewWatch watch;
        progRun(element, {nullptr, poll});
    } catch (...) {  // the run has closed the stream
        element->choice.reportStream = nullptr;
        std::free(text);
        throw;
    }
    element->choice.reportStream = nullptr;
    std::string report(text, size);
    std::free(text);
    return report;
}

// A whole run of the case on element as the tools make them: one run that
// gives and frees its storage (a replay's), then two on storage given
// before and kept between them (a sweep's trials), with seeds 1, 2 and 3.
// Returns the three reports.
std::string wholeRun(NeuroElement* element, const RunCase& c, const RunPoll* poll) {
    setRun(element, c, 1);
    std::string reports = runReport(element, poll);
    {
        const NewWatch watch;
        initialElement(element);
    }
    for (const unsigned seed : {2U, 3U}) {
        element->answers.seed = seed;
        reports += runReport(element, poll);
    }
    freeElement(element);
    return reports;
}

class RunFailureTest : public ::testing::TestWithParam<RunCase> {};

// Allocation n of the whole run fails, for every n: the run ends there with
// "cannot allocate WHAT: REASON", and once the record is freed the same run
// is whole again.
TEST_P(RunFailureTest, EveryAllocationMayFail) {
    const RunCase& c = GetParam();
    NeuroElement element{};
    std::string whole;
    long count = 0;
    {
        const CallocWatch watch(0);
        whole = wholeRun(&element, c, nullptr);
        count = callocCounted();
    }
    ASSERT_GT(count, 10) << "the program's allocations reach the test's calloc";
    // A thread's own start allocates beside progAlloc; nothing else does.
    if (c.threads == 1) {
        EXPECT_EQ(newCalls.load(), 0) << "storage given past progAlloc, which no failure reaches";
    }
    const std::string reason = std::string(": ") + std::strerror(ENOMEM);
    for (long n = 1; n <= count; ++n) {
        {
            const CallocWatch watch(n);
            try {
                wholeRun(&element, c, nullptr);
                ADD_FAILURE() << "allocation " << n << " of " << count << " failed unseen";
            } catch (const PlanRefused& refused) {
                ADD_FAILURE() << "allocation " << n << ": " << refused.what();
            } catch (const RunFailure& failure) {
                const std::string line = failure.what();
                const std::string start = "cannot allocate ";
                EXPECT_EQ(line.rfind(start, 0), 0U) << n << ": " << line;
                EXPECT_GT(line.size(), start.size() + reason.size()) << n << ": names what";
                EXPECT_EQ(line.find(':'), line.size() - reason.size()) << n << ": " << line;
                EXPECT_EQ(line.substr(line.size() - reason.size()), reason) << n << ": " << line;
                EXPECT_FALSE(failure.interrupted()) << n;
            }
            EXPECT_EQ(callocCounted(), n) << "nothing allocated after the failure";
        }
        freeElement(&element);
        ASSERT_EQ(wholeRun(&element, c, nullptr), whole) << "after allocation " << n << " failed";
    }
}

// The host's poll stops the run at each of its polls in turn: the run ends
// there, interrupted, and once the record is freed the same run is whole.
TEST_P(RunFailureTest, EveryPollMayStop) {
    const RunCase& c = GetParam();
    NeuroElement element{};
    StopAt never;
    const RunPoll counting{&never, stopAt};
    const std::string whole = wholeRun(&element, c, &counting);
    ASSERT_GT(never.calls, 3);
    for (long at = 1; at <= never.calls; ++at) {
        StopAt stop{0, at};
        const RunPoll poll{&stop, stopAt};
        try {
            wholeRun(&element, c, &poll);
            ADD_FAILURE() << "poll " << at << " of " << never.calls << " did not stop the run";
        } catch (const RunFailure& failure) {
            EXPECT_STREQ(failure.what(), "interrupted") << at;
            EXPECT_TRUE(failure.interrupted()) << at;
        }
        EXPECT_EQ(stop.calls, at) << "not asked again once it asked to stop";
        freeElement(&element);
        ASSERT_EQ(wholeRun(&element, c, nullptr), whole) << "after poll " << at << " stopped it";
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, RunFailureTest, ::testing::ValuesIn(runCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's allocations are the test's to fail, and a failed one says
// what it was for and why, with or without errno from the library.
TEST(ProgAlloc, FailsWithWhatAndWhy) {
    const std::string line = std::string("cannot allocate a block: ") + std::strerror(ENOMEM);
    for (const long failAt : {1L, 2L}) {
        const CallocWatch watch(failAt);
        errno = EINVAL;  // not the allocation's: progAlloc clears it
        try {
            for (long n = 1; n <= failAt; ++n) {
                std::free(progAlloc(4, 16, "cannot allocate a block"));
            }
            ADD_FAILURE() << "allocation " << failAt << " did not fail";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.what(), line);
        }
    }
}

// A table of rows whose table or any row cannot be had is left empty, what
// it had given freed; once given, every row is zero-filled.
TEST(OwnedRows, FreesTheRowsGivenWhenOneFails) {
    OwnedRows<int> rows;
    for (const long failAt : {1L, 2L, 5L}) {
        const CallocWatch watch(failAt);
        EXPECT_THROW(rows.give(8, 3, "cannot allocate the table", "cannot allocate a row"),
                     RunFailure);
        EXPECT_EQ(static_cast<int**>(rows), nullptr) << failAt;
    }
    rows.give(8, 3, "cannot allocate the table", "cannot allocate a row");
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(rows[i][j], 0);
        }
    }
}

#if defined(PAT2D_TEST_ASAN)
// --wrap takes nothing from the sanitizer: the blocks progAlloc gives are
// its own, with its red zone after them.
TEST(ProgAlloc, BlocksAreTheSanitizers) {
    const CallocWatch watch(0);
    auto* block = static_cast<char*>(progAlloc(16, 4, "cannot allocate a block"));
    EXPECT_EQ(callocCounted(), 1);
    EXPECT_EQ(__asan_address_is_poisoned(block), 0);
    EXPECT_EQ(__asan_address_is_poisoned(block + 63), 0);
    EXPECT_NE(__asan_address_is_poisoned(block + 64), 0);
    std::free(block);
}
#endif

}  // namespace
