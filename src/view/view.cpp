// pat2d-view: parsing and checking a report, judging each settled picture
// against the stored ones, and drawing the result as text or as SVG.
#include "view/view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "common/judge.h"
#include "plan/plan.h"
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

// Returns text with blanks after it up to width shown characters; longer text as it is.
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

// Returns an SVG text element at (x, y) with the given extra attributes.
std::string svgText(int x, int y, const std::string& text, const char* extra = "") {
    return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"" + extra + ">" +
           text + "</text>\n";
}

}  // namespace

void viewParse(const std::string& text, const std::string& name, ViewReport* report) {
    report->size = {0, 0};  // the first grid's
    report->cells = gridParse(text, name, 4, 4 * pictureMax, &report->size, true);
    const std::size_t cells = static_cast<std::size_t>(report->size.rows) *
                              static_cast<std::size_t>(report->size.columns);
    const auto grids = static_cast<int>(report->cells.size() / cells);
    if (grids % 4 != 0) {
        // Each picture gives four grids: clean and noisy, presented and settled.
        throw GridRefused(name, {grids * (report->size.rows + 1) + 1,
                                 "row 1 of grid " + std::to_string(grids + 1) +
                                     " (a report holds 4 grids a picture)",
                                 "the end of the file"});
    }
    report->pictures = grids / 4;
    report->stored.clear();
    for (int p = 0; p < report->pictures; ++p) {
        const int* clean = viewGrid(*report, 2 * p);
        // The stored pictures are the clean presentations: a partial cue's
        // unknown cells leave them unknown, and nothing could be judged.
        const int* unknown = std::find(clean, clean + cells, 0);
        if (unknown != clean + cells) {
            const auto at = static_cast<int>(unknown - clean);
            const int column = at % report->size.columns;
            throw GridRefused(name,
                              {2 * p * (report->size.rows + 1) + at / report->size.columns + 1,
                               "the clean presentation of picture " + std::to_string(p) +
                                   " with every cell known (the stored picture)",
                               "'.' in column " + std::to_string(column + 1)});
        }
        report->stored.insert(report->stored.end(), clean, clean + cells);
    }
}

const int* viewGrid(const ViewReport& report, int g) {
    return report.cells.data() + static_cast<std::size_t>(g) *
                                     static_cast<std::size_t>(report.size.rows) *
                                     static_cast<std::size_t>(report.size.columns);
}

void viewLearn(NeuroElement* element, const ViewReport& report) {
    PlanStore store;
    store.count = report.pictures;
    store.rows = report.size.rows;
    store.columns = report.size.columns;
    store.cells = report.stored.data();
    planApply(element, RunAnswers{}, store);  // pat2d's own answers: no noise, Hebb's rule
    progLearn(element);
}

