// Reading files of grids with a number of grids that may vary: where such a
// file may end, and what it gives. The line-by-line faults are the viewer's
// table, which runs through the same parser.
#include "common/grids.h"

#include <gtest/gtest.h>

#include "pat2d.h"

namespace {

// Grid g of a made-up picture set: cell i is '1' where (i + g) % 3 == 0.
std::string grids(int count) {
    std::string text;
    for (int g = 0; g < count; ++g) {
        for (int i = 0; i < cellCount; ++i) {
            text += (i + g) % 3 == 0 ? '1' : '0';
            text += i % columnCount == columnCount - 1 ? "\n" : "";
        }
        text += "\n";
    }
    return text;
}

struct CountCase {
    const char* name;
    std::string text;
    int least;
    int most;
    int grids;          // grids given back, or -1 when refused
    int line;           // refused: the line named
    const char* found;  // refused: part of what was expected, then what was found
    const char* expected;
};

TEST(GridParse, EndsAtAGridBoundaryBetweenLeastAndMost) {
    const CountCase cases[] = {
        {"OneOfOneToMany", grids(1), 1, pictureMax, 1, 0, "", ""},
        {"ThreeOfOneToMany", grids(3), 1, pictureMax, 3, 0, "", ""},
        {"AsManyAsMost", grids(pictureMax), 1, pictureMax, pictureMax, 0, "", ""},
        {"NoGridAtAll", "", 1, pictureMax, -1, 1, "the end of the file", "row 1 of grid 1"},
        {"FewerThanLeast", grids(2), 3, 3, -1, 53, "the end of the file", "row 1 of grid 3"},
        {"OneMoreThanMost", grids(pictureMax + 1), 1, pictureMax, -1, pictureMax * 26 + 1,
         "10 characters", "the end of the file after grid 4000"},
        {"EmptyLineAfterTheLast", grids(2) + "\n", 1, pictureMax, -1, 53, "an empty line",
         "row 1 of grid 3"},
        {"HalfAGridAfterTheLast", grids(2) + grids(1).substr(0, 55), 1, pictureMax, -1, 58,
         "the end of the file", "row 6 of grid 3"},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> cells = {7};
        GridFault fault{};
        bool accepted = true;
        try {
            cells = gridParse(c.text, "t.txt", c.least, c.most);
        } catch (const GridRefused& refused) {
            accepted = false;
            fault = refused.fault();
            EXPECT_EQ(std::string(refused.what()), gridFaultText("t.txt", fault));
        }
        ASSERT_EQ(accepted, c.grids >= 0) << fault.line << ": " << fault.expected;
        if (accepted) {
            ASSERT_EQ(cells.size(), static_cast<std::size_t>(c.grids) * cellCount);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const int g = static_cast<int>(i) / cellCount;
                ASSERT_EQ(cells[i], (static_cast<int>(i) % cellCount + g) % 3 == 0 ? 1 : -1) << i;
            }
        } else {
            EXPECT_EQ(fault.line, c.line);
            EXPECT_EQ(fault.found, c.found);
            EXPECT_NE(fault.expected.find(c.expected), std::string::npos) << fault.expected;
        }
    }
}

TEST(GridFaultText, NamesFileLineExpectedAndFound) {
    EXPECT_EQ(gridFaultText("pictures.txt", {27, "row 1 of grid 2", "an empty line"}),
              "pictures.txt:27: expected row 1 of grid 2, found an empty line");
}

}  // namespace
