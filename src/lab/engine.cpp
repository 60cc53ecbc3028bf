// pat2d-lab's engine: the page's host of the engine, compiled to
// WebAssembly. The page hands every call a typed object of its fields
// (numbers, or the text of a field; pictures as cells or a picture file's
// text), which becomes the plan of a run or a sweep here, field by field of
// the table of fields; a refusal names the page's own labels. Every call
// returns {value} or {error}, the line that says what is wrong, with the
// key of the field at fault where there is one; nothing that fails ends the
// instance. The page's copy of the engine keeps its last run, its network
// and its sweep here.
#include "engine/engine.h"

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/grids.h"
#include "plan/words.h"

using emscripten::val;

namespace {

EngineKept kept{};    // the recall view's run and network
EngineSweep sweep{};  // the measure view's sweep

// What the page's memory can hold beside the rest for a sweep's table and
// the texts the page makes of it.
constexpr EngineBudget sweepBudget{512e6, 3, "the lab holds at most"};

// A value that the page cannot have meant, beside the plan's fields: the
// line is final.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key of a field in an error reply: its name, as the page's options
// and its refused fields know it ("noiseLevel").
std::string fieldKey(PlanField field) {
    const std::string marker = planRow(field).marker;
    return marker.substr(1, marker.size() - 2);
}

// Runs work and returns {value: what it returns} or {error: the line}: a
// refused plan in host's words (a list's text quoted after a fault in one
// of its values) with the key of its field as field, anything else as it
// says.
template <typename Work>
val guarded(PlanHost host, const val& options, Work work) {
    val reply = val::object();
    try {
        reply.set("value", work());
    } catch (const PlanRefused& refused) {
        const PlanFault& fault = refused.fault();
        std::string line = planFaultText(fault, host);
        const char* key = planKey(fault.field, host);
        if (fault.inList && key != nullptr && options[key].isString()) {
            line += " in '" + options[key].as<std::string>() + "'";
        }
        reply.set("error", line);
        reply.set("field", fieldKey(fault.field));
    } catch (const std::bad_alloc&) {  // storage that the library could not have
        reply.set("error", progMemoryLine());
    } catch (const std::exception& failure) {
        reply.set("error", std::string(failure.what()));
    }
    return reply;
}

// ---- the page's fields into plans ---------------------------------------------------

// Whether the field is given: neither absent nor null.
bool given(const val& value) { return !value.isUndefined() && !value.isNull(); }

// A value of the page as a plan's value: a whole number, a real number, a
// field's text, or an array of values.
PlanValue valueOf(const val& value) {
    if (value.isNumber()) {
        const double number = value.as<double>();
        if (std::isfinite(number) && std::floor(number) == number) {
            return PlanValue::ofWhole(number >= 9.2e18    ? INT64_MAX
                                      : number <= -9.2e18 ? INT64_MIN
                                                          : static_cast<std::int64_t>(number));
        }
        return PlanValue::ofReal(number);
    }
    if (value.isString()) {
        return PlanValue::ofText(value.as<std::string>());
    }
    if (value.isArray()) {
        std::vector<PlanValue> items;
        const auto length = value["length"].as<unsigned>();
        for (unsigned k = 0; k < length; ++k) {
            items.push_back(valueOf(value[k]));
        }
        return PlanValue::ofItems(std::move(items));
    }
    return PlanValue::ofText("?");
}

// A side of pictures given as cells, rows or columns, from the page: a
// whole number, or a field's text.
std::int64_t pictureSide(const val& value) {
    const PlanValue side = valueOf(value);
    switch (side.form) {
        case PlanValue::Form::whole:
            return side.whole;
        case PlanValue::Form::text:
            return wordsWhole(side.text, PlanField::pictures);
        case PlanValue::Form::real:
            return wordsWhole(planRealExact(side.real), PlanField::pictures);
        case PlanValue::Form::items:
            break;
    }
    return wordsWhole(given(value) ? "?" : "", PlanField::pictures);
}

// Pictures given as their cells: options.cells (one string of '0' and '1',
// or a list of such strings, a picture each), rows and columns.
PlanPictures cellsOf(const val& options) {
    PlanPictures pictures;
    pictures.name =
        given(options["pictureName"]) ? options["pictureName"].as<std::string>() : "pictures.txt";
    pictures.rows = pictureSide(options["rows"]);
    pictures.columns = pictureSide(options["columns"]);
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
            planRefuse(PlanField::pictures, "{pictures}: the cells are not '0' and '1' alone");
        }
        pictures.cells[i] = bits[i] == '1' ? 1 : -1;
    }
    return pictures;
}

