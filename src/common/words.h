// Reading a host's words into a plan: whole numbers, sizes, lists and seeds
// as people type them. Only the form is read here; whether a value is within
// its limits is the plan's check (plan/plan.h), made once for every host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan/plan.h"

// Reads text as a decimal whole number into *value: an optional sign and
// digits only, leading zeros meaning nothing (not octal, not hex). A number
// past 64 bits reads as the nearest 64-bit one, which every limit refuses.
// Returns false for anything else.
bool wordsWhole(const std::string& text, std::int64_t* value);

// The sentence for text that wordsWhole does not read, as a value of field:
// "'ten' is not a whole number (1 to 20000)".
std::string wordsNotWhole(const std::string& text, PlanField field);

// Reads text as a decimal number into *value: an optional sign, digits with
// a decimal point anywhere or none ("0.5", ".5", "2"), and an optional
// exponent ("5e-1", "1E0", "2.5e+3"). A magnitude past the double's range
// reads as infinite. Returns false for anything else ("inf", "0x1p3", " 1").
bool wordsReal(const std::string& text, double* value);

// The sentence for text that wordsReal does not read, as a value of field:
// "'warm' is not a number (0 to 10)".
std::string wordsNotReal(const std::string& text, PlanField field);

// Reads text as a list of real values of field: comma-separated items, each
// a number or FIRST:LAST:STEP (first, first + step, ... while not past
// last). Returns false, with *problem saying what is wrong, otherwise.
bool wordsRealList(const std::string& text, PlanField field, std::vector<double>* values,
                   std::string* problem);

// Reads text as a size "RxC" (as 28x28), R and C decimal digits. Returns
// false, with *problem saying why, for anything else.
bool wordsSize(const std::string& text, PlanSize* size, std::string* problem);

// Reads text as a list of field: comma-separated items, each a whole
// number, FIRST:LAST or FIRST:LAST:STEP. Returns false, with *problem saying
// what is wrong with it (naming the item and the text), for anything else.
bool wordsList(const std::string& text, PlanField field, PlanList* list, std::string* problem);

// Reads text as seeds FIRST:LAST, or one seed alone. Returns false, with
// *problem set, for anything else.
bool wordsSeeds(const std::string& text, std::int64_t* first, std::int64_t* last,
                std::string* problem);

// Writes a list as wordsList reads it: "0:100:5,90".
std::string wordsListText(const PlanList& list);
