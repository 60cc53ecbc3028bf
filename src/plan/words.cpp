// The forms of the hosts' values: whole and real numbers, sizes, lists,
// seeds and names, and the one path from a host's value into a plan.
#include "plan/words.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Splits text at every separator; keeps empty pieces.
std::vector<std::string> split(const std::string& text, char separator) {
    // The result has one piece more than text has separators, so it is never empty: "1,,2" gives
    // "1", "" and "2", and an empty text gives one empty piece. Callers count on this and look for
    // the empty piece, not for an empty vector.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// "{field}: ", how a fault of a field's value begins.
std::string about(PlanField field) { return std::string(planRow(field).marker) + ": "; }

// Returns the start of a fault in one item of a list: "{marker}: 'item' in 'text'".
std::string aboutItem(PlanField field, const std::string& item, const std::string& text) {
    std::string fault = about(field);
    fault += "'";
    fault += item;
    fault += "' in '";
    fault += text;
    fault += "'";
    return fault;
}

// "L to H", the range of a whole field.
std::string rangeWords(PlanField field) {
    const PlanFieldRow& row = planRow(field);
    return std::to_string(row.low) + " to " + std::to_string(row.high);
}

// "'text' is not a whole number (L to H)".
std::string notWhole(const std::string& text, PlanField field) {
    return "'" + text + "' is not a whole number (" + rangeWords(field) + ")";
}

// "'text' is not a number (L to H)".
std::string notReal(const std::string& text, PlanField field) {
    const PlanFieldRow& row = planRow(field);
    return "'" + text + "' is not a number (" + planRealText(row.realLow) + " to " +
           planRealText(row.realHigh) + ")";
}

// Reads text as a whole number into *value; false for another form.
bool readWhole(const std::string& text, std::int64_t* value) {
    // Steps over one leading sign. An empty text and a lone "+" or "-" both leave at equal to the
    // size, which the next test turns away, so text[0] may be read without a check further down.
    std::size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    if (at == text.size() || text.find_first_not_of("0123456789", at) != std::string::npos) {
        return false;
    }
    // The magnitude, held at 2^63 once it gets there: the most negative
    // number's, one past the largest, so that either sign reads as its
    // nearest 64-bit number.
    constexpr std::uint64_t most = std::uint64_t{1} << 63;
    std::uint64_t number = 0;
    for (; at < text.size(); ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // The test comes before the multiplication, so number never wraps. With number at
        // 922337203685477580, a next digit 8 passes, (2^63 - 8) / 10 being that same value, and
        // gives exactly 2^63; a 9 lowers the quotient by one and sets most. Once at most, number
        // exceeds the quotient for every further digit and stays there.
        number = number > (most - digit) / 10 ? most : number * 10 + digit;
    }
    // A magnitude of 2^63 has no positive signed form, so both signs take their limit by name
    // instead of casting and negating. "-9223372036854775808" is thus read exactly, while the same
    // digits without the sign read as 9223372036854775807.
    if (text[0] == '-') {
        *value = number == most ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(number);
    } else {
        *value = number == most ? std::numeric_limits<std::int64_t>::max()
                                : static_cast<std::int64_t>(number);
    }
    return true;
}

// Reads text as a real number into *value; false for another form.
bool readReal(const std::string& text, double* value) {
    // [sign] digits with a decimal point anywhere or none, then an optional
    // exponent: e or E, [sign], digits. Nothing else: no blanks, no "inf" or
    // "nan", no hexadecimal.
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Returns the index of the first character at or after from that is no digit, or the size of
    // text. A result equal to from therefore means that no digit stood there, which the tests
    // below use.
    const auto digitsFrom = [&text](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        return end;
    };
    const std::size_t whole = digitsFrom(at);
    std::size_t end = whole;
    std::size_t fraction = whole;
    if (end < text.size() && text[end] == '.') {
        fraction = digitsFrom(end + 1);
        end = fraction;
    }
    // At least one digit must stand on either side of the point. For ".5" whole is 0 and fraction
    // 2, which is above whole + 1; for "5." whole alone is above at; for "." fraction is just
    // whole + 1, so it is refused. Without a point fraction equals whole and only the first half
    // can hold.
    const bool mantissa = whole > at || fraction > whole + 1;
    if (!mantissa) {
        return false;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        at = end + 1;
        // Skips an optional sign of the exponent. Digits must follow: for "1e" and "1e+"
        // digitsFrom returns at itself, and the text is refused instead of being read as 1.
        at += at < text.size() && (text[at] == '+' || text[at] == '-') ? 1 : 0;
        end = digitsFrom(at);
        if (end == at) {
            return false;
        }
    }
    // Whatever is left over refuses the text, such as the "x10" of "0x10" or a trailing blank.
    // strtod accepts more forms than this function does, so it must see the text only after this
    // test.
    if (end != text.size()) {
        return false;
    }
    // Read with the decimal point of the C locale's reading; a magnitude past
    // the double's range reads as infinite, which every limit refuses.
    *value = std::strtod(text.c_str(), nullptr);
    return true;
}

// The value as a whole number of field: a whole number, or text that reads as one.
std::int64_t wholeOf(const PlanValue& value, PlanField field) {
    // A real number is refused even when it has no fraction: 3.0 is not taken for 3. Its exact
    // text goes into the sentence, while a sequence, which has no short text, shows as "?".
    if (value.form == PlanValue::Form::whole) {
        return value.whole;
    }
    if (value.form == PlanValue::Form::text) {
        return wordsWhole(value.text, field);
    }
    planRefuse(field, about(field) + notWhole(value.form == PlanValue::Form::real
                                                  ? planRealExact(value.real)
                                                  : std::string("?"),
                                              field));
}

// The value as a real number of field.
double realOf(const PlanValue& value, PlanField field) {
    // Whole numbers are welcome where a real one is wanted, so a host may give 1 for 1.0; the
    // conversion is exact up to 2^53. Only a sequence leaves the switch and is refused below.
    switch (value.form) {
        case PlanValue::Form::real:
            return value.real;
        case PlanValue::Form::whole:
            return static_cast<double>(value.whole);
        case PlanValue::Form::text:
            return wordsReal(value.text, field);
        case PlanValue::Form::items:
            break;
    }
    planRefuse(field, about(field) + notReal("?", field));
}

// The value as a text of field (a name, a file's name).
const std::string& textOf(const PlanValue& value, PlanField field) {
    // The reference returned points into value, so value must outlive its use. The callers read it
    // within the same statement, or while the item that holds it is still in its loop.
    if (value.form != PlanValue::Form::text) {
        planRefuse(field, about(field) + "a name was expected");
    }
    return value.text;
}

// The value as on (true) or off of field: the text on or off, or a host's
// truth value as a whole number 1 or 0.
bool onOffOf(const PlanValue& value, PlanField field) {
    // Only the whole numbers 0 and 1 count as truth values. A 2 falls through to the next test and
    // is refused there, as are a real number and a sequence; a text goes on to wordsOnOff.
    if (value.form == PlanValue::Form::whole && (value.whole == 0 || value.whole == 1)) {
        return value.whole == 1;
    }
    if (value.form != PlanValue::Form::text) {
        planRefuse(field, about(field) + "on or off was expected");
    }
    return wordsOnOff(value.text, field);
}

// The value's items, or the value alone.
std::vector<PlanValue> itemsOf(const PlanValue& value) {
    // Lets the sweep's readers loop in one way over a sequence and over a single value: 5 becomes
    // a sequence of one. An empty sequence stays empty, and the loops then make an empty list.
    return value.form == PlanValue::Form::items ? value.items : std::vector<PlanValue>{value};
}

// A pair of whole numbers of field: seeds FIRST and LAST, or a size's rows
// and columns.
void pairOf(const PlanValue& value, PlanField field, std::int64_t* first, std::int64_t* second) {
    // Needs a value of the form items; of another form the items are empty and the count refuses
    // it. *first is written before the second value is read, so callers pass locals and touch the
    // plan only after both are in.
    if (value.items.size() != 2) {
        planRefuse(field, about(field) + "two values were expected");
    }
    *first = wholeOf(value.items[0], field);
    *second = wholeOf(value.items[1], field);
}

}  // namespace

