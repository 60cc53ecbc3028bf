// What every tool does alike: argument parsing on CLI11 with plain one-line
// complaints, the plan's fields as options, and file reading and writing
// that ends the run on failure.
#include "common/tool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <new>
#include <sstream>

#include "pat2d.h"
#include "plan/words.h"

int toolMain(const char* name, int argc, char** argv, int (*body)(int, char**), PlanHost host) {
    std::string line;
    int status = 1;
    try {
        return body(argc, argv);
    } catch (const ToolMisuse& misuse) {
        line = misuse.what();
        status = 2;
    } catch (const PlanRefused& refused) {
        line = planFaultText(refused.fault(), host);
        status = 2;
    } catch (const std::bad_alloc&) {  // storage that a library could not have
        line = progMemoryLine();
    } catch (const std::exception& failure) {  // a RunFailure
        line = failure.what();
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", name, toolLine(line).c_str());
    return status;
}

std::string toolLine(const std::string& problem) {
    std::string line = problem;
    for (char& ch : line) {
        if (ch == '\n') {
            ch = ' ';
        } else if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) {
            ch = '?';
        }
    }
    return line;
}

void toolMisuse(const std::string& problem) { throw ToolMisuse(problem); }

namespace {

// The option named at the start of a CLI11 message ("--svg: ..."), if any.
std::string optionOf(const std::string& message) {
    const std::size_t colon = message.find(':');
    return colon == std::string::npos ? message : message.substr(0, colon);
}

// "a file name" for a FILE operand, "a value" for anything else.
std::string valueWords(const std::string& message) {
    return message.find(" FILE ") != std::string::npos ? "a file name" : "a value";
}

// How the usage names a value of a field of this kind.
const char* typeName(FieldKind kind) {
    switch (kind) {
        case FieldKind::pictures:
            return "FILE";
        case FieldKind::size:
            return "RxC";
        case FieldKind::seeds:
            return "FIRST:LAST";
        case FieldKind::list:
        case FieldKind::realList:
            return "LIST";
        default:
            return "VALUE";
    }
}

// Adds an option for every field of plan that host reads: kind tells how
// the plan reads it.
template <typename Plan>
void addFields(CLI::App& app, PlanHost host, Plan* plan, ToolTexts* texts, bool sweep) {
    for (int f = 0; f < planFieldCount; ++f) {
        const auto field = static_cast<PlanField>(f);
        const PlanFieldRow& row = planRow(field);
        const char* key = planKey(field, host);
        const FieldKind kind = sweep ? row.sweep : row.run;
        if (key == nullptr || kind == FieldKind::none) {
            continue;
        }
        CLI::Option* option = app.add_option_function<std::string>(
            key, [plan, texts, field](const std::string& text) {
                texts->text[static_cast<int>(field)] = text;
                planGive(plan, field, PlanValue::ofText(text));
            });
        option->type_name(typeName(kind));
        if (!sweep && row.asked) {  // the replay's three answers
            option->required();
        }
    }
}

// Calls check; a fault in one value of a list given as text is quoted.
template <typename Check>
auto quoted(PlanHost host, const ToolTexts& texts, Check check) {
    try {
        return check();
    } catch (const PlanRefused& refused) {
        const PlanFault& fault = refused.fault();
        const std::string& listed = texts.text[static_cast<int>(fault.field)];
        if (!fault.inList || listed.empty()) {
            throw;
        }
        toolMisuse(planFaultText(fault, host) + " in '" + listed + "'");
    }
}

void readCue(RunPlan* plan);
void readCue(SweepPlan* plan);

// Reads the picture file that a plan names into its pictures, and a run's
// cue file into its cue, after checking what can be checked without them.
template <typename Plan>
void readPictures(Plan* plan, PlanHost host, const ToolTexts& texts) {
    quoted(host, texts, [plan] {
        planCheckUnread(*plan);
        return 0;
    });
    if (plan->pictures) {
        GridSize read{0, 0};  // the file's own
        plan->pictures->cells = toolGrids(plan->pictures->name, 1, pictureMax, &read);
        plan->pictures->rows = read.rows;
        plan->pictures->columns = read.columns;
    }
    readCue(plan);
}

// Reads a run's cue file, whose cells may be unknown ('.'), into its cue; a
// sweep has none.
void readCue(RunPlan* plan) {
    if (plan->cue) {
        GridSize read{0, 0};  // the file's own
        const std::string& name = plan->cue->name;
        plan->cue->cells = gridParse(toolRead(name), name, 1, pictureMax, &read, true);
        plan->cue->rows = read.rows;
        plan->cue->columns = read.columns;
    }
}

void readCue(SweepPlan* /*plan*/) {}

// Returns line, an option's line of a usage, wrapped at 80 columns, its
// words under the column where they begin.
std::string wrapped(const std::string& line) {
    constexpr std::size_t width = 80;
    const std::size_t words = line.find_first_not_of(' ', line.find("  ", 2));
    if (line.size() <= width || words == std::string::npos) {
        return line;
    }
    std::string text;
    std::string current = line.substr(0, words);
    for (std::size_t at = words; at < line.size();) {
        std::size_t next = line.find(' ', at);
        next = next == std::string::npos ? line.size() : next;
        const std::string word = line.substr(at, next - at);
        if (current.size() > words && current.size() + 1 + word.size() > width) {
            text += current + "\n";
            current = std::string(words, ' ') + word;
        } else {
            current += (current.size() > words ? " " : "") + word;
        }
        at = next + 1;
    }
    return text + current;
}

// The usage with its markers filled in (planFill); a line that lists the
// rules, whose length the table decides, is wrapped.
std::string usageText(const std::string& usage) {
    std::string text;
    for (std::size_t start = 0; start < usage.size();) {
        std::size_t end = usage.find('\n', start);
        end = end == std::string::npos ? usage.size() : end;
        const std::string line = usage.substr(start, end - start);
        const std::string filled = planFill(line);
        text += line.find("{rules.list}") != std::string::npos ? wrapped(filled) : filled;
        text += end < usage.size() ? "\n" : "";
        start = end + 1;
    }
    return text;
}

}  // namespace

