// What every tool does alike: its name in messages, parsing its arguments
// with CLI11 into one-line complaints, the fields of its plan as options
// from the table of fields, and reading and writing whole files through the
// one failure path.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/grids.h"
#include "plan/plan.h"

// What a tool throws for a command line it refuses: the line after its name.
class ToolMisuse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs a tool and returns what body returns; the one place where a tool's
// run ends otherwise. A refused command line (ToolMisuse, or a plan refused,
// in the words of host) ends it with status 2, anything that failed (a
// RunFailure, storage running out) with status 1, each with one line
// "<name>: <what>" on standard error.
int toolMain(const char* name, int argc, char** argv, int (*body)(int, char**),
             PlanHost host = PlanHost::plain);

// Parses the command line. --help prints usage (its {field.range} and
// {field.default} markers filled in from the table of fields), and
// --version the tool's name and the project's version, to standard output
// and ends with status 0; anything wrong ends with one line "<tool>:
// <problem>" on standard error and status 2. Words that no option or
// operand takes are reported as unknown options when they begin with '-',
// else with extraWords.
void toolParse(CLI::App& app, int argc, char** argv, const char* usage, const char* extraWords);

// The texts that a tool's command line gave for the fields of its plan, by
// PlanField, as typed: a list's text for a fault in one of its values.
struct ToolTexts {
    std::string text[planFieldCount];
};

// Adds to app an option for every field that host reads (a row's key for
// it: "--seed", or an operand "ITERATIONS"; required where every run asks
// for the field), whose values are read into *plan as they are parsed, and their
// texts into *texts; a value of the wrong form ends the run as a refused
// plan does.
void toolFields(CLI::App& app, PlanHost host, RunPlan* plan, ToolTexts* texts);
void toolFields(CLI::App& app, PlanHost host, SweepPlan* plan, ToolTexts* texts);

// Returns the plan checked (planCheck); a fault in one value of a list
// given as text ends the run with that text quoted: "... in '0:200'".
RunChecked toolChecked(const RunPlan& plan, PlanHost host, const ToolTexts& texts);
SweepChecked toolChecked(const SweepPlan& plan, PlanHost host, const ToolTexts& texts);

// Checks what can be checked of a plan before its picture file is read,
// and reads the file into the plan's pictures (their size its own).
void toolPictures(RunPlan* plan, PlanHost host, const ToolTexts& texts);
void toolPictures(SweepPlan* plan, PlanHost host, const ToolTexts& texts);

// Returns a validator that accepts a decimal whole number from low to high,
// for an option of the tool's own (--jobs) that no plan holds.
CLI::Validator toolWhole(long long low, long long high);

// Returns the value of a decimal whole number that toolWhole accepted.
std::int64_t toolNumber(const std::string& text);

// Returns problem as one printable line: a newline becomes a blank, any
// other control character a '?'; what was given may be quoted in it.
std::string toolLine(const std::string& problem);

// Ends the run with status 2 and "<tool>: <problem>" on standard error: throws
// the ToolMisuse that toolMain turns into them.
[[noreturn]] void toolMisuse(const std::string& problem);

// Returns the whole content of the file name; throws a RunFailure (status
// 1) naming the file and the reason when it cannot be read.
std::string toolRead(const std::string& name);

// Reads file name as least to most grids (of *size as gridParse takes it)
// and returns their cells; throws a RunFailure (status 1) naming the file
// and the reason, or the line that breaks the form (GridRefused).
std::vector<int> toolGrids(const std::string& name, int least, int most, GridSize* size = nullptr);

// Writes text as the whole content of the file name ("-": standard output);
// throws a RunFailure (status 1) naming the file and the reason unless all
// of it reached the file.
void toolWrite(const std::string& name, const std::string& text);
