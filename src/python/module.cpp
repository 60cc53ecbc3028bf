// pat2d._pat2d: the engine's host for Python. The package around it
// (pat2d/__init__.py) turns Python's values into plain ones (whole numbers,
// texts, tuples, int8 cells); here they become the typed plan of a run or a
// sweep, a refused plan becomes a ValueError that names Python's keywords,
// and a run that fails raises instead of ending the interpreter. Every call
// brings its own Ctrl-C watch; nothing of one call stays for another.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "network/network.h"
#include "patterns/patterns.h"
#include "pictures/pictures.h"
#include "plan/plan.h"
#include "plan/words.h"
#include "run/run.h"

namespace py = pybind11;

namespace {

// ---- Python's words ------------------------------------------------------------

// Returns text as one line of a message: the control characters that a
// name or a list given may hold (a NUL, a line break) shown as Python shows
// them in a text ("\x00", "\n"). The exceptions' texts are C strings: a NUL
// would end the message there.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (ch == '\n') {
            line += "\\n";
        } else if (ch == '\t') {
            line += "\\t";
        } else if (ch == '\r') {
            line += "\\r";
        } else if (code < 0x20 || code == 0x7f) {
            const char* const digits = "0123456789abcdef";
            line += std::string("\\x") + digits[code >> 4] + digits[code & 15];
        } else {
            line += ch;
        }
    }
    return line;
}

// Raises ValueError with the problem in one line.
[[noreturn]] void valueError(const std::string& problem) {
    throw py::value_error(oneLine(problem));
}

// Raises the plan's fault as a ValueError in host's words; a fault in one
// value of a list that options gave as text quotes that text.
[[noreturn]] void refuse(const PlanFault& fault, PlanHost host, const py::dict& options) {
    std::string line = planFaultText(fault, host);
    const char* key = planKey(fault.field, host);
    if (fault.inList && key != nullptr && options.contains(key) &&
        py::isinstance<py::str>(options[key])) {
        line += " in '" + options[key].cast<std::string>() + "'";
    }
    valueError(line);
}

// ---- Ctrl-C --------------------------------------------------------------------

// One call's watch for Ctrl-C (or another signal whose handler raised): the
// engine asks it now and then, and it looks every 20 ms, taking the
// interpreter's lock for that moment; the raised exception stays set for
// the call to raise. Polls come every few nanoseconds from a small network's
// recall and every tens of milliseconds from a large network's training, so
// the clock read on each is the coarse one (a few nanoseconds, a tick of
// some milliseconds), never one that counts calls: a count fitted to a fast
// phase would wait for as many slow calls after. Only the main thread runs
// signal handlers: a call in another thread is never stopped by them.
struct Interrupt {
    std::int64_t checked = 0;  // the last look at the signals, in ms
    bool raised = false;
    RunPoll poll{this, ask};

    static bool ask(void* context);
};

// The milliseconds of a monotonic clock cheap enough to read on every poll.
std::int64_t coarseMilliseconds() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#else
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
}

bool Interrupt::ask(void* context) {
    auto* interrupt = static_cast<Interrupt*>(context);
    const std::int64_t now = coarseMilliseconds();
    if (now - interrupt->checked < 20) {
        return false;
    }
    interrupt->checked = now;
    const py::gil_scoped_acquire lock;
    interrupt->raised = PyErr_CheckSignals() != 0;
    return interrupt->raised;
}

// Runs work without the interpreter's lock, under a watch of this call's
// own: an interruption raises the exception that the signal's handler set
// (Ctrl-C: KeyboardInterrupt), a refused plan a ValueError in words,
// storage that cannot be had a MemoryError, any other failure a RuntimeError.
template <typename Work>
void unlocked(PlanHost host, Work work) {
    Interrupt interrupt;
    interrupt.checked = coarseMilliseconds();
    try {
        const py::gil_scoped_release unlock;
        work(&interrupt.poll);
    } catch (const PlanRefused& refused) {
        refuse(refused.fault(), host, py::dict());
    } catch (const RunFailure& failure) {
        if (failure.interrupted() && interrupt.raised) {
            throw py::error_already_set();
        }
        if (failure.cause() == RunCause::memory) {
            PyErr_SetString(PyExc_MemoryError,
                            oneLine(std::string("pat2d: ") + failure.what()).c_str());
            throw py::error_already_set();
        }
        throw std::runtime_error(oneLine(std::string("pat2d: ") + failure.what()));
    } catch (const std::bad_alloc&) {  // storage that a library could not have
        PyErr_SetString(PyExc_MemoryError, ("pat2d: " + progMemoryLine()).c_str());
        throw py::error_already_set();
    }
}

