// Feeds arbitrary bytes to the sweep's list and seed parsers and checks their
// contract: an accepted list is not empty, every value lies in its range, and
// writing the values back as a plain list reads the same values again; an
// accepted seed range runs forwards; an accepted list of rules or update
// orders names the same choices again when written back; a refused input
// always says why. The first byte picks the range, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/choice.h"
#include "pat2d.h"
#include "common/sweep.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Range {
    int low;
    int high;
};

const Range ranges[] = {
    {trainIterMin, trainIterMax},
    {noiseLevelMin, noiseLevelMax},
    {noiseIterMin, noiseIterMax},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string problem;
    if (data[0] % 6 >= 4) {
        const bool update = data[0] % 6 == 5;
        std::vector<RecallChoice> choices;
        if (!choiceReadList(text, update, &choices, &problem)) {
            check(!problem.empty());
            return 0;
        }
        check(!choices.empty());
        std::string plain;
        for (const RecallChoice& c : choices) {
            plain += (plain.empty() ? "" : ",") +
                     (update ? std::string(choiceUpdateName(c.update)) : choiceRuleName(c));
        }
        check(plain == text);
        return 0;
    }
    if (data[0] % 6 == 3) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (sweepParseSeeds(text, &first, &last, &problem)) {
            check(first <= last);
        } else {
            check(!problem.empty());
        }
        return 0;
    }
    const Range range = ranges[data[0] % 6 % 3];
    std::vector<int> values;
    if (!sweepParseList(text, range.low, range.high, &values, &problem)) {
        check(!problem.empty());
        return 0;
    }
    check(!values.empty());
    std::string plain;
    for (const int v : values) {
        check(v >= range.low && v <= range.high);
        plain += (plain.empty() ? "" : ",") + std::to_string(v);
    }
    std::vector<int> again;
    check(sweepParseList(plain, range.low, range.high, &again, &problem));
    check(again == values);
    return 0;
}
