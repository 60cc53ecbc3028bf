// The learning rule and the update order that the tools let a person choose:
// reading their names, and where theory puts each rule's limit.
#pragma once

#include <string>
#include <vector>

#include "pat2d.h"
#include "plan/plan.h"

// Reads a rule name: hebb, storkey, projection, dense:N (N a whole number)
// or exp; whether N is a degree the rule takes is the plan's check. Returns
// false, with *problem saying why, for anything else.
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

// Where theory puts the rule's limit for a network of neurons (pat2d's
// 250), as a number of random pictures that the network still recalls; 0
// for exp, whose limit grows exponentially with the neurons and lies far
// beyond any load a tool tries.
double choiceLimit(const RecallChoice& choice, int neurons = cellCount);

// The words for that limit: "0.138 N = 34.5 pictures", ...
std::string choiceLimitText(const RecallChoice& choice, int neurons = cellCount);
