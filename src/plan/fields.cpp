// The table of a plan's fields: kinds, limits, defaults and every host's
// words, a row a field, in the order of PlanField.
#include "plan/fields.h"

#include <cstdint>

#include "pat2d.h"
#include "plan/plan.h"

namespace {

// Fills both real columns of a row whose limits are whole numbers or that has none. fillOne reads
// those columns only for rows of kind real or realList, so this 0 never shows up as a limit; a 0
// written out in a real row, as for {temperature}, is a true limit.
constexpr double noReal = 0;  // the real limits of a field that is no real number

}  // namespace

// The hosts' words, in the order of PlanHost: plain, replay, sweep,
// pythonRun, pythonSweep, labRun, labSweep; each {word, key}.
const PlanFieldRow planFields[planFieldCount] = {
    {"{iterations}",
     FieldKind::whole,
     FieldKind::list,
     trainIterMin,
     trainIterMax,
     noReal,
     noReal,
     false,
     true,
     nullptr,
     "1,10",
     {{"the iterations", nullptr},
      {"ITERATIONS", "ITERATIONS"},
      {"--iterations", "--iterations"},
      {"iterations", "iterations"},
      {"iterations", "iterations"},
      {"iterations", "iterations"},
      {"iterations", "iterations"}}},
    {"{noiseLevel}",
     FieldKind::whole,
     FieldKind::list,
     noiseLevelMin,
     noiseLevelMax,
     noReal,
     noReal,
     false,
     true,
     nullptr,
     "0:100:5",
     {{"the noise level", nullptr},
      {"NOISE_LEVEL", "NOISE_LEVEL"},
      {"--noise", "--noise"},
      {"noise_level", "noise_level"},
      {"noise", "noise"},
      {"noise level", "noiseLevel"},
      {"noise levels", "noise"}}},
    {"{noiseIterations}",
     FieldKind::whole,
     FieldKind::list,
     noiseIterMin,
     noiseIterMax,
     noReal,
     noReal,
     false,
     true,
     nullptr,
     "1",
     {{"the noise iterations", nullptr},
      {"NOISE_ITERATIONS", "NOISE_ITERATIONS"},
      {"--noise-iterations", "--noise-iterations"},
      {"noise_iterations", "noise_iterations"},
      {"noise_iterations", "noise_iterations"},
      {"noise iterations", "noiseIterations"},
      {"noise iterations", "noiseIterations"}}},
    {"{seed}",
     FieldKind::whole,
     FieldKind::none,
     0,
     UINT32_MAX,
     noReal,
     noReal,
     false,
     false,
     "4711",
     nullptr,
     {{"the seed", nullptr},
      {"--seed", "--seed"},
      {"--seeds", nullptr},
      {"seed", "seed"},
      {"seeds", nullptr},
      {"seed", "seed"},
      {"seed", nullptr}}},
    {"{seeds}",
     FieldKind::none,
     FieldKind::seeds,
     0,
     UINT32_MAX,
     noReal,
     noReal,
     false,
     false,
     nullptr,
     "1:100",
     {{"the seeds", nullptr},
      {"--seeds", nullptr},
      {"--seeds", "--seeds"},
      {"seeds", nullptr},
      {"seeds", "seeds"},
      {"seeds", nullptr},
      {"seeds", "seeds"}}},
    {"{pictures}",
     FieldKind::pictures,
     FieldKind::pictures,
     1,
     pictureMax,
     noReal,
     noReal,
     false,
     false,
     nullptr,
     nullptr,
     {{"the pictures", nullptr},
      {"--pictures", "--pictures"},
      {"--pictures", "--pictures"},
      {"pictures", "pictures"},
      {"pictures", "pictures"},
      {"pictures", "pictures"},
      {"pictures", "pictures"}}},
    {"{randomPictures}",
     FieldKind::whole,
     FieldKind::list,
     1,
     pictureMax,
     noReal,
     noReal,
     false,
     false,
     nullptr,
     nullptr,
     {{"the random pictures", nullptr},
      {"--random-pictures", "--random-pictures"},
      {"--random-pictures", "--random-pictures"},
      {"random_pictures", "random_pictures"},
      {"random_pictures", "random_pictures"},
      {"K", "pictures"},
      {"pictures K", "randomPictures"}}},
    {"{size}",
     FieldKind::size,
     FieldKind::size,
     1,
     neuronMax,
     noReal,
     noReal,
     false,
     false,
     "25x10",
     "25x10",
     {{"the size", nullptr},
      {"--size", "--size"},
      {"--size", "--size"},
      {"size", "size"},
      {"size", "size"},
      {"size", "size"},
      {"size", "size"}}},
    {"{rule}",
     FieldKind::rule,
     FieldKind::rule,
     0,
     0,
     noReal,
     noReal,
     false,
     false,
     "hebb",
     "hebb",
     {{"the rule", nullptr},
      {"--rule", "--rule"},
      {"--rule", "--rule"},
      {"rule", "rule"},
      {"rule", "rule"},
      {"rule", "rule"},
      {"rules", "rule"}}},
    {"{update}",
     FieldKind::update,
     FieldKind::update,
     0,
     0,
     noReal,
     noReal,
     false,
     false,
     "random",
     "random",
     {{"the update order", nullptr},
      {"--update", "--update"},
      {"--update", "--update"},
      {"update", "update"},
      {"update", "update"},
      {"update", "update"},
      {"orders", "update"}}},
    // The lists together: their high limit is the most values that one list
    // of real numbers may make.
    {"{lists}",
     FieldKind::none,
     FieldKind::none,
     1,
     100000,
     noReal,
     noReal,
     false,
     false,
     nullptr,
     nullptr,
     {{"the lists", nullptr},
      {"the lists", nullptr},
      {"the lists", nullptr},
      {"the lists", nullptr},
      {"the lists", nullptr},
      {"the lists", nullptr},
      {"the lists", nullptr}}},
    {"{temperature}",
     FieldKind::real,
     FieldKind::realList,
     0,
     0,
     0,
     10,
     false,
     false,
     "0",
     "0",
     {{"the temperature", nullptr},
      {"--temperature", "--temperature"},
      {"--temperature", "--temperature"},
      {"temperature", "temperature"},
      {"temperature", "temperature"},
      {"temperature", "temperature"},
      {"temperatures", "temperature"}}},
    {"{sweeps}",
     FieldKind::whole,
     FieldKind::whole,
     1,
     100000,
     noReal,
     noReal,
     false,
     false,
     "100",
     "100",
     {{"the sweeps", nullptr},
      {"--sweeps", "--sweeps"},
      {"--sweeps", "--sweeps"},
      {"sweeps", "sweeps"},
      {"sweeps", "sweeps"},
      {"sweeps", "sweeps"},
      {"sweeps", "sweeps"}}},
    {"{anneal}",
     FieldKind::real,
     FieldKind::real,
     0,
     0,
     0,
     10,
     true,
     false,
     nullptr,
     nullptr,
     {{"the annealing temperature", nullptr},
      {"--anneal", "--anneal"},
      {"--anneal", "--anneal"},
      {"anneal", "anneal"},
      {"anneal", "anneal"},
      {"anneal from", "anneal"},
      {"anneal from", "anneal"}}},
    {"{known}",
     FieldKind::whole,
     FieldKind::list,
     1,
     100,
     noReal,
     noReal,
     false,
     false,
     "100",
     "100",
     {{"the known cells", nullptr},
      {"--known", "--known"},
      {"--known", "--known"},
      {"known", "known"},
      {"known", "known"},
      {"known cells", "known"},
      {"known cells", "known"}}},
    {"{hide}",
     FieldKind::half,
     FieldKind::half,
     0,
     0,
     noReal,
     noReal,
     false,
     false,
     nullptr,
     nullptr,
     {{"the hidden half", nullptr},
      {"--hide", "--hide"},
      {"--hide", "--hide"},
      {"hide", "hide"},
      {"hide", "hide"},
      {"hidden half", "hide"},
      {"hidden half", "hide"}}},
    {"{clamp}",
     FieldKind::onOff,
     FieldKind::onOff,
     0,
     0,
     noReal,
     noReal,
     false,
     false,
     "on",
     "on",
     {{"the clamping", nullptr},
      {"--clamp", "--clamp"},
      {"--clamp", "--clamp"},
      {"clamp", "clamp"},
      {"clamp", "clamp"},
      {"clamping", "clamp"},
      {"clamping", "clamp"}}},
    {"{cue}",
     FieldKind::cue,
     FieldKind::none,
     1,
     pictureMax,
     noReal,
     noReal,
     false,
     false,
     nullptr,
     nullptr,
     {{"the cues", nullptr},
      {"--cue", "--cue"},
      {"--cue", nullptr},
      {"cue", nullptr},
      {"cue", nullptr},
      {"cue", nullptr},
      {"cue", nullptr}}},
};

