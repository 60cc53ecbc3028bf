// The forms of the hosts' words: whole numbers, sizes, lists and seeds.
#include "common/words.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Splits text at every separator; keeps empty pieces.
std::vector<std::string> split(const std::string& text, char separator) {
    // Text without the separator gives one piece, and n separators give n + 1: "1,,2" splits into
    // "1", "" and "2", and an empty text into one empty piece. So the result is never empty, and
    // refusing empty pieces is left to the callers.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // After a separator at the very end, start equals the size, for which substr gives an empty
    // piece instead of throwing.
    pieces.push_back(text.substr(start));
    return pieces;
}

// "L to H", the range of field.
std::string rangeWords(PlanField field) {
    const PlanLimit limit = planLimit(field);
    return std::to_string(limit.low) + " to " + std::to_string(limit.high);
}

}  // namespace

bool wordsWhole(const std::string& text, std::int64_t* value) {
    // Skips one sign. A text that is empty or a sign alone leaves at equal to the size and is
    // refused next, so text[0] exists wherever it is read further down.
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
        // Tests before multiplying, so the product cannot wrap. With 922337203685477580 read so
        // far, a digit 8 gives exactly 2^63, while a 9 makes the bound 922337203685477579 and the
        // number is held. Once held it stays so, being above every such bound.
        number = number > (most - digit) / 10 ? most : number * 10 + digit;
    }
    // The held magnitude is handled apart because 2^63 has no positive 64-bit form to cast to or
    // negate: "9223372036854775808" reads as 9223372036854775807.
    if (text[0] == '-') {
        *value = number == most ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(number);
    } else {
        *value = number == most ? std::numeric_limits<std::int64_t>::max()
                                : static_cast<std::int64_t>(number);
    }
    return true;
}

std::string wordsNotWhole(const std::string& text, PlanField field) {
    return "'" + text + "' is not a whole number (" + rangeWords(field) + ")";
}

bool wordsSize(const std::string& text, PlanSize* size, std::string* problem) {
    // Splits at the first 'x' only; a second one falls into the columns' part and fails the digit
    // test, so "2x3x4" is refused.
    const std::size_t x = text.find('x');
    const auto whole = [](const std::string& part) {
        // Nine digits at most and no sign: "+28x28" is refused here, though wordsWhole alone would
        // read "+28".
        return !part.empty() && part.size() <= 9 &&
               part.find_first_not_of("0123456789") == std::string::npos;
    };
    if (x == std::string::npos || !whole(text.substr(0, x)) || !whole(text.substr(x + 1))) {
        *problem = "'" + text + "' is not a size RxC, rows x columns (as 28x28)";
        return false;
    }
    // The results can be ignored, since both parts are already known to be digits that fit.
    wordsWhole(text.substr(0, x), &size->rows);
    wordsWhole(text.substr(x + 1), &size->columns);
    return true;
}

bool wordsList(const std::string& text, PlanField field, PlanList* list, std::string* problem) {
    // The list is filled item by item, so after a refusal it may hold the items before the faulty
    // one.
    list->clear();
    for (const std::string& item : split(text, ',')) {
        const std::vector<std::string> parts = split(item, ':');
        // An empty item comes from an empty text, a doubled comma or one at the end. An empty
        // bound, as in "5:", passes here and is refused by wordsWhole below.
        if (item.empty() || parts.size() > 3) {
            *problem = "'" + item;
            *problem += "' in '" + text + "' is not a number, FIRST:LAST or FIRST:LAST:STEP";
            return false;
        }
        // The step is 1 unless a third part overwrites it.
        std::int64_t bounds[3] = {0, 0, 1};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!wordsWhole(parts[k], &bounds[k])) {
                // A step runs from 1, whatever the values' range.
                *problem = k < 2 ? wordsNotWhole(parts[k], field)
                                 : "step '" + parts[k] + "' is not a whole number (1 to " +
                                       std::to_string(planLimit(field).high) + ")";
                *problem += " in '" + text + "'";
                return false;
            }
        }
        // A number alone becomes a range of one value: "90" is stored as 90, 90, 1. Neither the
        // order of the bounds nor the sign of the step is judged here.
        if (parts.size() == 1) {
            bounds[1] = bounds[0];
        }
        list->push_back({bounds[0], bounds[1], bounds[2]});
    }
    return true;
}

