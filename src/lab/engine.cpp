// pat2d-lab's engine: the page's host of the engine, compiled to
// WebAssembly. The page hands every call a typed object of its fields
// (numbers, or the text of a field; pictures as cells or a picture file's
// text), which becomes the plan of a run or a sweep here; a refusal names
// the page's own labels. Every call returns {value} or {error}, the line
// that says what is wrong; nothing that fails ends the instance. The page's
// copy of the engine keeps its last run, its network and its sweep here.
#include "engine/engine.h"

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/choice.h"
#include "common/words.h"

using emscripten::val;

namespace {

EngineKept kept{};    // the recall view's run and network
EngineSweep sweep{};  // the measure view's sweep

constexpr double sweepTableMost = 512e6;  // bytes: what the page's memory can hold beside the rest

// ---- the page's words -------------------------------------------------------------

// The labels of the recall view's fields.
const char* runWords(PlanField field) {
    switch (field) {
        case PlanField::iterations:
            return "iterations";
        case PlanField::noiseLevel:
            return "noise level";
        case PlanField::noiseIterations:
            return "noise iterations";
        case PlanField::seed:
            return "seed";
        case PlanField::seeds:
            return "seeds";
        case PlanField::pictures:
            return "pictures";
        case PlanField::randomPictures:
            return "K";
        case PlanField::size:
            return "size";
        case PlanField::rule:
            return "rule";
        case PlanField::update:
            return "update";
        case PlanField::temperature:
            return "temperature";
        case PlanField::sweeps:
            return "sweeps";
        case PlanField::anneal:
            return "anneal from";
        case PlanField::lists:
            break;
    }
    return "the lists";
}

// The labels of the measure view's fields.
const char* sweepWords(PlanField field) {
    switch (field) {
        case PlanField::noiseLevel:
            return "noise levels";
        case PlanField::randomPictures:
            return "pictures K";
        case PlanField::rule:
            return "rules";
        case PlanField::update:
            return "orders";
        case PlanField::temperature:
            return "temperatures";
        default:
            return runWords(field);
    }
}

// A field's value that the page cannot have meant: the line is final, and
// names the field where one is at fault.
class Refused : public std::runtime_error {
public:
    explicit Refused(const std::string& line) : std::runtime_error(line) {}
    // The line "LABEL: problem", LABEL the field's word in words.
    Refused(PlanField field, PlanWords words, const std::string& problem)
        : std::runtime_error(std::string(words(field)) + ": " + problem), field_(field) {}
    std::optional<PlanField> field() const { return field_; }

private:
    std::optional<PlanField> field_;
};

// The key of a field in an error reply: the name of the recall view's
// option for it ("noiseLevel"), the same for the measure view's lists.
const char* fieldKey(PlanField field) {
    switch (field) {
        case PlanField::iterations:
            return "iterations";
        case PlanField::noiseLevel:
            return "noiseLevel";
        case PlanField::noiseIterations:
            return "noiseIterations";
        case PlanField::seed:
            return "seed";
        case PlanField::seeds:
            return "seeds";
        case PlanField::pictures:
            return "pictures";
        case PlanField::randomPictures:
            return "randomPictures";
        case PlanField::size:
            return "size";
        case PlanField::rule:
            return "rule";
        case PlanField::update:
            return "update";
        case PlanField::lists:
            return "lists";
        case PlanField::temperature:
            return "temperature";
        case PlanField::sweeps:
            return "sweeps";
        case PlanField::anneal:
            return "anneal";
    }
    return "lists";
}

// Runs work and returns {value: what it returns} or {error: the line}: a
// refused plan in the page's words (a list's text quoted after a fault in
// one of its values), anything else as it says; a refusal that names a
// field also gives its key (fieldKey) as field.
template <typename Work>
val guarded(PlanWords words, const val& options, Work work) {
    val reply = val::object();
    try {
        reply.set("value", work());
    } catch (const PlanRefused& refused) {
        std::string line = planFaultText(refused.fault(), words);
        const char* key = nullptr;
        switch (refused.fault().field) {
            case PlanField::iterations:
                key = "iterations";
                break;
            case PlanField::noiseLevel:
                key = "noise";
                break;
            case PlanField::noiseIterations:
                key = "noiseIterations";
                break;
            case PlanField::randomPictures:
                key = "randomPictures";
                break;
            case PlanField::temperature:
                key = "temperature";
                break;
            default:
                break;
        }
        if (refused.fault().inList && key != nullptr && options[key].isString()) {
            line += " in '" + options[key].as<std::string>() + "'";
        }
        reply.set("error", line);
        reply.set("field", std::string(fieldKey(refused.fault().field)));
    } catch (const Refused& refused) {
        reply.set("error", std::string(refused.what()));
        if (refused.field()) {
            reply.set("field", std::string(fieldKey(*refused.field())));
        }
    } catch (const std::exception& failure) {
        reply.set("error", std::string(failure.what()));
    }
    return reply;
}

// ---- the page's fields into plans ---------------------------------------------------

// Whether the field is given: neither absent nor null.
bool given(const val& value) { return !value.isUndefined() && !value.isNull(); }

// A whole number of field from the page: a number, or a field's text.
std::int64_t wholeOf(const val& value, PlanField field, PlanWords words) {
    std::string text;
    if (value.isNumber()) {
        const double number = value.as<double>();
        if (std::isfinite(number) && std::floor(number) == number) {
            return number >= 9.2e18    ? INT64_MAX
                   : number <= -9.2e18 ? INT64_MIN
                                       : static_cast<std::int64_t>(number);
        }
        text = std::isfinite(number) ? val::global("String")(value).as<std::string>() : "NaN";
    } else if (value.isString()) {
        text = value.as<std::string>();
        std::int64_t number = 0;
        if (wordsWhole(text, &number)) {
            return number;
        }
    } else {
        text = given(value) ? "?" : "";
    }
    throw Refused(field, words, wordsNotWhole(text, field));
}

// A real number of field from the page: a number, or a field's text.
double realOf(const val& value, PlanField field, PlanWords words) {
    if (value.isNumber()) {
        return value.as<double>();
    }
    const std::string text = value.isString() ? value.as<std::string>() : "";
    double number = 0;
    if (!wordsReal(text, &number)) {
        throw Refused(field, words, wordsNotReal(text, field));
    }
    return number;
}

// A recall's heat from the fields temperature (for a run; a sweep's is a
// list), sweeps and anneal, into the plan.
template <typename Plan>
void heatOf(const val& options, Plan* plan, PlanWords words) {
    if (given(options["sweeps"])) {
        plan->sweeps = wholeOf(options["sweeps"], PlanField::sweeps, words);
    }
    if (given(options["anneal"])) {
        plan->anneal = realOf(options["anneal"], PlanField::anneal, words);
    }
}

// A size: "RxC" or [rows, columns].
PlanSize sizeOf(const val& value, PlanWords words) {
    PlanSize size;
    if (value.isString()) {
        std::string problem;
        if (!wordsSize(value.as<std::string>(), &size, &problem)) {
            throw Refused(PlanField::size, words, problem);
        }
        return size;
    }
    size.rows = wholeOf(value[0], PlanField::size, words);
    size.columns = wholeOf(value[1], PlanField::size, words);
    return size;
}

// Pictures given as their cells: options.cells (one string of '0' and '1',
// or a list of such strings, a picture each), rows and columns.
PlanPictures cellsOf(const val& options, PlanWords words) {
    PlanPictures pictures;
    pictures.name =
        given(options["pictureName"]) ? options["pictureName"].as<std::string>() : "pictures.txt";
    pictures.rows = wholeOf(options["rows"], PlanField::pictures, words);
    pictures.columns = wholeOf(options["columns"], PlanField::pictures, words);
    const val cells = options["cells"];
    std::string bits;
    if (cells.isString()) {
        bits = cells.as<std::string>();
    } else {
        const auto length = cells["length"].as<unsigned>();
        for (unsigned k = 0; k < length; ++k) {
            bits += cells[k].as<std::string>();
        }
    }
    pictures.cells.resize(bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] != '0' && bits[i] != '1') {
            throw Refused(PlanField::pictures, words, "the cells are not '0' and '1' alone");
        }
        pictures.cells[i] = bits[i] == '1' ? 1 : -1;
    }
    return pictures;
}

