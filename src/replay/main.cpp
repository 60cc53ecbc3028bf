// pat2d-replay: replays pat2d's run for the given answers and seed and shows
// every step that changed a neuron, as a summary, as CSV and as a page.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "common/grids.h"
#include "common/replay.h"
#include "common/tool.h"
#include "common/words.h"
#include "pat2d.h"
#include "plan/plan.h"
#include "replay/page.h"

namespace {

// The words of the command line for the fields of a plan.
const char* replayWords(PlanField field) {
    switch (field) {
        case PlanField::iterations:
            return "ITERATIONS";
        case PlanField::noiseLevel:
            return "NOISE_LEVEL";
        case PlanField::noiseIterations:
            return "NOISE_ITERATIONS";
        case PlanField::seed:
            return "--seed";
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

// Accepts a rule name, or with update an update order, as choiceReadRule
// and choiceReadUpdate read them.
CLI::Validator choiceValidator(bool update) {
    return CLI::Validator(
        [update](std::string& text) -> std::string {
            RecallChoice choice;
            std::string problem;
            const bool known = update ? choiceReadUpdate(text, &choice, &problem)
                                      : choiceReadRule(text, &choice, &problem);
            return known ? "" : problem;
        },
        "", update ? "update order" : "rule");
}

const char* const usage =
    "usage: pat2d-replay [options] ITERATIONS NOISE_LEVEL NOISE_ITERATIONS\n"
    "Replays the run that pat2d makes with these three answers and records every\n"
    "step of every recall that changed a neuron.\n"
    "  ITERATIONS        1 to 20000: the quiet run that ends a recall, in steps of\n"
    "                    as many updates as the network has neurons (250)\n"
    "  NOISE_LEVEL       0 to 100: percent of the cells drawn as noise per round\n"
    "  NOISE_ITERATIONS  1 to 100: rounds of noise\n"
    "  --seed S          seed of the random source, 0 to 4294967295 (default 4711,\n"
    "                    pat2d's own)\n"
    "  --pictures FILE   store the pictures of FILE instead of pat2d's six: 1 to 4000\n"
    "                    grids of R lines of C characters '0' or '1' (R x C at most\n"
    "                    16384, the same for every grid), each followed by an empty\n"
    "                    line, as in a report\n"
    "  --random-pictures K\n"
    "                    store K random pictures (1 to 4000), drawn from the seed\n"
    "                    before the noise\n"
    "  --size RxC        the size of the random pictures and of the network: R rows\n"
    "                    of C cells, one neuron each, up to 16384 (default 25x10;\n"
    "                    a picture file's pictures have their own)\n"
    "  --rule R          the learning rule: hebb (pat2d's, the default), storkey,\n"
    "                    projection, dense:N (N from 2 to 8) or exp\n"
    "  --update U        the update order: random (pat2d's, the default), one drawn\n"
    "                    neuron a step, or sync, every neuron at once\n"
    "  --temperature T   recall at temperature T, 0 to 10 (default 0, pat2d's own):\n"
    "                    above 0 a neuron takes +1 by chance, 1 / (1 + e^(-dE/(cT))),\n"
    "                    for --sweeps sweeps, and ITERATIONS is not read\n"
    "  --anneal T0       in place of --temperature: --sweeps sweeps cooling from T0\n"
    "                    (above 0, up to 10) to 0, then recall as at 0\n"
    "  --sweeps S        sweeps of a recall above 0, 1 to 100000 (default 100): in\n"
    "                    the random order a sweep is as many steps as neurons\n"
    "  --report FILE     also write the report, as pat2d writes 0pattern.txt\n"
    "  --csv FILE        write every changing step as CSV ('-': standard output)\n"
    "  --html FILE       write the player page, one self-contained HTML file ('-':\n"
    "                    standard output)\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "Unless the CSV or the page goes there, standard output gets one line per\n"
    "presentation.\n";

int replayMain(int argc, char** argv) {
    CLI::App app("pat2d-replay", "pat2d-replay");
    static ReplayTrace trace;
    std::string iterations;
    std::string noiseLevel;
    std::string noiseIterations;
    std::string seed = std::to_string(randomSeed);
    std::string pictureFile;
    std::string randomPictures;
    std::string report;
    std::string csv;
    std::string html;
    std::string rule = "hebb";
    std::string update = "random";
    std::string size;
    app.add_option("ITERATIONS", iterations)->required()->check(toolWhole(PlanField::iterations));
    app.add_option("NOISE_LEVEL", noiseLevel)->required()->check(toolWhole(PlanField::noiseLevel));
    app.add_option("NOISE_ITERATIONS", noiseIterations)
        ->required()
        ->check(toolWhole(PlanField::noiseIterations));
    app.add_option("--seed", seed)->type_name("S")->check(toolWhole(PlanField::seed));
    CLI::Option* pictures = app.add_option("--pictures", pictureFile)->type_name("FILE");
    CLI::Option* random = app.add_option("--random-pictures", randomPictures)
                              ->type_name("K")
                              ->check(toolWhole(PlanField::randomPictures));
    CLI::Option* sized = app.add_option("--size", size)->type_name("RxC")->check(toolSize());
    CLI::Option* ruleOption =
        app.add_option("--rule", rule)->type_name("R")->check(choiceValidator(false));
    CLI::Option* updateOption =
        app.add_option("--update", update)->type_name("U")->check(choiceValidator(true));
    std::string temperature;
    std::string anneal;
    std::string sweeps;
    CLI::Option* heated = app.add_option("--temperature", temperature)
                              ->type_name("T")
                              ->check(toolReal(PlanField::temperature));
    CLI::Option* annealed =
        app.add_option("--anneal", anneal)->type_name("T0")->check(toolReal(PlanField::anneal));
    CLI::Option* swept =
        app.add_option("--sweeps", sweeps)->type_name("S")->check(toolWhole(PlanField::sweeps));
    app.add_option("--report", report)->type_name("FILE");
    app.add_option("--csv", csv)->type_name("FILE");
    app.add_option("--html", html)->type_name("FILE");
    toolParse(app, argc, argv, usage, "unexpected extra answer");
    if (csv == "-" && html == "-") {
        toolMisuse("--csv and --html cannot both go to standard output");
    }
    if (report == "-") {
        toolMisuse("--report needs a file name; the report cannot go to standard output");
    }

    RunPlan plan;
    // One run: its training may use every core (the weights are the same).
    plan.threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    plan.iterations = toolNumber(iterations);
    plan.noiseLevel = toolNumber(noiseLevel);
    plan.noiseIterations = toolNumber(noiseIterations);
    plan.seed = toolNumber(seed);
    if (pictures->count() > 0) {
        plan.pictures = PlanPictures{pictureFile};
    }
    if (random->count() > 0) {
        plan.randomPictures = toolNumber(randomPictures);
    }
    std::string problem;
    if (sized->count() > 0) {
        plan.size.emplace();
        wordsSize(size, &*plan.size, &problem);
    }
    choiceReadRule(rule, &plan.choice, &problem);
    choiceReadUpdate(update, &plan.choice, &problem);
    plan.choiceNamed = ruleOption->count() > 0 || updateOption->count() > 0;
    double real = 0;
    if (heated->count() > 0) {
        wordsReal(temperature, &real);
        plan.temperature = real;
    }
    if (annealed->count() > 0) {
        wordsReal(anneal, &real);
        plan.anneal = real;
    }
    if (swept->count() > 0) {
        plan.sweeps = toolNumber(sweeps);
    }
    // Refused before the picture file is read, as far as it can be without it.
    if (const auto fault = planCheck(plan, false)) {
        toolRefuse(*fault, replayWords);
    }
    if (plan.pictures) {
        GridSize read{0, 0};  // the file's own
        plan.pictures->cells = gridRead(pictureFile, 1, pictureMax, &read);
        plan.pictures->rows = read.rows;
        plan.pictures->columns = read.columns;
    }

    replayRun(plan, report.empty() ? nullptr : report.c_str(), &trace);
    if (!csv.empty()) {
        toolWrite(csv, replayCsv(trace));
    }
    if (!html.empty()) {
        toolWrite(html, replayPage(trace));
    }
    if (csv != "-" && html != "-") {
        toolWrite("-", replaySummary(trace));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return toolMain("pat2d-replay", argc, argv, replayMain, replayWords);
}
