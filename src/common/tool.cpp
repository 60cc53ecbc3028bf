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

#include "pat2d.h"
#include "run/run.h"

int toolMain(const char* name, int argc, char** argv, int (*body)(int, char**)) {
    progName = name;
    try {
        return body(argc, argv);
    } catch (const std::exception& e) {
        progFail(e.what(), 0);
    }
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

void toolMisuse(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", progName, toolLine(problem).c_str());
    std::exit(2);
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
    app.set_version_flag("--version", std::string(progName) + " " + PAT2D_VERSION);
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

bool toolParseWhole(const std::string& text, long long low, long long high, long long* value,
                    std::string* problem) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    std::size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    if (at == text.size() || text.find_first_not_of("0123456789", at) != std::string::npos) {
        *problem = "'" + text + "' is not a whole number (" + range + ")";
        return false;
    }
    while (at + 1 < text.size() && text[at] == '0') {
        ++at;
    }
    // More digits than 18 are beyond every range here, and beyond strtoll.
    const long long number = text.size() - at > 18 ? high + 1 : toolNumber(text.substr(at));
    *value = text[0] == '-' ? -number : number;
    if (*value < low || *value > high) {
        *problem = text + " is outside " + range;
        return false;
    }
    return true;
}

CLI::Validator toolWhole(long long low, long long high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            long long value = 0;
            std::string problem;
            return toolParseWhole(text, low, high, &value, &problem) ? "" : problem;
        },
        "", "whole number");
}

bool toolParseSize(const std::string& text, int* rows, int* columns, std::string* problem) {
    const std::size_t x = text.find('x');
    const std::string digits = "0123456789";
    auto whole = [&digits](const std::string& part) {
        return !part.empty() && part.size() <= 9 &&
               part.find_first_not_of(digits) == std::string::npos;
    };
    if (x == std::string::npos || !whole(text.substr(0, x)) || !whole(text.substr(x + 1))) {
        *problem = "'" + text + "' is not a size RxC, rows x columns (as 28x28)";
        return false;
    }
    const long long r = toolNumber(text.substr(0, x));
    const long long c = toolNumber(text.substr(x + 1));
    if (r < 1 || c < 1) {
        *problem = text + " has no cells: rows and columns begin at 1";
        return false;
    }
    if (r * c > neuronMax) {
        *problem = text + " is " + std::to_string(r * c) + " neurons, more than " +
                   std::to_string(neuronMax) + " (128x128)";
        return false;
    }
    *rows = static_cast<int>(r);
    *columns = static_cast<int>(c);
    return true;
}

CLI::Validator toolSize() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            int rows = 0;
            int columns = 0;
            std::string problem;
            return toolParseSize(text, &rows, &columns, &problem) ? "" : problem;
        },
        "", "size");
}

long long toolNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

std::string toolRead(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        progFail(("cannot read " + name).c_str(), errno);
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        progFail(("cannot read " + name).c_str(), errno);
    }
    return text.str();
}

void toolWrite(const std::string& name, const std::string& text) {
    const bool standardOutput = name == "-";
    FILE* file = standardOutput ? stdout : std::fopen(name.c_str(), "w");
    if (file == nullptr) {
        progFail(("cannot write " + name).c_str(), errno);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = standardOutput ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!written || !closed) {
        progFail(
            ("cannot write " + (standardOutput ? std::string("standard output") : name)).c_str(),
            errno);
    }
}
