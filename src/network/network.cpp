// Associative network: storage of the record, Hebbian training, and recall
// by updating one randomly drawn neuron at a time.
#include "network/network.h"

#include <cstdlib>

#include "report/report.h"
#include "run/run.h"

namespace {

int* allocCells(const char* what) {
    return static_cast<int*>(progAlloc(cellCount, sizeof(int), what));
}

}  // namespace

void initialElement(NeuroElement* element) {
    element->count = cellCount;
    element->state = allocCells("cannot allocate the neuron states");
    element->threshold = allocCells("cannot allocate the neuron thresholds");
    element->weight = static_cast<int**>(
        progAlloc(cellCount, sizeof(int*), "cannot allocate the weight table"));
    for (int i = 0; i < cellCount; ++i) {
        element->threshold[i] = 0;
        element->weight[i] = allocCells("cannot allocate a weight row");
    }
}

void freeElement(NeuroElement* element) {
    for (int i = 0; i < cellCount; ++i) {
        std::free(element->weight[i]);
    }
    std::free(element->weight);
    std::free(element->threshold);
    std::free(element->state);
}

void patTrainNet(NeuroElement* element) {
    for (int i = 0; i < element->count; ++i) {
        for (int j = 0; j < element->count; ++j) {
            int sum = 0;
            if (i != j) {
                for (int p = 0; p < pictureCount; ++p) {
                    sum += inputStd[p * cellCount + i] * inputStd[p * cellCount + j];
                }
            }
            element->weight[i][j] = sum;
        }
    }
}

void processPattern(NeuroElement* element, int* vector) {
    int readBack[cellCount];
    patInput(element, vector);
    processNeuro(element);
    patOutput(element, readBack);
}

void patInput(NeuroElement* element, int* vector) {
    for (int i = 0; i < element->count; ++i) {
        element->state[i] = vector[i];
    }
    utilOut(element);
}

void patOutput(NeuroElement* element, int* vector) {
    for (int i = 0; i < element->count; ++i) {
        vector[i] = element->state[i];
    }
    utilOut(element);
}

void processNeuro(NeuroElement* element) {
    const int quietRun = element->count * trainIter;
    int quietSteps = 0;  // steps since the last one that changed a neuron
    while (quietSteps < quietRun) {
        int r = randScan(0, element->count - 1);
        if (processPixData(element, r)) {
            quietSteps = 0;
        } else {
            ++quietSteps;
        }
    }
}

bool processPixData(NeuroElement* element, int r) {
    const int* row = element->weight[r];
    int field = 0;
    for (int i = 0; i < element->count; ++i) {
        field += row[i] * element->state[i];
    }
    const int limit = element->threshold[r];
    if (field == limit) {
        return false;
    }
    const int target = field < limit ? -1 : 1;
    if (element->state[r] == target) {
        return false;
    }
    element->state[r] = target;
    return true;
}