std::int64_t wordsWhole(const std::string& text, PlanField field) {
    std::int64_t value = 0;
    // readWhole judges the form alone and says nothing of the reason; the field's name and range
    // are added here, for typed text and for texts inside a host's sequence alike.
    if (!readWhole(text, &value)) {
        planRefuse(field, about(field) + notWhole(text, field));
    }
    return value;
}

double wordsReal(const std::string& text, PlanField field) {
    double value = 0;
    if (!readReal(text, &value)) {
        planRefuse(field, about(field) + notReal(text, field));
    }
    return value;
}

PlanSize wordsSize(const std::string& text) {
    const std::size_t x = text.find('x');
    const auto whole = [](const std::string& part) {
        // Stricter than readWhole: no sign, and at most nine digits, so the largest part is
        // 999999999 and can't reach the 64-bit limit.
        return !part.empty() && part.size() <= 9 &&
               part.find_first_not_of("0123456789") == std::string::npos;
    };
    // Splits at the first x, so "28x28x1" leaves "28x1" as its second part, which is not all
    // digits. The npos test must come first, since npos + 1 wraps to 0 and substr would then hand
    // back the whole text. A size of 0 rows has the right form and passes.
    if (x == std::string::npos || !whole(text.substr(0, x)) || !whole(text.substr(x + 1))) {
        planRefuse(PlanField::size, about(PlanField::size) + "'" + text +
                                        "' is not a size RxC, rows x columns (as 28x28)");
    }
    PlanSize size;
    // The results need no test, because the check above has already held both parts to digits
    // only.
    readWhole(text.substr(0, x), &size.rows);
    readWhole(text.substr(x + 1), &size.columns);
    return size;
}

