// Fills in a manual page as the build makes it: reads the page from
// standard input and writes it to standard output with the limits, defaults
// and rules of the plan's table of fields and table of rules in place of
// their markers ({iterations.range}, {rules.roff}), so that no page states
// them on its own.
#include <iostream>
#include <iterator>
#include <string>

#include "plan/fields.h"

int main() {
    const std::string page((std::istreambuf_iterator<char>(std::cin)),
                           std::istreambuf_iterator<char>());
    std::cout << planFill(page);
    return std::cout.flush() ? 0 : 1;
}