// The stored pictures of a run or a sweep: a picture file's text
// (options.pictures, named options.pictureName), its cells (options.cells),
// or none; with named, a file's text is not read, only its name kept (for
// a command that names it).
std::optional<PlanPictures> picturesOf(const val& options, PlanWords words, bool named = false) {
    if (given(options["cells"])) {
        PlanPictures pictures = cellsOf(options, words);
        if (named) {
            pictures.cells.clear();
        }
        return pictures;
    }
    const val text = options["pictures"];
    if (!text.isString()) {
        return std::nullopt;
    }
    const std::string name =
        given(options["pictureName"]) ? options["pictureName"].as<std::string>() : "pictures.txt";
    PlanPictures pictures{name};
    if (!named) {
        engineParse(text.as<std::string>(), name, &pictures);
    }
    return pictures;
}

// A rule and an update order, from their names.
void choiceOf(const val& options, RecallChoice* choice, bool* named, PlanWords words) {
    std::string problem;
    if (given(options["rule"])) {
        if (!choiceReadRule(options["rule"].as<std::string>(), choice, &problem)) {
            throw Refused(PlanField::rule, words, problem);
        }
        *named = true;
    }
    if (given(options["update"])) {
        if (!choiceReadUpdate(options["update"].as<std::string>(), choice, &problem)) {
            throw Refused(PlanField::update, words, problem);
        }
        *named = true;
    }
}

