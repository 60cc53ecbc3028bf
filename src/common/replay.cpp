// pat2d-replay: the record of a run, taken through the recall's watch, and
// what is made of it. The run itself is pat2d's own, step for step; the
// replay only observes it.
#include "common/replay.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/page.h"
#include "network/network.h"
#include "network/rules.h"
#include "patterns/patterns.h"
#include "plan/plan.h"
#include "report/report.h"
#include "run/random.h"
#include "run/run.h"

namespace {

// The watch's state while a run goes on.
struct Recorder {
    ReplayTrace* trace;
    int next;        // the presentation being recalled
    int first;       // the stored picture of presentation 0
    Energy energy;   // the energy of the current state
    int focus;       // the one presentation recorded in full, or -1 for all
    JudgeBits bits;  // the stored pictures in bits, packed at the first presentation seen
};

// Whether the presentation being recalled is recorded in full.
bool inFocus(const Recorder* recorder) {
    return recorder->focus < 0 || recorder->next == recorder->focus;
}

// Keeps in the trace what its outputs need of the run after its record is
// freed: the network's size, the stored pictures and the energy's units.
void recordNetwork(ReplayTrace* trace, const NeuroElement* element) {
    trace->pictures = element->choice.patternCount;
    trace->rows = element->rows;
    trace->columns = element->columns;
    trace->count = element->count;
    trace->stored.assign(
        element->inputStd,
        element->inputStd + std::size_t{static_cast<unsigned>(trace->pictures)} * element->count);
    trace->energyScale = energyScale(element);
}

// Records the state of a rule whose state is real in p: as presented, or
// after step step.
void recordWalk(const NeuroElement* element, ReplayPresentation* p, long step) {
    ReplayStep w{};
    w.step = step;
    const double* values = processValues(element);
    const int* x = judgePicture(element, p->picture);
    double raw = 0;
    int sign = 0;
    for (int i = 0; i < element->count; ++i) {
        raw += values[i] * x[i];
        sign += (element->state[i] > 0 ? 1 : -1) * x[i];
    }
    w.rawOverlap = raw / element->count;
    w.signOverlap = static_cast<double>(sign) / element->count;
    w.energy = processRealEnergy(element);
    w.top = processAttentionTop(element, &w.half);
    const double* attention = processAttention(element);
    w.topWeight = attention[w.top];
    const int pictures = element->choice.patternCount;
    std::vector<int> order(static_cast<std::size_t>(pictures));
    for (int q = 0; q < pictures; ++q) {
        order[q] = q;
    }
    const int shown = std::min(pictures, replayBarsMost);
    std::partial_sort(order.begin(), order.begin() + shown, order.end(), [attention](int a, int b) {
        return attention[a] > attention[b] || (attention[a] == attention[b] && a < b);
    });
    for (int k = 0; k < shown; ++k) {
        w.heaviest.push_back(order[k]);
        w.weights.push_back(attention[order[k]]);
    }
    w.grey.resize(static_cast<std::size_t>(element->count));
    for (int i = 0; i < element->count; ++i) {
        const double level = std::min(1.0, std::max(-1.0, values[i]));
        w.grey[i] = static_cast<std::uint8_t>(std::lround((level + 1.0) * 127.5));
    }
    p->walk.push_back(std::move(w));
}

void recordPresented(void* context, const NeuroElement* element) {
    auto* recorder = static_cast<Recorder*>(context);
    if (recorder->next == 0) {
        recordNetwork(recorder->trace, element);
    }
    if (recorder->bits.count == 0) {
        judgePack(&recorder->bits, element);
    }
    ReplayPresentation& p = recorder->trace->presentation[recorder->next];
    p.picture = (recorder->first + recorder->next) % element->choice.patternCount;
    p.label = judgeLabel(element, recorder->next);
    p.recorded = inFocus(recorder);
    p.changed = 0;
    p.unstable = element->unstable;
    p.changes.clear();
    p.walk.clear();
    if (!p.recorded) {
        return;
    }
    p.presented.assign(element->state.get(), element->state + element->count);
    p.overlaps.resize(element->choice.patternCount);
    const bool packed = judgePackState(&recorder->bits, element->state);
    for (int q = 0; q < element->choice.patternCount; ++q) {
        p.overlaps[q] =
            packed ? element->count - 2 * judgePackedDistance(recorder->bits, q)
                   : judgeOverlap(element->state, judgePicture(element, q), element->count);
    }
    recorder->energy = processEnergy(element);
    p.energyPresented = recorder->energy;
    if (processValues(element) != nullptr) {
        recordWalk(element, &p, 0);
    }
}

void recordStepped(void* context, const NeuroElement* element) {
    auto* recorder = static_cast<Recorder*>(context);
    ReplayPresentation& p = recorder->trace->presentation[recorder->next];
    ++p.changed;
    if (p.recorded) {
        recorder->energy = processEnergy(element);
        recordWalk(element, &p, element->steps);
    }
}

void recordChanged(void* context, const NeuroElement* element, int neuron) {
    auto* recorder = static_cast<Recorder*>(context);
    ReplayPresentation& p = recorder->trace->presentation[recorder->next];
    ++p.changed;
    if (!p.recorded) {
        return;
    }
    const int state = element->state[neuron];
    const RuleOps& ops = ruleOps(element);
    if (ops.energyChange != nullptr && element->answers.update == UpdateOrder::random) {
        recorder->energy += ops.energyChange(element, neuron);  // neuron alone changed
    } else if (p.changes.empty() || p.changes.back().step != element->steps) {
        recorder->energy = processEnergy(element);  // once per step, for a sync step's changes
    }
    p.changes.push_back({element->steps, neuron, state, recorder->energy});
}

void recordSettled(void* context, const NeuroElement* element) {
    auto* recorder = static_cast<Recorder*>(context);
    ReplayPresentation& p = recorder->trace->presentation[recorder->next];
    p.steps = element->steps;
    p.unstableSettled = element->unstable;
    if (p.recorded) {
        p.settled.assign(element->state.get(), element->state + element->count);
        p.energySettled = recorder->energy;  // the presented energy moved by every change
        p.verdict = judgePackState(&recorder->bits, element->state)
                        ? judgePackedVerdict(recorder->bits, p.picture)
                        : judgeVerdict(element, element->state, p.picture);
    }
    ++recorder->next;
}

// Runs the record's run, which gives and frees its storage, under the
// recorder's watch and the host's poll.
void recordRun(NeuroElement* element, Recorder* recorder, const RunPoll* poll) {
    RecallWatch watch{recorder, recordPresented, recordChanged, recordSettled, recordStepped};
    progRun(element, {&watch, poll});
}

// Stored picture q of the trace's run.
const int* storedPicture(const ReplayTrace& trace, int q) {
    return trace.stored.data() + std::size_t{static_cast<unsigned>(q)} * trace.count;
}

// The rule and the update order of answers.
RecallChoice choiceOf(const RunAnswers& answers) {
    return {answers.rule, answers.degree, answers.update};
}

// Whether the outputs of a trace name its rule and order: its plan gave either.
bool named(const ReplayTrace& trace) {
    return trace.plan.rule.has_value() || trace.plan.update.has_value();
}

// The words that name the rule and order of a trace whose answers name them.
std::string replayNamed(const ReplayTrace& trace) {
    const RecallChoice c = choiceOf(trace.answers);
    return named(trace) ? std::string(" (rule ") + choiceRuleName(c) + ", update " +
                              choiceUpdateName(c.update) + ")"
                        : "";
}

// The words for a recall at a temperature, or annealed, where the plan asks
// for one: ", at temperature 0.5 for 100 sweeps", ", annealed from 1.2 over 100
// sweeps"; nothing for pat2d's own recall.
std::string replayHeat(const ReplayTrace& trace) {
    const RunPlan& plan = trace.plan;
    const std::string sweeps = std::to_string(trace.answers.sweeps) + " sweeps";
    if (plan.anneal) {
        return ", annealed from " + planRealText(*plan.anneal) + " over " + sweeps;
    }
    if (plan.temperature && *plan.temperature > 0) {
        return ", at temperature " + planRealText(*plan.temperature) + " for " + sweeps;
    }
    return "";
}

// The plan's temperature, annealing and sweeps as JSON fields, where it
// names them.
std::string replayHeatJson(const ReplayTrace& trace) {
    const RunPlan& plan = trace.plan;
    std::string json;
    if (plan.temperature) {
        json += ",\"temperature\":" + planRealText(*plan.temperature);
    }
    if (plan.anneal) {
        json += ",\"anneal\":" + planRealText(*plan.anneal);
    }
    if (plan.temperature || plan.anneal) {
        json += ",\"sweeps\":" + std::to_string(trace.answers.sweeps);
    }
    return json;
}

// The beta and the steps of a rule whose state is real, as JSON fields
// (steps 0: until the state settles); nothing under a two-state rule.
std::string realJson(const ReplayTrace& trace) {
    if (!trace.answers.rule->realState) {
        return "";
    }
    return ",\"beta\":" + planRealExact(trace.answers.beta) +
           ",\"stepsAsked\":" + std::to_string(trace.answers.steps);
}

// The answers' rule, order and the energy's words, for a trace that names them.
std::string replayChoiceJson(const ReplayTrace& trace) {
    const RecallChoice c = choiceOf(trace.answers);
    if (!named(trace)) {
        return "";
    }
    const std::string energy = c.rule->energyWords(c.degree);
    return ",\"rule\":" + pageJsonString(choiceRuleName(c)) +
           ",\"update\":" + pageJsonString(choiceUpdateName(c.update)) +
           ",\"energyWords\":" + pageJsonString(energy) +
           ",\"limit\":" + pageJsonString(c.rule->capacityWords(c.degree, trace.count));
}

// How a sync recall of the trace ended: "a fixed point", "a 2-cycle" or
// "the last step allowed"; at a temperature, "the last sweep".
const char* syncEnd(const ReplayTrace& trace, const ReplayPresentation& p) {
    const RunPlan& plan = trace.plan;
    if (plan.temperature && *plan.temperature > 0) {
        return "the last sweep";
    }
    if (trace.answers.rule->realState) {
        // Its steps end where the state stops moving, or where they were asked to.
        return trace.answers.steps > 0                    ? "the last step asked"
               : p.steps < planRow(PlanField::steps).high ? "a fixed point"
                                                          : "the last step allowed";
    }
    if (p.unstableSettled == 0) {
        return "a fixed point";
    }
    // After annealing the quiet run counts from the sweeps' end.
    const long hot = plan.anneal ? trace.answers.sweeps : 0;
    return p.steps - hot < static_cast<long>(trace.count) * trace.answers.iterations
               ? "a 2-cycle"
               : "the last step allowed";
}

// What presentation p ended as: "settled into picture 2 itself", or at a
// temperature, where a state is seldom exactly a picture, the picture
// nearest it: "ended nearest picture 2, overlap 0.936".
std::string verdictWords(const ReplayTrace& trace, const ReplayPresentation& p) {
    const RunPlan& plan = trace.plan;
    if (plan.temperature && *plan.temperature > 0) {
        return judgeNearestText(p.verdict, trace.count);
    }
    return "settled into " + judgeVerdictText(p.verdict);
}

// replayCsv under a rule whose state is real.
std::string walkCsv(const ReplayTrace& trace) {
    std::string csv =
        "presentation,step,raw_overlap,sign_overlap,energy,top_weight,top_picture,half_pictures\n";
    for (std::size_t n = 0; n < trace.presentation.size(); ++n) {
        for (const ReplayStep& w : trace.presentation[n].walk) {
            csv += std::to_string(n) + "," + std::to_string(w.step) + "," +
                   planRealExact(w.rawOverlap) + "," + planRealExact(w.signOverlap) + "," +
                   planRealExact(w.energy) + "," + planRealExact(w.topWeight) + "," +
                   std::to_string(w.top) + "," + std::to_string(w.half) + "\n";
        }
    }
    return csv;
}

// Returns the beta of a trace's answers as words: ", beta 0.0625"; nothing
// under a two-state rule.
std::string betaWords(const ReplayTrace& trace) {
    return trace.answers.rule->realState ? ", beta " + planRealExact(trace.answers.beta) : "";
}

// replaySummary's line for presentation p under a rule whose state is real:
// its steps, how they ended, the energy, the verdict on its signs, and the
// attention at its end.
std::string walkSummary(const ReplayTrace& trace, const ReplayPresentation& p) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: %ld steps, ending at %s, energy ", p.label.c_str(),
                  p.steps, syncEnd(trace, p));
    std::string text = line + judgeEnergyText(p.energyPresented, trace.energyScale) + " -> " +
                       judgeEnergyText(p.energySettled, trace.energyScale) + ", " +
                       verdictWords(trace, p);
    if (!p.walk.empty()) {
        const ReplayStep& last = p.walk.back();
        std::snprintf(line, sizeof line,
                      ", raw overlap %.4f, weight %.3f on picture %d, half of it on %d %s",
                      last.rawOverlap, last.topWeight, last.top, last.half,
                      last.half == 1 ? "picture" : "pictures");
        text += line;
    }
    return text + replayNamed(trace) + betaWords(trace) + "\n";
}

