// pat2d-view: parsing and checking a report, judging each settled picture
// against the stored ones, and drawing the result as text or as SVG.
#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "run/run.h"

namespace {

// A picture in a frame, as lines of text. With block characters two rows
// share a line (upper and lower half blocks); in ASCII each row has its own.
std::vector<std::string> drawPicture(const int* cells, GridSize size, bool utf8) {
    const int rows = size.rows;
    const int columns = size.columns;
    std::vector<std::string> lines;
    std::string bar;
    for (int c = 0; c < columns; ++c) {
        bar += utf8 ? "─" : "-";
    }
    lines.push_back((utf8 ? "┌" : "+") + bar + (utf8 ? "┐" : "+"));
    const int step = utf8 ? 2 : 1;
    for (int r = 0; r < rows; r += step) {
        std::string line = utf8 ? "│" : "|";
        for (int c = 0; c < columns; ++c) {
            const bool top = cells[r * columns + c] > 0;
            if (!utf8) {
                line += top ? '#' : '.';
                continue;
            }
            const bool bottom = r + 1 < rows && cells[(r + 1) * columns + c] > 0;
            line += top ? (bottom ? "█" : "▀") : (bottom ? "▄" : " ");
        }
        lines.push_back(line + (utf8 ? "│" : "|"));
    }
    lines.push_back((utf8 ? "└" : "+") + bar + (utf8 ? "┘" : "+"));
    return lines;
}

// Characters that a terminal shows, counting a UTF-8 sequence as one.
std::size_t shownWidth(const std::string& text) {
    std::size_t width = 0;
    for (char ch : text) {
        width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
    return width;
}

std::string padTo(std::string text, std::size_t width) {
    for (std::size_t shown = shownWidth(text); shown < width; ++shown) {
        text += ' ';
    }
    return text;
}

// One SVG picture at (x, y) with cells of the given size: black for '1',
// red where the cell differs from the stored picture it is compared with.
std::string svgPicture(const int* cells, const int* stored, GridSize grid, int x, int y, int size) {
    const int rowCount = grid.rows;
    const int columnCount = grid.columns;
    char buffer[200];
    std::string svg;
    std::snprintf(buffer, sizeof buffer,
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#fff\" "
                  "stroke=\"#9ca3af\"/>\n",
                  x - 1, y - 1, columnCount * size + 2, rowCount * size + 2);
    svg += buffer;
    const char* const fills[] = {nullptr, "#111827", "#f5b7b1", "#c0392b"};
    // 1: a cell of '1'; 2: a cell that differs from the stored picture.
    auto kind = [&](int i) { return (cells[i] > 0 ? 1 : 0) + (cells[i] != stored[i] ? 2 : 0); };
    for (int r = 0; r < rowCount; ++r) {
        int c = 0;
        while (c < columnCount) {
            const int k = kind(r * columnCount + c);
            int end = c + 1;
            while (end < columnCount && kind(r * columnCount + end) == k) {
                ++end;
            }
            if (fills[k] != nullptr) {
                std::snprintf(buffer, sizeof buffer,
                              "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                              x + c * size, y + r * size, (end - c) * size, size, fills[k]);
                svg += buffer;
            }
            c = end;
        }
    }
    return svg;
}

std::string svgText(int x, int y, const std::string& text, const char* extra = "") {
    return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"" + extra + ">" +
           text + "</text>\n";
}

}  // namespace

bool viewParse(const std::string& text, ViewReport* report, ViewFault* fault) {
    report->size = {0, 0};  // the first grid's
    if (!gridParse(text, 4, 4 * pictureMax, &report->cells, fault, &report->size)) {
        return false;
    }
    const std::size_t cells = static_cast<std::size_t>(report->size.rows) *
                              static_cast<std::size_t>(report->size.columns);
    const auto grids = static_cast<int>(report->cells.size() / cells);
    if (grids % 4 != 0) {
        // Each picture gives four grids: clean and noisy, presented and settled.
        *fault = {
            grids * (report->size.rows + 1) + 1,
            "row 1 of grid " + std::to_string(grids + 1) + " (a report holds 4 grids a picture)",
            "the end of the file"};
        return false;
    }
    report->pictures = grids / 4;
    report->stored.clear();
    for (int p = 0; p < report->pictures; ++p) {
        const int* clean = viewGrid(*report, 2 * p);
        report->stored.insert(report->stored.end(), clean, clean + cells);
    }
    return true;
}

const int* viewGrid(const ViewReport& report, int g) {
    return report.cells.data() + static_cast<std::size_t>(g) *
                                     static_cast<std::size_t>(report.size.rows) *
                                     static_cast<std::size_t>(report.size.columns);
}

void viewLearn(NeuroElement* element, const ViewReport& report) {
    gridUsePictures(element, report.stored, report.size);
    element->levelNoise = 0;
    element->choice.report = nullptr;
    element->choice.source = RandSource::own;
    progLearn(element);
}

int viewRestored(const ViewReport& report, const NeuroElement* element) {
    const int pictures = report.pictures;
    int restored = 0;
    for (int n = pictures; n < 2 * pictures; ++n) {
        const Verdict v = judgeVerdict(element, viewGrid(report, 2 * n + 1), n % pictures);
        restored += v.kind == JudgeKind::stored && v.picture == n % pictures ? 1 : 0;
    }
    return restored;
}

namespace {

// "restored k of K noisy pictures".
std::string restoredText(const ViewReport& report, const NeuroElement* element) {
    return "restored " + std::to_string(viewRestored(report, element)) + " of " +
           std::to_string(report.pictures) + " noisy picture" + (report.pictures == 1 ? "" : "s");
}

}  // namespace

std::string viewText(const ViewReport& report, const NeuroElement* element, bool utf8) {
    std::string text;
    const int pictures = report.pictures;
    const int cells = report.size.rows * report.size.columns;
    // Stored picture p: its clean presentation on the left, its noisy one on the right.
    for (int p = 0; p < pictures; ++p) {
        const int shown[2] = {p, p + pictures};
        std::vector<std::string> columns[4];
        for (int k = 0; k < 2; ++k) {
            columns[2 * k] = drawPicture(viewGrid(report, 2 * shown[k]), report.size, utf8);
            columns[2 * k + 1] = drawPicture(viewGrid(report, 2 * shown[k] + 1), report.size, utf8);
        }
        const std::size_t width = static_cast<std::size_t>(report.size.columns) + 2;
        text += padTo(judgeLabel(element, shown[0]), 2 * width + 5) +
                judgeLabel(element, shown[1]) + "\n";
        text += padTo("presented", width + 1) + padTo("settled", width + 4) +
                padTo("presented", width + 1) + "settled\n";
        for (std::size_t line = 0; line < columns[0].size(); ++line) {
            text += columns[0][line] + " " + columns[1][line] + "    " + columns[2][line] + " " +
                    columns[3][line] + "\n";
        }
        for (int n : shown) {
            const int* presented = viewGrid(report, 2 * n);
            const int* settled = viewGrid(report, 2 * n + 1);
            text += judgeLabel(element, n) + ": presented differs from picture " +
                    std::to_string(p) + " in " +
                    judgeCells(judgeDistance(presented, judgePicture(element, p), cells)) +
                    "; settled into " + judgeVerdictText(judgeVerdict(element, settled, p)) + "\n";
            text += "         energy " + std::to_string(judgeEnergy(element, presented)) +
                    " presented, " + std::to_string(judgeEnergy(element, settled)) + " settled\n";
        }
        text += "\n";
    }
    return text + restoredText(report, element) + "\n";
}

std::string viewSvg(const ViewReport& report, const NeuroElement* element) {
    // Cells of 6 px, smaller for large pictures; six pairs a line at most,
    // the clean presentations' lines above the noisy ones'.
    const int pictures = report.pictures;
    const int cells = report.size.rows * report.size.columns;
    const int cell =
        std::max(1, std::min(6, 160 / std::max(report.size.rows, report.size.columns)));
    const int pictureWidth = report.size.columns * cell;
    const int pictureHeight = report.size.rows * cell;
    constexpr int margin = 20;
    constexpr int pairGap = 10;
    const int pairWidth = std::max(2 * pictureWidth + pairGap, 130);  // room for the words below
    const int pairStride = pairWidth + 28;
    const int rowStride = pictureHeight + 92;
    const int perLine = std::min(pictures, pictureCount);
    const int lines = (pictures + perLine - 1) / perLine;  // of each half
    const int width = 2 * margin + perLine * pairStride - 28;
    constexpr int top = 44;
    const int height = top + 2 * lines * rowStride + 24;

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
           " " + std::to_string(height) + "\" font-family=\"DejaVu Sans Mono, monospace\" " +
           "font-size=\"11\" fill=\"#111827\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#f9fafb\"/>\n";
    svg +=
        svgText(margin, 24,
                "pat2d: each picture as presented and as settled; " + restoredText(report, element),
                " font-size=\"14\" font-weight=\"bold\"");
    for (int n = 0; n < 2 * pictures; ++n) {
        const int p = n % pictures;
        const int x = margin + p % perLine * pairStride;
        const int y = top + ((n / pictures) * lines + p / perLine) * rowStride;
        const int* presented = viewGrid(report, 2 * n);
        const int* settled = viewGrid(report, 2 * n + 1);
        const Verdict v = judgeVerdict(element, settled, p);
        std::string verdict = "spurious";
        std::string nearest;
        if (v.kind == JudgeKind::stored) {
            verdict = v.picture == p ? "restored" : "became picture " + std::to_string(v.picture);
        } else if (v.kind == JudgeKind::inverse) {
            verdict = "inverse of " + std::to_string(v.picture);
        } else {
            nearest = judgeCells(v.distance) + " from " + (v.inverse ? "inv. " : "") +
                      std::to_string(v.picture);
        }
        svg += svgText(x, y + 14, judgeLabel(element, n), " font-weight=\"bold\"");
        svg += svgText(x, y + 28, "presented");
        svg += svgText(x + pictureWidth + pairGap, y + 28, "settled");
        svg += svgPicture(presented, judgePicture(element, p), report.size, x, y + 36, cell);
        svg += svgPicture(settled, judgePicture(element, p), report.size,
                          x + pictureWidth + pairGap, y + 36, cell);
        svg += svgText(
            x, y + 36 + pictureHeight + 16,
            std::to_string(judgeDistance(presented, judgePicture(element, p), cells)) + " damaged");
        svg += svgText(x, y + 36 + pictureHeight + 30, verdict);
        if (!nearest.empty()) {
            svg += svgText(x, y + 36 + pictureHeight + 44, nearest);
        }
    }
    svg += svgText(margin, height - 10,
                   "black: cell 1; red: a cell that differs from the stored picture "
                   "(dark: 1, light: 0)",
                   " fill=\"#4b5563\"");
    svg += "</svg>\n";
    return svg;
}
