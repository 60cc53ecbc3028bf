// pat2d-view: shows what the network did in a report of pat2d.
//   pat2d-view [--ascii] [--nearest] [--svg FILE] [REPORT]
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/tool.h"
#include "network/network.h"
#include "view/view.h"

namespace {

const char* const usage =
    "usage: pat2d-view [--ascii] [--nearest] [--svg FILE] [REPORT]\n"
    "Shows each picture of a pat2d report as presented and as settled, what the\n"
    "settled picture is, and the network energy of both under Hebb's rule. A report\n"
    "of pat2d-replay may hold K pictures of any size: 4K grids, the clean\n"
    "presentations' first, the stored pictures as presented.\n"
    "On a terminal, or with COLUMNS set, as many pictures go in a line as fit its\n"
    "width; to a file or a pipe, each picture's clean and noisy pairs share lines.\n"
    "  REPORT      the report to read (default: 0pattern.txt)\n"
    "  --svg FILE  also write every picture as one SVG image to FILE\n"
    "  --ascii     draw with '#' and '.' even on a UTF-8 terminal\n"
    "  --nearest   judge each settled picture by the stored picture, or inverse,\n"
    "              nearest it and the overlap with it, as for a report of recalls\n"
    "              at a temperature (pat2d-replay --temperature), which seldom end\n"
    "              exactly on a picture\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

// True when the locale's character set, as the environment names it, is UTF-8.
bool terminalIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            std::string set = value;
            for (char& ch : set) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            return set.find("utf-8") != std::string::npos || set.find("utf8") != std::string::npos;
        }
    }
    return false;
}

// Returns the width that the view fits: COLUMNS when set to a whole number
// above 0, else the width of the terminal on standard output, else 0 (none).
std::size_t outputWidth() {
    winsize size{};
    const int terminal = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    return viewWidth(std::getenv("COLUMNS"), terminal);
}

int viewMain(int argc, char** argv) {
    CLI::App app("pat2d-view", "pat2d-view");
    std::string reportFile = "0pattern.txt";
    std::string svgFile;
    bool ascii = false;
    bool nearest = false;
    app.add_option("REPORT", reportFile);
    app.add_option("--svg", svgFile)->type_name("FILE");
    app.add_flag("--ascii", ascii);
    app.add_flag("--nearest", nearest);
    toolParse(app, argc, argv, usage, "only one report can be shown; also given");

    ViewReport report;
    viewParse(toolRead(reportFile), reportFile, &report);

    // The network that the run trained: the report's clean pictures, the stored ones.
    NeuroElement element{};
    viewLearn(&element, report);

    if (!svgFile.empty()) {
        toolWrite(svgFile, viewSvg(report, &element, nearest));
    }
    const std::string text =
        viewText(report, &element, !ascii && terminalIsUtf8(), outputWidth(), nearest);
    freeElement(&element);
    toolWrite("-", text);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return toolMain("pat2d-view", argc, argv, viewMain); }