PlanList wordsList(const std::string& text, PlanField field) {
    PlanList list;
    for (const std::string& item : split(text, ',')) {
        const std::vector<std::string> parts = split(item, ':');
        // An empty text arrives as one empty item and is refused, as is the end of "1,". A missing
        // part within an item, as in "1:", passes this count and fails in readWhole below.
        if (item.empty() || parts.size() > 3) {
            planRefuse(field, aboutItem(field, item, text) +
                                  " is not a number, FIRST:LAST or FIRST:LAST:STEP");
        }
        // FIRST, LAST and STEP in that order. The step begins at 1, so "0:10" means every whole
        // number from 0 to 10; the loop overwrites only the parts that were given.
        std::int64_t bounds[3] = {0, 0, 1};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!readWhole(parts[k], &bounds[k])) {
                // A step runs from 1, whatever the values' range.
                planRefuse(field,
                           about(field) +
                               (k < 2 ? notWhole(parts[k], field)
                                      : "step '" + parts[k] + "' is not a whole number (1 to " +
                                            std::to_string(planRow(field).high) + ")") +
                               " in '" + text + "'");
            }
        }
        // A number alone is a range of one value: "90" becomes 90 to 90 by 1.
        if (parts.size() == 1) {
            bounds[1] = bounds[0];
        }
        // The range is kept as its three numbers and not spelled out into values. Neither its
        // direction nor its step is judged in this function, so "9:3" and a step of 0 are stored
        // as read.
        list.push_back({bounds[0], bounds[1], bounds[2]});
    }
    return list;
}

