// Words for a POSIX shell.
#include "common/shell.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::string shellWord(const std::string& text) {
    // Empty text is not plain: unquoted it would vanish from the command line, so it becomes ''.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::strchr("_.:,-/", c) != nullptr;
    });
    if (plain) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes them, stands escaped and
        // reopens them: a'b gives 'a'\''b'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
