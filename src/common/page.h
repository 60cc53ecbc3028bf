// Pages: one self-contained HTML file per tool, built from the page sources
// that are embedded into the executable at build time. A page loads nothing
// from the network; its policy forbids every request.
#pragma once

#include <string>

// The parts of a page that belong to one tool.
struct PageParts {
    const char* title;   // the document title, plain text without markup
    const char* body;    // the tool's HTML, placed in the body
    const char* style;   // the tool's CSS
    const char* script;  // the tool's script, bundled; run after pageData and uPlot are defined
};

// Returns the whole page: the shared shell, styles and chart library, the
// tool's parts, and json (a JSON value) as the script constant pageData.
std::string pageBuild(const PageParts& parts, const std::string& json);

// The shared player of recorded recalls and the shared charts of a sweep's
// table: their markup and styles. Their scripts come bundled with the
// tool's script.
extern const char playerHtml[];
extern const char playerCss[];
extern const char measureHtml[];
extern const char measureCss[];

// Returns text as a JSON string literal that is also safe inside a script
// element.
std::string pageJsonString(const std::string& text);
