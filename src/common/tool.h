// What every tool does alike: its name in messages, parsing its arguments
// with CLI11 into one-line complaints, and reading and writing whole files
// through the one failure path, progFail.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// Runs a tool: names it in every failure message, then returns what body
// returns. An exception that escapes body (storage running out, say) ends the
// run through progFail with status 1.
int toolMain(const char* name, int argc, char** argv, int (*body)(int, char**));

// Parses the command line. --help prints usage, and --version the tool's
// name and the project's version, to standard output and ends with status
// 0; anything wrong ends with one line "<tool>: <problem>" on standard error
// and status 2. Words that no option or operand takes are reported as
// unknown options when they begin with '-', else with extraWords.
void toolParse(CLI::App& app, int argc, char** argv, const char* usage, const char* extraWords);

// Returns a validator that accepts a decimal whole number from low to high:
// an optional sign and digits only, leading zeros meaning nothing. Give it
// options kept as strings, and convert them with toolNumber: CLI11's own
// conversion would read 010 as octal and 0x10 as hex.
CLI::Validator toolWhole(long long low, long long high);

// Reads text as a decimal whole number from low to high into *value, as
// toolWhole accepts it. Returns false, with *problem saying why, otherwise.
bool toolParseWhole(const std::string& text, long long low, long long high, long long* value,
                    std::string* problem);

// Reads text as a network's size "RxC" (as 28x28): R rows and C columns,
// each a decimal whole number from 1, R * C at most neuronMax. Returns
// false, with *problem saying why, otherwise.
bool toolParseSize(const std::string& text, int* rows, int* columns, std::string* problem);

// Returns a validator that accepts what toolParseSize reads.
CLI::Validator toolSize();

// Returns the value of a decimal whole number that toolWhole accepted.
long long toolNumber(const std::string& text);

// Returns problem as one printable line: a newline becomes a blank, any
// other control character a '?'; what was given may be quoted in it.
std::string toolLine(const std::string& problem);

// Returns text as one word for a POSIX shell: as it stands when it is
// letters, digits and _ . : , - / only, else in single quotes.
std::string toolShellWord(const std::string& text);

// Ends the run with status 2 and "<tool>: <problem>" on standard error.
[[noreturn]] void toolMisuse(const std::string& problem);

// Returns the whole content of the file name; ends the run with status 1,
// naming the file and the reason, when it cannot be read.
std::string toolRead(const std::string& name);

// Writes text as the whole content of the file name ("-": standard output);
// ends the run with status 1, naming the file and the reason, unless all of it
// reached the file.
void toolWrite(const std::string& name, const std::string& text);