// ---- numpy ---------------------------------------------------------------------

// Makes numpy's API ready for the arrays of pybind11, which looks it up once
// in a static of its own: a second thread waits on that static's guard
// holding the interpreter's lock, while the first, importing numpy, waits
// for the lock. Two threads making their first arrays at once (a sweep's
// pieces in a process that has not imported numpy yet) waited for ever.
// Here they wait for the one look without the lock.
void numpyReady() {
    static std::atomic<bool> ready{false};
    static std::once_flag once;
    if (ready.load(std::memory_order_acquire)) {
        return;
    }
    const py::gil_scoped_release unlock;
    std::call_once(once, [] {
        const py::gil_scoped_acquire lock;
        py::detail::npy_api::get();
        ready.store(true, std::memory_order_release);
    });
}

// Bipolar cells, a picture or state per row.
using Cells = py::array_t<std::int8_t, py::array::c_style | py::array::forcecast>;

// given (anything numpy reads as an array) as Cells.
Cells cellsOf(const py::object& given) {
    numpyReady();
    return given.cast<Cells>();
}

// ---- Python's values into plans ------------------------------------------------

// A whole number that the package has checked to be one, as a 64-bit number:
// past 64 bits it reads as the nearest, which every limit refuses.
std::int64_t whole(const py::handle& value) {
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0) {
        return overflow > 0 ? INT64_MAX : INT64_MIN;
    }
    if (number == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    return number;
}

// The stored pictures as the package gives them: (name, rows, columns,
// bytes of int8 cells, -1 and +1).
PlanPictures picturesOf(const py::handle& given) {
    const auto parts = given.cast<py::tuple>();
    PlanPictures pictures;
    pictures.name = parts[0].cast<std::string>();
    pictures.rows = whole(parts[1]);
    pictures.columns = whole(parts[2]);
    const std::string cells = parts[3].cast<std::string>();
    pictures.cells.reserve(cells.size());
    for (const char cell : cells) {
        // The byte as an int8, two's complement, whatever the sign of char.
        const int byte = static_cast<unsigned char>(cell);
        pictures.cells.push_back(byte < 128 ? byte : byte - 256);
    }
    return pictures;
}

// A value as the package gives it (a text, a whole or real number, or a
// tuple of them) as a plan's value.
PlanValue valueOf(const py::handle& given) {
    if (py::isinstance<py::str>(given)) {
        return PlanValue::ofText(given.cast<std::string>());
    }
    if (py::isinstance<py::float_>(given)) {
        return PlanValue::ofReal(given.cast<double>());
    }
    if (py::isinstance<py::int_>(given)) {
        return PlanValue::ofWhole(whole(given));
    }
    std::vector<PlanValue> items;
    for (const py::handle item : given.cast<py::tuple>()) {
        items.push_back(valueOf(item));
    }
    return PlanValue::ofItems(std::move(items));
}

// Reads every field of the plan that host has a keyword for from options
// (None: not given; pictures as picturesOf takes them); a value of the
// wrong form raises ValueError in host's words.
template <typename Plan>
void planOf(const py::dict& options, PlanHost host, Plan* plan) {
    try {
        for (int f = 0; f < planFieldCount; ++f) {
            const auto field = static_cast<PlanField>(f);
            const char* key = planKey(field, host);
            if (key == nullptr || !options.contains(key) || options[key].is_none()) {
                continue;
            }
            if (field == PlanField::pictures) {
                plan->pictures = picturesOf(options[key]);
                continue;
            }
            planGive(plan, field, valueOf(options[key]));
        }
    } catch (const PlanRefused& refused) {
        refuse(refused.fault(), host, options);
    }
}

// The plan of one run from report()'s and trace()'s keywords, checked.
RunChecked runPlan(const py::dict& options) {
    RunPlan plan;
    planOf(options, PlanHost::pythonRun, &plan);
    try {
        return planCheck(plan);
    } catch (const PlanRefused& refused) {
        refuse(refused.fault(), PlanHost::pythonRun, options);
    }
}

