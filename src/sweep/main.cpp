// pat2d-sweep: tries pat2d's run over lists of answers and a range of seeds
// and counts what became of each picture, as a CSV table and as a page.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "common/choice.h"
#include "common/grids.h"
#include "common/sweep.h"
#include "common/tool.h"
#include "common/words.h"
#include "plan/plan.h"
#include "sweep/page.h"

namespace {

// The words of the command line for the fields of a plan.
const char* sweepWords(PlanField field) {
    switch (field) {
        case PlanField::iterations:
            return "--iterations";
        case PlanField::noiseLevel:
            return "--noise";
        case PlanField::noiseIterations:
            return "--noise-iterations";
        case PlanField::seed:
        case PlanField::seeds:
            return "--seeds";
        case PlanField::pictures:
            return "--pictures";
        case PlanField::randomPictures:
            return "--random-pictures";
        case PlanField::size:
            return "--size";
        case PlanField::rule:
            return "--rule";
        case PlanField::update:
            return "--update";
        case PlanField::temperature:
            return "--temperature";
        case PlanField::sweeps:
            return "--sweeps";
        case PlanField::anneal:
            return "--anneal";
        case PlanField::lists:
            break;
    }
    return "the lists";
}

// The lists as the command line gives them, the tool's defaults where not.
struct SweepTexts {
    std::string iterations = "1,10";
    std::string noise = "0:100:5";
    std::string noiseIterations = "1";
    std::string seeds = "1:100";
    std::string randomPictures;
    std::string size;
    std::string rules = "hebb";
    std::string updates = "random";
    std::string temperatures;
    std::string anneal;
    std::string sweeps;
};

// Reads the texts' lists into *plan; ends the run with status 2, naming the
// option, for a list whose form is wrong. heated, annealed and swept: those
// options were given.
void readLists(const SweepTexts& texts, SweepPlan* plan, bool random, bool sized, bool heated,
               bool annealed, bool swept) {
    std::string problem;
    for (const auto& [text, field, list] :
         {std::tuple{&texts.iterations, PlanField::iterations, &plan->iterations},
          {&texts.noise, PlanField::noiseLevel, &plan->noise},
          {&texts.noiseIterations, PlanField::noiseIterations, &plan->noiseIterations}}) {
        if (!wordsList(*text, field, list, &problem)) {
            toolMisuse(std::string(sweepWords(field)) + ": " + problem);
        }
    }
    if (!wordsSeeds(texts.seeds, &plan->firstSeed, &plan->lastSeed, &problem)) {
        toolMisuse("--seeds: " + problem);
    }
    std::vector<RecallChoice> rules;
    std::vector<RecallChoice> updates;
    if (!choiceReadList(texts.rules, false, &rules, &problem)) {
        toolMisuse("--rule: " + problem);
    }
    if (!choiceReadList(texts.updates, true, &updates, &problem)) {
        toolMisuse("--update: " + problem);
    }
    plan->rules = rules;
    plan->updates.clear();
    for (const RecallChoice& u : updates) {
        plan->updates.push_back(u.update);
    }
    if (random) {
        plan->randomPictures.emplace();
        if (!wordsList(texts.randomPictures, PlanField::randomPictures, &*plan->randomPictures,
                       &problem)) {
            toolMisuse("--random-pictures: " + problem);
        }
    }
    if (sized) {
        plan->size.emplace();
        wordsSize(texts.size, &*plan->size, &problem);
    }
    if (heated) {
        plan->temperatures.emplace();
        if (!wordsRealList(texts.temperatures, PlanField::temperature, &*plan->temperatures,
                           &problem)) {
            toolMisuse("--temperature: " + problem);
        }
    }
    if (annealed) {
        double anneal = 0;
        wordsReal(texts.anneal, &anneal);
        plan->anneal = anneal;
    }
    if (swept) {
        plan->sweeps = toolNumber(texts.sweeps);
    }
}

// The text of the list that a fault speaks of, as given.
std::string listText(const SweepTexts& texts, PlanField field) {
    switch (field) {
        case PlanField::iterations:
            return texts.iterations;
        case PlanField::noiseLevel:
            return texts.noise;
        case PlanField::noiseIterations:
            return texts.noiseIterations;
        case PlanField::randomPictures:
            return texts.randomPictures;
        case PlanField::temperature:
            return texts.temperatures;
        default:
            return "";
    }
}

const char* const usage =
    "usage: pat2d-sweep [--iterations LIST] [--noise LIST] [--noise-iterations LIST]\n"
    "                   [--pictures FILE | [--size RxC] --random-pictures LIST]\n"
    "                   [--seeds FIRST:LAST] [--rule LIST] [--update LIST]\n"
    "                   [--temperature LIST | --anneal T0] [--sweeps S]\n"
    "                   [--jobs N] [--csv FILE] [--html FILE] [--quiet]\n"
    "Runs pat2d's run for every answer set of the lists with every seed, without a\n"
    "report, and counts per answer set and picture where its noisy copy settled.\n"
    "  LIST: comma-separated items, each N, FIRST:LAST or FIRST:LAST:STEP\n"
    "  --iterations LIST        1 to 20000 (default 1,10)\n"
    "  --noise LIST             noise levels, 0 to 100 (default 0:100:5)\n"
    "  --noise-iterations LIST  1 to 100 (default 1)\n"
    "  --pictures FILE          store the pictures of FILE instead of pat2d's six: 1 to\n"
    "                           4000 grids of R lines of C characters '0' or '1' (R x C\n"
    "                           at most 16384, the same for every grid), each followed\n"
    "                           by an empty line, as in a report\n"
    "  --random-pictures LIST   store K random pictures, 1 to 4000, drawn afresh from\n"
    "                           each seed; one row per answer set and K counts them all\n"
    "  --size RxC               the size of the random pictures and of the network: R\n"
    "                           rows of C cells, R x C at most 16384 (default 25x10);\n"
    "                           the table then begins with the column size\n"
    "  --rule LIST              learning rules, comma-separated: hebb (pat2d's, the\n"
    "                           default), storkey, projection, dense:N (N from 2 to 8),\n"
    "                           exp\n"
    "  --update LIST            update orders: random (pat2d's, the default), sync\n"
    "                           (every neuron at once); with --rule or --update the\n"
    "                           table begins with the columns rule and update\n"
    "  --temperature LIST       temperatures of recall, 0 to 10, each a number or\n"
    "                           FIRST:LAST:STEP (default 0, pat2d's own recall); above 0\n"
    "                           a recall makes --sweeps sweeps and ITERATIONS is not\n"
    "                           read; the table then has the column temperature\n"
    "  --anneal T0              in place of --temperature: --sweeps sweeps cooling from\n"
    "                           T0 (above 0, up to 10) to 0, then recall as at 0\n"
    "  --sweeps S               sweeps of a recall above 0, 1 to 100000 (default 100)\n"
    "  --seeds FIRST:LAST       seeds of the random source, 0 to 4294967295 (default 1:100);\n"
    "                           seed 4711 is pat2d's own run\n"
    "  --jobs N                 worker processes, 1 to 1024 (default: the number of cores)\n"
    "  --csv FILE               write the table as CSV ('-': standard output)\n"
    "  --html FILE              write the charts as one self-contained HTML page\n"
    "  --quiet                  no progress line on standard error\n"
    "  --help                   show this text\n"
    "  --version                show the version\n"
    "Without --csv and --html the table goes to standard output.\n";

using Clock = std::chrono::steady_clock;

bool showProgress = false;
Clock::time_point started;
Clock::time_point shown;

// A live line on a terminal: trials done of all, the rate, the time left
// (the trials left weighed by their cost).
void progressLine(std::int64_t done, std::int64_t all, double left, bool over) {
    if (!showProgress) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (over) {
        std::fputs("\r\033[K", stderr);
        return;
    }
    if (now - shown < std::chrono::milliseconds(100)) {
        return;
    }
    shown = now;
    const double seconds = std::chrono::duration<double>(now - started).count();
    std::fprintf(stderr, "\r\033[K%s", sweepProgressText(done, all, seconds, left).c_str());
    std::fflush(stderr);
}

// Ends the run with status 2, before the table is allocated, when the
// table and the texts made from it (texts of them) would not fit in this
// machine's memory.
void refuseBeyondMemory(const SweepSettings& settings, int texts) {
    const double have =
        static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
    std::string problem;
    if (have > 0 && !sweepFits(settings, texts, have, "this machine has", &problem)) {
        toolMisuse(problem);
    }
}

int sweepMain(int argc, char** argv) {
    CLI::App app("pat2d-sweep", "pat2d-sweep");
    SweepTexts texts;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::string jobs = std::to_string(cores > 0 ? cores : 1);
    std::string pictureFile;
    std::string csv;
    std::string html;
    bool quiet = false;
    app.add_option("--iterations", texts.iterations)->type_name("LIST");
    app.add_option("--noise", texts.noise)->type_name("LIST");
    app.add_option("--noise-iterations", texts.noiseIterations)->type_name("LIST");
    CLI::Option* pictures = app.add_option("--pictures", pictureFile)->type_name("FILE");
    CLI::Option* random =
        app.add_option("--random-pictures", texts.randomPictures)->type_name("LIST");
    CLI::Option* size = app.add_option("--size", texts.size)->type_name("RxC")->check(toolSize());
    app.add_option("--seeds", texts.seeds)->type_name("FIRST:LAST");
    CLI::Option* rules = app.add_option("--rule", texts.rules)->type_name("LIST");
    CLI::Option* updates = app.add_option("--update", texts.updates)->type_name("LIST");
    CLI::Option* heated = app.add_option("--temperature", texts.temperatures)->type_name("LIST");
    CLI::Option* annealed = app.add_option("--anneal", texts.anneal)
                                ->type_name("T0")
                                ->check(toolReal(PlanField::anneal));
    CLI::Option* swept = app.add_option("--sweeps", texts.sweeps)
                             ->type_name("S")
                             ->check(toolWhole(PlanField::sweeps));
    app.add_option("--jobs", jobs)->type_name("N")->check(toolWhole(1, 1024));
    app.add_option("--csv", csv)->type_name("FILE");
    app.add_option("--html", html)->type_name("FILE");
    app.add_flag("--quiet", quiet);
    toolParse(app, argc, argv, usage, "unexpected argument");
    if (csv == "-" && html == "-") {
        toolMisuse("--csv and --html cannot both go to standard output");
    }

    SweepPlan plan;
    readLists(texts, &plan, random->count() > 0, size->count() > 0, heated->count() > 0,
              annealed->count() > 0, swept->count() > 0);
    plan.choiceNamed = rules->count() > 0 || updates->count() > 0;
    if (pictures->count() > 0) {
        plan.pictures = PlanPictures{pictureFile};
    }
    // Refused before the picture file is read, as far as it can be without it.
    if (const auto fault = planCheck(plan, false)) {
        toolRefuse(*fault, sweepWords, listText(texts, fault->field));
    }
    if (plan.pictures) {
        GridSize read{0, 0};  // the file's own
        plan.pictures->cells = gridRead(pictureFile, 1, pictureMax, &read);
        plan.pictures->rows = read.rows;
        plan.pictures->columns = read.columns;
        if (const auto fault = planCheck(plan)) {
            toolRefuse(*fault, sweepWords);
        }
    }
    const SweepSettings settings = sweepSettle(plan);
    refuseBeyondMemory(settings, csv.empty() || html.empty() ? 1 : 2);

    showProgress = !quiet && isatty(STDERR_FILENO) != 0;
    started = Clock::now();
    std::vector<SweepRow> rows;
    sweepRun(settings, static_cast<int>(toolNumber(jobs)), progressLine, &rows);

    if (!csv.empty() || html.empty()) {
        toolWrite(csv.empty() ? "-" : csv, sweepCsv(settings, rows));
    }
    if (!html.empty()) {
        toolWrite(html, sweepPage(settings, rows));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return toolMain("pat2d-sweep", argc, argv, sweepMain, sweepWords);
}
