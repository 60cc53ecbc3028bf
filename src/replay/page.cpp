// pat2d-replay's page: the shared player in the replay's frame, with the
// trace it plays.
#include "replay/page.h"

#include <string>

#include "common/page.h"

extern const char replayBodyHtml[];
extern const char replayStyleCss[];
extern const char replayScriptJs[];

std::string replayPage(const ReplayTrace& trace) {
    // The page is the shared player in the replay's frame.
    std::string body = replayBodyHtml;
    const std::string marker = "@@PLAYER_HTML@@";
    body.replace(body.find(marker), marker.size(), playerHtml);
    const std::string style = std::string(playerCss) + replayStyleCss;
    const PageParts parts{"pat2d-replay: the network heals, step by step", body.c_str(),
                          style.c_str(), replayScriptJs};
    return pageBuild(parts, replayJson(trace));
}