// p's states of a real state as JSON: "walk", a step each, with its
// numbers, its heaviest pictures as [picture, weight] pairs, and its values
// as grey levels, two hex digits a cell from 00 for -1 to ff for +1.
std::string walkJson(const ReplayPresentation& p) {
    static const char digits[] = "0123456789abcdef";
    std::string json = ",\"walk\":[";
    for (std::size_t k = 0; k < p.walk.size(); ++k) {
        const ReplayStep& w = p.walk[k];
        json += (k > 0 ? ",{\"step\":" : "{\"step\":") + std::to_string(w.step) +
                ",\"raw\":" + planRealExact(w.rawOverlap) +
                ",\"sign\":" + planRealExact(w.signOverlap) +
                ",\"energy\":" + planRealExact(w.energy) + ",\"top\":" + std::to_string(w.top) +
                ",\"weight\":" + planRealExact(w.topWeight) +
                ",\"half\":" + std::to_string(w.half) + ",\"bars\":[";
        for (std::size_t b = 0; b < w.heaviest.size(); ++b) {
            json += (b > 0 ? ",[" : "[") + std::to_string(w.heaviest[b]) + "," +
                    planRealExact(w.weights[b]) + "]";
        }
        std::string grey(2 * w.grey.size(), '0');
        for (std::size_t i = 0; i < w.grey.size(); ++i) {
            grey[2 * i] = digits[w.grey[i] >> 4];
            grey[2 * i + 1] = digits[w.grey[i] & 15];
        }
        json += "],\"grey\":\"" + grey + "\"}";
    }
    return json + "]";
}