void wordsSeeds(const std::string& text, std::int64_t* first, std::int64_t* last) {
    const PlanField field = PlanField::seeds;
    const std::vector<std::string> parts = split(text, ':');
    // split returns at least one piece, so from here on there are one or two. "7" gives first and
    // last 7; "1:" is refused because its second piece is empty. The order of the two is not
    // compared.
    if (parts.size() > 2) {
        planRefuse(field, about(field) + "seeds '" + text + "' are not FIRST:LAST");
    }
    std::int64_t bounds[2] = {0, 0};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!readWhole(parts[k], &bounds[k])) {
            planRefuse(field, about(field) + "seed " + notWhole(parts[k], field));
        }
    }
    *first = bounds[0];
    *last = parts.size() == 1 ? bounds[0] : bounds[1];
}

std::string wordsListText(const PlanList& list) {
    std::string text;
    for (const PlanRange& range : list) {
        // An empty text marks the first range. This works because each range adds at least one
        // digit.
        text += text.empty() ? "" : ",";
        text += std::to_string(range.first);
        // LAST has to be written whenever a step follows, even if it equals FIRST, since wordsList
        // tells the parts by their place: 5 to 5 by 2 must read "5:5:2", as "5:2" would mean 5 to
        // 2. A range of one value with step 1 is written as the number alone.
        if (range.last != range.first || range.step != 1) {
            text += ":" + std::to_string(range.last);
        }
        if (range.step != 1) {
            text += ":" + std::to_string(range.step);
        }
    }
    return text;
}

std::vector<double> wordsRealList(const std::string& text, PlanField field) {
    std::vector<double> values;
    const std::int64_t most = planListMost();
    for (const std::string& item : split(text, ',')) {
        const std::vector<std::string> parts = split(item, ':');
        // Two parts are refused, unlike in wordsList: real numbers have no natural step to fall
        // back on, so a range must name its own.
        if (item.empty() || (parts.size() != 1 && parts.size() != 3)) {
            planRefuse(field, aboutItem(field, item, text) + " is not a number or FIRST:LAST:STEP");
        }
        double bounds[3] = {0, 0, 0};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!readReal(parts[k], &bounds[k])) {
                planRefuse(field, about(field) + notReal(parts[k], field) + " in '" + text + "'");
            }
        }
        if (parts.size() == 1) {
            values.push_back(bounds[0]);
            continue;
        }
        const double first = bounds[0];
        const double last = bounds[1];
        const double step = bounds[2];
        // Checked before the loop, since a step of 0 would repeat FIRST until the count ran out
        // and be refused for the wrong reason. Written as a negation, the test would refuse a NaN
        // too.
        if (!(step > 0)) {
            planRefuse(field,
                       about(field) + "step " + parts[2] + " in '" + text + "' is not above 0");
        }
        // Without this test a backwards range would end the loop at once and add no values without
        // a word. Equal ends are allowed and give one value.
        if (first > last) {
            planRefuse(field, about(field) + "'" + item + "' runs backwards: FIRST is above LAST");
        }
        // Each value from first by whole steps, so that no error adds up;
        // the last one may fall short of last by a rounding.
        const double slack = step * 1e-9;
        // For "0:0.3:0.1" the fourth value is 3 * 0.1, a little above 0.3 in doubles; the slack of
        // a billionth of a step lets it in, while 0.4 stays out. The value stored is the computed
        // one, not LAST itself.
        for (long k = 0; first + static_cast<double>(k) * step <= last + slack; ++k) {
            // k is the number of values this item has already made, so reaching most here means
            // that one more would be added. This also bounds the loop for a tiny step over a wide
            // range.
            if (k >= most) {
                std::string fault = aboutItem(field, item, text);
                fault += " makes more than ";
                fault += std::to_string(most);
                fault += " values";
                planRefuse(field, fault);
            }
            values.push_back(first + static_cast<double>(k) * step);
        }
    }
    return values;
}

