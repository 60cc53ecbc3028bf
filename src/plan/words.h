// Reading a host's values into a plan: whole and real numbers, sizes, lists,
// seeds and names as people type them, or as a host holds them already
// (Python's and the page's numbers). Only the form is read here; whether a
// value is within its limits is the check's (plan/plan.h), made once for
// every host. A value of another form throws PlanRefused, its sentence
// naming the field: "{iterations}: 'ten' is not a whole number (1 to 20000)".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan/plan.h"

// A value as a host has it: its text as typed, a whole or a real number,
// or a sequence of values (a list, seeds FIRST and LAST, a size's rows and
// columns, names).
struct PlanValue {
    enum class Form { text, whole, real, items };
    Form form = Form::text;
    std::string text{};
    std::int64_t whole = 0;
    double real = 0;
    std::vector<PlanValue> items{};

    static PlanValue ofText(std::string text) { return {Form::text, std::move(text)}; }
    static PlanValue ofWhole(std::int64_t value) { return {Form::whole, {}, value}; }
    static PlanValue ofReal(double value) { return {Form::real, {}, 0, value}; }
    static PlanValue ofItems(std::vector<PlanValue> items) {
        return {Form::items, {}, 0, 0, std::move(items)};
    }
};

// Reads value as field of a run (of a sweep), by the field's kind in its
// row, into the plan; throws PlanRefused for a value of another form.
void planGive(RunPlan* plan, PlanField field, const PlanValue& value);
void planGive(SweepPlan* plan, PlanField field, const PlanValue& value);

// Reads text as a decimal whole number of field: an optional sign and
// digits only, leading zeros meaning nothing (not octal, not hex). A number
// past 64 bits reads as the nearest 64-bit one, which every limit refuses.
std::int64_t wordsWhole(const std::string& text, PlanField field);

// Reads text as a decimal number of field: an optional sign, digits with a
// decimal point anywhere or none ("0.5", ".5", "2"), and an optional
// exponent ("5e-1", "1E0", "2.5e+3"). A magnitude past the double's range
// reads as infinite. Nothing else ("inf", "0x1p3", " 1").
double wordsReal(const std::string& text, PlanField field);

// Reads text as a list of field: comma-separated items, each a whole
// number, FIRST:LAST or FIRST:LAST:STEP.
PlanList wordsList(const std::string& text, PlanField field);

// Reads text as a list of real values of field: comma-separated items, each
// a number or FIRST:LAST:STEP (first, first + step, ... while not past
// last), at most planListMost() values.
std::vector<double> wordsRealList(const std::string& text, PlanField field);

// Reads text as seeds FIRST:LAST, or one seed alone, into *first and *last.
void wordsSeeds(const std::string& text, std::int64_t* first, std::int64_t* last);

// Reads text as a size "RxC" (as 28x28), R and C decimal digits.
PlanSize wordsSize(const std::string& text);

// Reads a rule's name: "hebb", or NAME:N for a rule of degrees ("dense:3");
// whether N is a degree the rule takes is the check's.
RecallChoice wordsRule(const std::string& text);

// Reads an update order's name: random or sync.
UpdateOrder wordsUpdate(const std::string& text);

// Reads a half of a picture: top, bottom, left or right.
HiddenHalf wordsHalf(const std::string& text);

// Reads on or off as field.
bool wordsOnOff(const std::string& text, PlanField field);

// Returns the name of a half ("top"), or "none".
const char* wordsHalfName(HiddenHalf half);

// Reads a comma-separated list of rules, or of update orders, in the order given.
std::vector<RecallChoice> wordsRules(const std::string& text);
std::vector<UpdateOrder> wordsUpdates(const std::string& text);

// Writes a list as wordsList reads it: "0:100:5,90".
std::string wordsListText(const PlanList& list);