// The plan of a run from the recall view's fields: iterations, noiseLevel,
// noiseIterations, seed, pictures (a picture file's text, or a number K of
// random pictures), cells, rows and columns (pictures as cells), size, rule
// and update. With named, pictures given are not read (see picturesOf).
RunPlan runPlan(const val& options, bool named = false) {
    const PlanWords words = runWords;
    RunPlan plan;
    plan.iterations = wholeOf(options["iterations"], PlanField::iterations, words);
    plan.noiseLevel = wholeOf(options["noiseLevel"], PlanField::noiseLevel, words);
    plan.noiseIterations = wholeOf(options["noiseIterations"], PlanField::noiseIterations, words);
    if (given(options["seed"])) {
        plan.seed = wholeOf(options["seed"], PlanField::seed, words);
    }
    if (options["pictures"].isNumber()) {
        plan.randomPictures = wholeOf(options["pictures"], PlanField::randomPictures, words);
    } else {
        plan.pictures = picturesOf(options, words, named);
    }
    if (given(options["size"])) {
        plan.size = sizeOf(options["size"], words);
    }
    choiceOf(options, &plan.choice, &plan.choiceNamed, words);
    if (given(options["temperature"])) {
        plan.temperature = realOf(options["temperature"], PlanField::temperature, words);
    }
    heatOf(options, &plan, words);
    return plan;
}

// A list from a measure field: its text, or an array of whole numbers.
PlanList listOf(const val& value, PlanField field, PlanWords words) {
    PlanList list;
    if (value.isString()) {
        std::string problem;
        if (!wordsList(value.as<std::string>(), field, &list, &problem)) {
            throw Refused(field, words, problem);
        }
        return list;
    }
    if (value.isNumber()) {
        const std::int64_t number = wholeOf(value, field, words);
        return {{number, number, 1}};
    }
    const auto length = value["length"].as<unsigned>();
    for (unsigned k = 0; k < length; ++k) {
        const std::int64_t number = wholeOf(value[k], field, words);
        list.push_back({number, number, 1});
    }
    return list;
}

// A list of names: "hebb,dense:3" or an array of names.
std::string namesOf(const val& value) {
    if (value.isString()) {
        return value.as<std::string>();
    }
    std::string names;
    const auto length = value["length"].as<unsigned>();
    for (unsigned k = 0; k < length; ++k) {
        names += (k > 0 ? "," : "") + value[k].as<std::string>();
    }
    return names;
}

