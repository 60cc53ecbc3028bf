// pat2d-sweep: tries pat2d's run over lists of answers and a range of seeds
// and counts what became of each picture, as a CSV table and as a page.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/sweep.h"
#include "common/tool.h"
#include "plan/plan.h"
#include "sweep/page.h"
#include "sweep/workers.h"

namespace {

// Takes the command line into a SweepPlan, checks it, runs the sweep and writes the table of rows
// as CSV, as a page, or both. main hands sweepMain to toolMain; sweepMain lets the shared tool
// functions register, parse and check the options, then refuses a table too large for memory
// before sweepRun fills the rows. progressLine goes to sweepRun as a callback without a context
// argument, so what it needs is kept in variables of this namespace. These must be set before
// sweepRun starts. Output comes last, after sweepRun has returned with the rows.
const char* const usage =
    "usage: pat2d-sweep [--iterations LIST] [--noise LIST] [--noise-iterations LIST]\n"
    "                   [--pictures FILE | [--size RxC] --random-pictures LIST]\n"
    "                   [--seeds FIRST:LAST] [--rule LIST] [--update LIST]\n"
    "                   [--temperature LIST | --anneal T0] [--sweeps S]\n"
    "                   [--known LIST | --hide H] [--clamp LIST] [--beta LIST] [--steps S]\n"
    "                   [--jobs N] [--csv FILE] [--html FILE] [--quiet]\n"
    "Runs pat2d's run for every answer set of the lists with every seed, without a\n"
    "report, and counts per answer set and picture where its noisy copy settled.\n"
    "  LIST: comma-separated items, each N, FIRST:LAST or FIRST:LAST:STEP\n"
    "  --iterations LIST        {iterations.range} (default {iterations.sweepDefault})\n"
    "  --noise LIST             noise levels, {noiseLevel.range} (default "
    "{noiseLevel.sweepDefault})\n"
    "  --noise-iterations LIST  {noiseIterations.range} (default {noiseIterations.sweepDefault})\n"
    "  --pictures FILE          store the pictures of FILE instead of pat2d's six: {pictures.low} "
    "to\n"
    "                           {pictures.high} grids of R lines of C characters '0' or '1' (R x "
    "C\n"
    "                           at most {size.high}, the same for every grid), each followed\n"
    "                           by an empty line, as in a report\n"
    "  --random-pictures LIST   store K random pictures, {randomPictures.range}, drawn afresh "
    "from\n"
    "                           each seed; one row per answer set and K counts them all\n"
    "  --size RxC               the size of the random pictures and of the network: R\n"
    "                           rows of C cells, R x C at most {size.high} (default "
    "{size.sweepDefault});\n"
    "                           the table then begins with the column size\n"
    "  --rule LIST              learning rules, comma-separated: {rules.list}\n"
    "  --update LIST            update orders: random (pat2d's, the default), sync\n"
    "                           (every neuron at once); with --rule or --update the\n"
    "                           table begins with the columns rule and update\n"
    "  --temperature LIST       temperatures of recall, {temperature.range}, each a number or\n"
    "                           FIRST:LAST:STEP (default {temperature.sweepDefault}, pat2d's own "
    "recall); above 0\n"
    "                           a recall makes --sweeps sweeps and ITERATIONS is not\n"
    "                           read; the table then has the column temperature\n"
    "  --anneal T0              in place of --temperature: --sweeps sweeps cooling from\n"
    "                           T0 (above {anneal.low}, up to {anneal.high}) to 0, then recall as "
    "at 0\n"
    "  --sweeps S               sweeps of a recall above 0, {sweeps.range} (default "
    "{sweeps.sweepDefault})\n"
    "  --known LIST             percents of the cells that a presentation knows, {known.range}\n"
    "                           (default {known.sweepDefault}), drawn per picture after the\n"
    "                           noise; the others start at 0 and are free\n"
    "  --hide H                 in place of --known: the half H (top, bottom, left or right)\n"
    "                           of every presentation is unknown\n"
    "  --clamp LIST             on (the default), off or on,off: whether the known cells keep\n"
    "                           their values; with --known or --hide the table gains the\n"
    "                           columns known and clamp, and the mean overlaps on the free\n"
    "                           cells, clean_free_overlap_mean and noisy_free_overlap_mean\n"
    "  --beta LIST              under --rule continuous: betas above {beta.low} up to {beta.high}, "
    "each a number\n"
    "                           or FIRST:LAST:STEP (default 1/sqrt(N)); with continuous\n"
    "                           the table has the column beta, ITERATIONS is one value\n"
    "                           (default 1), and it ends with the mean raw overlaps of\n"
    "                           the real states, clean_raw_overlap_mean and\n"
    "                           noisy_raw_overlap_mean\n"
    "  --steps S                under --rule continuous: the steps of a recall, {steps.range}\n"
    "                           (default: until no value moves by more than 1e-12)\n"
    "  --seeds FIRST:LAST       seeds of the random source, {seeds.range} (default "
    "{seeds.sweepDefault});\n"
    "                           seed 4711 is pat2d's own run\n"
    "  --jobs N                 worker processes, 1 to 1024 (default: the number of cores)\n"
    "  --csv FILE               write the table as CSV ('-': standard output)\n"
    "  --html FILE              write the charts as one self-contained HTML page\n"
    "  --quiet                  no progress line on standard error\n"
    "  --help                   show this text\n"
    "  --version                show the version\n"
    "Without --csv and --html the table goes to standard output.\n";

using Clock = std::chrono::steady_clock;

// False until sweepMain has parsed --quiet and looked at standard error; while it is false
// progressLine returns at once and writes nothing, not even the erasing sequence.
bool showProgress = false;
Clock::time_point started;
// When the line was last drawn. Only a call that draws moves it, so a quick series of skipped
// calls cannot put off the next line.
Clock::time_point shown;

// A live line on a terminal: trials done of all, the rate, the time left
// (the trials left weighed by their cost).
void progressLine(std::int64_t done, std::int64_t all, double left, bool over) {
    if (!showProgress) {
        return;
    }
    const Clock::time_point now = Clock::now();
    // Tested before the time limit below, so the line is erased even when the last one was drawn a
    // moment ago. The carriage return and ESC [ K clear the line, and the next output starts in an
    // empty one.
    if (over) {
        std::fputs("\r\033[K", stderr);
        return;
    }
    // At most about ten lines a second: after a line at 0 ms, a call at 40 ms is dropped and one
    // at 110 ms draws. This keeps terminal output from slowing a sweep of many short trials.
    if (now - shown < std::chrono::milliseconds(100)) {
        return;
    }
    shown = now;
    const double seconds = std::chrono::duration<double>(now - started).count();
    // The old line is cleared first, since a shorter text would otherwise leave the tail of a
    // longer one behind. There is no newline, so that the next call can overwrite it in place.
    std::fprintf(stderr, "\r\033[K%s", sweepProgressText(done, all, seconds, left).c_str());
    std::fflush(stderr);
}

// Ends the run with status 2, before the table is allocated, when the
// table and the texts made from it (texts of them) would not fit in this
// machine's memory.
void refuseBeyondMemory(const SweepSettings& settings, int texts) {
    // All physical memory counts here, not only what is free: 4194304 pages of 4096 bytes give
    // about 17.2 GB. The product is made in double, so it cannot overflow an integer type. sysconf
    // returns -1 for a value it cannot tell, and a negative product skips the check below.
    const double have =
        static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
    std::string problem;
    if (have > 0 && !sweepFits(settings, texts, have, "this machine has", &problem)) {
        toolMisuse(problem);
    }
}

// The order of the steps matters: options are registered before toolParse, pictures are settled
// before the settings are made, and memory is checked before the rows are allocated. The return
// value 0 is reached only after the requested outputs were handed to toolWrite.
int sweepMain(int argc, char** argv) {
    CLI::App app("pat2d-sweep", "pat2d-sweep");
    SweepPlan plan;
    ToolTexts texts;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    // Kept as text because the option is read as text and turned into a number only for sweepRun.
    // If the number of cores is unknown (zero or negative), the default is one worker.
    std::string jobs = std::to_string(cores > 0 ? cores : 1);
    std::string csv;
    std::string html;
    bool quiet = false;
    // The parser keeps references to plan, texts and the variables below, and fills them during
    // toolParse; they must therefore live in this function and be read only after that call.
    toolFields(app, PlanHost::sweep, &plan, &texts);
    app.add_option("--jobs", jobs)->type_name("N")->check(toolWhole(1, 1024));
    app.add_option("--csv", csv)->type_name("FILE");
    app.add_option("--html", html)->type_name("FILE");
    app.add_flag("--quiet", quiet);
    toolParse(app, argc, argv, usage, "unexpected argument");
    // Both outputs on one stream would run the table into the page and make neither of them
    // readable by a program.
    if (csv == "-" && html == "-") {
        toolMisuse("--csv and --html cannot both go to standard output");
    }
    // Refused before the picture file is read, as far as it can be without it.
    toolPictures(&plan, PlanHost::sweep, texts);
    const SweepSettings settings = toolChecked(plan, PlanHost::sweep, texts);
    // Counts the texts that will be built: two when both --csv and --html name a target, otherwise
    // one. With neither option it is still one, because the table then goes to standard output.
    refuseBeyondMemory(settings, csv.empty() || html.empty() ? 1 : 2);

    // Without a terminal the line stays off, so a log file that receives standard error gets no
    // escape sequences.
    showProgress = !quiet && isatty(STDERR_FILENO) != 0;
    // Taken right before the sweep, so that the rate and the time left do not include parsing and
    // reading pictures.
    started = Clock::now();
    std::vector<SweepRow> rows;
    sweepRun(settings, static_cast<int>(toolNumber(jobs)), progressLine, &rows);

    // The table is left out only when --html is given without --csv. With neither option the empty
    // name becomes "-", which is standard output.
    if (!csv.empty() || html.empty()) {
        toolWrite(csv.empty() ? "-" : csv, sweepCsv(settings, rows));
    }
    if (!html.empty()) {
        toolWrite(html, sweepPage(settings, rows));
    }
    return 0;
}

}  // namespace

// The status of the process is whatever toolMain returns for sweepMain's run.
int main(int argc, char** argv) {
    return toolMain("pat2d-sweep", argc, argv, sweepMain, PlanHost::sweep);
}