int viewNearest(const ViewReport& report, const NeuroElement* element) {
    const int pictures = report.pictures;
    int nearest = 0;
    for (int n = pictures; n < 2 * pictures; ++n) {
        nearest += judgeNearestOwn(element, viewGrid(report, 2 * n + 1), n % pictures) ? 1 : 0;
    }
    return nearest;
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

// "restored k of K noisy pictures", or judged by the nearest picture "k of K
// noisy pictures ended nearest their own".
std::string restoredText(const ViewReport& report, const NeuroElement* element, bool nearest) {
    const std::string of = " of " + std::to_string(report.pictures) + " noisy picture" +
                           (report.pictures == 1 ? "" : "s");
    if (nearest) {
        return std::to_string(viewNearest(report, element)) + of + " ended nearest their own";
    }
    return "restored " + std::to_string(viewRestored(report, element)) + of;
}

// Blanks between a picture's clean pair and its noisy pair when they share lines.
constexpr std::size_t bandGap = 4;

// Blanks by which the lines after the first of a presentation's words hang:
// those of "clean 0: ".
constexpr std::size_t wordsHang = 9;

// Lines shown together as one column of the view, and the width it takes there.
struct Block {
    std::vector<std::string> lines;
    std::size_t width = 0;
};

// Adds line below the block's lines; it widens the block when counted.
void addLine(Block* block, const std::string& line, bool counted) {
    block->lines.push_back(line);
    if (counted) {
        block->width = std::max(block->width, shownWidth(line));
    }
}

// Adds the lines of below under the block's lines, widening it to below's width.
void addBlock(Block* block, const Block& below) {
    block->lines.insert(block->lines.end(), below.lines.begin(), below.lines.end());
    block->width = std::max(block->width, below.width);
}

// Returns the lines of left and right side by side, gap blanks apart, left's
// lines padded to its width.
Block beside(const Block& left, const Block& right, std::size_t gap) {
    Block both;
    both.width = left.width + gap + right.width;
    const std::size_t height = std::max(left.lines.size(), right.lines.size());
    for (std::size_t i = 0; i < height; ++i) {
        both.lines.push_back(padTo(i < left.lines.size() ? left.lines[i] : "", left.width + gap) +
                             (i < right.lines.size() ? right.lines[i] : ""));
    }
    return both;
}

// Returns a picture in its frame under its heading. The heading widens the
// block only when words count (a view of limited width): the unlimited view
// has always spaced its pictures by their frames alone.
Block pictureBlock(const int* cells, GridSize size, const char* heading, bool utf8,
                   bool wordsCount) {
    Block block;
    addLine(&block, heading, wordsCount);
    for (const std::string& line : drawPicture(cells, size, utf8)) {
        addLine(&block, line, true);
    }
    return block;
}

// Returns presentation n under its label: its presented picture beside its
// settled one, or above it (stacked).
Block pairBlock(const ViewReport& report, const NeuroElement* element, int n, bool utf8,
                bool wordsCount, bool stacked) {
    Block pair;
    addLine(&pair, judgeLabel(element, n), wordsCount);
    const Block presented =
        pictureBlock(viewGrid(report, 2 * n), report.size, "presented", utf8, wordsCount);
    const Block settled =
        pictureBlock(viewGrid(report, 2 * n + 1), report.size, "settled", utf8, wordsCount);
    if (stacked) {
        addBlock(&pair, presented);
        addBlock(&pair, settled);
    } else {
        addBlock(&pair, beside(presented, settled, 1));
    }
    return pair;
}

// Returns words broken at blanks into lines of at most width characters (0:
// one line), the first line lead blanks in and the others indent blanks; a
// word longer than a line takes a line of its own.
std::string wrapped(const std::string& words, std::size_t lead, std::size_t indent,
                    std::size_t width) {
    std::string text;
    std::string line(lead, ' ');
    bool lineHasWord = false;
    std::size_t from = 0;
    while (from < words.size()) {
        std::size_t to = words.find(' ', from);
        to = to == std::string::npos ? words.size() : to;
        const std::string word = words.substr(from, to - from);
        from = to + 1;
        if (word.empty()) {
            continue;
        }
        if (lineHasWord && width > 0 && shownWidth(line) + 1 + shownWidth(word) > width) {
            text += line + "\n";
            line.assign(indent, ' ');
            lineHasWord = false;
        }
        line += (lineHasWord ? " " : "") + word;
        lineHasWord = true;
    }
    return text + line + "\n";
}

// Returns the width of the longest blank-separated word of words.
std::size_t longestWord(const std::string& words) {
    std::size_t longest = 0;
    std::size_t from = 0;
    while (from <= words.size()) {
        std::size_t to = words.find(' ', from);
        to = to == std::string::npos ? words.size() : to;
        longest = std::max(longest, shownWidth(words.substr(from, to - from)));
        from = to + 1;
    }
    return longest;
}

// Returns the words under presentation n, broken to width (0: no limit): how
// far its presented picture lies from its stored picture, what the settled
// one is, and the energy of both.
std::string presentationWords(const ViewReport& report, const NeuroElement* element, int n,
                              std::size_t width, bool nearest) {
    const int p = n % report.pictures;
    const int cells = report.size.rows * report.size.columns;
    const int* presented = viewGrid(report, 2 * n);
    const int* settled = viewGrid(report, 2 * n + 1);
    const Verdict v = judgeVerdict(element, settled, p);
    const std::string verdict =
        judgeLabel(element, n) + ": presented differs from picture " + std::to_string(p) + " in " +
        judgeCells(judgeDistance(presented, judgePicture(element, p), cells)) + "; " +
        (nearest ? judgeNearestText(v, cells) : "settled into " + judgeVerdictText(v));
    const std::string energy = "energy " + std::to_string(judgeEnergy(element, presented)) +
                               " presented, " + std::to_string(judgeEnergy(element, settled)) +
                               " settled";
    // A line too narrow for the hang and the longest word starts every line at the edge.
    const std::size_t hang =
        width > 0 && wordsHang + longestWord(verdict + " " + energy) > width ? 0 : wordsHang;
    return wrapped(verdict, 0, hang, width) + wrapped(energy, hang, hang, width);
}

// How the view places a picture's two pairs: side by side, one pair a band,
// or one picture a line (each pair's presented picture above its settled one).
enum class Layout { pairsBeside, pairAlone, picturesStacked };

// Returns the layout with the most pictures a line whose lines (the words
// aside, which break) fit width: the pairs side by side without a limit.
Layout layoutFor(const ViewReport& report, const NeuroElement* element, bool utf8,
                 std::size_t width) {
    if (width == 0) {
        return Layout::pairsBeside;
    }
    // The last presentation has the widest label; every picture has the same frame.
    const Block pair = pairBlock(report, element, 2 * report.pictures - 1, utf8, true, false);
    if (2 * pair.width + bandGap <= width) {
        return Layout::pairsBeside;
    }
    return pair.width <= width ? Layout::pairAlone : Layout::picturesStacked;
}

}  // namespace

