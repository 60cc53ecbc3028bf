// Rule and update order names, and the limits theory gives for them.
#include "common/choice.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int degreeMin = 2;
constexpr int degreeMax = 8;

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
            choice->degree = degreeMin;
            return true;
        }
    }
    const std::string dense = "dense:";
    if (text.compare(0, dense.size(), dense) == 0 && text.size() == dense.size() + 1 &&
        text.back() >= '0' + degreeMin && text.back() <= '0' + degreeMax) {
        choice->rule = RecallRule::dense;
        choice->degree = text.back() - '0';
        return true;
    }
    *problem = "'" + text +
               "' is not a rule: hebb, storkey, projection, dense:N with N from 2 to 8, or exp";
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

std::string choiceRuleName(const RecallChoice& choice) {
    switch (choice.rule) {
        case RecallRule::hebb:
            return "hebb";
        case RecallRule::storkey:
            return "storkey";
        case RecallRule::projection:
            return "projection";
        case RecallRule::dense:
            return "dense:" + std::to_string(choice.degree);
        case RecallRule::exp:
            break;
    }
    return "exp";
}

const char* choiceUpdateName(UpdateOrder update) {
    return update == UpdateOrder::sync ? "sync" : "random";
}

void choiceApply(NeuroElement* element, const RecallChoice& choice) {
    element->choice.rule = choice.rule;
    element->choice.degree = choice.degree;
    element->choice.update = choice.update;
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

bool choiceFits(const RecallChoice& choice, int neurons, const std::string& what,
                std::string* problem) {
    const bool real = choice.rule == RecallRule::storkey || choice.rule == RecallRule::projection;
    if (!real || neurons <= realNeuronMax) {
        return true;
    }
    *problem = "--rule " + choiceRuleName(choice) + " keeps real weights for at most " +
               std::to_string(realNeuronMax) + " neurons; " + what + " " + std::to_string(neurons);
    return false;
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