namespace {

// What a {name.property} stands for; false where it names no field's property.
bool fillOne(const std::string& name, const std::string& property, std::string* text) {
    // A plain search through the table. The first row whose name matches decides the result, as
    // the loop body then returns either way, so two rows must not share a marker.
    for (const PlanFieldRow& row : planFields) {
        // The marker is stored with its braces, which are cut off here: "{seed}" has 6 characters,
        // and substr(1, 4) leaves "seed". The whole name must match, so "seed" does not find
        // "{seeds}".
        if (name != std::string(row.marker).substr(1, std::string(row.marker).size() - 2)) {
            continue;
        }
        // One real kind on either side is enough: {temperature} is real for a run and realList for
        // a sweep, and both share the same pair of limits.
        const bool real = row.run == FieldKind::real || row.sweep == FieldKind::realList;
        // A real row keeps 0 in its whole-number columns, so reading the wrong pair would print a
        // wrong limit: {temperature.high} must come from realHigh, 10, and not from high, 0.
        const std::string low = real ? planRealText(row.realLow) : std::to_string(row.low);
        const std::string high = real ? planRealText(row.realHigh) : std::to_string(row.high);
        // The range joins the two limits in words: {known.range} becomes "1 to 100" and
        // {sweeps.range} "1 to 100000".
        if (property == "range") {
            *text = low;
            *text += " to ";
            *text += high;
        } else if (property == "low") {
            *text = low;
        } else if (property == "high") {
            *text = high;
        } else if (property == "default" && row.runDefault != nullptr) {
            *text = row.runDefault;
        } else if (property == "sweepDefault" && row.sweepDefault != nullptr) {
            *text = row.sweepDefault;
        } else {
            // Also reached for a known property that the row leaves null: {seed.sweepDefault} and
            // {cue.default} have no value, so text is left untouched and planFill keeps the marker
            // as written.
            return false;
        }
        return true;
    }
    // No row has this name; the caller treats it like an unknown property.
    return false;
}

}  // namespace

