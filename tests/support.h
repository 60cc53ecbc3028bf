// Shared helpers for the tests: a temporary folder, running the real pat2d
// executable in it, and the report that the stored pictures alone determine.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "plan/rule.h"

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed with its
// content when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "pat2d-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// The learning rule of that name, as the table has it; a test that names
// no rule of the table stops at once.
inline const RuleRow* namedRule(const char* name) {
    const RuleRow* rule = ruleNamed(name);
    if (rule == nullptr) {
        std::abort();
    }
    return rule;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The comma-separated fields of one line of CSV (no quoting: the tools' tables have none).
inline std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t at = line.find(','); at != std::string::npos; at = line.find(',', start)) {
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

struct RunResult {
    int status;       // exit status, or -1 when the process did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a pat2d executable in dir with input as its standard input (a file)
// and the given extra command-line words.
inline RunResult runProgram(const fs::path& exe, const fs::path& dir, const std::string& input,
                            const std::string& args = "") {
    writeFile(dir / ".stdin", input);
    std::string command = "cd '" + dir.string() + "' && '" + exe.string() + "' " + args +
                          " < .stdin > .stdout 2> .stderr";
    int raw = std::system(command.c_str());
    RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / ".stdout"),
                     readFile(dir / ".stderr")};
    fs::remove(dir / ".stdin");
    fs::remove(dir / ".stdout");
    fs::remove(dir / ".stderr");
    return result;
}

inline RunResult runPat2d(const TempDir& dir, const std::string& input,
                          const std::string& args = "") {
    return runProgram(PAT2D_EXE, dir.path(), input, args);
}

// Trains *element, zero-filled or trained before, at pat2d's size under rule
// (and degree) on pictures (cellCount cells each, back to back, which must
// outlive it), with no report.
inline void trainOn(NeuroElement* element, const RuleRow* rule, int degree,
                    const std::vector<int>& pictures) {
    element->answers.rule = rule;
    element->answers.degree = degree;
    element->choice.report = nullptr;
    element->choice.patternChosen = pictures.data();
    element->choice.patternCount = static_cast<int>(pictures.size()) / cellCount;
    patReserve(element);
    for (int p = 0; p < element->choice.patternCount; ++p) {
        patEncode(element, p);
    }
    if (element->state == nullptr) {
        initialElement(element);
    }
    patTrainNet(element);
}

// count random bipolar pictures of cellCount cells from seed, back to back.
inline std::vector<int> randomPictures(int count, unsigned seed) {
    std::srand(seed);
    std::vector<int> pictures(static_cast<std::size_t>(count) * cellCount);
    for (int& cell : pictures) {
        cell = std::rand() % 2 * 2 - 1;
    }
    return pictures;
}

// The grid of picture p as the stored table gives it: 25 rows and an empty line.
inline std::string storedGrid(int p) {
    std::string grid;
    for (int r = 0; r < rowCount; ++r) {
        grid += patternDefined[p][r] + "\n";
    }
    return grid + "\n";
}

// The grid of any bipolar vector of cellCount cells.
inline std::string vectorGrid(const int* vector) {
    std::string grid;
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            grid += vector[r * columnCount + c] > 0 ? '1' : '0';
        }
        grid += '\n';
    }
    return grid + "\n";
}

// The six stored pictures as a picture file.
inline std::string tablePictures() {
    std::string text;
    for (int p = 0; p < pictureCount; ++p) {
        text += storedGrid(p);
    }
    return text;
}

// The first half of every report: each clean picture presented and settled.
inline std::string cleanHalf() {
    std::string half;
    for (int p = 0; p < pictureCount; ++p) {
        half += storedGrid(p) + storedGrid(p);
    }
    return half;
}

inline const char* const promptLines[] = {
    "Enter number of pattern classification iterration (1~20000)\n",
    "Enter noise level (0~100)\n",
    "Enter noise process iterration (1~100) \n",
};

// The console output for a sequence of prompts given as digits, e.g. "1232".
inline std::string prompts(const std::string& order) {
    std::string out;
    for (char which : order) {
        out += promptLines[which - '1'];
    }
    return out;
}

// pat2d's own choices, as its shell makes them: the C library's rand() and
// "0pattern.txt" (a record's defaults are the tools' own source and no report).
inline RunChoice pat2dChoices() {
    RunChoice choice;
    choice.source = RandSource::library;
    choice.report = reportName;
    return choice;
}

// Gives element its storage, its pattern sets with the six stored pictures
// encoded, and the weights trained on them.
inline void trainStored(NeuroElement* element) {
    patReserve(element);
    for (int p = 0; p < pictureCount; ++p) {
        patEncode(element, p);
    }
    initialElement(element);
    patTrainNet(element);
}

// A test whose record holds the weights trained on the six stored pictures.
class TrainedTable : public ::testing::Test {
protected:
    void SetUp() override { trainStored(&element); }
    void TearDown() override { freeElement(&element); }

    NeuroElement element{};
};

// Checks a tool's refusal of its command line: status 2, nothing on standard
// output, one line "<tool>: ..." naming the problem, and no file left in dir.
inline void expectMisuse(const RunResult& run, const TempDir& dir, const std::string& tool,
                         const std::string& problem) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find(tool + ": "), 0u) << run.err;
    EXPECT_NE(run.err.find(problem), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no file written";
}
