// The rules by name, as every host reads and lists them.
#include "plan/rule.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

namespace {

// What follows rule k in a list of all rules: ", ", " or ", or nothing.
const char* after(int k) {
    return k + 2 < ruleRowCount ? ", " : k + 1 < ruleRowCount ? " or " : "";
}

// The words beside a rule's name in a list: "(pat2d's, the default)" for
// pat2d's own, its degrees "(N from 2 to 8)", or none.
std::string beside(const RuleRow& row) {
    if (&row == &ruleHebb) {
        return "(pat2d's, the default)";
    }
    if (row.degreeHigh > 0) {
        return "(N from " + std::to_string(row.degreeLow) + " to " +
               std::to_string(row.degreeHigh) + ")";
    }
    return "";
}

}  // namespace

std::string ruleList() {
    std::string list;
    for (int k = 0; k < ruleRowCount; ++k) {
        const RuleRow& row = *ruleRows[k];
        const std::string words = beside(row);
        list += std::string(row.name) + (row.degreeHigh > 0 ? ":N" : "") +
                (words.empty() ? "" : " " + words) + after(k);
    }
    return list;
}

std::string ruleListRoff() {
    std::string roff;
    for (int k = 0; k < ruleRowCount; ++k) {
        const RuleRow& row = *ruleRows[k];
        const std::string words = beside(row);
        // What closes the item: a comma, "or" before the last, a full stop.
        const std::string close = k + 2 < ruleRowCount ? "," : k + 1 < ruleRowCount ? " or" : ".";
        const std::string name = row.degreeHigh > 0 ? ".BI " + std::string(row.name) + ": N"
                                                    : ".B " + std::string(row.name);
        if (!words.empty()) {
            roff += name;
            roff += "\n";
            roff += words;
            roff += close;
            roff += "\n";
        } else if (close == " or") {
            roff += name + "\nor\n";
        } else {
            roff += ".BR " + std::string(row.name) + " " + close + "\n";
        }
    }
    roff.pop_back();  // the last line's end: the page's own follows
    return roff;
}

std::string ruleLimitsRoff() {
    std::string roff;
    std::vector<int> said;  // the limits said so far
    for (int k = 0; k < ruleRowCount; ++k) {
        const int most = ruleRows[k]->neuronMost;
        if (most >= neuronMax || std::find(said.begin(), said.end(), most) != said.end()) {
            continue;
        }
        said.push_back(most);
        std::vector<const char*> names;
        for (int j = k; j < ruleRowCount; ++j) {
            if (ruleRows[j]->neuronMost == most) {
                names.push_back(ruleRows[j]->name);
            }
        }
        for (std::size_t n = 0; n < names.size(); ++n) {
            roff += std::string(".B ") + names[n] + "\n";
            roff += n + 2 < names.size() ? ",\n" : n + 1 < names.size() ? "and\n" : "";
        }
        roff += std::string(names.size() == 1 ? "takes" : "take") + " at most " +
                std::to_string(most) + " neurons.\n";
    }
    if (!roff.empty()) {
        roff.pop_back();  // the last line's end: the page's own follows
    }
    return roff;
}