RecallChoice wordsRule(const std::string& text) {
    // A plain name, or NAME:N for a rule of degrees with N of up to nine
    // digits: whether N is a degree the rule takes is the check's to judge.
    RecallChoice choice;
    const std::size_t colon = text.find(':');
    // Without a colon, substr(0, npos) is the whole text, so "hebb" and the "dense" of "dense:3"
    // are looked up alike. The row found belongs to the rule table; the choice keeps only a
    // pointer to it.
    const RuleRow* rule = ruleNamed(text.substr(0, colon));
    // A plain name is enough only for a rule without degrees. "dense" alone goes on with an empty
    // degree and is refused below, and so is "hebb:2", whose row has a degreeHigh of 0.
    if (rule != nullptr && colon == std::string::npos && rule->degreeHigh == 0) {
        choice.rule = rule;
        return choice;
    }
    const std::string degree = colon == std::string::npos ? "" : text.substr(colon + 1);
    // The first digit may not be 0, which refuses "dense:0" and "dense:03", so a degree has one
    // spelling only. Nine digits keep the number within an int, which atoi needs, as it reports no
    // overflow.
    if (rule != nullptr && rule->degreeHigh > 0 && !degree.empty() && degree.size() <= 9 &&
        degree[0] != '0' && degree.find_first_not_of("0123456789") == std::string::npos) {
        choice.rule = rule;
        choice.degree = std::atoi(degree.c_str());
        return choice;
    }
    // An unknown name, a degree given to a rule without any, and a missing or malformed degree all
    // end here and share one sentence about the whole text.
    planRefuse(PlanField::rule, about(PlanField::rule) + planNoRule(text));
}

UpdateOrder wordsUpdate(const std::string& text) {
    if (text != "random" && text != "sync") {
        planRefuse(PlanField::update, about(PlanField::update) + "'" + text +
                                          "' is not an update order: random or sync");
    }
    // Only two names get past the test above, so whatever is not sync is random. A third order
    // would have to be added in both places, or it would be read as random.
    return text == "sync" ? UpdateOrder::sync : UpdateOrder::random;
}

HiddenHalf wordsHalf(const std::string& text) {
    for (const HiddenHalf half :
         {HiddenHalf::top, HiddenHalf::bottom, HiddenHalf::left, HiddenHalf::right}) {
        // Compares with the names that wordsHalfName writes, so reading and writing share one
        // spelling. HiddenHalf::none is not among the halves tried, so the text "none" is refused.
        if (text == wordsHalfName(half)) {
            return half;
        }
    }
    planRefuse(PlanField::hide,
               about(PlanField::hide) + "'" + text + "' is not a half: top, bottom, left or right");
}

const char* wordsHalfName(HiddenHalf half) {
    switch (half) {
        case HiddenHalf::top:
            return "top";
        case HiddenHalf::bottom:
            return "bottom";
        case HiddenHalf::left:
            return "left";
        case HiddenHalf::right:
            return "right";
        case HiddenHalf::none:
            break;
    }
    return "none";
}

bool wordsOnOff(const std::string& text, PlanField field) {
    if (text != "on" && text != "off") {
        planRefuse(field, about(field) + "'" + text + "' is neither on nor off");
    }
    return text == "on";
}

namespace {

// The items of a comma-separated list of names of field, each read alone.
template <typename Read>
auto namesOf(const std::string& text, PlanField field, Read read) {
    // The element type follows from what read returns, so one template serves both rules and
    // update orders.
    std::vector<decltype(read(text))> values;
    for (const std::string& item : split(text, ',')) {
        // Also catches an empty text, which split gives as one empty item; a list given as text
        // therefore holds at least one name.
        if (item.empty()) {
            planRefuse(field, about(field) + "an empty item in '" + text + "'");
        }
        values.push_back(read(item));
    }
    return values;
}

}  // namespace

std::vector<RecallChoice> wordsRules(const std::string& text) {
    return namesOf(text, PlanField::rule, wordsRule);
}

std::vector<UpdateOrder> wordsUpdates(const std::string& text) {
    return namesOf(text, PlanField::update, wordsUpdate);
}

// ---- the one path into a plan ------------------------------------------------------

