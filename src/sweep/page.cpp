// pat2d-sweep's page: the shared charts in the sweep's frame, with the
// table they draw and the replay commands for its trials.
#include "sweep/page.h"

#include <string>

#include "common/page.h"
#include "common/shell.h"

extern const char sweepBodyHtml[];
extern const char sweepStyleCss[];
extern const char sweepScriptJs[];

namespace {

// The pat2d-replay commands that the sweep page shows: one with the answers
// to fill in, and one that replays a trial of the middle noise level.
std::string replayCommands(const SweepSettings& s) {
    const auto middle = [](const std::vector<int>& values) {
        return std::to_string(values[values.size() / 2]);
    };
    const std::string size =
        s.randomPictures && s.sizeColumn
            ? " --size " + std::to_string(s.rows) + "x" + std::to_string(s.columns)
            : std::string();
    const std::string stored = s.randomPictures ? size + " --random-pictures " + middle(s.pictures)
                               : s.pictureFile.empty() ? ""
                                                       : " --pictures " + shellWord(s.pictureFile);
    // The first rule's own order where it takes one alone, and its beta and
    // steps where its state is real.
    const RecallChoice& first = s.rules[0];
    const UpdateOrder order = planOrder(first.rule, s.updates[0]);
    const std::string steps = s.steps > 0 ? " --steps " + std::to_string(s.steps) : "";
    const std::string real =
        first.rule->realState ? " --beta " + planRealExact(s.betas[0]) + steps : "";
    const std::string named = s.choiceColumns ? " --rule " + choiceRuleName(first) + " --update " +
                                                    choiceUpdateName(order) + real
                                              : "";
    return "pat2d-replay --seed SEED" +
           (s.randomPictures ? size + " --random-pictures K" : stored) +
           (s.choiceColumns ? " --rule RULE --update ORDER" : "") +
           (s.realColumns ? " [--beta BETA" + steps + "]" : "") +
           " ITERATIONS NOISE_LEVEL NOISE_ITERATIONS --html replay.html\n" +
           "pat2d-replay --seed " + std::to_string(s.firstSeed) + stored + named + " " +
           std::to_string(s.iterations[0]) + " " + middle(s.noiseLevels) + " " +
           std::to_string(s.noiseIterations[0]) + " --html replay.html";
}

}  // namespace

std::string sweepPage(const SweepSettings& settings, const std::vector<SweepRow>& rows) {
    // The page is the shared charts in the sweep's frame.
    std::string body = sweepBodyHtml;
    const std::string marker = "@@MEASURE_HTML@@";
    body.replace(body.find(marker), marker.size(), measureHtml);
    const std::string style = std::string(measureCss) + sweepStyleCss;
    const PageParts parts{settings.randomPictures
                              ? "pat2d-sweep: how many pictures can one network hold?"
                              : "pat2d-sweep: how much damage can a picture take?",
                          body.c_str(), style.c_str(), sweepScriptJs};
    // The page's data is the table's JSON object with the commands added.
    std::string json = sweepJson(settings, rows);
    json.pop_back();
    json += ",\"replay\":" + pageJsonString(replayCommands(settings)) + "}";
    return pageBuild(parts, json);
}
