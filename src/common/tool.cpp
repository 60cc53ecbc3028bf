// What every tool does alike: argument parsing on CLI11 with plain one-line
// complaints, and file reading and writing that ends the run on failure.
#include "common/tool.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

#include "common/words.h"
#include "pat2d.h"

int toolMain(const char* name, int argc, char** argv, int (*body)(int, char**), PlanWords words) {
    std::string line;
    int status = 1;
    try {
        return body(argc, argv);
    } catch (const ToolMisuse& misuse) {
        line = misuse.what();
        status = 2;
    } catch (const PlanRefused& refused) {
        line = planFaultText(refused.fault(), words);
        status = 2;
    } catch (const std::exception& failure) {  // a RunFailure, or storage the library lacked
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

std::string toolShellWord(const std::string& text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::strchr("_.:,-/", c) != nullptr;
    });
    if (plain) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

void toolMisuse(const std::string& problem) { throw ToolMisuse(problem); }

void toolRefuse(const PlanFault& fault, PlanWords words, const std::string& listed) {
    std::string line = planFaultText(fault, words);
    if (fault.inList && !listed.empty()) {
        line += " in '" + listed + "'";
    }
    toolMisuse(line);
}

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

}  // namespace

void toolParse(CLI::App& app, int argc, char** argv, const char* usage, const char* extraWords) {
    app.set_version_flag("--version", app.get_name() + " " + PAT2D_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(usage, stdout);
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

CLI::Validator toolWhole(PlanField field) {
    return CLI::Validator(
        [field](std::string& text) -> std::string {
            std::int64_t value = 0;
            return wordsWhole(text, &value) ? "" : wordsNotWhole(text, field);
        },
        "", "whole number");
}

CLI::Validator toolWhole(long long low, long long high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            const std::string range = std::to_string(low) + " to " + std::to_string(high);
            std::int64_t value = 0;
            if (!wordsWhole(text, &value)) {
                return "'" + text + "' is not a whole number (" + range + ")";
            }
            return value < low || value > high ? text + " is outside " + range : "";
        },
        "", "whole number");
}

CLI::Validator toolReal(PlanField field) {
    return CLI::Validator(
        [field](std::string& text) -> std::string {
            double value = 0;
            return wordsReal(text, &value) ? "" : wordsNotReal(text, field);
        },
        "", "number");
}

CLI::Validator toolSize() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            PlanSize size;
            std::string problem;
            return wordsSize(text, &size, &problem) ? "" : problem;
        },
        "", "size");
}

std::int64_t toolNumber(const std::string& text) {
    std::int64_t value = 0;
    wordsWhole(text, &value);
    return value;
}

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