void planGive(RunPlan* plan, PlanField field, const PlanValue& value) {
    // The row's run column chooses how value is read, and the field then chooses where it goes.
    // Each branch finishes reading before it assigns, so a refused value leaves the plan as it
    // was.
    switch (planRow(field).run) {
        case FieldKind::whole: {
            const std::int64_t number = wholeOf(value, field);
            switch (field) {
                case PlanField::iterations:
                    plan->iterations = number;
                    return;
                case PlanField::noiseLevel:
                    plan->noiseLevel = number;
                    return;
                case PlanField::noiseIterations:
                    plan->noiseIterations = number;
                    return;
                case PlanField::seed:
                    plan->seed = number;
                    return;
                case PlanField::randomPictures:
                    plan->randomPictures = number;
                    return;
                case PlanField::known:
                    plan->known = number;
                    return;
                case PlanField::steps:
                    plan->steps = number;
                    return;
                // Takes sweeps and any whole field without a case of its own: a new whole field
                // needs its case above, or its value would overwrite sweeps. The real fields below
                // end in temperature in the same way.
                default:
                    plan->sweeps = number;
                    return;
            }
        }
        case FieldKind::real:
            (field == PlanField::anneal ? plan->anneal
             : field == PlanField::beta ? plan->beta
                                        : plan->temperature) = realOf(value, field);
            return;
        case FieldKind::size:
            // A host may give the size as a sequence of two numbers or as text such as "28x28". A
            // single number is neither, and textOf refuses it.
            if (value.form == PlanValue::Form::items) {
                PlanSize size;
                pairOf(value, field, &size.rows, &size.columns);
                plan->size = size;
            } else {
                plan->size = wordsSize(textOf(value, field));
            }
            return;
        // Only a text is accepted. Pictures that Python gives as cells don't pass through here:
        // planOf in the module stores them in the plan itself.
        case FieldKind::pictures:
            plan->pictures = PlanPictures{textOf(value, field)};
            return;
        case FieldKind::rule:
            plan->rule = wordsRule(textOf(value, field));
            return;
        case FieldKind::update:
            plan->update = wordsUpdate(textOf(value, field));
            return;
        case FieldKind::half:
            plan->hide = wordsHalf(textOf(value, field));
            return;
        case FieldKind::onOff:
            plan->clamp = onOffOf(value, field);
            return;
        case FieldKind::cue:
            plan->cue = PlanPictures{textOf(value, field)};
            return;
        // The list kinds and seeds belong to sweeps, and none marks a field that a run doesn't
        // take; both leave the switch for the refusal below.
        case FieldKind::none:
        case FieldKind::list:
        case FieldKind::realList:
        case FieldKind::seeds:
            break;
    }
    planRefuse(field, about(field) + "no value of a run");
}