std::string bits(const int* state, int count) {
    std::string text(static_cast<std::size_t>(count), '0');
    for (int i = 0; i < count; ++i) {
        text[i] = state[i] > 0 ? '1' : state[i] < 0 ? '0' : '.';  // '.': an unknown cell
    }
    return text;
}

// The pictures whose overlap lines the player draws for p: all of them, or
// p's own and those that come nearest the state at any point of the recall
// (the largest |overlap|; the lower number on a tie).
std::vector<int> shownPictures(const ReplayTrace& trace, const ReplayPresentation& p) {
    const int count = static_cast<int>(p.overlaps.size());
    std::vector<int> shown;
    if (count <= replayLinesMost) {
        for (int q = 0; q < count; ++q) {
            shown.push_back(q);
        }
        return shown;
    }
    std::vector<const int*> picture(count);
    std::vector<int> overlap = p.overlaps;
    std::vector<int> reach(count);
    for (int q = 0; q < count; ++q) {
        picture[q] = storedPicture(trace, q);
        reach[q] = std::abs(overlap[q]);
    }
    std::vector<int> state = p.presented;  // a change moves a cell from its state here
    for (const ReplayChange& c : p.changes) {
        const int step = c.state - state[c.neuron];  // 2 * state, or state from an unknown 0
        state[c.neuron] = c.state;
        for (int q = 0; q < count; ++q) {
            overlap[q] += step * picture[q][c.neuron];
            reach[q] = std::max(reach[q], std::abs(overlap[q]));
        }
    }
    std::vector<int> others;
    for (int q = 0; q < count; ++q) {
        if (q != p.picture) {
            others.push_back(q);
        }
    }
    std::stable_sort(others.begin(), others.end(),
                     [&reach](int a, int b) { return reach[a] > reach[b]; });
    shown.push_back(p.picture);
    shown.insert(shown.end(), others.begin(), others.begin() + (replayLinesMost - 1));
    return shown;
}

