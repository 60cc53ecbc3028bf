// Words for a POSIX shell: the commands that the pages and the engine's
// hosts show, to be pasted into a terminal.
#pragma once

#include <string>

// Returns text as one word for a POSIX shell: as it stands when it is
// letters, digits and _ . : , - / only, else in single quotes.
std::string shellWord(const std::string& text);