// The stored pictures of a run or a sweep: a picture file's text
// (options.pictures, named options.pictureName), its cells (options.cells),
// or none; with named, a file's text is not read, only its name kept (for
// a command that names it).
std::optional<PlanPictures> picturesOf(const val& options, bool named) {
    if (given(options["cells"])) {
        PlanPictures pictures = cellsOf(options);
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

// Reads every field of the plan that host has a key for from options; a
// field that every run asks for reads as an empty text when it is not
// there. The pictures go their own way (picturesOf): the recall view's key
// "pictures" holds a number K of random pictures, or a picture file's text.
template <typename Plan>
void planOf(const val& options, PlanHost host, bool sweep, Plan* plan) {
    for (int f = 0; f < planFieldCount; ++f) {
        const auto field = static_cast<PlanField>(f);
        const PlanFieldRow& row = planRow(field);
        const char* key = planKey(field, host);
        if (key == nullptr || field == PlanField::pictures) {
            continue;
        }
        const val value = options[key];
        if (!given(value)) {
            if (!sweep && row.asked) {
                planGive(plan, field, PlanValue::ofText(""));
            }
            continue;
        }
        if (field == PlanField::randomPictures && !sweep && !value.isNumber()) {
            continue;
        }
        planGive(plan, field, valueOf(value));
    }
}

// The plan of a run from the recall view's fields: iterations, noiseLevel,
// noiseIterations, seed, pictures (a picture file's text, or a number K of
// random pictures), cells, rows and columns (pictures as cells), size, rule,
// update and the heat. With named, pictures given are not read.
RunPlan runPlan(const val& options, bool named = false) {
    RunPlan plan;
    planOf(options, PlanHost::labRun, false, &plan);
    if (!plan.randomPictures) {
        plan.pictures = picturesOf(options, named);
    }
    return plan;
}

// The plan of a sweep from the measure view's fields: the lists iterations,
// noise and noiseIterations, seeds, randomPictures or pictures (as for a
// run), size, the rules and orders in rule and update, and the heat;
// absent ones are pat2d-sweep's defaults. With named, pictures given are
// not read.
SweepPlan sweepPlan(const val& options, bool named = false) {
    SweepPlan plan;
    planOf(options, PlanHost::labSweep, true, &plan);
    plan.pictures = picturesOf(options, named);
    return plan;
}

// A copy's cells from its '0', '1' and '.' (unknown): -1, +1 and 0.
std::vector<int> copyOf(const std::string& bits) {
    std::vector<int> cells(bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] != '0' && bits[i] != '1' && bits[i] != '.') {
            throw Refused("the damaged copy is not of '0', '1' and '.' alone");
        }
        cells[i] = bits[i] == '1' ? 1 : bits[i] == '0' ? -1 : 0;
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
    return guarded(PlanHost::labRun, options, [&] {
        const struct {
            const char* name;
            EngineKind kind;
        } kinds[] = {{"csv", EngineKind::csv},
                     {"report", EngineKind::report},
                     {"summary", EngineKind::summary},
                     {"json", EngineKind::json}};
        const EngineKind* what = nullptr;
        for (const auto& k : kinds) {
            what = kind == k.name ? &k.kind : what;
        }
        if (what == nullptr) {
            throw Refused("'" + kind + "' is not an output: csv, report, summary or json");
        }
        const RunChecked run = planCheck(runPlan(options));
        ReplayTrace trace{};
        return val(engineRun(&trace, *what, run, focus));
    });
}

// The trace, as JSON, of the run of options with presentation focus in
// full, from the run kept when it is the same (one recall), else run whole
// and kept.
val labShow(const val& options, int focus) {
    return guarded(PlanHost::labRun, options, [&] {
        const PageProgress progress(options);
        return val(engineShow(&kept, planCheck(runPlan(options)), focus, progress.poll()));
    });
}

// The trace, as JSON, of one recall of presented ('0' and '1'), a copy of
// stored picture picture damaged by hand, on the kept network of options.
val labRecall(const val& options, const std::string& presented, int picture) {
    return guarded(PlanHost::labRun, options, [&] {
        RunPlan plan = runPlan(options);
        plan.noiseLevel = 0;  // a copy damaged by hand: no noise is drawn
        plan.noiseIterations = 1;
        const RunChecked run = planCheck(plan);
        ReplayTrace trace{};
        const PageProgress progress(options);
        return val(
            engineKeptRecall(&kept, &trace, run, copyOf(presented), picture, progress.poll()));
    });
}

// The stored pictures of options' network as '0' and '1', and how many of
// each one's neurons an update would change: {stored, flips}.
val labTrain(const val& options) {
    return guarded(PlanHost::labRun, options, [&] {
        const RunChecked run = planCheck(runPlan(options));
        const PageProgress progress(options);
        const EngineFlips flips = engineFlips(&kept, run, progress.poll());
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
    return guarded(PlanHost::labRun, val::object(), [&] {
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
    return guarded(PlanHost::labRun, val::object(), [&] {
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
    return guarded(PlanHost::labRun, options,
                   [&] { return val(engineReplayCommand(runPlan(options, true))); });
}

// The pat2d-sweep command that runs the sweep of options.
val labSweepCommand(const val& options) {
    return guarded(PlanHost::labSweep, options,
                   [&] { return val(engineSweepCommand(sweepPlan(options, true))); });
}

// Starts the page's sweep as pat2d-sweep would run options: {trials,
// answerSets, rows, pictures}.
val labSweepBegin(const val& options) {
    return guarded(PlanHost::labSweep, options, [&] {
        const EngineCounts counts =
            engineSweepBegin(&sweep, planCheck(sweepPlan(options)), sweepBudget);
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
    return guarded(PlanHost::labSweep, val::object(), [&] {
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
    return guarded(PlanHost::labSweep, val::object(), [&] {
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
    return guarded(PlanHost::labSweep, val::object(), [&] {
        if (kind != "csv" && kind != "json") {
            throw Refused("'" + kind + "' is not a table: csv or json");
        }
        return val(engineSweepTable(sweep, kind == "json"));
    });
}

// The trials of one point of the charts, seeds first to first + count - 1:
// [{seed, picture, outcome, damage, changes}].
val labSweepPoint(const val& answers, double first, int count) {
    return guarded(PlanHost::labSweep, val::object(), [&] {
        SweepAnswers point{};
        point.run.iterations = answers["iterations"].as<int>();
        point.run.noiseLevel = answers["noiseLevel"].as<int>();
        point.run.noiseIterations = answers["noiseIterations"].as<int>();
        point.pictures = answers["pictures"].as<int>();
        point.ruleAt = given(answers["ruleAt"]) ? answers["ruleAt"].as<int>() : 0;
        point.updateAt = given(answers["updateAt"]) ? answers["updateAt"].as<int>() : 0;
        point.temperatureAt =
            given(answers["temperatureAt"]) ? answers["temperatureAt"].as<int>() : 0;
        point.knownAt = given(answers["knownAt"]) ? answers["knownAt"].as<int>() : 0;
        point.clampAt = given(answers["clampAt"]) ? answers["clampAt"].as<int>() : 0;
        point.betaAt = given(answers["betaAt"]) ? answers["betaAt"].as<int>() : 0;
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

// The fields as the page's forms show them, by their keys in the recall
// view's options (run) and the measure view's (sweep): {label, low, high,
// default} each, where a value has them, so that no limit or default is
// the page's own.
val labFields() {
    val fields = val::object();
    for (const auto& [host, name] :
         {std::pair{PlanHost::labRun, "run"}, std::pair{PlanHost::labSweep, "sweep"}}) {
        val view = val::object();
        for (int f = 0; f < planFieldCount; ++f) {
            const auto field = static_cast<PlanField>(f);
            const PlanFieldRow& row = planRow(field);
            const char* key = planKey(field, host);
            if (key == nullptr) {
                continue;
            }
            const bool sweepView = host == PlanHost::labSweep;
            const FieldKind kind = sweepView ? row.sweep : row.run;
            const bool real = kind == FieldKind::real || kind == FieldKind::realList;
            val about = val::object();
            about.set("label", std::string(planWord(field, host)));
            about.set("low", real ? row.realLow : static_cast<double>(row.low));
            about.set("high", real ? row.realHigh : static_cast<double>(row.high));
            const char* fallback = sweepView ? row.sweepDefault : row.runDefault;
            if (fallback != nullptr) {
                about.set("default", std::string(fallback));
            }
            view.set(fieldKey(field), about);
        }
        fields.set(name, view);
    }
    return fields;
}

// The learning rules as the page lists them: [{name, about, degreeLow,
// degreeHigh, cold, coldWhy, orderWhy, real}], name "dense" with degrees
// for "dense:N", cold true for a rule that recalls at no temperature above
// 0 (coldWhy says why), orderWhy, where given, why the rule updates in the
// sync order alone, and real true for a rule whose state is real (which
// reads beta and steps).
val labRules() {
    val rules = val::array();
    for (int k = 0; k < ruleRowCount; ++k) {
        const RuleRow& row = *ruleRows[k];
        val rule = val::object();
        rule.set("name", std::string(row.name));
        rule.set("about", std::string(row.about));
        rule.set("degreeLow", row.degreeLow);
        rule.set("degreeHigh", row.degreeHigh);
        rule.set("cold", row.coldWhy != nullptr);
        if (row.coldWhy != nullptr) {
            rule.set("coldWhy", std::string(row.coldWhy));
        }
        if (row.orderWhy != nullptr) {
            rule.set("orderWhy", std::string(row.orderWhy));
        }
        rule.set("real", row.realState);
        rules.call<void>("push", rule);
    }
    return rules;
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
    emscripten::function("labFields", &labFields);
    emscripten::function("labRules", &labRules);
}