// p's "lines" (for each shown picture, its overlap sum with the state as
// presented and after each change) and "distances" (the cells in which the
// state differs from p's picture at the same points), as JSON fields.
std::string linesJson(const ReplayTrace& trace, const ReplayPresentation& p) {
    std::string json = ",\"lines\":[";
    const std::vector<int> shown = shownPictures(trace, p);
    // A change moves a cell from its state before it: by 2 * state, or by
    // state from an unknown 0.
    for (std::size_t s = 0; s < shown.size(); ++s) {
        const int* x = storedPicture(trace, shown[s]);
        std::vector<int> state = p.presented;
        int overlap = p.overlaps[shown[s]];
        json += (s > 0 ? ",{\"picture\":" : "{\"picture\":") + std::to_string(shown[s]) +
                ",\"overlaps\":[" + std::to_string(overlap);
        for (const ReplayChange& c : p.changes) {
            overlap += (c.state - state[c.neuron]) * x[c.neuron];
            state[c.neuron] = c.state;
            json += "," + std::to_string(overlap);
        }
        json += "]}";
    }
    // The cells that differ from p's picture, an unknown one among them.
    const int* x = storedPicture(trace, p.picture);
    std::vector<int> state = p.presented;
    int distance = 0;
    for (int i = 0; i < trace.count; ++i) {
        distance += state[i] != x[i] ? 1 : 0;
    }
    json += "],\"distances\":[" + std::to_string(distance);
    for (const ReplayChange& c : p.changes) {
        distance += (c.state != x[c.neuron] ? 1 : 0) - (state[c.neuron] != x[c.neuron] ? 1 : 0);
        state[c.neuron] = c.state;
        json += "," + std::to_string(distance);
    }
    return json + "]";
}

}  // namespace

