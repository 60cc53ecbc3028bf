// pat2d._pat2d: the engine's host layer for Python. The package around it
// (pat2d/__init__.py) turns Python's values into the tools' option texts and
// the answers into numpy arrays; here every refusal becomes a ValueError with
// the tool's line, and a run that fails raises instead of ending the
// interpreter.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "network/network.h"
#include "patterns/patterns.h"
#include "run/run.h"

namespace py = pybind11;

namespace {

using Text = std::optional<std::string>;  // an option's text; None: not given

// The option's text for the engine, which reads it up to its first NUL: one
// within it, which no command line can hold, is refused.
const char* given(const Text& text) {
    if (text && text->find('\0') != std::string::npos) {
        throw py::value_error("pat2d: an option or picture text holds a NUL character");
    }
    return text ? text->c_str() : nullptr;
}

// Returns the reply's text, or raises ValueError with the tool's line.
std::string answer(const EngineReply& reply) {
    if (!reply.ok) {
        throw py::value_error(reply.text);
    }
    return reply.text;
}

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

// Answers the engine's poll from Python: whether Ctrl-C (or another signal
// whose handler raised) asks the work to stop. It looks every 20 ms, taking
// the interpreter's lock for that moment; the raised exception stays set
// for the caller to raise. Polls come every few nanoseconds from a small
// network's recall and every tens of milliseconds from a large network's
// training, so the clock read on each is the coarse one (a few
// nanoseconds, a tick of some milliseconds), never one that counts calls:
// a count fitted to a fast phase would wait for as many slow calls after.
struct Interrupt {
    std::int64_t checked = 0;  // the last look at the signals, in ms
    bool raised = false;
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

bool askPython(void* context) {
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

// Runs work without the interpreter's lock, under poll's watch: an
// interruption raises the exception that the signal's handler set (Ctrl-C:
// KeyboardInterrupt).
template <typename Work>
void unlocked(Interrupt* interrupt, Work work) {
    interrupt->raised = false;
    interrupt->checked = coarseMilliseconds();
    try {
        const py::gil_scoped_release unlock;
        work();
    } catch (const std::runtime_error&) {
        if (interrupt->raised) {
            throw py::error_already_set();
        }
        throw;
    }
}

// Runs the choices as pat2d-replay without the interpreter's lock, in a
// trace of this call's own (calls from several threads never read each
// other's), under Ctrl-C's watch; returns the text that kind asks for, or
// for kind "trace" the changing steps as Columns.
py::object run(const std::string& kind, const Text& iterations, const Text& noiseLevel,
               const Text& noiseIterations, const Text& seed, const Text& pictures,
               const Text& random, const std::string& name, const Text& rule, const Text& update,
               const Text& size) {
    // The texts are read with the lock held: a NUL in one raises ValueError.
    const EngineChoices choices = {given(iterations), given(noiseLevel), given(noiseIterations),
                                   given(seed),       given(pictures),   given(random),
                                   name.c_str(),      given(rule),       given(update),
                                   given(size)};
    ReplayTrace trace{};
    Interrupt interrupt;
    RunPoll poll{&interrupt, askPython};
    EngineReply reply;
    unlocked(&interrupt, [&] { reply = engineRun(&trace, kind.c_str(), choices, -1, &poll); });
    std::string text = answer(reply);
    if (kind != "trace") {
        return py::str(text);
    }
    Columns columns;
    columns.add(trace, 0);
    return columns.take();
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

// A sweep kept in this process: the caller's, which merges the pieces, or a
// worker's, which runs them.
struct Sweep {
    EngineSweep sweep{};
    Sweep() = default;
    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;
    ~Sweep() { engineSweepEnd(&sweep); }

    std::vector<std::int64_t> begin(const Text& iterations, const Text& noise,
                                    const Text& noiseIterations, const Text& seeds,
                                    const Text& pictures, const Text& randomPictures,
                                    const std::string& name, const Text& rules, const Text& updates,
                                    const Text& size) {
        const double have = static_cast<double>(sysconf(_SC_PHYS_PAGES)) *
                            static_cast<double>(sysconf(_SC_PAGESIZE));
        const std::string counts = answer(engineSweepBegin(
            &sweep,
            {given(iterations), given(noise), given(noiseIterations), given(seeds), given(pictures),
             given(randomPictures), name.c_str(), given(rules), given(updates), given(size)},
            have > 0 ? have : 1e300, 1, "this machine has"));
        std::vector<std::int64_t> values;
        const char* at = counts.c_str();
        for (char* end = nullptr;; at = end) {
            const long long v = std::strtoll(at, &end, 10);
            if (end == at) {
                break;
            }
            values.push_back(v);
        }
        return values;
    }
    // Runs without the interpreter's lock: sweeps in threads run side by side.
    std::string run(std::int64_t first, std::int64_t count) {
        EngineReply reply;
        {
            const py::gil_scoped_release unlock;
            reply = engineSweepRun(&sweep, first, count, true);
        }
        return answer(reply);
    }
    void merge(const std::string& piece) { answer(engineSweepMerge(&sweep, piece.c_str())); }
    std::string table(const std::string& kind) const {
        return engineSweepTable(sweep, kind.c_str());
    }
};

using Cells = py::array_t<std::int8_t, py::array::c_style | py::array::forcecast>;

// A network trained once, as pat2d.Network holds it: its calls take and give
// bipolar cells as int8 arrays, a picture or state per row. One call at a
// time runs on it; a call from another thread waits for the one running.
class Network {
public:
    Network(const Cells& pictures, int rows, int columns, const std::string& rule) {
        const auto cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
        if (rows < 1 || columns < 1 || cells > static_cast<std::size_t>(neuronMax) ||
            pictures.ndim() != 2 || static_cast<std::size_t>(pictures.shape(1)) != cells) {
            throw py::value_error("pat2d: the pictures do not match their size");
        }
        std::vector<int> stored(pictures.data(), pictures.data() + pictures.size());
        EngineReply reply;
        unlocked(&interrupt, [&] {
            reply = engineNetworkBegin(&network, std::move(stored), GridSize{rows, columns},
                                       rule.c_str(), &poll,
                                       static_cast<int>(std::thread::hardware_concurrency()));
        });
        answer(reply);
    }
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;
    ~Network() { engineNetworkEnd(&network); }

    int count() const { return network.element.count; }

    // Recalls each row of states alone: the settled states, and for each
    // its steps and changing steps, and with trace its changing steps as
    // trace columns, the row as the presentation.
    py::tuple recall(const Cells& states, int iterations, std::uint32_t seed,
                     const std::string& update, bool trace) {
        const std::size_t items = rowsOf(states);
        RecallChoice choice{};
        std::string problem;
        if (!choiceReadUpdate(update, &choice, &problem)) {
            throw py::value_error("pat2d: update: " + problem);
        }
        if (iterations < trainIterMin || iterations > trainIterMax) {
            throw py::value_error("pat2d: iterations: " + std::to_string(iterations) +
                                  " is outside " + std::to_string(trainIterMin) + " to " +
                                  std::to_string(trainIterMax));
        }
        const auto n = static_cast<std::size_t>(count());
        Cells settled({static_cast<py::ssize_t>(items), static_cast<py::ssize_t>(n)});
        std::vector<std::int64_t> steps(items);
        std::vector<std::int64_t> changes(items);
        Columns columns;
        const std::int8_t* in = states.data();
        std::int8_t* out = settled.mutable_data();
        unlocked(&interrupt, [&] {
            const std::lock_guard<std::mutex> one(busy);
            std::vector<int> presented(n);
            std::vector<int> state(n);
            ReplayTrace recorded{};
            for (std::size_t b = 0; b < items; ++b) {
                std::copy(in + b * n, in + (b + 1) * n, presented.begin());
                const EngineRecalled r =
                    engineNetworkRecall(&network, presented.data(), iterations, seed, choice.update,
                                        state.data(), trace ? &recorded : nullptr);
                std::copy(state.begin(), state.end(), out + b * n);
                steps[b] = r.steps;
                changes[b] = r.changes;
                if (trace) {
                    columns.add(recorded, static_cast<std::int32_t>(b));
                }
            }
        });
        return py::make_tuple(settled, py::array(py::cast(steps)), py::array(py::cast(changes)),
                              trace ? columns.take() : py::object(py::none()));
    }

    // Each row's energy as text (a whole number, or with six decimals for
    // the rules whose energies are reals).
    std::vector<std::string> energy(const Cells& states) {
        const std::size_t items = rowsOf(states);
        const auto n = static_cast<std::size_t>(count());
        std::vector<std::string> energies(items);
        unlocked(&interrupt, [&] {
            const std::lock_guard<std::mutex> one(busy);
            std::vector<int> state(n);
            for (std::size_t b = 0; b < items; ++b) {
                std::copy(states.data() + b * n, states.data() + (b + 1) * n, state.begin());
                energies[b] = judgeEnergyText(engineNetworkEnergy(&network, state.data()),
                                              energyScale(&network.element));
            }
        });
        return energies;
    }

    // Each row's local fields, int32 or float64 by the rule; None under the
    // dense rules.
    py::object fields(const Cells& states) {
        const std::size_t items = rowsOf(states);
        const auto n = static_cast<std::size_t>(count());
        const auto shape =
            std::vector<py::ssize_t>{static_cast<py::ssize_t>(items), static_cast<py::ssize_t>(n)};
        py::array_t<std::int32_t> whole(shape);
        py::array_t<double> real(shape);
        std::int32_t* wholeAt = whole.mutable_data();
        double* realAt = real.mutable_data();
        EngineNumbers kind = EngineNumbers::none;
        unlocked(&interrupt, [&] {
            const std::lock_guard<std::mutex> one(busy);
            std::vector<int> state(n);
            for (std::size_t b = 0; b < items; ++b) {
                std::copy(states.data() + b * n, states.data() + (b + 1) * n, state.begin());
                kind = engineNetworkFields(&network, state.data(), wholeAt + b * n, realAt + b * n);
            }
        });
        if (kind == EngineNumbers::none) {
            return py::none();
        }
        return kind == EngineNumbers::whole ? py::object(whole) : py::object(real);
    }

    // The weight matrix, int16 or float64 by the rule, as a read-only view of
    // the network's own that keeps self alive; None under the dense rules.
    static py::object weights(const py::object& self) {
        auto& net = self.cast<Network&>();
        const auto n = static_cast<py::ssize_t>(net.count());
        const std::int16_t* whole = nullptr;
        const double* real = nullptr;
        {
            const std::lock_guard<std::mutex> one(net.busy);
            if (engineNetworkWeights(net.network, &whole, &real, &net.copied) ==
                EngineNumbers::none) {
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
            throw py::value_error("pat2d: the states do not have the network's size");
        }
        return static_cast<std::size_t>(states.shape(0));
    }

    EngineNetwork network{};
    std::vector<std::int16_t> copied;  // pat2d's 250 neurons' weights, once asked for
    Interrupt interrupt;
    RunPoll poll{&interrupt, askPython};
    std::mutex busy;
};

}  // namespace

PYBIND11_MODULE(_pat2d, m) {
    m.doc() = "The pat2d engine's host layer; use the pat2d package.";
    progFailThrows = true;
    progName = "pat2d";
    m.attr("__version__") = PAT2D_VERSION;
    // The version of the Python whose headers the module was compiled with:
    // it must be the interpreter that imports it.
    m.attr("built_for") = PY_VERSION;
    m.attr("picture_most") = pictureMax;
    m.attr("rows") = rowCount;
    m.attr("columns") = columnCount;
    m.attr("neuron_most") = neuronMax;
    m.attr("real_neuron_most") = realNeuronMax;
    m.def("run", &run, "What pat2d-replay writes: kind report, csv or summary; trace: columns.");
    m.def(
        "parse",
        [](const std::string& text, const std::string& name) {
            GridSize size;
            const std::string bits = answer(engineParse(text.c_str(), name.c_str(), &size));
            return py::make_tuple(bits, size.rows, size.columns);
        },
        "A picture file's pictures as lines of '0' and '1', and their rows and columns.");
    m.def(
        "grids",
        [](const std::string& bits, int rows, int columns) {
            return engineGrids(bits, GridSize{rows, columns});
        },
        "The picture file of pictures of rows x columns given as '0' and '1'.");
    m.def("table_pictures", &tablePictures, "pat2d's six pictures as '0' and '1'.");
    m.def("progress_text", &sweepProgressText, "pat2d-sweep's progress line.");
    py::class_<Sweep>(m, "Sweep")
        .def(py::init<>())
        .def("begin", &Sweep::begin)
        .def("run", &Sweep::run)
        .def("merge", &Sweep::merge)
        .def("table", &Sweep::table);
    py::class_<Network>(m, "Network")
        .def(py::init<const Cells&, int, int, const std::string&>())
        .def_property_readonly("count", &Network::count)
        .def("recall", &Network::recall)
        .def("energy", &Network::energy)
        .def("fields", &Network::fields)
        .def("weights", &Network::weights);
}
