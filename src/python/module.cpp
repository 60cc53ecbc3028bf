// pat2d._pat2d: the engine's host layer for Python. The package around it
// (pat2d/__init__.py) turns Python's values into the tools' option texts and
// the answers into numpy arrays; here every refusal becomes a ValueError with
// the tool's line, and a run that fails raises instead of ending the
// interpreter.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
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

// The last run's trace: this module's, which Python calls one at a time.
ReplayTrace lastTrace{};

std::string run(const std::string& kind, const Text& iterations, const Text& noiseLevel,
                const Text& noiseIterations, const Text& seed, const Text& pictures,
                const Text& random, const std::string& name, const Text& rule, const Text& update) {
    return answer(
        engineRun(&lastTrace, kind.c_str(),
                  {given(iterations), given(noiseLevel), given(noiseIterations), given(seed),
                   given(pictures), given(random), name.c_str(), given(rule), given(update)}));
}

// The changing steps of the last run as columns: presentation (int32), step
// (int64), neuron (int16) and state (int8) as bytes, and the energies as
// int64 bytes when the rule's energies are whole and fit, else as the
// CSV's texts; and whether those texts are in millionths.
py::tuple traceColumns() {
    const ReplayTrace& trace = lastTrace;
    std::vector<std::int32_t> presentation;
    std::vector<std::int64_t> step;
    std::vector<std::int16_t> neuron;
    std::vector<std::int8_t> state;
    std::vector<std::int64_t> energy;
    bool whole = trace.energyScale == 1;
    for (std::size_t n = 0; n < trace.presentation.size(); ++n) {
        for (const ReplayChange& c : trace.presentation[n].changes) {
            presentation.push_back(static_cast<std::int32_t>(n));
            step.push_back(c.step);
            neuron.push_back(static_cast<std::int16_t>(c.neuron));
            state.push_back(static_cast<std::int8_t>(c.state));
            whole = whole && c.energy >= INT64_MIN && c.energy <= INT64_MAX;
            energy.push_back(static_cast<std::int64_t>(c.energy));
        }
    }
    const auto bytes = [](const auto& v) {
        return py::bytes(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
    };
    py::object energies;
    if (whole) {
        energies = bytes(energy);
    } else {
        py::list texts;
        for (const ReplayPresentation& p : trace.presentation) {
            for (const ReplayChange& c : p.changes) {
                texts.append(judgeEnergyText(c.energy, trace.energyScale));
            }
        }
        energies = texts;
    }
    return py::make_tuple(bytes(presentation), bytes(step), bytes(neuron), bytes(state), energies,
                          trace.energyScale != 1);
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
                                    const std::string& name, const Text& rules,
                                    const Text& updates) {
        const double have = static_cast<double>(sysconf(_SC_PHYS_PAGES)) *
                            static_cast<double>(sysconf(_SC_PAGESIZE));
        const std::string counts = answer(engineSweepBegin(
            &sweep,
            {given(iterations), given(noise), given(noiseIterations), given(seeds), given(pictures),
             given(randomPictures), name.c_str(), given(rules), given(updates)},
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
    std::string run(std::int64_t first, std::int64_t count) {
        return answer(engineSweepRun(&sweep, first, count, true));
    }
    void merge(const std::string& piece) { answer(engineSweepMerge(&sweep, piece.c_str())); }
    std::string table(const std::string& kind) const {
        return engineSweepTable(sweep, kind.c_str());
    }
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
    m.def("run", &run, "What pat2d-replay writes: kind report, csv, summary or trace.");
    m.def("trace_columns", &traceColumns, "The last run's changing steps as columns.");
    m.def(
        "parse",
        [](const std::string& text, const std::string& name) {
            return answer(engineParse(text.c_str(), name.c_str()));
        },
        "A picture file's pictures as lines of 250 characters '0' and '1'.");
    m.def("grids", &engineGrids, "The picture file of pictures given as '0' and '1'.");
    m.def("table_pictures", &tablePictures, "pat2d's six pictures as '0' and '1'.");
    m.def("progress_text", &sweepProgressText, "pat2d-sweep's progress line.");
    py::class_<Sweep>(m, "Sweep")
        .def(py::init<>())
        .def("begin", &Sweep::begin)
        .def("run", &Sweep::run)
        .def("merge", &Sweep::merge)
        .def("table", &Sweep::table);
}