// The plan of a sweep from sweep()'s keywords, checked.
SweepChecked sweepPlan(const py::dict& options) {
    SweepPlan plan;
    planOf(options, PlanHost::pythonSweep, &plan);
    try {
        return planCheck(plan);
    } catch (const PlanRefused& refused) {
        refuse(refused.fault(), PlanHost::pythonSweep, options);
    }
}

// A rule name, as the tools read it; None: the default rule.
RecallChoice ruleOf(const py::object& name) {
    RunPlan plan;
    planOf(py::dict(py::arg("rule") = name), PlanHost::pythonRun, &plan);
    try {
        return plan.rule ? *plan.rule : wordsRule(planRow(PlanField::rule).runDefault);
    } catch (const PlanRefused& refused) {
        refuse(refused.fault(), PlanHost::pythonRun, py::dict());
    }
}

// ---- runs -----------------------------------------------------------------------

// The changing steps of traces, gathered as columns: presentation (int32),
// step (int64), neuron (int16) and state (int8), and the energies, whole
// while they fit in 64 bits, else as the CSV's texts.
struct Columns {
    std::vector<std::int32_t> presentation;
    std::vector<std::int64_t> step;
    std::vector<std::int16_t> neuron;
    std::vector<std::int8_t> state;
    std::vector<std::int64_t> energy;
    std::vector<std::string> texts;  // every energy as text, once one does not fit
    int scale = 1;

    // Adds the changes of the trace's presentations, presentation n as
    // number first + n.
    void add(const ReplayTrace& trace, std::int32_t first) {
        scale = trace.energyScale;
        for (std::size_t n = 0; n < trace.presentation.size(); ++n) {
            for (const ReplayChange& c : trace.presentation[n].changes) {
                presentation.push_back(first + static_cast<std::int32_t>(n));
                step.push_back(c.step);
                neuron.push_back(static_cast<std::int16_t>(c.neuron));
                state.push_back(static_cast<std::int8_t>(c.state));
                const bool fits = scale == 1 && c.energy >= INT64_MIN && c.energy <= INT64_MAX;
                if (!fits && texts.empty()) {
                    for (std::size_t k = 0; k < energy.size(); ++k) {
                        texts.push_back(std::to_string(energy[k]));
                    }
                }
                if (!fits || !texts.empty()) {
                    texts.push_back(judgeEnergyText(c.energy, trace.energyScale));
                }
                energy.push_back(static_cast<std::int64_t>(c.energy));
            }
        }
    }

    // The columns as bytes, the energies as int64 bytes or as texts, and
    // whether those texts are in millionths.
    py::tuple take() const {
        const auto bytes = [](const auto& v) {
            return py::bytes(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
        };
        py::object energies;
        if (texts.empty()) {
            energies = bytes(energy);
        } else {
            py::list list;
            for (const std::string& text : texts) {
                list.append(text);
            }
            energies = list;
        }
        return py::make_tuple(bytes(presentation), bytes(step), bytes(neuron), bytes(state),
                              energies, scale != 1);
    }
};

// The steps of real states, gathered as the columns of pat2d-replay's CSV
// under a rule whose state is real: presentation (int32), step (int64),
// raw_overlap, sign_overlap, energy and top_weight (float64), top_picture
// and half_pictures (int32).
struct Walk {
    std::vector<std::int32_t> presentation;
    std::vector<std::int64_t> step;
    std::vector<double> rawOverlap;
    std::vector<double> signOverlap;
    std::vector<double> energy;
    std::vector<double> topWeight;
    std::vector<std::int32_t> topPicture;
    std::vector<std::int32_t> halfPictures;

    // Adds a row of presentation n at step, its overlaps left out.
    void add(std::int32_t n, long at, double energyAt, double weight, int top, int half) {
        presentation.push_back(n);
        step.push_back(at);
        energy.push_back(energyAt);
        topWeight.push_back(weight);
        topPicture.push_back(top);
        halfPictures.push_back(half);
    }

    // Adds every step of the trace's presentations, with their overlaps.
    void add(const ReplayTrace& trace) {
        for (std::size_t n = 0; n < trace.presentation.size(); ++n) {
            for (const ReplayStep& w : trace.presentation[n].walk) {
                add(static_cast<std::int32_t>(n), w.step, w.energy, w.topWeight, w.top, w.half);
                rawOverlap.push_back(w.rawOverlap);
                signOverlap.push_back(w.signOverlap);
            }
        }
    }