bool wordsSeeds(const std::string& text, std::int64_t* first, std::int64_t* last,
                std::string* problem) {
    const std::vector<std::string> parts = split(text, ':');
    if (parts.size() > 2) {
        *problem = "seeds '" + text + "' are not FIRST:LAST";
        return false;
    }
    // Both parts are read into bounds first, so *first and *last keep their values when either
    // part is refused.
    std::int64_t bounds[2] = {0, 0};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!wordsWhole(parts[k], &bounds[k])) {
            *problem = "seed " + wordsNotWhole(parts[k], PlanField::seeds);
            return false;
        }
    }
    *first = bounds[0];
    *last = parts.size() == 1 ? bounds[0] : bounds[1];
    return true;
}

std::string wordsListText(const PlanList& list) {
    std::string text;
    for (const PlanRange& range : list) {
        text += text.empty() ? "" : ",";
        text += std::to_string(range.first);
        // A step other than 1 forces LAST out even when it equals FIRST, because wordsList takes a
        // second part for LAST: 5, 5, 2 is written "5:5:2", and 90, 90, 1 just "90".
        if (range.last != range.first || range.step != 1) {
            text += ":" + std::to_string(range.last);
        }
        if (range.step != 1) {
            text += ":" + std::to_string(range.step);
        }
    }
    return text;
}

bool wordsReal(const std::string& text, double* value) {
    // [sign] digits with a decimal point anywhere or none, then an optional
    // exponent: e or E, [sign], digits. Nothing else: no blanks, no "inf" or
    // "nan", no hexadecimal.
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Returns the index after the run of digits starting at from, or from itself when there is
    // none.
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
    // At least one digit must stand before or after the point. For ".5" whole is 0 and fraction 2,
    // which passes; for "." fraction is 1, just past the point, and the text is refused. "5."
    // passes by its whole part.
    const bool mantissa = whole > at || fraction > whole + 1;
    if (!mantissa) {
        return false;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        at = end + 1;
        at += at < text.size() && (text[at] == '+' || text[at] == '-') ? 1 : 0;
        end = digitsFrom(at);
        // An exponent needs a digit of its own, so "5e" and "5e+" are refused.
        if (end == at) {
            return false;
        }
    }
    if (end != text.size()) {
        return false;
    }
    // Read with the decimal point of the C locale's reading; a magnitude past
    // the double's range reads as infinite, which every limit refuses.
    *value = std::strtod(text.c_str(), nullptr);
    return true;
}

std::string wordsNotReal(const std::string& text, PlanField field) {
    const PlanRealLimit limit = planRealLimit(field);
    return "'" + text + "' is not a number (" + planRealText(limit.low) + " to " +
           planRealText(limit.high) + ")";
}

bool wordsRealList(const std::string& text, PlanField field, std::vector<double>* values,
                   std::string* problem) {
    values->clear();
    for (const std::string& item : split(text, ',')) {
        const std::vector<std::string> parts = split(item, ':');
        // Two parts are refused, unlike in wordsList: a range of reals has no step to fall back
        // on.
        if (item.empty() || (parts.size() != 1 && parts.size() != 3)) {
            *problem = "'" + item;
            *problem += "' in '" + text + "' is not a number or FIRST:LAST:STEP";
            return false;
        }
        double bounds[3] = {0, 0, 0};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!wordsReal(parts[k], &bounds[k])) {
                *problem = wordsNotReal(parts[k], field) + " in '" + text + "'";
                return false;
            }
        }
        if (parts.size() == 1) {
            values->push_back(bounds[0]);
            continue;
        }
        const double first = bounds[0];
        const double last = bounds[1];
        const double step = bounds[2];
        // A step of 0 would never carry the loop below past last.
        if (!(step > 0)) {
            *problem = "step " + parts[2] + " in '" + text + "' is not above 0";
            return false;
        }
        if (first > last) {
            *problem = "'" + item + "' runs backwards: FIRST is above LAST";
            return false;
        }
        // Each value from first by whole steps, so that no error adds up;
        // the last one may fall short of last by a rounding.
        const double slack = step * 1e-9;
        // In "0:0.3:0.1" the value for k = 3 comes out a rounding above 0.3, and the slack of
        // 1e-10 still lets it in.
        for (long k = 0; first + static_cast<double>(k) * step <= last + slack; ++k) {
            // Exactly 100000 values of one item pass; the next is refused. This also ends the loop
            // when LAST has read as infinite.
            if (k >= 100000) {
                *problem = "'" + item + "' in '";
                *problem += text;
                *problem += "' makes more than 100000 values";
                return false;
            }
            values->push_back(first + static_cast<double>(k) * step);
        }
    }
    return true;
}
