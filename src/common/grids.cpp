// Reading grids: a text is split into lines and checked line by line against
// the grid form, and the first line that breaks it is named with what should
// have stood there.
#include "common/grids.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/failure.h"
#include "plan/fields.h"
#include "report/report.h"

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

// A short, printable account of a line that is not what it should be,
// whose cells are characters of allowed.
std::string describe(const std::string& line, const char* allowed = "01") {
    if (line.empty()) {
        return "an empty line";
    }
    for (std::size_t c = 0; c < line.size(); ++c) {
        if (std::strchr(allowed, line[c]) == nullptr || line[c] == '\0') {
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

// How a fault names the characters of a cell.
const char* cellWords(bool unknown) { return unknown ? "'0', '1' or '.'" : "'0' or '1'"; }

}  // namespace

namespace {

// Learns the size of the grids from the first one: its first line's length
// and the lines before the first empty one. Returns false, with *fault set,
// when the first line is no row of cells or the grid has too many.
bool learnSize(const std::vector<std::string>& lines, GridSize* size, GridFault* fault,
               bool unknown) {
    const std::string expected = std::string("row 1 of grid 1, characters ") + cellWords(unknown);
    const char* allowed = unknown ? "01." : "01";
    if (lines.empty()) {
        *fault = {1, expected, "the end of the file"};
        return false;
    }
    const std::string& first = lines[0];
    if (first.empty() || first.find_first_not_of(allowed) != std::string::npos) {
        *fault = {1, expected, describe(first, allowed)};
        return false;
    }
    std::size_t rows = 0;
    while (rows < lines.size() && !lines[rows].empty()) {
        ++rows;
    }
    const auto most = static_cast<std::size_t>(planRow(PlanField::size).high);
    if (rows * first.size() > most) {
        *fault = {
            1, "grids of at most " + std::to_string(most) + " cells",
            std::to_string(rows) + " lines of " + std::to_string(first.size()) + " characters"};
        return false;
    }
    *size = {static_cast<int>(rows), static_cast<int>(first.size())};
    return true;
}

}  // namespace

namespace {

// Parses as gridParse does; returns false, with *fault set, at the first
// line that breaks the form.
bool parse(const std::string& text, int least, int most, std::vector<int>* cells, GridFault* fault,
           GridSize* size, bool unknown) {
    const char* allowed = unknown ? "01." : "01";
    GridSize fixed;
    if (size == nullptr) {
        size = &fixed;
    }
    cells->clear();
    if (size->rows == 0 || size->columns == 0) {
        // The first grid, as far as a grid may reach, and the line after it.
        const auto most = static_cast<std::size_t>(planRow(PlanField::size).high);
        if (!learnSize(splitLines(text, most + 2), size, fault, unknown)) {
            return false;
        }
    }
    const int rows = size->rows;
    const auto columns = static_cast<std::size_t>(size->columns);
    const int gridLines = rows + 1;
    // Every line of most grids, and one more to tell whether the text ends there.
    const std::vector<std::string> lines =
        splitLines(text, static_cast<std::size_t>(most) * gridLines + 1);
    const std::string width = std::to_string(columns) + " characters " + cellWords(unknown);
    for (int g = 0; g < most; ++g) {
        if (g >= least && lines.size() == static_cast<std::size_t>(g) * gridLines) {
            return true;
        }
        // What line r of grid g should be, worked out for a fault only.
        auto expected = [g, rows, &width](int r) {
            std::string what = r < rows ? "row " + std::to_string(r + 1) : "the empty line";
            what += r < rows ? " of grid " : " that closes grid ";
            what += std::to_string(g + 1);
            if (r < rows) {
                what += ", ";
                what += width;
            }
            return what;
        };
        for (int r = 0; r <= rows; ++r) {
            const int number = g * gridLines + r + 1;
            if (number > static_cast<int>(lines.size())) {
                *fault = {number, expected(r), "the end of the file"};
                return false;
            }
            const std::string& line = lines[number - 1];
            const bool fits = r < rows ? line.size() == columns &&
                                             line.find_first_not_of(allowed) == std::string::npos
                                       : line.empty();
            if (!fits) {
                *fault = {number, expected(r), describe(line, allowed)};
                return false;
            }
            for (std::size_t c = 0; c < columns && r < rows; ++c) {
                cells->push_back(line[c] == '1' ? 1 : line[c] == '0' ? -1 : 0);
            }
        }
    }
    const std::size_t end = static_cast<std::size_t>(most) * gridLines;
    if (lines.size() > end) {
        *fault = {static_cast<int>(end) + 1,
                  "the end of the file after grid " + std::to_string(most),
                  describe(lines[end], allowed)};
        return false;
    }
    return true;
}

}  // namespace

std::vector<int> gridParse(const std::string& text, const std::string& name, int least, int most,
                           GridSize* size, bool unknown) {
    std::vector<int> cells;
    GridFault fault;
    if (!parse(text, least, most, &cells, &fault, size, unknown)) {
        throw GridRefused(name, fault);
    }
    return cells;
}

std::string gridText(const int* cells, int grids, GridSize size) {
    const std::size_t gridCells = static_cast<std::size_t>(size.rows) * size.columns;
    const auto columns = static_cast<std::size_t>(size.columns);
    std::string text;
    text.reserve(static_cast<std::size_t>(grids) * (gridCells + size.rows + 1));
    for (std::size_t i = 0; i < grids * gridCells; ++i) {
        int value = cells[i];
        text += value != 0 ? revertFunc(&value) : '.';  // the report's own rule for a cell
        if (i % columns == columns - 1) {
            text += '\n';
        }
        if (i % gridCells == gridCells - 1) {
            text += '\n';
        }
    }
    return text;
}

std::string gridFaultText(const std::string& name, const GridFault& fault) {
    return name + ":" + std::to_string(fault.line) + ": expected " + fault.expected + ", found " +
           fault.found;
}

GridRefused::GridRefused(const std::string& name, GridFault fault)
    : RunFailure(gridFaultText(name, fault)), fault_(std::move(fault)) {}