namespace {

// Keeps in the trace what its outputs read of the run: the plan as given,
// without its pictures' cells, and the answers.
void keepRun(ReplayTrace* trace, const RunChecked& run) {
    trace->plan = run.plan;
    if (trace->plan.pictures) {
        trace->plan.pictures->cells.clear();
    }
    trace->answers = run.answers;
}

// Makes the checked run the run of the record.
void applyRun(NeuroElement* element, const RunChecked& run) {
    planApply(element, run.answers, run.store());
    element->choice.threads = run.plan.threads;
}

void runReplay(const RunChecked& run, const char* reportFile, FILE* stream, ReplayTrace* trace,
               int focus, const RunPoll* poll) {
    NeuroElement element{};
    applyRun(&element, run);
    element.choice.report = reportFile;
    element.choice.reportStream = stream;
    keepRun(trace, run);
    trace->presentation.assign(judgePresentations(&element), ReplayPresentation{});
    Recorder recorder{trace, 0, 0, 0, focus, {}};
    // The stream is the run's report from the start, so that a run cut short
    // even before its report opens closes it (progRun).
    element.filePoint = stream;
    recordRun(&element, &recorder, poll);
}

}  // namespace

void replayRun(const RunChecked& run, const char* reportFile, ReplayTrace* trace, int focus,
               const RunPoll* poll) {
    runReplay(run, reportFile, nullptr, trace, focus, poll);
}

std::string replayReport(const RunChecked& run, ReplayTrace* trace, const RunPoll* poll) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) {
        progFail("cannot hold the report", errno);
    }
    try {
        runReplay(run, nullptr, stream, trace, -1, poll);
    } catch (...) {  // the run has closed the stream (progRun)
        std::free(text);
        throw;
    }
    std::string report(text, size);
    std::free(text);
    return report;
}

void replayRunOn(NeuroElement* element, const RunChecked& run, ReplayTrace* trace, int focus,
                 const RunPoll* poll) {
    const int rows = element->rows;
    const int columns = element->columns;
    applyRun(element, run);
    if (element->state != nullptr && (element->rows != rows || element->columns != columns)) {
        freeElement(element);  // storage of another size
    }
    keepRun(trace, run);
    trace->presentation.assign(judgePresentations(element), ReplayPresentation{});
    Recorder recorder{trace, 0, 0, 0, focus, {}};
    RecallWatch watch{&recorder, recordPresented, recordChanged, recordSettled, recordStepped};
    progLearn(element, poll);
    progPresent(element, {&watch, poll});
    progFin(element);
}

