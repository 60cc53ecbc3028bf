// The rules by name, as every host reads and lists them.
#include "plan/rule.h"

#include <cstring>

const RuleRow* ruleNamed(const std::string& name) {
    for (int k = 0; k < ruleRowCount; ++k) {
        if (name == ruleRows[k]->name) {
            return ruleRows[k];
        }
    }
    return nullptr;
}

std::string ruleNames() {
    std::string names;
    for (int k = 0; k < ruleRowCount; ++k) {
        const RuleRow& row = *ruleRows[k];
        names += k == 0 ? "" : k + 1 == ruleRowCount ? ", or " : ", ";
        names += row.name;
        if (row.degreeHigh > 0) {
            names += ":N with N from " + std::to_string(row.degreeLow) + " to " +
                     std::to_string(row.degreeHigh);
        }
    }
    return names;
}
