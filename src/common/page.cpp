// Pages: fills the shared shell with the chart library, the shared and the
// tool's styles and scripts, and the tool's data.
#include "common/page.h"

#include <cstdio>
#include <cstring>

// The embedded page sources, generated at build time.
extern const char pageShellHtml[];
extern const char pageBaseCss[];
extern const char pageUplotCss[];
extern const char pageUplotJs[];

namespace {

// The text a marker stands for, or null for a word that is no marker.
const char* markerText(const std::string& name, const PageParts& parts, const std::string& json) {
    struct Marker {
        const char* name;
        const char* text;
    };
    const Marker markers[] = {
        {"TITLE", parts.title},    {"BODY", parts.body},      {"PAGE_CSS", parts.style},
        {"PAGE_JS", parts.script}, {"BASE_CSS", pageBaseCss}, {"UPLOT_CSS", pageUplotCss},
        {"UPLOT_JS", pageUplotJs}, {"DATA", json.c_str()},
    };
    for (const Marker& m : markers) {
        if (name == m.name) {
            return m.text;
        }
    }
    return nullptr;
}

}  // namespace

std::string pageBuild(const PageParts& parts, const std::string& json) {
    // One pass over the shell: what a marker brings in is never scanned again.
    const std::string shell = pageShellHtml;
    std::string page;
    page.reserve(shell.size() + std::strlen(pageUplotJs) + json.size() + 65536);
    std::size_t at = 0;
    while (at < shell.size()) {
        const std::size_t open = shell.find("@@", at);
        const std::size_t close = open == std::string::npos ? open : shell.find("@@", open + 2);
        if (close == std::string::npos) {
            page.append(shell, at, std::string::npos);
            break;
        }
        const char* text = markerText(shell.substr(open + 2, close - open - 2), parts, json);
        if (text == nullptr) {
            page.append(shell, at, close - at);
            at = close;
            continue;
        }
        page.append(shell, at, open - at);
        page += text;
        at = close + 2;
    }
    return page;
}

std::string pageJsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (code < 0x20 || ch == '<' || ch == '>' || ch == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}
