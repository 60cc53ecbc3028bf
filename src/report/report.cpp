// Report: opens "0pattern.txt" (or the file a tool names instead), appends one
// grid per call of utilOut and closes the file at the end of the run. Every
// write is checked, so a run that ends with status 0 has its whole report in
// the file. A tool that wants no report sets choice.report to null; the grids
// then go nowhere.
#include "report/report.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

#include "base/failure.h"

namespace {

// Ends the run naming the report: "<before><file name><after>: <reason>".
[[noreturn]] void reportFail(const NeuroElement* element, const char* before, const char* after,
                             int error) {
    const char* name = element->choice.report != nullptr ? element->choice.report : "the report";
    progFail(before + std::string(name) + after, error);
}

}  // namespace

void reportOpen(NeuroElement* element) {
    if (element->choice.reportStream != nullptr) {
        element->filePoint = element->choice.reportStream;
        return;
    }
    if (element->choice.report == nullptr) {
        return;
    }
    element->filePoint = std::fopen(element->choice.report, "w");
    if (element->filePoint == nullptr) {
        reportFail(element, "cannot open ", " for writing", errno);
    }
}

char revertFunc(int* value) { return *value > 0 ? '1' : '0'; }

void utilOut(NeuroElement* element) {
    if (element->filePoint == nullptr) {
        return;
    }
    // rows lines of columns cells, then an empty line, written through a
    // buffer on the stack: a report takes no storage of its own.
    char buffer[4096];
    std::size_t used = 0;
    const auto put = [&](char c) {
        if (used == sizeof buffer) {
            std::fwrite(buffer, 1, used, element->filePoint);
            used = 0;
        }
        buffer[used++] = c;
    };
    for (int r = 0; r < element->rows; ++r) {
        for (int c = 0; c < element->columns; ++c) {
            int value = element->state[r * element->columns + c];
            put(value != 0 ? revertFunc(&value) : '.');  // '.': a partial cue's unknown cell
        }
        put('\n');
    }
    put('\n');
    std::fwrite(buffer, 1, used, element->filePoint);
    if (std::ferror(element->filePoint) != 0) {
        reportFail(element, "cannot write ", "", errno);
    }
}

void progFin(NeuroElement* element) {
    if (element->filePoint == nullptr) {
        return;
    }
    FILE* file = element->filePoint;
    element->filePoint = nullptr;
    if (std::fclose(file) != 0) {
        reportFail(element, "cannot write ", "", errno);
    }
}

void reportAbandon(NeuroElement* element) {
    if (element->filePoint != nullptr) {
        std::fclose(element->filePoint);
        element->filePoint = nullptr;
    }
}
