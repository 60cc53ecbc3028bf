// Reading grids: a text is split into lines and checked line by line against
// the grid form, and the first line that breaks it is named with what should
// have stood there.
#include "common/grids.h"

#include <cstdio>

#include "common/tool.h"
#include "report/report.h"
#include "run/run.h"

namespace {

// The first limit lines of text, without their line ends; a last line
// without one counts. A huge text costs no more than the lines looked at.
std::vector<std::string> splitLines(const std::string& text, std::size_t limit) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size() && lines.size() < limit) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A short, printable account of a line that is not what it should be.
std::string describe(const std::string& line) {
    if (line.empty()) {
        return "an empty line";
    }
    for (std::size_t c = 0; c < line.size(); ++c) {
        if (line[c] != '0' && line[c] != '1') {
            char what[64];
            const auto code = static_cast<unsigned char>(line[c]);
            if (code >= 32 && code < 127) {
                std::snprintf(what, sizeof what, "'%c' in column %zu", line[c], c + 1);
            } else {
                std::snprintf(what, sizeof what, "byte 0x%02x in column %zu", code, c + 1);
            }
            return what;
        }
    }
    return std::to_string(line.size()) + " characters";
}

}  // namespace

bool gridParse(const std::string& text, int least, int most, std::vector<int>* cells,
               GridFault* fault) {
    constexpr int gridLines = rowCount + 1;
    // Every line of most grids, and one more to tell whether the text ends there.
    const std::vector<std::string> lines =
        splitLines(text, static_cast<std::size_t>(most) * gridLines + 1);
    cells->clear();
    for (int g = 0; g < most; ++g) {
        if (g >= least && lines.size() == static_cast<std::size_t>(g) * gridLines) {
            return true;
        }
        const std::string grid = " of grid " + std::to_string(g + 1);
        for (int r = 0; r <= rowCount; ++r) {
            const int number = g * gridLines + r + 1;
            const std::string expected =
                r < rowCount ? "row " + std::to_string(r + 1) + grid + ", 10 characters '0' or '1'"
                             : "the empty line that closes grid " + std::to_string(g + 1);
            if (number > static_cast<int>(lines.size())) {
                *fault = {number, expected, "the end of the file"};
                return false;
            }
            const std::string& line = lines[number - 1];
            const bool fits = r < rowCount ? line.size() == columnCount &&
                                                 line.find_first_not_of("01") == std::string::npos
                                           : line.empty();
            if (!fits) {
                *fault = {number, expected, describe(line)};
                return false;
            }
            for (int c = 0; c < columnCount && r < rowCount; ++c) {
                cells->push_back(line[c] == '1' ? 1 : -1);
            }
        }
    }
    const std::size_t end = static_cast<std::size_t>(most) * gridLines;
    if (lines.size() > end) {
        *fault = {static_cast<int>(end) + 1,
                  "the end of the file after grid " + std::to_string(most), describe(lines[end])};
        return false;
    }
    return true;
}

std::string gridText(const int* cells, int grids) {
    std::string text;
    text.reserve(static_cast<std::size_t>(grids) * (rowCount * (columnCount + 1) + 1));
    for (int i = 0; i < grids * cellCount; ++i) {
        int value = cells[i];
        text += revertFunc(&value);  // the report's own rule for a cell
        if (i % columnCount == columnCount - 1) {
            text += '\n';
        }
        if (i % cellCount == cellCount - 1) {
            text += '\n';
        }
    }
    return text;
}

std::string gridFaultText(const std::string& name, const GridFault& fault) {
    return name + ":" + std::to_string(fault.line) + ": expected " + fault.expected + ", found " +
           fault.found;
}

std::vector<int> gridRead(const std::string& name, int least, int most) {
    std::vector<int> cells;
    GridFault fault;
    if (!gridParse(toolRead(name), least, most, &cells, &fault)) {
        progFail(gridFaultText(name, fault).c_str(), 0);
    }
    return cells;
}

void gridChoosePictures(NeuroElement* element, std::vector<int>* pictures, const std::string& name,
                        int randomCount) {
    RunChoice& choice = element->choice;
    choice.patternChosen = nullptr;
    choice.patternCount = randomCount > 0 ? randomCount : pictureCount;
    choice.patternRandom = randomCount > 0 && name.empty();
    if (!name.empty()) {
        *pictures = gridRead(name, 1, pictureMax);
        choice.patternCount = static_cast<int>(pictures->size()) / cellCount;
        choice.patternChosen = pictures->data();
    }
}