    // The columns as a dict of their names to their bytes, in the CSV's
    // order; the overlaps only where they were added.
    py::dict take() const {
        const auto bytes = [](const auto& v) {
            return py::bytes(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
        };
        py::dict columns;
        columns["presentation"] = bytes(presentation);
        columns["step"] = bytes(step);
        if (rawOverlap.size() == step.size()) {
            columns["raw_overlap"] = bytes(rawOverlap);
            columns["sign_overlap"] = bytes(signOverlap);
        }
        columns["energy"] = bytes(energy);
        columns["top_weight"] = bytes(topWeight);
        columns["top_picture"] = bytes(topPicture);
        columns["half_pictures"] = bytes(halfPictures);
        return columns;
    }
};

// Runs the plan of options as pat2d-replay without the interpreter's lock,
// in a trace of this call's own (calls from several threads never read each
// other's); returns the text that kind asks for (report, csv, summary), or
// for kind "trace" the changing steps as Columns, under a rule whose state
// is real every step as Walk's columns.
py::object run(const std::string& kind, const py::dict& options) {
    const struct {
        const char* name;
        EngineKind kind;
    } kinds[] = {{"report", EngineKind::report},
                 {"csv", EngineKind::csv},
                 {"summary", EngineKind::summary},
                 {"trace", EngineKind::trace}};
    const auto* const named = std::find_if(std::begin(kinds), std::end(kinds),
                                           [&kind](const auto& k) { return kind == k.name; });
    if (named == std::end(kinds)) {
        valueError("kind: '" + kind + "' is not an output: report, csv, summary or trace");
    }
    const EngineKind engineKind = named->kind;
    const RunChecked plan = runPlan(options);
    ReplayTrace trace{};
    std::string text;
    unlocked(PlanHost::pythonRun,
             [&](const RunPoll* poll) { text = engineRun(&trace, engineKind, plan, -1, poll); });
    if (engineKind != EngineKind::trace) {
        return py::str(text);
    }
    if (trace.answers.rule->realState) {
        Walk walk;
        walk.add(trace);
        return walk.take();
    }
    Columns columns;
    columns.add(trace, 0);
    return columns.take();
}

// A picture file's text (named name in messages) as (rows, columns, int8
// cells of -1 and +1 as bytes); its fault raises ValueError with the parser's line.
py::tuple parse(const std::string& text, const std::string& name) {
    PlanPictures pictures;
    try {
        engineParse(text, name, &pictures);
    } catch (const RunFailure& failure) {
        valueError(failure.what());
    }
    std::string cells(pictures.cells.size(), '\0');
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = static_cast<char>(pictures.cells[i]);
    }
    return py::make_tuple(pictures.rows, pictures.columns, py::bytes(cells));
}

// pat2d's six pictures as 250 characters '0' and '1' each, back to back.
std::string tablePictures() {
    std::string bits;
    for (const auto& picture : patternDefined) {
        for (const std::string& row : picture) {
            for (char cell : row) {
                bits += depthFunc(&cell) > 0 ? '1' : '0';
            }
        }
    }
    return bits;
}

// ---- sweeps -----------------------------------------------------------------------

constexpr int pieceWidth = 1 + sweepSumCount;  // a piece's row: its index, then its sums

// A sweep kept in this process: the caller's, which merges the pieces, or a
// worker's, which runs them.
struct Sweep {
    EngineSweep sweep{};

    // Begins the sweep of options (sweep()'s keywords, plain); returns its
    // trials, answer sets, rows and stored pictures (0: random).
    std::vector<std::int64_t> begin(const py::dict& options) {
        const SweepChecked plan = sweepPlan(options);
        const double have = static_cast<double>(sysconf(_SC_PHYS_PAGES)) *
                            static_cast<double>(sysconf(_SC_PAGESIZE));
        EngineCounts counts{};
        unlocked(PlanHost::pythonSweep, [&](const RunPoll* /*poll*/) {
            counts =
                engineSweepBegin(&sweep, plan, {have > 0 ? have : 1e300, 1, "this machine has"});
        });
        return {counts.trials, counts.answerSets, counts.rows, counts.pictures};
    }

