// Report: the grid writer and the opening of the report file.
#include "report/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "pat2d.h"
#include "support.h"

namespace {

TEST(RevertFunc, OneOnlyAboveZero) {
    const struct {
        int value;
        char pixel;
    } cases[] = {{1, '1'}, {2, '1'}, {0, '0'}, {-1, '0'}, {-7, '0'}};
    for (auto c : cases) {
        EXPECT_EQ(revertFunc(&c.value), c.pixel) << c.value;
    }
}

// Runs in a temporary working folder, so the report lands there.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        fs::current_path(dir.path());
    }
    void TearDown() override { fs::current_path(previous); }

    TempDir dir;
    fs::path previous;
};

TEST_F(ReportTest, WritesGridsRowByRowAndEmptiesAnEarlierFile) {
    writeFile(dir / "0pattern.txt", std::string(10000, 'x'));
    NeuroElement element{};
    element.choice = pat2dChoices();
    reportOpen(&element);

    element.rows = rowCount;
    element.columns = columnCount;
    element.count = cellCount;
    element.state.give(cellCount, "the states");
    int* state = element.state;
    for (int i = 0; i < cellCount; ++i) {
        state[i] = (i % 3 == 0) ? 1 : -1;
    }
    utilOut(&element);
    state[0] = -1;
    state[248] = 1;
    utilOut(&element);
    progFin(&element);

    // Cell i is 1 where i is a multiple of 3; the second grid moves the
    // first and the last cell of the first grid.
    std::string first, second;
    for (int r = 0; r < rowCount; ++r) {
        std::string row;
        for (int c = 0; c < columnCount; ++c) {
            row += (r * 10 + c) % 3 == 0 ? '1' : '0';
        }
        first += row + "\n";
        second += (r == 0 ? "0001001001" : r == 24 ? "1001001011" : row) + "\n";
    }
    const std::string report = readFile(dir / "0pattern.txt");
    EXPECT_EQ(report, first + "\n" + second + "\n");
    EXPECT_EQ(report.size(), 2u * gridLength);
}

}  // namespace
