// The learning rules, one row each: what a person calls a rule and what it
// takes, where its limits and theory's capacity lie, how its energy reads,
// and its operations on the record. The rows themselves are the rules' own
// files (network/rules/NAME.cpp), listed once in the table ruleRows
// (network/rules/table.cpp); everything that names, checks, shows or runs a
// rule reads it from its row, so that a new rule is its file and its row.
#pragma once

#include <string>

#include "pat2d.h"

struct RuleOps;  // the rule's operations on the record (network/rules.h)

// What a rule's weights and local fields are, as a host shows them.
enum class RuleNumbers {
    none,   // it has neither: its fields come from the pictures' overlaps
    whole,  // integers
    real,   // doubles
};

// What one trial of a rule costs beside its recall, in the units of the
// sweep's cost model: its training, and the fields of one loaded state.
struct RuleCost {
    double train;
    double fields;
};

// One learning rule.
struct RuleRow {
    const char* name;   // as a person writes it: "hebb"; a rule of degrees "dense:N"
    const char* about;  // a few words for lists of rules: "Storkey's incremental rule"
    int degreeLow;      // the degrees N that "name:N" takes, low to high; 0 and 0: none
    int degreeHigh;
    int neuronMost;         // the most neurons a network of this rule may have
    const char* keepsWhat;  // what holds it to them: "keeps real weights"
    // Why it recalls at no temperature above 0, or null where it does.
    const char* coldWhy;
    // Why it takes no unknown cells (a presented state of 0), or null where it does.
    const char* unknownWhy;
    // Where theory puts its limit for a network of neurons, as a number of
    // random pictures that it still recalls; 0 for one far beyond any load
    // a tool tries.
    double (*capacity)(int degree, int neurons);
    // The words for that limit: "0.138 N = 34.5 pictures recalled; ...".
    std::string (*capacityWords)(int degree, int neurons);
    int energyScale;  // units of an energy (Energy) that make one: 1, or 1000000 for millionths
    // The energy as a page writes its formula: "−½ Σ w(i,j) s(i) s(j)".
    std::string (*energyWords)(int degree);
    RuleNumbers numbers;  // its weights and fields, as hosts show them
    RuleCost (*cost)(double neurons, double pictures);  // the sweep's model of its work
    const RuleOps* ops;                                 // what it does to the record
    // Why it updates in the sync order alone, or null where it takes
    // either order; sync is then its default.
    const char* orderWhy = nullptr;
    // Its state is real: a step replaces the whole state (RuleOps::step),
    // read with {beta} and {steps}.
    bool realState = false;
};

// Every rule, in the order in which lists of rules name them.
extern const RuleRow* const ruleRows[];
extern const int ruleRowCount;

// Returns the row named name ("hebb", or "dense" for "dense:3"), or null.
const RuleRow* ruleNamed(const std::string& name);

// Returns every rule's name as a refusal lists them: "hebb, storkey,
// projection, dense:N with N from 2 to 8, or exp".
std::string ruleNames();

// Returns every rule as the tools' help lists them: "hebb (pat2d's, the
// default), storkey, projection, dense:N (N from 2 to 8) or exp".
std::string ruleList();

// Returns the same list as lines of a manual page, each name bold, without
// the last line's end.
std::string ruleListRoff();

// Returns, as lines of a manual page, which rules keep to fewer neurons
// than a network may have: ".B storkey\nand\n.B projection\ntake at most
// 4096 neurons.", without the last line's end; empty where none does.
std::string ruleLimitsRoff();