    // Runs trials first .. first + count - 1 without the interpreter's lock
    // (sweeps in threads run side by side); returns what they added, an
    // int64 array of a row per table row reached: its index, then its sums.
    py::array_t<std::int64_t> run(std::int64_t first, std::int64_t count) {
        numpyReady();
        std::vector<EnginePieceRow> piece;
        unlocked(PlanHost::pythonSweep, [&](const RunPoll* /*poll*/) {
            piece = engineSweepRun(&sweep, first, count, true);
        });
        py::array_t<std::int64_t> rows(
            {static_cast<py::ssize_t>(piece.size()), static_cast<py::ssize_t>(pieceWidth)});
        std::int64_t* at = rows.mutable_data();
        for (const EnginePieceRow& row : piece) {
            *at++ = row.row;
            at = std::copy(row.sums, row.sums + sweepSumCount, at);
        }
        return rows;
    }

    // Adds a piece that run() gave, for the same sweep, to the table.
    void merge(const py::object& given) {
        numpyReady();
        const auto rows =
            given.cast<py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>>();
        if (rows.ndim() != 2 || rows.shape(1) != pieceWidth) {
            valueError("pat2d: a piece of the table is not of the sweep's form");
        }
        std::vector<EnginePieceRow> piece(static_cast<std::size_t>(rows.shape(0)));
        const std::int64_t* at = rows.data();
        for (EnginePieceRow& row : piece) {
            row.row = *at++;
            std::copy(at, at + sweepSumCount, row.sums);
            at += sweepSumCount;
        }
        unlocked(PlanHost::pythonSweep,
                 [&](const RunPoll* /*poll*/) { engineSweepMerge(&sweep, piece); });
    }

    std::string table() const { return engineSweepTable(sweep, false); }
};

// ---- a network of one's own ------------------------------------------------------

// What a recall of a real state shows, watched at its presentation (step 0)
// and after each step: the attention, its rows of Walk (presentation the
// state's number in the batch, no overlaps: no picture is its own) and, with
// keepValues, the state's values.
struct RealSteps {
    std::int32_t item = 0;
    bool keepValues = false;
    Walk* walk = nullptr;
    std::vector<double> attention;  // [(steps + 1) * K]
    std::vector<double> values;     // [(steps + 1) * count], with keepValues
    long changes = 0;

    // Records the record's state as step at.
    void see(const NeuroElement* element, long at) {
        const int pictures = element->choice.patternCount;
        const double* weights = processAttention(element);
        attention.insert(attention.end(), weights, weights + pictures);
        if (keepValues) {
            const double* state = processValues(element);
            values.insert(values.end(), state, state + element->count);
        }
        int half = 0;
        const int top = processAttentionTop(element, &half);
        walk->add(item, at, processRealEnergy(element), weights[top], top, half);
    }

    static void presented(void* context, const NeuroElement* element) {
        static_cast<RealSteps*>(context)->see(element, 0);
    }
    // Every step replaces the whole state: a change, as the tools count it.
    static void stepped(void* context, const NeuroElement* element) {
        auto* seen = static_cast<RealSteps*>(context);
        ++seen->changes;
        seen->see(element, element->steps);
    }
    static void changed(void* context, const NeuroElement* /*element*/, int /*neuron*/) {
        ++static_cast<RealSteps*>(context)->changes;
    }
    static void settled(void* /*context*/, const NeuroElement* /*element*/) {}
};

// Recalls presented ([count] bipolar) on *network under a rule whose state
// is real, seen watching it; settled takes the signs ([count]).
void recallReal(EngineNetwork* network, const int* presented, const RunAnswers& answers,
                RealSteps* seen, int* settled, const RunPoll* poll) {
    RecallWatch watch{seen, RealSteps::presented, RealSteps::changed, RealSteps::settled,
                      RealSteps::stepped};
    engineNetworkRecall(network, presented, answers, settled, nullptr, poll, &watch);
}

// A network trained once, as pat2d.Network holds it: its calls take and give
// bipolar cells as int8 arrays, a picture or state per row. One call at a
// time runs on it; a call from another thread waits for the one running,
// and a call of the main thread that waits still answers Ctrl-C.
class Network {
public:
    Network(const py::object& given, int rows, int columns, const py::object& rule) {
        const Cells cells = cellsOf(given);
        const RecallChoice choice = ruleOf(rule);
        PlanPictures pictures;
        pictures.rows = rows;
        pictures.columns = columns;
        pictures.cells.assign(cells.data(), cells.data() + cells.size());
        unlocked(PlanHost::pythonRun, [&](const RunPoll* poll) {
            engineNetworkBegin(&network, std::move(pictures), choice, poll,
                               static_cast<int>(std::thread::hardware_concurrency()));
        });
    }
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;
    ~Network() { engineNetworkEnd(&network); }