// The plan of a sweep from the measure view's fields: the lists iterations,
// noise and noiseIterations, seeds, randomPictures or pictures (as for a
// run), size, and the rules and orders in rule and update; absent ones are
// pat2d-sweep's defaults. With named, pictures given are not read.
SweepPlan sweepPlan(const val& options, bool named = false) {
    const PlanWords words = sweepWords;
    SweepPlan plan;
    for (const auto& [key, field, list] :
         {std::tuple{"iterations", PlanField::iterations, &plan.iterations},
          {"noise", PlanField::noiseLevel, &plan.noise},
          {"noiseIterations", PlanField::noiseIterations, &plan.noiseIterations}}) {
        if (given(options[key])) {
            *list = listOf(options[key], field, words);
        }
    }
    const val seeds = options["seeds"];
    if (seeds.isString()) {
        std::string problem;
        if (!wordsSeeds(seeds.as<std::string>(), &plan.firstSeed, &plan.lastSeed, &problem)) {
            throw Refused(PlanField::seeds, words, problem);
        }
    } else if (given(seeds)) {
        plan.firstSeed = wholeOf(seeds[0], PlanField::seeds, words);
        plan.lastSeed = wholeOf(seeds[1], PlanField::seeds, words);
    }
    if (given(options["randomPictures"])) {
        plan.randomPictures = listOf(options["randomPictures"], PlanField::randomPictures, words);
    }
    plan.pictures = picturesOf(options, words, named);
    if (given(options["size"])) {
        plan.size = sizeOf(options["size"], words);
    }
    for (const auto& [key, update] : {std::pair{"rule", false}, {"update", true}}) {
        if (!given(options[key])) {
            continue;
        }
        std::vector<RecallChoice> choices;
        std::string problem;
        if (!choiceReadList(namesOf(options[key]), update, &choices, &problem)) {
            throw Refused(update ? PlanField::update : PlanField::rule, words, problem);
        }
        plan.choiceNamed = true;
        if (update) {
            plan.updates.clear();
            for (const RecallChoice& c : choices) {
                plan.updates.push_back(c.update);
            }
        } else {
            plan.rules = choices;
        }
    }
    const val temperatures = options["temperature"];
    if (temperatures.isString()) {
        plan.temperatures.emplace();
        std::string problem;
        if (!wordsRealList(temperatures.as<std::string>(), PlanField::temperature,
                           &*plan.temperatures, &problem)) {
            throw Refused(PlanField::temperature, words, problem);
        }
    } else if (temperatures.isNumber()) {
        plan.temperatures = std::vector<double>{temperatures.as<double>()};
    } else if (given(temperatures)) {
        plan.temperatures.emplace();
        const auto length = temperatures["length"].as<unsigned>();
        for (unsigned k = 0; k < length; ++k) {
            plan.temperatures->push_back(realOf(temperatures[k], PlanField::temperature, words));
        }
    }
    heatOf(options, &plan, words);
    return plan;
}

// Bipolar cells from a copy's '0' and '1'.
std::vector<int> copyOf(const std::string& bits) {
    std::vector<int> cells(bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] != '0' && bits[i] != '1') {
            throw Refused("the damaged copy is not of '0' and '1' alone");
        }
        cells[i] = bits[i] == '1' ? 1 : -1;
    }
    return cells;
}

// A picture's cells as '0' and '1'.
std::string bitsOf(const int* cells, std::size_t count) {
    std::string bits(count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        bits[i] = cells[i] > 0 ? '1' : '0';
    }
    return bits;
}

// The page's watch over a long call: options.progress, a function, is told
// (done, total, what) at most every tenth of a second while the engine
// trains or records.
class PageProgress {
public:
    explicit PageProgress(const val& options) : report_(options["progress"]) {}

    // The poll for the call, or null when the page wants no progress.
    const RunPoll* poll() const { return report_.isUndefined() ? nullptr : &poll_; }

private:
    static void tell(void* context, const char* what, long done, long total) {
        auto* progress = static_cast<PageProgress*>(context);
        const double now = emscripten_get_now();
        if (now - progress->told_ < 100) {
            return;
        }
        progress->told_ = now;
        progress->report_(static_cast<double>(done), static_cast<double>(total), std::string(what));
    }

    val report_;
    double told_ = 0;
    RunPoll poll_{this, nullptr, tell};
};

// ---- the calls ---------------------------------------------------------------------

// What pat2d-replay writes for the run of options: kind "csv" its --csv,
// "report" its --report, "summary" what it prints, "json" the trace its
// page plays (presentation focus alone recorded in full unless -1).
val labRun(const val& options, const std::string& kind, int focus) {
    return guarded(runWords, options, [&] {
        const RunPlan plan = runPlan(options);
        const EngineKind what = kind == "csv"       ? EngineKind::csv
                                : kind == "report"  ? EngineKind::report
                                : kind == "summary" ? EngineKind::summary
                                                    : EngineKind::json;
        ReplayTrace trace{};
        return val(engineRun(&trace, what, plan, focus));
    });
}