void planGive(SweepPlan* plan, PlanField field, const PlanValue& value) {
    // Reads the sweep column of the same row, so one field can be a single number in a run and a
    // list in a sweep, as iterations is.
    switch (planRow(field).sweep) {
        case FieldKind::list: {
            PlanList list;
            if (value.form == PlanValue::Form::text) {
                list = wordsList(value.text, field);
            } else {
                // Each number of a sequence becomes a range of one value: 5 and 9 are stored as 5
                // to 5 and 9 to 9. A text within the sequence is read as one number, so "0:10" is
                // a range only when the whole value is text.
                for (const PlanValue& item : itemsOf(value)) {
                    const std::int64_t number = wholeOf(item, field);
                    list.push_back({number, number, 1});
                }
            }
            (field == PlanField::iterations        ? plan->iterations
             : field == PlanField::noiseLevel      ? plan->noise
             : field == PlanField::noiseIterations ? plan->noiseIterations
             : field == PlanField::known           ? plan->known
                                                   : plan->randomPictures) = list;
            return;
        }
        case FieldKind::realList: {
            std::vector<double> values;
            if (value.form == PlanValue::Form::text) {
                values = wordsRealList(value.text, field);
            } else {
                // As with whole lists, FIRST:LAST:STEP is understood only in a text; the items of
                // a sequence are taken as single values, whole numbers among them.
                for (const PlanValue& item : itemsOf(value)) {
                    values.push_back(realOf(item, field));
                }
            }
            (field == PlanField::beta ? plan->betas : plan->temperatures) = values;
            return;
        }
        case FieldKind::seeds: {
            std::int64_t first = 0;
            std::int64_t last = 0;
            if (value.form == PlanValue::Form::items) {
                pairOf(value, field, &first, &last);
            } else if (value.form == PlanValue::Form::whole) {
                // One seed alone makes a sweep of that single seed, just as the text "7" does in
                // wordsSeeds. A real number is left to textOf, which refuses it.
                first = last = value.whole;
            } else {
                wordsSeeds(textOf(value, field), &first, &last);
            }
            // Both ends are stored together, after both have been read, so a fault in LAST can't
            // leave a new first seed beside an old last one.
            plan->firstSeed = first;
            plan->lastSeed = last;
            return;
        }
        case FieldKind::whole:
            (field == PlanField::steps ? plan->steps : plan->sweeps) = wholeOf(value, field);
            return;
        // Unlike in a run, every field of this kind goes to anneal: beta and temperature are lists
        // in a sweep and are handled above.
        case FieldKind::real:
            plan->anneal = realOf(value, field);
            return;
        case FieldKind::size:
            if (value.form == PlanValue::Form::items) {
                PlanSize size;
                pairOf(value, field, &size.rows, &size.columns);
                plan->size = size;
            } else {
                plan->size = wordsSize(textOf(value, field));
            }
            return;
        case FieldKind::pictures:
            plan->pictures = PlanPictures{textOf(value, field)};
            return;
        case FieldKind::rule:
        case FieldKind::update: {
            // A comma list as text, or a sequence of names, each read alone.
            const bool rules = field == PlanField::rule;
            std::vector<RecallChoice> choices;
            std::vector<UpdateOrder> orders;
            // Only a value that is text as a whole is split at commas: "hebb,dense:3" gives two
            // rules. Inside a sequence each item must be one name. Just one of the two vectors is
            // filled, the one for this field.
            if (value.form == PlanValue::Form::text) {
                if (rules) {
                    choices = wordsRules(value.text);
                } else {
                    orders = wordsUpdates(value.text);
                }
            } else {
                for (const PlanValue& item : itemsOf(value)) {
                    if (rules) {
                        choices.push_back(wordsRule(textOf(item, field)));
                    } else {
                        orders.push_back(wordsUpdate(textOf(item, field)));
                    }
                }
            }
            if (rules) {
                plan->rules = choices;
            } else {
                plan->updates = orders;
            }
            return;
        }
        case FieldKind::half:
            plan->hide = wordsHalf(textOf(value, field));
            return;
        case FieldKind::onOff: {
            // A comma list as text, or a sequence of values, each read alone.
            std::vector<bool> values;
            if (value.form == PlanValue::Form::items) {
                for (const PlanValue& item : itemsOf(value)) {
                    values.push_back(onOffOf(item, field));
                }
            } else if (value.form == PlanValue::Form::text) {
                // An empty item needs no test of its own: wordsOnOff refuses "" as neither on nor
                // off.
                for (const std::string& item : split(value.text, ',')) {
                    values.push_back(wordsOnOff(item, field));
                }
            } else {
                // Left for a number alone: 1 or 0 gives a list of one truth value, and anything
                // else is refused by onOffOf.
                values.push_back(onOffOf(value, field));
            }
            plan->clamps = values;
            return;
        }
        // A cue is taken by a run only, so in a sweep it meets the same refusal as a field that
        // has no sweep kind at all.
        case FieldKind::cue:
        case FieldKind::none:
            break;
    }
    planRefuse(field, about(field) + "no value of a sweep");
}