    int count() const { return network.element.count; }

    // The network's rule, as the tools name it.
    std::string rule() const {
        const RunAnswers& answers = network.run->answers;
        return choiceRuleName({answers.rule, answers.degree, answers.update});
    }

    // Recalls each row of states alone: the settled states, and for each
    // its steps and changing steps, and with trace its changing steps as
    // trace columns, the row as the presentation. Under a rule whose state
    // is real, also (values [items, count] after the recall, for each row
    // its attention [steps + 1, K] and with trace its values [steps + 1,
    // count] at each step, else None), and the trace as Walk's columns.
    py::tuple recall(const py::object& given, const py::dict& options, bool trace) {
        const Cells states = cellsOf(given);
        const std::size_t items = rowsOf(states);
        // The recall's answers: iterations, seed, update and its heat, under
        // the network's rule.
        RunPlan recall;
        planOf(options, PlanHost::pythonRun, &recall);
        const RunAnswers& kept = network.run->answers;
        RunAnswers answers;
        try {
            answers = planRecall(recall, {kept.rule, kept.degree, UpdateOrder::random});
        } catch (const PlanRefused& refused) {
            refuse(refused.fault(), PlanHost::pythonRun, options);
        }
        const auto n = static_cast<std::size_t>(count());
        Cells settled({static_cast<py::ssize_t>(items), static_cast<py::ssize_t>(n)});
        std::vector<std::int64_t> steps(items);
        std::vector<std::int64_t> changes(items);
        Columns columns;
        const bool real = kept.rule->realState;
        Walk walk;
        std::vector<double> values(real ? items * n : 0);
        std::vector<std::vector<double>> attention(real ? items : 0);
        std::vector<std::vector<double>> walked(real && trace ? items : 0);
        const std::int8_t* in = states.data();
        std::int8_t* out = settled.mutable_data();
        unlocked(PlanHost::pythonRun, [&](const RunPoll* poll) {
            const std::unique_lock<std::timed_mutex> one = take(poll);
            std::vector<int> presented(n);
            std::vector<int> state(n);
            ReplayTrace recorded{};
            for (std::size_t b = 0; b < items; ++b) {
                std::copy(in + b * n, in + (b + 1) * n, presented.begin());
                if (real) {
                    RealSteps seen{static_cast<std::int32_t>(b), trace, &walk, {}, {}, 0};
                    recallReal(&network, presented.data(), answers, &seen, state.data(), poll);
                    const NeuroElement& element = network.element;
                    std::copy(element.state.get(), element.state + n, out + b * n);
                    const double* settledValues = processValues(&element);
                    std::copy(settledValues, settledValues + n, values.data() + b * n);
                    steps[b] = element.steps;
                    changes[b] = seen.changes;
                    attention[b] = std::move(seen.attention);
                    if (trace) {
                        walked[b] = std::move(seen.values);
                    }
                    continue;
                }
                const EngineRecalled r =
                    engineNetworkRecall(&network, presented.data(), answers, state.data(),
                                        trace ? &recorded : nullptr, poll);
                std::copy(state.begin(), state.end(), out + b * n);
                steps[b] = r.steps;
                changes[b] = r.changes;
                if (trace) {
                    columns.add(recorded, static_cast<std::int32_t>(b));
                }
            }
        });
        py::object rows = py::none();
        if (trace) {
            rows = real ? py::object(walk.take()) : py::object(columns.take());
        }
        py::object realParts = py::none();
        if (real) {
            const auto pictures = static_cast<py::ssize_t>(network.element.choice.patternCount);
            const auto matrix = [](const std::vector<double>& cells, py::ssize_t width) {
                py::array_t<double> array({static_cast<py::ssize_t>(cells.size()) / width, width});
                std::copy(cells.begin(), cells.end(), array.mutable_data());
                return array;
            };
            py::list attentions;
            py::list walks;
            for (std::size_t b = 0; b < items; ++b) {
                attentions.append(matrix(attention[b], pictures));
                if (trace) {
                    walks.append(matrix(walked[b], static_cast<py::ssize_t>(n)));
                }
            }
            realParts = py::make_tuple(matrix(values, static_cast<py::ssize_t>(n)), attentions,
                                       trace ? py::object(walks) : py::object(py::none()));
        }
        return py::make_tuple(settled, py::array(py::cast(steps)), py::array(py::cast(changes)),
                              rows, realParts);
    }

