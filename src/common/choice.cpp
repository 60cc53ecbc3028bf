// Rule and update order names, and the limits theory gives for them.
#include "common/choice.h"

// Turns the text of a rule, an update order or a comma-separated list of either into RecallChoice
// values, and looks up a rule's theoretical limit through its table row. The list reader hands
// each item to one of the two single readers, which set only their own part of the choice and
// leave it untouched when they refuse.
bool choiceReadRule(const std::string& text, RecallChoice* choice, std::string* problem) {
    // A plain name, or NAME:N for a rule of degrees with N of up to nine
    // digits: whether N is a degree the rule takes is the plan's to judge.
    const std::size_t colon = text.find(':');
    // Without a colon, substr(0, npos) takes the whole text as the name.
    const RuleRow* rule = ruleNamed(text.substr(0, colon));
    if (rule != nullptr && colon == std::string::npos && rule->degreeHigh == 0) {
        choice->rule = rule;
        choice->degree = RecallChoice{}.degree;
        return true;
    }
    const std::string degree = colon == std::string::npos ? "" : text.substr(colon + 1);
    // Nine digits reach at most 999999999, which fits an int, so stoi cannot overflow. A leading
    // zero is refused, and with it a degree of 0.
    if (rule != nullptr && rule->degreeHigh > 0 && !degree.empty() && degree.size() <= 9 &&
        degree[0] != '0' && degree.find_first_not_of("0123456789") == std::string::npos) {
        choice->rule = rule;
        choice->degree = std::stoi(degree);
        return true;
    }
    *problem = planNoRule(text);
    return false;
}

bool choiceReadUpdate(const std::string& text, RecallChoice* choice, std::string* problem) {
    if (text == "random" || text == "sync") {
        choice->update = text == "sync" ? UpdateOrder::sync : UpdateOrder::random;
        return true;
    }
    *problem = "'" + text + "' is not an update order: random or sync";
    return false;
}

bool choiceReadList(const std::string& text, bool update, std::vector<RecallChoice>* choices,
                    std::string* problem) {
    choices->clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(',', start);
        const std::string item =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A fresh choice for each item keeps the defaults in whichever part is not read.
        RecallChoice choice;
        if (item.empty()) {
            *problem = "an empty item in '" + text + "'";
            return false;
        }
        if (!(update ? choiceReadUpdate(item, &choice, problem)
                     : choiceReadRule(item, &choice, problem))) {
            return false;
        }
        choices->push_back(choice);
        if (end == std::string::npos) {
            return true;
        }
        // After a trailing comma, start equals the text's length, so the next item is empty and
        // refused: "hebb," fails.
        start = end + 1;
    }
}

double choiceLimit(const RecallChoice& choice, int neurons) {
    return choice.rule->capacity(choice.degree, neurons);
}

std::string choiceLimitText(const RecallChoice& choice, int neurons) {
    return choice.rule->capacityWords(choice.degree, neurons);
}