// The trace, as JSON, of the run of options with presentation focus in
// full, from the run kept when it is the same (one recall), else run whole
// and kept.
val labShow(const val& options, int focus) {
    return guarded(runWords, options, [&] {
        const PageProgress progress(options);
        return val(engineShow(&kept, runPlan(options), focus, progress.poll()));
    });
}

// The trace, as JSON, of one recall of presented ('0' and '1'), a copy of
// stored picture picture damaged by hand, on the kept network of options.
val labRecall(const val& options, const std::string& presented, int picture) {
    return guarded(runWords, options, [&] {
        RunPlan plan = runPlan(options);
        plan.noiseLevel = 0;  // a copy damaged by hand: no noise is drawn
        plan.noiseIterations = 1;
        ReplayTrace trace{};
        const PageProgress progress(options);
        return val(
            engineKeptRecall(&kept, &trace, plan, copyOf(presented), picture, progress.poll()));
    });
}

// The stored pictures of options' network as '0' and '1', and how many of
// each one's neurons an update would change: {stored, flips}.
val labTrain(const val& options) {
    return guarded(runWords, options, [&] {
        RunPlan plan = runPlan(options);
        const PageProgress progress(options);
        const EngineFlips flips = engineFlips(&kept, plan, progress.poll());
        const auto cells = static_cast<std::size_t>(kept.element.count);
        val stored = val::array();
        val counts = val::array();
        for (std::size_t p = 0; p < flips.flips.size(); ++p) {
            stored.call<void>("push", bitsOf(flips.stored.data() + p * cells, cells));
            counts.call<void>("push", flips.flips[p]);
        }
        val result = val::object();
        result.set("stored", stored);
        result.set("flips", counts);
        return result;
    });
}

// The pictures of a picture file's text of any size the tools take:
// {rows, columns, pictures}, each picture its cells as '0' and '1'.
val labParse(const std::string& text, const std::string& name) {
    return guarded(runWords, val::object(), [&] {
        PlanPictures pictures;
        engineParse(text, name, &pictures);
        const auto cells = static_cast<std::size_t>(pictures.rows * pictures.columns);
        val list = val::array();
        for (std::size_t at = 0; at < pictures.cells.size(); at += cells) {
            list.call<void>("push", bitsOf(pictures.cells.data() + at, cells));
        }
        val result = val::object();
        result.set("rows", static_cast<int>(pictures.rows));
        result.set("columns", static_cast<int>(pictures.columns));
        result.set("pictures", list);
        return result;
    });
}

// The picture file of pictures of rows x columns given as '0' and '1'.
val labGrids(const val& pictures, int rows, int columns) {
    return guarded(runWords, val::object(), [&] {
        std::string bits;
        const auto length = pictures["length"].as<unsigned>();
        for (unsigned k = 0; k < length; ++k) {
            bits += pictures[k].as<std::string>();
        }
        const std::vector<int> cells = copyOf(bits);
        const auto each = static_cast<std::size_t>(rows) * columns;
        return val(
            gridText(cells.data(), static_cast<int>(cells.size() / each), GridSize{rows, columns}));
    });
}

// The pat2d-replay command that makes the run of options; pictures are named.
val labReplayCommand(const val& options) {
    return guarded(runWords, options,
                   [&] { return val(engineReplayCommand(runPlan(options, true))); });
}

// The pat2d-sweep command that runs the sweep of options.
val labSweepCommand(const val& options) {
    return guarded(sweepWords, options,
                   [&] { return val(engineSweepCommand(sweepPlan(options, true))); });
}

// Starts the page's sweep as pat2d-sweep would run options: {trials,
// answerSets, rows, pictures}.
val labSweepBegin(const val& options) {
    return guarded(sweepWords, options, [&] {
        const EngineCounts counts = engineSweepBegin(&sweep, sweepPlan(options), sweepTableMost, 3,
                                                     "the lab holds at most");
        val result = val::object();
        result.set("trials", static_cast<double>(counts.trials));
        result.set("answerSets", static_cast<double>(counts.answerSets));
        result.set("rows", static_cast<double>(counts.rows));
        result.set("pictures", static_cast<double>(counts.pictures));
        return result;
    });
}

// A trial count or a first trial as the page gives it, or -1.
std::int64_t trialsOf(double value) {
    return value >= 0 && value < 9e15 &&
                   value == static_cast<double>(static_cast<std::int64_t>(value))
               ? static_cast<std::int64_t>(value)
               : -1;
}

