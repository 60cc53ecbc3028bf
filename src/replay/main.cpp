// pat2d-replay: replays pat2d's run for the given answers and seed and shows
// every step that changed a neuron, as a summary, as CSV and as a page.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "common/replay.h"
#include "common/tool.h"
#include "pat2d.h"
#include "plan/plan.h"
#include "replay/page.h"

namespace {

// Names in braces, such as {seed.default}, stand where limits and defaults belong, and the text
// goes to toolParse with them still in place. Other figures are written out, such as the 250
// neurons and the 1e-12 of --steps, and have to be kept in step with the code by hand. Adjacent
// literals join without a break, so a line of the help ends only at its \n.
const char* const usage =
    "usage: pat2d-replay [options] ITERATIONS NOISE_LEVEL NOISE_ITERATIONS\n"
    "Replays the run that pat2d makes with these three answers and records every\n"
    "step of every recall that changed a neuron.\n"
    "  ITERATIONS        {iterations.range}: the quiet run that ends a recall, in steps of\n"
    "                    as many updates as the network has neurons (250)\n"
    "  NOISE_LEVEL       {noiseLevel.range}: percent of the cells drawn as noise per round\n"
    "  NOISE_ITERATIONS  {noiseIterations.range}: rounds of noise\n"
    "  --seed S          seed of the random source, {seed.range} (default {seed.default},\n"
    "                    pat2d's own)\n"
    "  --pictures FILE   store the pictures of FILE instead of pat2d's six: {pictures.range}\n"
    "                    grids of R lines of C characters '0' or '1' (R x C at most\n"
    "                    {size.high}, the same for every grid), each followed by an empty\n"
    "                    line, as in a report\n"
    "  --random-pictures K\n"
    "                    store K random pictures ({randomPictures.range}), drawn from the seed\n"
    "                    before the noise\n"
    "  --size RxC        the size of the random pictures and of the network: R rows\n"
    "                    of C cells, one neuron each, up to {size.high} (default {size.default};\n"
    "                    a picture file's pictures have their own)\n"
    "  --rule R          the learning rule: {rules.list}\n"
    "  --update U        the update order: random (pat2d's, the default), one drawn\n"
    "                    neuron a step, or sync, every neuron at once\n"
    "  --temperature T   recall at temperature T, {temperature.range} (default "
    "{temperature.default}, pat2d's own):\n"
    "                    above 0 a neuron takes +1 by chance, 1 / (1 + e^(-dE/(cT))),\n"
    "                    for --sweeps sweeps, and ITERATIONS is not read\n"
    "  --anneal T0       in place of --temperature: --sweeps sweeps cooling from T0\n"
    "                    (above {anneal.low}, up to {anneal.high}) to 0, then recall as at 0\n"
    "  --sweeps S        sweeps of a recall above 0, {sweeps.range} (default {sweeps.default}): "
    "in\n"
    "                    the random order a sweep is as many steps as neurons\n"
    "  --known P         each presentation knows P percent of the cells ({known.range}, default\n"
    "                    {known.default}), drawn per picture after the noise; the others start\n"
    "                    at 0 ('.' in grids) and are free\n"
    "  --hide H          in place of --known: the half H (top, bottom, left or right) of\n"
    "                    each presentation is unknown\n"
    "  --clamp C         on (the default): the known cells keep their values; off: they\n"
    "                    may change too\n"
    "  --cue FILE        present the grids of FILE instead of the pictures' copies, grid g\n"
    "                    as a cue of picture g, its '.' cells unknown; the noise is not read\n"
    "  --beta B          under --rule continuous: beta, above {beta.low} up to {beta.high}, which "
    "multiplies\n"
    "                    the pictures' dot products with the state in the softmax\n"
    "                    (default 1/sqrt(N)); every step replaces the whole real state,\n"
    "                    in the sync order, and ITERATIONS is not read\n"
    "  --steps S         under --rule continuous: the steps of a recall, {steps.range}\n"
    "                    (default: until no value moves by more than 1e-12, at most\n"
    "                    {steps.high})\n"
    "  --report FILE     also write the report, as pat2d writes 0pattern.txt\n"
    "  --csv FILE        write every changing step as CSV ('-': standard output); under\n"
    "                    continuous, every step with its overlaps, energy and weights\n"
    "  --html FILE       write the player page, one self-contained HTML file ('-':\n"
    "                    standard output)\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "Unless the CSV or the page goes there, standard output gets one line per\n"
    "presentation.\n";

// Works in a fixed order: parse, refuse option pairs that clash, check the plan, run once into the
// trace, then derive each output from that trace. Misuse is refused before the run, so a bad
// command line costs no recall.
int replayMain(int argc, char** argv) {
    CLI::App app("pat2d-replay", "pat2d-replay");
    // Static storage keeps the trace off the stack. It is built once per process, so a second call
    // would start with what the first one left in it.
    static ReplayTrace trace;
    RunPlan plan;
    ToolTexts texts;
    std::string report;
    std::string csv;
    std::string html;
    toolFields(app, PlanHost::replay, &plan, &texts);
    // CLI11 keeps a reference to the string and fills it during parsing, so the three strings have
    // to outlive toolParse. One whose option is not given stays empty, which the tests below read
    // as not asked for.
    app.add_option("--report", report)->type_name("FILE");
    app.add_option("--csv", csv)->type_name("FILE");
    app.add_option("--html", html)->type_name("FILE");
    toolParse(app, argc, argv, usage, "unexpected extra answer");
    // Two documents in one stream could not be told apart. One '-' beside a file name for the
    // other is accepted.
    if (csv == "-" && html == "-") {
        toolMisuse("--csv and --html cannot both go to standard output");
    }
    // The run itself writes the report under this name, whereas the CSV and the page go through
    // toolWrite, which takes '-' as a destination.
    if (report == "-") {
        toolMisuse("--report needs a file name; the report cannot go to standard output");
    }
    // One run: its training may use every core (the weights are the same).
    plan.threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    // Refused before the picture file is read, as far as it can be without it.
    toolPictures(&plan, PlanHost::replay, texts);
    // The steps below read run and no longer plan, so every setting, the thread count and pictures
    // included, has to be made above this line.
    const RunChecked run = toolChecked(plan, PlanHost::replay, texts);

    if (run.plan.cue) {
        // This test reads the checked plan, so it cannot stand with the option tests above; it
        // still comes before any recall.
        if (!report.empty()) {
            toolMisuse("--report writes pat2d's run, which --cue replaces");
        }
        replayCues(run, &trace);
    } else {
        // An absent name is passed as null, not as an empty string, the same sign for no report
        // that reportOpen knows. The pointer stays valid because report is not changed during the
        // call.
        replayRun(run, report.empty() ? nullptr : report.c_str(), &trace);
    }
    if (!csv.empty()) {
        toolWrite(csv, replayCsv(trace));
    }
    if (!html.empty()) {
        toolWrite(html, replayPage(trace));
    }
    // The summary gives way only when standard output is taken: '--csv -' prints the CSV alone,
    // while '--csv out.csv' writes the file and prints the summary too. With neither option both
    // strings are empty and the summary is printed.
    if (csv != "-" && html != "-") {
        toolWrite("-", replaySummary(trace));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The result of toolMain becomes the exit status. The host value has to match the one
    // replayMain passes to toolFields, toolPictures and toolChecked.
    return toolMain("pat2d-replay", argc, argv, replayMain, PlanHost::replay);
}
