// Report: opens "0pattern.txt", appends one grid per call of utilOut and
// closes the file at the end of the run. Every write is checked, so a run
// that ends with status 0 has its whole report in the file.
#include "report/report.h"

#include <cerrno>

#include "run/run.h"

FILE* filePoint = nullptr;

void reportOpen() {
    filePoint = std::fopen(reportName, "w");
    if (filePoint == nullptr) {
        progFail("cannot open 0pattern.txt for writing", errno);
    }
}

char revertFunc(int* value) { return *value > 0 ? '1' : '0'; }

void utilOut(NeuroElement* element) {
    char grid[gridLength + 1];
    char* next = grid;
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            int value = element->state[r * columnCount + c];
            *next++ = revertFunc(&value);
        }
        *next++ = '\n';
    }
    *next++ = '\n';
    *next = '\0';
    std::fputs(grid, filePoint);
    if (std::ferror(filePoint) != 0) {
        progFail("cannot write 0pattern.txt", errno);
    }
}

void progFin(NeuroElement* /*element*/) {
    if (std::fclose(filePoint) != 0) {
        progFail("cannot write 0pattern.txt", errno);
    }
}
