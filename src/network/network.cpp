// Associative network: storage of the record, Hebbian training, and recall
// by updating one randomly drawn neuron at a time.
//
// Recall keeps every neuron's local field up to date instead of summing a
// weight row at each step: a step that changes nothing, nearly every step,
// costs one look-up. Once no neuron can change, the rest of the quiet run
// only has to take its values from the random source.
#include "network/network.h"

#include <cstdlib>

#include "report/report.h"
#include "run/run.h"

namespace {

int* allocCells(const char* what) {
    return static_cast<int*>(progAlloc(cellCount, sizeof(int), what));
}

// The state that neuron r's field calls for: -1 or +1, or its present state
// when the field equals the threshold.
int targetState(const NeuroElement* element, int r) {
    const int field = element->field[r];
    const int limit = element->threshold[r];
    if (field == limit) {
        return element->state[r];
    }
    return field < limit ? -1 : 1;
}

bool isUnstable(const NeuroElement* element, int r) {
    return targetState(element, r) != element->state[r];
}

}  // namespace

void initialElement(NeuroElement* element) {
    element->count = cellCount;
    element->state = allocCells("cannot allocate the neuron states");
    element->threshold = allocCells("cannot allocate the neuron thresholds");
    element->weight =
        static_cast<int**>(progAlloc(cellCount, sizeof(int*), "cannot allocate the weight table"));
    for (int i = 0; i < cellCount; ++i) {
        element->threshold[i] = 0;
        element->weight[i] = allocCells("cannot allocate a weight row");
    }
    element->field = allocCells("cannot allocate the local fields");
    element->unstable = 0;
    element->steps = 0;
}

void freeElement(NeuroElement* element) {
    for (int i = 0; i < cellCount; ++i) {
        std::free(element->weight[i]);
    }
    std::free(element->weight);
    std::free(element->field);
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

RecallWatch* recallWatch = nullptr;

void processPattern(NeuroElement* element, int* vector) {
    int readBack[cellCount];
    patInput(element, vector);
    if (recallWatch != nullptr) {
        recallWatch->presented(recallWatch->context, element);
    }
    processNeuro(element);
    if (recallWatch != nullptr) {
        recallWatch->settled(recallWatch->context, element);
    }
    patOutput(element, readBack);
}

void patInput(NeuroElement* element, int* vector) {
    for (int i = 0; i < element->count; ++i) {
        element->state[i] = vector[i];
    }
    processFields(element);
    utilOut(element);
}

void patOutput(NeuroElement* element, int* vector) {
    for (int i = 0; i < element->count; ++i) {
        vector[i] = element->state[i];
    }
    utilOut(element);
}

void processFields(NeuroElement* element) {
    element->unstable = 0;
    for (int i = 0; i < element->count; ++i) {
        const int* row = element->weight[i];
        int field = 0;
        for (int j = 0; j < element->count; ++j) {
            field += row[j] * element->state[j];
        }
        element->field[i] = field;
        element->unstable += isUnstable(element, i) ? 1 : 0;
    }
}

void processNeuro(NeuroElement* element) {
    const int quietRun = element->count * trainIter;
    long step = 0;        // steps made, the current one included
    long lastChange = 0;  // the last step that changed a neuron, 0 for none
    while (step - lastChange < quietRun) {
        if (element->unstable == 0) {
            // Nothing can change any more: the rest of the quiet run would
            // only draw neurons that keep their state.
            randSkip(quietRun - (step - lastChange));
            step = lastChange + quietRun;
            break;
        }
        ++step;
        const int r = randScan(0, element->count - 1);
        if (processPixData(element, r)) {
            lastChange = step;
            if (recallWatch != nullptr) {
                element->steps = step;
                recallWatch->changed(recallWatch->context, element, r);
            }
        }
    }
    element->steps = step;
}

bool processPixData(NeuroElement* element, int r) {
    const int target = targetState(element, r);
    const int change = target - element->state[r];
    if (change == 0) {
        return false;
    }
    element->state[r] = target;
    // Neuron r enters every field through its column of the weights.
    element->unstable = 0;
    for (int i = 0; i < element->count; ++i) {
        element->field[i] += element->weight[i][r] * change;
        element->unstable += isUnstable(element, i) ? 1 : 0;
    }
    return true;
}
