// pat2d's own shell: the program-wide variables of its one run and the
// console dialogue that sets them. The code beneath works on a record; the
// shell hands it these variables (run/main.cpp).
#include <iostream>

#include "pat2d.h"
#include "run/run.h"

int trainIter = 0;
int levelNoise = 0;
int inputStd[pictureCount * cellCount];
int inputTest[pictureCount * cellCount];
// pat2d draws from the C library's rand() and writes "0pattern.txt": the
// one run that asks for them.
const RunChoice runChoice = [] {
    RunChoice choice;
    choice.source = RandSource::library;
    choice.report = reportName;
    return choice;
}();
FILE* filePoint = nullptr;

void userSimdat() {
    if (!userDialog(std::cin, std::cout, &trainIter, &levelNoise)) {
        progFail("standard input ended before all three answers were given", 0);
    }
}
