// The learning rule and the update order that the tools let a person choose:
// their names on the command line, reading them, and where theory puts each
// rule's limit for a network of 250 neurons.
#pragma once

#include <string>
#include <vector>

#include "pat2d.h"

// A rule with its degree (2..8 for dense, else 2), and an update order.
struct RecallChoice {
    RecallRule rule = RecallRule::hebb;
    int degree = 2;
    UpdateOrder update = UpdateOrder::random;
};

// Reads a rule name: hebb, storkey, projection, dense:N (N from 2 to 8) or
// exp. Returns false, with *problem saying why, for anything else.
bool choiceReadRule(const std::string& text, RecallChoice* choice, std::string* problem);

// Reads an update order: random or sync. Returns false, with *problem set,
// for anything else.
bool choiceReadUpdate(const std::string& text, RecallChoice* choice, std::string* problem);

// Reads a comma-separated list of rules, or of update orders (update set),
// into *choices, in the order given; only the rule, or only the order, of
// each is set. Returns false, with *problem naming the item, for an empty
// or unknown item.
bool choiceReadList(const std::string& text, bool update, std::vector<RecallChoice>* choices,
                    std::string* problem);

// Returns the name of the choice's rule ("dense:3") or update order.
std::string choiceRuleName(const RecallChoice& choice);
const char* choiceUpdateName(UpdateOrder update);

// Whether the choice's rule can train a network of neurons: storkey and
// projection keep real neurons x neurons weights, for at most realNeuronMax
// neurons. If not, *problem says so, naming the network by what ("--size
// 80x80 has", "the pictures of p.txt have").
bool choiceFits(const RecallChoice& choice, int neurons, const std::string& what,
                std::string* problem);

// Makes the choice the one that the record's runs use.
void choiceApply(NeuroElement* element, const RecallChoice& choice);

// Where theory puts the rule's limit for a network of neurons (pat2d's
// 250), as a number of random pictures that the network still recalls; 0
// for exp, whose limit grows exponentially with the neurons and lies far
// beyond any load a tool tries.
double choiceLimit(const RecallChoice& choice, int neurons = cellCount);

// The words for that limit: "0.138 N = 34.5 pictures", ...
std::string choiceLimitText(const RecallChoice& choice, int neurons = cellCount);
