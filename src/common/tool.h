// What every tool does alike: its name in messages, parsing its arguments
// with CLI11 into one-line complaints, and reading and writing whole files
// through the one failure path.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "plan/plan.h"

// What a tool throws for a command line it refuses: the line after its name.
class ToolMisuse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs a tool and returns what body returns; the one place where a tool's
// run ends otherwise. A refused command line (ToolMisuse, or a plan refused
// in the tool's words) ends it with status 2, anything that failed (a
// RunFailure, storage running out) with status 1, each with one line
// "<name>: <what>" on standard error.
int toolMain(const char* name, int argc, char** argv, int (*body)(int, char**),
             PlanWords words = planPlainWords);

// Parses the command line. --help prints usage, and --version the tool's
// name and the project's version, to standard output and ends with status
// 0; anything wrong ends with one line "<tool>: <problem>" on standard error
// and status 2. Words that no option or operand takes are reported as
// unknown options when they begin with '-', else with extraWords.
void toolParse(CLI::App& app, int argc, char** argv, const char* usage, const char* extraWords);

// Returns a validator that accepts a decimal whole number, as wordsWhole
// reads it, for a field of the plan: whether it is within the field's
// limit is the plan's check. Give it options kept as strings, and convert
// them with toolNumber: CLI11's own conversion would read 010 as octal and
// 0x10 as hex.
CLI::Validator toolWhole(PlanField field);

// Returns a validator that accepts a decimal whole number from low to high,
// for an option of the tool's own (--jobs) that no plan holds.
CLI::Validator toolWhole(long long low, long long high);

// Returns a validator that accepts a decimal number, as wordsReal reads it,
// for a real field of the plan (its limit is the plan's check).
CLI::Validator toolReal(PlanField field);

// Returns a validator that accepts a size "RxC" as wordsSize reads it.
CLI::Validator toolSize();

// Returns the value of a decimal whole number that toolWhole accepted.
std::int64_t toolNumber(const std::string& text);

// Ends the run, as toolMisuse does, with the fault in the tool's words;
// listed, when the fault is in a list the tool was given as text, is that
// text: the line then ends " in 'TEXT'".
[[noreturn]] void toolRefuse(const PlanFault& fault, PlanWords words,
                             const std::string& listed = "");

// Returns problem as one printable line: a newline becomes a blank, any
// other control character a '?'; what was given may be quoted in it.
std::string toolLine(const std::string& problem);

// Returns text as one word for a POSIX shell: as it stands when it is
// letters, digits and _ . : , - / only, else in single quotes.
std::string toolShellWord(const std::string& text);

// Ends the run with status 2 and "<tool>: <problem>" on standard error: throws
// the ToolMisuse that toolMain turns into them.
[[noreturn]] void toolMisuse(const std::string& problem);

// Returns the whole content of the file name; throws a RunFailure (status
// 1) naming the file and the reason when it cannot be read.
std::string toolRead(const std::string& name);

// Writes text as the whole content of the file name ("-": standard output);
// throws a RunFailure (status 1) naming the file and the reason unless all
// of it reached the file.
void toolWrite(const std::string& name, const std::string& text);
