// Rule and update order names, and the limits theory gives for them.
#include "common/choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// ln 250: the network's size in the limits of large networks.
double logNeurons(int neurons) { return std::log(static_cast<double>(neurons)); }

}  // namespace

bool choiceReadRule(const std::string& text, RecallChoice* choice, std::string* problem) {
    static const struct {
        const char* name;
        RecallRule rule;
    } plain[] = {{"hebb", RecallRule::hebb},
                 {"storkey", RecallRule::storkey},
                 {"projection", RecallRule::projection},
                 {"exp", RecallRule::exp}};
    for (const auto& named : plain) {
        if (text == named.name) {
            choice->rule = named.rule;
            choice->degree = RecallChoice{}.degree;
            return true;
        }
    }
    // dense:N with N of up to nine digits: its degree is the plan's to judge.
    const std::string dense = "dense:";
    const std::string degree = text.substr(std::min(text.size(), dense.size()));
    if (text.compare(0, dense.size(), dense) == 0 && !degree.empty() && degree.size() <= 9 &&
        degree[0] != '0' && degree.find_first_not_of("0123456789") == std::string::npos) {
        choice->rule = RecallRule::dense;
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
        start = end + 1;
    }
}

double choiceLimit(const RecallChoice& choice, int neurons) {
    const double n = neurons;
    switch (choice.rule) {
        case RecallRule::hebb:
            return 0.138 * n;
        case RecallRule::storkey:
            return n / std::sqrt(2 * logNeurons(neurons));
        case RecallRule::projection:
            return n;
        case RecallRule::dense: {
            double odd = 1;  // (2n - 3)!!
            for (int k = 2 * choice.degree - 3; k > 1; k -= 2) {
                odd *= k;
            }
            return std::pow(n, choice.degree - 1) / (2 * odd * logNeurons(neurons));
        }
        case RecallRule::exp:
            break;
    }
    return 0;
}

std::string choiceLimitText(const RecallChoice& choice, int neurons) {
    char text[160];
    const double limit = choiceLimit(choice, neurons);
    switch (choice.rule) {
        case RecallRule::hebb:
            std::snprintf(text, sizeof text,
                          "0.138 N = %.1f pictures recalled; N / (2 ln N) = %.1f all fixed", limit,
                          neurons / (2 * logNeurons(neurons)));
            break;
        case RecallRule::storkey:
            std::snprintf(text, sizeof text, "N / sqrt(2 ln N) = %.1f pictures", limit);
            break;
        case RecallRule::projection:
            std::snprintf(text, sizeof text,
                          "N = %.0f pictures fixed, with basins that shrink toward none as K "
                          "nears N",
                          limit);
            break;
        case RecallRule::dense:
            std::snprintf(text, sizeof text, "N^%d / (2 (%d)!! ln N) = %.0f pictures",
                          choice.degree - 1, 2 * choice.degree - 3, limit);
            break;
        case RecallRule::exp:
            std::snprintf(text, sizeof text,
                          "exponential in N: far beyond 2000 pictures, off the chart");
            break;
    }
    return text;
}