// Replaces each {name.property} in one pass from left to right and leaves every other brace in the
// text as it is. A misspelt marker therefore raises no error but stays visible in the result.
std::string planFill(const std::string& text) {
    // The rules, as a list in words and as a manual page's lines.
    const auto rules = [](const std::string& property, std::string* value) {
        *value = property == "list"     ? ruleList()
                 : property == "roff"   ? ruleListRoff()
                 : property == "limits" ? ruleLimitsRoff()
                                        : "";
        // An unknown property yields an empty string, so emptiness serves as the sign of failure,
        // and the marker is then kept.
        return !value->empty();
    };
    std::string filled;
    std::size_t at = 0;
    // Each turn either fills one marker or copies text up to and including one brace. Both move at
    // forward, so the loop ends.
    while (at < text.size()) {
        // A failed search is handed on: without an opening brace close is npos too, and without a
        // closing one dot is npos, so the tests below need to look only at close and dot.
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string::npos ? open : text.find('}', open);
        const std::size_t dot = close == std::string::npos ? close : text.find('.', open);
        std::string value;
        // The dot must lie between the braces. In "{seed} is 1.5" the first dot comes after the
        // closing brace, and with no dot at all npos is greater than close; both leave the name
        // empty. In "{seed.default}" the dot is at 5 and the brace at 13, which gives "seed".
        const std::string name =
            close == std::string::npos || dot > close ? "" : text.substr(open + 1, dot - open - 1);
        // Read only when a name was found, because dot may be npos otherwise. In the same example
        // it takes 13 - 5 - 1 = 7 characters from 6, "default".
        const std::string property = name.empty() ? "" : text.substr(dot + 1, close - dot - 1);
        // "rules" is no field: its values come from the list of rules, and the table has only the
        // singular {rule}. The empty name is tested first so that neither lookup runs without one.
        if (name.empty() ||
            !(name == "rules" ? rules(property, &value) : fillOne(name, property, &value))) {
            // Copies only through the opening brace and searches on right behind it, so a marker
            // inside a stray brace is still found: in "{{seed.low}" the first try has the name
            // "{seed" and fails, the second fills in 0, and the result is "{0". Without any brace
            // the rest of the text is copied, which ends the loop.
            const std::size_t end = open == std::string::npos ? text.size() : open + 1;
            filled += text.substr(at, end - at);
            at = end;
            continue;
        }
        // The text before the marker goes in with the value: "seed {seed.default}" becomes "seed
        // 4711".
        filled += text.substr(at, open - at) + value;
        // Continues behind the closing brace of the original text, so an inserted value is never
        // searched for markers itself.
        at = close + 1;
    }
    return filled;
}
