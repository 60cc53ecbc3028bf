// pat2d-view: shows what the network did in a report of pat2d.
//   pat2d-view [--ascii] [--svg FILE] [REPORT]
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "network/network.h"
#include "patterns/patterns.h"
#include "view/view.h"

namespace {

const char* const usage =
    "usage: pat2d-view [--ascii] [--svg FILE] [REPORT]\n"
    "Shows each picture of a pat2d report as presented and as settled, what the\n"
    "settled picture is, and the network energy of both.\n"
    "  REPORT      the report to read (default: 0pattern.txt)\n"
    "  --svg FILE  also write the 24 pictures as one SVG image to FILE\n"
    "  --ascii     draw with '#' and '.' even on a UTF-8 terminal\n"
    "  --help      show this text\n";

[[noreturn]] void fail(int status, const std::string& message) {
    std::fprintf(stderr, "pat2d-view: %s\n", message.c_str());
    std::exit(status);
}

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

std::string readWhole(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        fail(1, "cannot read " + name + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        fail(1, "cannot read " + name + ": " + std::strerror(errno));
    }
    return text.str();
}

void writeWhole(const std::string& name, const std::string& text) {
    FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr) {
        fail(1, "cannot write " + name + ": " + std::strerror(errno));
    }
    std::fputs(text.c_str(), file);
    if (std::ferror(file) != 0 || std::fclose(file) != 0) {
        fail(1, "cannot write " + name + ": " + std::strerror(errno));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string reportFile = "0pattern.txt";
    std::string svgFile;
    bool haveReport = false;
    bool ascii = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--ascii") {
            ascii = true;
        } else if (arg == "--svg") {
            if (i + 1 == argc) {
                fail(2, "--svg needs a file name\n" + std::string(usage));
            }
            svgFile = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail(2, "unknown option " + arg + "\n" + usage);
        } else if (haveReport) {
            fail(2, "only one report can be shown\n" + std::string(usage));
        } else {
            reportFile = arg;
            haveReport = true;
        }
    }

    static ViewReport report;
    ViewFault fault;
    if (!viewParse(readWhole(reportFile), &report, &fault)) {
        fail(1, reportFile + ":" + std::to_string(fault.line) + ": expected " + fault.expected +
                    ", found " + fault.found);
    }

    NeuroElement element{};
    initialElement(&element);
    for (int p = 0; p < pictureCount; ++p) {
        patEncode(p);
    }
    patTrainNet(&element);

    if (!svgFile.empty()) {
        writeWhole(svgFile, viewSvg(report));
    }
    std::fputs(viewText(report, &element, !ascii && terminalIsUtf8()).c_str(), stdout);
    freeElement(&element);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