std::vector<long> replayStarts(const NeuroElement* element, const ReplayTrace& trace) {
    // The random pictures' values, then two values a noise draw, then each
    // recall's draws.
    const long pictures = element->choice.patternCount;
    long start = (element->choice.patternRandom ? pictures * element->count : 0) +
                 2 * pictures * patNoiseCount(element) + pictures * patKnownDraws(element);
    std::vector<long> starts;
    for (const ReplayPresentation& p : trace.presentation) {
        starts.push_back(start);
        start += processDraws(element, p.steps);
    }
    return starts;
}

void replayPresentation(NeuroElement* element, int n, long start, ReplayTrace* trace,
                        const RunPoll* poll) {
    for (ReplayPresentation& p : trace->presentation) {
        if (p.recorded) {
            ReplayPresentation counts{};  // what a presentation out of focus keeps
            counts.label = p.label;
            counts.picture = p.picture;
            counts.steps = p.steps;
            counts.changed = p.changed;
            counts.unstable = p.unstable;
            counts.unstableSettled = p.unstableSettled;
            p = counts;
        }
    }
    randSeed(element);
    randSkip(element, start);
    const int pictures = element->choice.patternCount;
    const auto cells = static_cast<std::size_t>(element->count);
    int* vector =
        n < pictures ? element->inputStd + n * cells : element->inputTest + (n - pictures) * cells;
    Recorder recorder{trace, n, 0, 0, n, {}};
    RecallWatch watch{&recorder, recordPresented, recordChanged, recordSettled, recordStepped};
    element->presentedKnown = progKnownOf(element, n % pictures);
    processPattern(element, vector, {&watch, poll});
    element->presentedKnown = nullptr;
}

void replayRecall(const RunChecked& run, const int* presented, int picture, ReplayTrace* trace) {
    NeuroElement element{};
    applyRun(&element, run);
    element.levelNoise = 0;  // a copy damaged by hand: no noise is drawn before it
    progLearn(&element);
    replayRecallOn(&element, presented, picture, trace);
    progFin(&element);
    keepRun(trace, run);
}

void replayCues(const RunChecked& run, ReplayTrace* trace) {
    NeuroElement element{};
    applyRun(&element, run);
    element.levelNoise = 0;  // the cues stand in for the noisy copies: no noise is drawn
    progLearn(&element);
    const std::vector<int>& cells = run.plan.cue->cells;
    const auto count = static_cast<std::size_t>(element.count);
    std::vector<ReplayPresentation> cues;
    for (std::size_t g = 0; g < cells.size() / count; ++g) {
        replayRecallOn(&element, cells.data() + g * count, static_cast<int>(g), trace);
        trace->presentation[0].label = "cue " + std::to_string(g);
        cues.push_back(std::move(trace->presentation[0]));
    }
    trace->presentation = std::move(cues);
    progFin(&element);
    keepRun(trace, run);
}

void replayRecallOn(NeuroElement* element, const int* presented, int picture, ReplayTrace* trace,
                    const RunPoll* poll) {
    trace->presentation.assign(1, ReplayPresentation{});
    Recorder recorder{trace, 0, picture, 0, -1, {}};
    RecallWatch watch{&recorder, recordPresented, recordChanged, recordSettled, recordStepped};
    progPresentCopy(element, presented, {&watch, poll});
    trace->presentation[0].label = "picture " + std::to_string(picture) + ", damaged by hand";
}

std::string replayCsv(const ReplayTrace& trace) {
    if (trace.answers.rule->realState) {
        return walkCsv(trace);
    }
    std::string csv = "presentation,step,neuron,state,energy\n";
    char line[96];
    for (std::size_t n = 0; n < trace.presentation.size(); ++n) {
        for (const ReplayChange& c : trace.presentation[n].changes) {
            std::snprintf(line, sizeof line, "%zu,%ld,%d,%d,", n, c.step, c.neuron, c.state);
            csv += line + judgeEnergyText(c.energy, trace.energyScale) + "\n";
        }
    }
    return csv;
}