    // Each row's energy, as a Python int (the rules whose energies are
    // whole) or a float.
    py::list energy(const py::object& given) {
        const Cells states = cellsOf(given);
        const std::size_t items = rowsOf(states);
        const auto n = static_cast<std::size_t>(count());
        std::vector<Energy> energies(items);
        unlocked(PlanHost::pythonRun, [&](const RunPoll* poll) {
            const std::unique_lock<std::timed_mutex> one = take(poll);
            std::vector<int> state(n);
            for (std::size_t b = 0; b < items; ++b) {
                std::copy(states.data() + b * n, states.data() + (b + 1) * n, state.begin());
                energies[b] = engineNetworkEnergy(&network, state.data());
            }
        });
        const int scale = energyScale(&network.element);
        py::list values;
        for (const Energy energy : energies) {
            values.append(number(energy, scale));
        }
        return values;
    }

    // Each row's local fields, int32 or float64 by the rule; None under the
    // dense rules. The rule decides, not a state: a batch may have none.
    py::object fields(const py::object& given) {
        const Cells states = cellsOf(given);
        const std::size_t items = rowsOf(states);
        const auto n = static_cast<std::size_t>(count());
        const RuleNumbers numbers = network.element.answers.rule->numbers;
        if (numbers == RuleNumbers::none) {
            return py::none();
        }
        const bool whole = numbers == RuleNumbers::whole;
        const auto shape = [&](bool kept) {
            return std::vector<py::ssize_t>{static_cast<py::ssize_t>(kept ? items : 0),
                                            static_cast<py::ssize_t>(n)};
        };
        py::array_t<std::int32_t> wholes(shape(whole));
        py::array_t<double> reals(shape(!whole));
        std::int32_t* wholeAt = wholes.mutable_data();
        double* realAt = reals.mutable_data();
        unlocked(PlanHost::pythonRun, [&](const RunPoll* poll) {
            const std::unique_lock<std::timed_mutex> one = take(poll);
            std::vector<int> state(n);
            for (std::size_t b = 0; b < items; ++b) {
                std::copy(states.data() + b * n, states.data() + (b + 1) * n, state.begin());
                engineNetworkFields(&network, state.data(), whole ? wholeAt + b * n : nullptr,
                                    whole ? nullptr : realAt + b * n);
            }
        });
        return whole ? py::object(wholes) : py::object(reals);
    }

    // The weight matrix, int16 or float64 by the rule, as a read-only view of
    // the network's own that keeps self alive; None under the dense rules.
    static py::object weights(const py::object& self) {
        numpyReady();
        auto& net = self.cast<Network&>();
        const auto n = static_cast<py::ssize_t>(net.count());
        const std::int16_t* whole = nullptr;
        const double* real = nullptr;
        {
            const std::lock_guard<std::timed_mutex> one(net.busy);
            if (engineNetworkWeights(net.network, &whole, &real, &net.copied) ==
                RuleNumbers::none) {
                return py::none();
            }
        }
        py::array view = whole != nullptr
                             ? py::array(py::dtype::of<std::int16_t>(), {n, n}, whole, self)
                             : py::array(py::dtype::of<double>(), {n, n}, real, self);
        py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
        return view;
    }

private:
    // The number of states in states, which must be rows of the network's size.
    std::size_t rowsOf(const Cells& states) const {
        if (states.ndim() != 2 || states.shape(1) != count()) {
            valueError("pat2d: the states do not have the network's size");
        }
        return static_cast<std::size_t>(states.shape(0));
    }

    // Takes the network for this call, waiting for a call of another thread
    // while asking poll: a wait in the main thread still ends at Ctrl-C.
    std::unique_lock<std::timed_mutex> take(const RunPoll* poll) {
        std::unique_lock<std::timed_mutex> one(busy, std::defer_lock);
        while (!one.try_lock_for(std::chrono::milliseconds(20))) {
            processPoll(poll);
        }
        return one;
    }

    // An energy as Python's number: an int when whole, else a float.
    static py::object number(Energy energy, int scale) {
        if (scale != 1) {
            return py::float_(std::stod(judgeEnergyText(energy, scale)));
        }
        return py::reinterpret_steal<py::object>(
            PyLong_FromString(judgeEnergyText(energy, 1).c_str(), nullptr, 10));
    }

