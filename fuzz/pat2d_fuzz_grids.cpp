// Feeds arbitrary bytes to the grid parser that reads reports and picture
// files, and checks its contract: an accepted text holds between least and
// most grids and is exactly those grids written back; a refused text names a
// line that exists or the first one missing, says what was expected, and
// describes what was found in printable characters on one line.
// The first byte picks the bounds: a report's 24 grids, or 1 to 250 pictures.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/grids.h"
#include "pat2d.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool printableLine(const std::string& text) {
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code < 32 || code >= 127) {
            return false;
        }
    }
    return !text.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool report = (data[0] & 1) == 0;
    const int least = report ? 24 : 1;
    const int most = report ? 24 : pictureMax;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<int> cells;
    GridFault fault{};
    bool accepted = true;
    try {
        cells = gridParse(text, "t", least, most);
    } catch (const GridRefused& refused) {
        accepted = false;
        fault = refused.fault();
    }
    if (accepted) {
        check(cells.size() % cellCount == 0);
        const auto grids = static_cast<int>(cells.size() / cellCount);
        check(grids >= least && grids <= most);
        std::string written;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            check(cells[i] == 1 || cells[i] == -1);
            written += cells[i] > 0 ? '1' : '0';
            if (i % columnCount == columnCount - 1) {
                written += '\n';
            }
            if (i % cellCount == cellCount - 1) {
                written += '\n';
            }
        }
        check(written == text);
        check(gridText(cells.data(), grids) == text);
        return 0;
    }
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        ++lines;
        if (text.find('\n', at) == std::string::npos) {
            break;
        }
    }
    check(fault.line >= 1 && static_cast<std::size_t>(fault.line) <= lines + 1);
    check(printableLine(fault.expected));
    check(printableLine(fault.found));
    return 0;
}