std::string replaySource(const ReplayTrace& trace) {
    const std::string count = std::to_string(trace.pictures);
    // Pictures of another size than pat2d's say theirs.
    const std::string size =
        trace.rows == rowCount && trace.columns == columnCount
            ? ""
            : " of " + std::to_string(trace.rows) + " x " + std::to_string(trace.columns);
    if (trace.plan.pictures) {
        return count + (trace.pictures == 1 ? " picture" : " pictures") + size + " from " +
               trace.plan.pictures->name;
    }
    if (trace.plan.randomPictures) {
        return count + (trace.pictures == 1 ? " random picture" : " random pictures") + size;
    }
    return "the six pictures of pat2d";
}

std::string replaySummary(const ReplayTrace& trace) {
    std::string text;
    char line[128];
    for (std::size_t n = 0; n < trace.presentation.size(); ++n) {
        const ReplayPresentation& p = trace.presentation[n];
        if (trace.answers.rule->realState) {
            text += walkSummary(trace, p);
            continue;
        }
        if (trace.answers.update == UpdateOrder::sync) {
            // A sync step changes many neurons: the changes are counted, then
            // the steps, and how the recall ended.
            std::snprintf(line, sizeof line, "%s: %zu changes in %ld steps, ending at %s, energy ",
                          p.label.c_str(), p.changes.size(), p.steps, syncEnd(trace, p));
        } else {
            std::snprintf(line, sizeof line, "%s: %zu changing steps of %ld, energy ",
                          p.label.c_str(), p.changes.size(), p.steps);
        }
        text += line + judgeEnergyText(p.energyPresented, trace.energyScale) + " -> " +
                judgeEnergyText(p.energySettled, trace.energyScale) + ", " +
                verdictWords(trace, p) + replayNamed(trace) + replayHeat(trace) + "\n";
    }
    return text;
}

std::string replayJson(const ReplayTrace& trace) {
    const RunAnswers& a = trace.answers;
    std::string json = "{\"answers\":{\"iterations\":" + std::to_string(a.iterations) +
                       ",\"noiseLevel\":" + std::to_string(a.noiseLevel) +
                       ",\"noiseIterations\":" + std::to_string(a.noiseIterations) +
                       ",\"seed\":" + std::to_string(a.seed) + replayChoiceJson(trace) +
                       replayHeatJson(trace) + realJson(trace) +
                       "},\"source\":" + pageJsonString(replaySource(trace)) +
                       ",\"rows\":" + std::to_string(trace.rows) +
                       ",\"columns\":" + std::to_string(trace.columns) + ",\"stored\":[";
    for (int p = 0; p < trace.pictures; ++p) {
        json += (p > 0 ? "," : "") + pageJsonString(bits(storedPicture(trace, p), trace.count));
    }
    json += "],\"presentations\":[";
    for (std::size_t n = 0; n < trace.presentation.size(); ++n) {
        const ReplayPresentation& p = trace.presentation[n];
        json += n > 0 ? "," : "";
        json +=
            "{\"label\":" + pageJsonString(p.label) + ",\"picture\":" + std::to_string(p.picture) +
            ",\"steps\":" + std::to_string(p.steps) + ",\"changed\":" + std::to_string(p.changed) +
            ",\"unstable\":" + std::to_string(p.unstable);
        if (!p.recorded) {
            // How a sync recall ended is known for every presentation: the
            // lab's menu marks the 2-cycles of those not recorded too.
            if (trace.answers.update == UpdateOrder::sync) {
                json += ",\"ended\":" + pageJsonString(syncEnd(trace, p));
            }
            json += "}";
            continue;
        }
        json += ",\"presented\":" + pageJsonString(bits(p.presented.data(), trace.count)) +
                linesJson(trace, p);
        if (trace.answers.update == UpdateOrder::sync) {
            json += ",\"ended\":" + pageJsonString(syncEnd(trace, p));
        }
        if (trace.answers.rule->realState) {
            json += walkJson(p);
        }
        json += ",\"energy\":";
        json += judgeEnergyText(p.energyPresented, trace.energyScale) +
                ",\"verdict\":" + pageJsonString(verdictWords(trace, p)) + ",\"changes\":[";
        for (std::size_t k = 0; k < p.changes.size(); ++k) {
            const ReplayChange& c = p.changes[k];
            json += (k > 0 ? ",[" : "[") + std::to_string(c.step) + "," + std::to_string(c.neuron) +
                    "," + std::to_string(c.state) + "," +
                    judgeEnergyText(c.energy, trace.energyScale) + "]";
        }
        json += "]}";
    }
    return json + "]}";
}