void toolParse(CLI::App& app, int argc, char** argv, const char* usage, const char* extraWords) {
    app.set_version_flag("--version", app.get_name() + " " + PAT2D_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(usageText(usage).c_str(), stdout);
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    } catch (const CLI::CallForVersion& e) {
        std::puts(e.what());
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    } catch (const CLI::ExtrasError&) {
        for (const std::string& word : app.remaining()) {
            if (word.size() > 1 && word[0] == '-') {
                toolMisuse("unknown option " + word + " (see --help)");
            }
        }
        toolMisuse(std::string(extraWords) + ": " + app.remaining().front());
    } catch (const CLI::RequiredError& e) {
        toolMisuse(std::string(e.what()) + " (see --help)");
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string message = e.what();
        if (message.find(" missing") == std::string::npos) {
            toolMisuse(optionOf(message) + " is given more than once");
        }
        toolMisuse(optionOf(message) + " needs " + valueWords(message));
    } catch (const CLI::ParseError& e) {
        toolMisuse(e.what());
    }
}

void toolFields(CLI::App& app, PlanHost host, RunPlan* plan, ToolTexts* texts) {
    addFields(app, host, plan, texts, false);
}

void toolFields(CLI::App& app, PlanHost host, SweepPlan* plan, ToolTexts* texts) {
    addFields(app, host, plan, texts, true);
}

RunChecked toolChecked(const RunPlan& plan, PlanHost host, const ToolTexts& texts) {
    return quoted(host, texts, [&plan] { return planCheck(plan); });
}

SweepChecked toolChecked(const SweepPlan& plan, PlanHost host, const ToolTexts& texts) {
    return quoted(host, texts, [&plan] { return planCheck(plan); });
}

void toolPictures(RunPlan* plan, PlanHost host, const ToolTexts& texts) {
    readPictures(plan, host, texts);
}

void toolPictures(SweepPlan* plan, PlanHost host, const ToolTexts& texts) {
    readPictures(plan, host, texts);
}

CLI::Validator toolWhole(long long low, long long high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            const std::string range = std::to_string(low) + " to " + std::to_string(high);
            std::int64_t value = 0;
            try {
                value = wordsWhole(text, PlanField::lists);
            } catch (const PlanRefused&) {
                return "'" + text + "' is not a whole number (" + range + ")";
            }
            return value < low || value > high ? text + " is outside " + range : "";
        },
        "", "whole number");
}

std::int64_t toolNumber(const std::string& text) { return wordsWhole(text, PlanField::lists); }

std::string toolRead(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        progFail("cannot read " + name, errno);
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        progFail("cannot read " + name, errno);
    }
    return text.str();
}

std::vector<int> toolGrids(const std::string& name, int least, int most, GridSize* size) {
    return gridParse(toolRead(name), name, least, most, size);
}

void toolWrite(const std::string& name, const std::string& text) {
    const bool standardOutput = name == "-";
    FILE* file = standardOutput ? stdout : std::fopen(name.c_str(), "w");
    if (file == nullptr) {
        progFail("cannot write " + name, errno);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = standardOutput ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!written || !closed) {
        progFail("cannot write " + (standardOutput ? std::string("standard output") : name), errno);
    }
}