std::string viewText(const ViewReport& report, const NeuroElement* element, bool utf8,
                     std::size_t width, bool nearest) {
    const int pictures = report.pictures;
    const bool wordsCount = width > 0;
    const Layout layout = layoutFor(report, element, utf8, width);
    std::string text;
    auto addLines = [&text](const Block& block) {
        for (const std::string& line : block.lines) {
            text += line + "\n";
        }
    };
    // Stored picture p: its clean presentation first (on the left), then its noisy one.
    for (int p = 0; p < pictures; ++p) {
        const int shown[2] = {p, p + pictures};
        if (layout == Layout::pairsBeside) {
            addLines(beside(pairBlock(report, element, shown[0], utf8, wordsCount, false),
                            pairBlock(report, element, shown[1], utf8, wordsCount, false),
                            bandGap));
            text += presentationWords(report, element, shown[0], width, nearest) +
                    presentationWords(report, element, shown[1], width, nearest) + "\n";
            continue;
        }
        for (int n : shown) {
            addLines(
                pairBlock(report, element, n, utf8, wordsCount, layout == Layout::picturesStacked));
            text += presentationWords(report, element, n, width, nearest) + "\n";
        }
    }
    return text + wrapped(restoredText(report, element, nearest), 0, 0, width);
}

std::size_t viewWidth(const char* columns, int terminalColumns) {
    // Wider than the lines of any report (a band of four grids of neuronMax
    // cells in one row), so that a larger number changes nothing.
    constexpr std::size_t widthMost = 1000000;
    static_assert(widthMost > 4 * (static_cast<std::size_t>(neuronMax) + 3));
    if (columns != nullptr && *columns != '\0') {
        std::size_t value = 0;
        const char* ch = columns;
        for (; std::isdigit(static_cast<unsigned char>(*ch)) != 0; ++ch) {
            value = std::min(value * 10 + static_cast<std::size_t>(*ch - '0'), widthMost);
        }
        if (*ch == '\0' && value > 0) {
            return value;
        }
    }
    return terminalColumns > 0 ? static_cast<std::size_t>(terminalColumns) : 0;
}

std::string viewSvg(const ViewReport& report, const NeuroElement* element, bool nearest) {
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
    svg += svgText(margin, 24,
                   "pat2d: each picture as presented and as settled; " +
                       restoredText(report, element, nearest),
                   " font-size=\"14\" font-weight=\"bold\"");
    for (int n = 0; n < 2 * pictures; ++n) {
        const int p = n % pictures;
        const int x = margin + p % perLine * pairStride;
        const int y = top + ((n / pictures) * lines + p / perLine) * rowStride;
        const int* presented = viewGrid(report, 2 * n);
        const int* settled = viewGrid(report, 2 * n + 1);
        const Verdict v = judgeVerdict(element, settled, p);
        std::string verdict = "spurious";
        std::string near;
        if (nearest) {
            // "ended nearest picture 2, overlap 0.936" without its first word.
            verdict = judgeNearestText(v, cells).substr(6);
        } else if (v.kind == JudgeKind::stored) {
            verdict = v.picture == p ? "restored" : "became picture " + std::to_string(v.picture);
        } else if (v.kind == JudgeKind::inverse) {
            verdict = "inverse of " + std::to_string(v.picture);
        } else {
            near = judgeCells(v.distance) + " from " + (v.inverse ? "inv. " : "") +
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
        if (!near.empty()) {
            svg += svgText(x, y + 36 + pictureHeight + 44, near);
        }
    }
    svg += svgText(margin, height - 10,
                   "black: cell 1; red: a cell that differs from the stored picture "
                   "(dark: 1, light: 0)",
                   " fill=\"#4b5563\"");
    svg += "</svg>\n";
    return svg;
}