    EngineNetwork network{};
    std::vector<std::int16_t> copied;  // pat2d's 250 neurons' weights, once asked for
    std::timed_mutex busy;
};

}  // namespace

// ---- pat2d.pictures: picture sets from Debian's data ---------------------------

namespace {

// The set that make returns, made without the interpreter's lock, as (rows,
// columns, int8 cells of -1 and +1 as bytes). pat2d-pictures' sentence
// raises ValueError for a refusal, FileNotFoundError for a data file not
// there, RuntimeError for any other failure.
template <typename Make>
py::tuple pictureSet(Make make) {
    PictureSet set;
    try {
        const py::gil_scoped_release unlock;
        set = make();
    } catch (const PicturesRefused& refused) {
        valueError(refused.what());
    } catch (const PicturesMissing& missing) {
        PyErr_SetString(PyExc_FileNotFoundError, oneLine(missing.what()).c_str());
        throw py::error_already_set();
    } catch (const RunFailure& failure) {
        throw std::runtime_error(oneLine(failure.what()));
    }
    std::string cells(set.cells.size(), '\0');
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = static_cast<char>(set.cells[i]);
    }
    return py::make_tuple(set.rows, set.columns, py::bytes(cells));
}

// Adds pat2d-pictures' sets, its fonts, classes and data folders to m.
void definePictures(py::module_& m) {
    m.attr("picture_fonts") = picturesFontList();
    py::list classes;
    for (int c = 0; c < 10; ++c) {
        classes.append(picturesClassName(c));
    }
    m.attr("picture_classes") = py::tuple(classes);
    m.attr("font_folder") = picturesFontFolder;
    m.attr("fashion_folder") = picturesFashionFolder;
    m.def(
        "letters",
        [](const std::string& text, const std::string& font, const std::string& folder) {
            return pictureSet([&] { return picturesLetters(text, font, folder); });
        },
        "pat2d-pictures letters: rows, columns and int8 cells as bytes.");
    m.def(
        "fashion",
        [](const std::string& classes, int first, const std::string& folder) {
            return pictureSet(
                [&] { return picturesFashion(picturesClasses(classes), first, folder); });
        },
        "pat2d-pictures fashion (first 0: the class means): rows, columns, int8 cells as bytes.");
}

}  // namespace

PYBIND11_MODULE(_pat2d, m) {
    m.doc() = "The pat2d engine's host for Python; use the pat2d package.";
    m.attr("__version__") = PAT2D_VERSION;
    // The version of the Python whose headers the module was compiled with:
    // it must be the interpreter that imports it.
    m.attr("built_for") = PY_VERSION;
    m.attr("rows") = rowCount;
    m.attr("columns") = columnCount;
    m.def("run", &run, "What pat2d-replay writes: kind report, csv or summary; trace: columns.");
    m.def("parse", &parse, "A picture file's pictures: rows, columns and int8 cells as bytes.");
    m.def("table_pictures", &tablePictures, "pat2d's six pictures as '0' and '1'.");
    m.def(
        "rules",
        [] {
            // Every rule as a person names it, a rule of degrees once a degree.
            py::list names;
            for (int k = 0; k < ruleRowCount; ++k) {
                const RuleRow& row = *ruleRows[k];
                if (row.degreeHigh == 0) {
                    names.append(row.name);
                }
                for (int degree = row.degreeLow; row.degreeHigh > 0 && degree <= row.degreeHigh;
                     ++degree) {
                    names.append(std::string(row.name) + ":" + std::to_string(degree));
                }
            }
            return py::tuple(names);
        },
        "The learning rules, as the tools name them.");
    m.def(
        "progress_text",
        [](std::int64_t done, std::int64_t all, double seconds) {
            return sweepProgressText(done, all, seconds);
        },
        "pat2d-sweep's progress line.");
    py::class_<Sweep>(m, "Sweep")
        .def(py::init<>())
        .def("begin", &Sweep::begin)
        .def("run", &Sweep::run)
        .def("merge", &Sweep::merge)
        .def("table", &Sweep::table);
    py::class_<Network>(m, "Network")
        .def(py::init<const py::object&, int, int, const py::object&>())
        .def_property_readonly("count", &Network::count)
        .def_property_readonly("rule", &Network::rule)
        .def("recall", &Network::recall)
        .def("energy", &Network::energy)
        .def("fields", &Network::fields)
        .def("weights", &Network::weights);
    definePictures(m);
}