// Runs count trials from trial first and adds them to the table; returns
// what the piece added: a Float64Array of rows, each its index in the table
// and its sums.
val labSweepRun(double first, double count) {
    return guarded(sweepWords, val::object(), [&] {
        const std::int64_t from = trialsOf(first);
        const std::int64_t trials = trialsOf(count);
        if (from < 0 || trials < 0) {
            throw Refused("no such trials in the sweep begun");
        }
        const std::vector<EnginePieceRow> piece = engineSweepRun(&sweep, from, trials);
        std::vector<double> flat;
        for (const EnginePieceRow& row : piece) {
            flat.push_back(static_cast<double>(row.row));
            for (const std::int64_t sum : row.sums) {
                flat.push_back(static_cast<double>(sum));
            }
        }
        val array = val::global("Float64Array").new_(flat.size());
        array.call<void>("set", val(emscripten::typed_memory_view(flat.size(), flat.data())));
        return array;
    });
}

// Adds a piece that another engine's labSweepRun returned, for the same
// sweep begun here, to this engine's table.
val labSweepMerge(const val& piece) {
    return guarded(sweepWords, val::object(), [&] {
        const std::vector<double> flat = emscripten::convertJSArrayToNumberVector<double>(piece);
        constexpr std::size_t width = 1 + sweepSumCount;
        if (flat.size() % width != 0) {
            throw Refused("a worker's piece of the table is not of the sweep's form");
        }
        std::vector<EnginePieceRow> rows(flat.size() / width);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            rows[r].row = static_cast<std::int64_t>(flat[r * width]);
            for (int f = 0; f < sweepSumCount; ++f) {
                rows[r].sums[f] = static_cast<std::int64_t>(flat[r * width + 1 + f]);
            }
        }
        engineSweepMerge(&sweep, rows);
        return val::undefined();
    });
}

// The table so far: kind "csv" as pat2d-sweep --csv writes it, "json" as the
// charts draw it.
val labSweepTable(const std::string& kind) {
    return guarded(sweepWords, val::object(),
                   [&] { return val(engineSweepTable(sweep, kind == "json")); });
}

// The trials of one point of the charts, seeds first to first + count - 1:
// [{seed, picture, outcome, damage, changes}].
val labSweepPoint(const val& answers, double first, int count) {
    return guarded(sweepWords, val::object(), [&] {
        SweepAnswers point{};
        point.iterations = answers["iterations"].as<int>();
        point.noiseLevel = answers["noiseLevel"].as<int>();
        point.noiseIterations = answers["noiseIterations"].as<int>();
        point.pictures = answers["pictures"].as<int>();
        point.ruleAt = given(answers["ruleAt"]) ? answers["ruleAt"].as<int>() : 0;
        point.updateAt = given(answers["updateAt"]) ? answers["updateAt"].as<int>() : 0;
        point.temperatureAt =
            given(answers["temperatureAt"]) ? answers["temperatureAt"].as<int>() : 0;
        const std::int64_t seed = trialsOf(first);
        if (seed < 0) {
            throw Refused("no such point in the sweep begun");
        }
        val trials = val::array();
        for (const EngineTrial& t : engineSweepPoint(&sweep, point, seed, count)) {
            val trial = val::object();
            trial.set("seed", static_cast<double>(t.seed));
            trial.set("picture", t.picture);
            trial.set("outcome", t.outcome);
            trial.set("damage", t.damage);
            trial.set("changes", t.changes);
            trials.call<void>("push", trial);
        }
        return trials;
    });
}

}  // namespace

EMSCRIPTEN_BINDINGS(pat2d_lab) {
    emscripten::function("labRun", &labRun);
    emscripten::function("labShow", &labShow);
    emscripten::function("labRecall", &labRecall);
    emscripten::function("labTrain", &labTrain);
    emscripten::function("labParse", &labParse);
    emscripten::function("labGrids", &labGrids);
    emscripten::function("labReplayCommand", &labReplayCommand);
    emscripten::function("labSweepCommand", &labSweepCommand);
    emscripten::function("labSweepBegin", &labSweepBegin);
    emscripten::function("labSweepRun", &labSweepRun);
    emscripten::function("labSweepMerge", &labSweepMerge);
    emscripten::function("labSweepTable", &labSweepTable);
    emscripten::function("labSweepPoint", &labSweepPoint);
}
