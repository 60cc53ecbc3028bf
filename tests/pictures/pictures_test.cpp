// pat2d-pictures: clothing against its definition on a small Fashion-MNIST
// of the test's own, letters at the font's baseline, the refusals in one
// line and status, the tools reading what it writes, and the committed sets
// being what it makes from Debian's data (skipped where that is not
// installed, failed so under CI).
#include "pictures/pictures.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/grids.h"
#include "support.h"

namespace {

const std::string fontFile = std::string(picturesFontFolder) + "/10x20.pcf.gz";
const std::string fashionFile = std::string(picturesFashionFolder) + "/train-images-idx3-ubyte.gz";
const fs::path committed = fs::path(PAT2D_SOURCE_DIR) / "pictures";

// Whether the test runs under CI, where missing data fails instead of skipping.
bool underCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Skips the test where a Debian package's file is not installed; under CI fails it.
#define NEED_DATA(path, package)                                                    \
    if (!fs::exists(path)) {                                                        \
        if (underCi()) {                                                            \
            FAIL() << (path) << " is missing: install " package " (.ci/deps does)"; \
        }                                                                           \
        GTEST_SKIP() << (path) << " is missing: install " package;                  \
    }

// Writes bytes gzip'd as file path.
void writeGzip(const fs::path& path, const std::vector<unsigned char>& bytes) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    ASSERT_EQ(gzclose(file), Z_OK);
}

// Appends a big-endian 32-bit number.
void appendNumber(std::vector<unsigned char>* bytes, std::uint32_t number) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes->push_back(static_cast<unsigned char>(number >> shift));
    }
}

constexpr int side = 28;
constexpr int cells = side * side;

// A training set in Fashion-MNIST's files in dir: labels[k] for pictures[k].
void writeFashion(const fs::path& dir, const std::vector<int>& labels,
                  const std::vector<std::vector<unsigned char>>& pictures) {
    std::vector<unsigned char> labelBytes;
    appendNumber(&labelBytes, 0x801);
    appendNumber(&labelBytes, static_cast<std::uint32_t>(labels.size()));
    std::vector<unsigned char> imageBytes;
    for (const std::uint32_t number : {0x803u, static_cast<std::uint32_t>(pictures.size()),
                                       std::uint32_t{side}, std::uint32_t{side}}) {
        appendNumber(&imageBytes, number);
    }
    for (std::size_t k = 0; k < labels.size(); ++k) {
        labelBytes.push_back(static_cast<unsigned char>(labels[k]));
        imageBytes.insert(imageBytes.end(), pictures[k].begin(), pictures[k].end());
    }
    writeGzip(dir / "train-labels-idx1-ubyte.gz", labelBytes);
    writeGzip(dir / "train-images-idx3-ubyte.gz", imageBytes);
}

// A grey picture: top cells (rows 0 to 13) of grey top, the rest bottom,
// and cell 0 of grey corner.
std::vector<unsigned char> grey(int top, int bottom, int corner) {
    std::vector<unsigned char> picture(cells, static_cast<unsigned char>(bottom));
    std::fill(picture.begin(), picture.begin() + cells / 2, static_cast<unsigned char>(top));
    picture[0] = static_cast<unsigned char>(corner);
    return picture;
}

// A black-and-white picture: the top half black or not, the bottom half, cell 0.
std::vector<int> bw(bool top, bool bottom, bool corner) {
    std::vector<int> picture(cells, bottom ? 1 : -1);
    std::fill(picture.begin(), picture.begin() + cells / 2, top ? 1 : -1);
    picture[0] = corner ? 1 : -1;
    return picture;
}

// Pictures back to back.
std::vector<int> joined(const std::vector<std::vector<int>>& pictures) {
    std::vector<int> all;
    for (const auto& picture : pictures) {
        all.insert(all.end(), picture.begin(), picture.end());
    }
    return all;
}

class FashionTest : public ::testing::Test {
protected:
    // Five pictures: dress, t-shirt, dress, boot, dress. The first is even
    // grey (every cell its mean: all black); the third black only at one
    // cell; the dresses' mean is 555 at cell 0, 300 on top, 100 below.
    void SetUp() override {
        writeFashion(dir.path(), {3, 0, 3, 9, 3},
                     {grey(100, 100, 100), grey(0, 90, 0), grey(0, 0, 255), grey(10, 30, 30),
                      grey(200, 0, 200)});
    }
    TempDir dir;
};

TEST_F(FashionTest, ThresholdsEachPictureAndEachClassMeanAtItsOwnMean) {
    struct Case {
        const char* classes;
        int first;
        std::vector<std::vector<int>> expected;
    };
    const Case cases[] = {
        {"dress", 0, {bw(true, false, true)}},
        {"boot,t-shirt", 0, {bw(false, true, true), bw(false, true, false)}},
        {"3", 2, {bw(true, true, true), bw(false, false, true)}},
        {"boot,dress", 1, {bw(false, true, true), bw(true, true, true)}},
        {"dress,9", 3, {}},  // one boot only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.classes) + " first " + std::to_string(c.first));
        if (c.expected.empty()) {
            EXPECT_THROW(picturesFashion(picturesClasses(c.classes), c.first, dir.path()),
                         RunFailure);
            continue;
        }
        const PictureSet set = picturesFashion(picturesClasses(c.classes), c.first, dir.path());
        EXPECT_EQ(set.rows, side);
        EXPECT_EQ(set.columns, side);
        EXPECT_EQ(set.cells, joined(c.expected));
    }
}

TEST_F(FashionTest, TheToolWritesTheSetAsAPictureFile) {
    const RunResult run = runProgram(PAT2D_PICTURES_EXE, dir.path(), "",
                                     "fashion --classes boot,dress --dir . --out set.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    GridSize size{0, 0};
    EXPECT_EQ(gridParse(readFile(dir / "set.txt"), "set.txt", 1, 4000, &size),
              joined({bw(false, true, true), bw(true, false, true)}));
    EXPECT_EQ(size.rows, side);
    EXPECT_EQ(size.columns, side);
}

TEST(PicturesClasses, ReadsNumbersAndNamesInTheirOrder) {
    EXPECT_EQ(picturesClasses(""), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(picturesClasses("boot,0,sneaker,bag"), (std::vector<int>{9, 0, 7, 8}));
    for (const char* bad : {"hat", "10", "1,", ",1", "Coat", "coat,4"}) {
        EXPECT_THROW(picturesClasses(bad), PicturesRefused) << bad;
    }
}

struct Refusal {
    const char* name;
    const char* args;
    int status;
    const char* line;  // what standard error says after "pat2d-pictures: "
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

// None of them needs Debian's data: --dir . is an empty folder. The words
// go through the shell.
const Refusal refusals[] = {
    {"NoSubcommand", "", 2, "a subcommand is needed: letters or fashion (see --help)"},
    {"UnknownSubcommand", "digits", 2, "unknown subcommand digits (letters or fashion)"},
    {"UnknownOption", "letters --size 3", 2, "unknown option --size (see --help)"},
    {"Operand", "fashion coat", 2, "a subcommand takes no operand: coat"},
    {"UnknownFont", "letters --font 11x22", 2, "unknown font '11x22' (4x6, 5x7, 5x8, "},
    {"EmptyText", "letters --text ''", 2, "the text is empty"},
    {"NotUtf8", "letters --text \"$(printf 'A\\303(')\"", 2, "the text is not UTF-8 at byte 2"},
    {"TooManyLetters", "letters --text \"$(printf '%04001d' 0)\"", 2,
     "the text has 4001 characters: the tools store at most 4000 pictures"},
    {"UnknownClass", "fashion --classes coat,hat", 2, "unknown class 'hat' (0 to 9 or t-shirt, "},
    {"ClassTwice", "fashion --classes 4,coat", 2, "class coat is given twice"},
    {"TooManyClothes", "fashion --first 401", 2,
     "401 pictures of each of 10 classes are 4010: the tools store at most 4000 pictures"},
    {"FirstOutOfRange", "fashion --first 6001", 2, "--first: 6001 is outside 1 to 6000"},
    {"MeanAndFirst", "fashion --mean --first 2", 2, "--mean excludes --first"},
    {"NoFonts", "letters --dir .", 1,
     "cannot read ./10x20.pcf.gz: No such file or directory (install xfonts-base)"},
    {"NoFashion", "fashion --dir .", 1,
     "cannot read ./train-labels-idx1-ubyte.gz: No such file or directory (install "
     "dataset-fashion-mnist)"},
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, SaysWhyInOneLineWithItsStatus) {
    const Refusal& r = GetParam();
    TempDir dir;
    const RunResult run = runProgram(PAT2D_PICTURES_EXE, dir.path(), "", r.args);
    EXPECT_EQ(run.status, r.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find(std::string("pat2d-pictures: ") + r.line), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The lowest row of picture k of set that has a black cell.
int lowestInk(const PictureSet& set, int k) {
    int lowest = -1;
    for (int i = 0; i < set.rows * set.columns; ++i) {
        lowest = set.cells[k * set.rows * set.columns + i] > 0 ? i / set.columns : lowest;
    }
    return lowest;
}

TEST(PicturesLetters, PlacesEachGlyphInTheFontsCellAtItsBaseline) {
    NEED_DATA(fontFile, "xfonts-base");
    const PictureSet set = picturesLetters("AHZg é", "10x20");
    ASSERT_EQ(set.count(), 6);
    EXPECT_EQ(set.rows, 20);  // ascent 16, descent 4
    EXPECT_EQ(set.columns, 10);
    for (int k : {0, 1, 2}) {
        EXPECT_EQ(lowestInk(set, k), 15) << "capital " << k << " stands on the baseline";
    }
    EXPECT_GT(lowestInk(set, 3), 15) << "g hangs below it";
    EXPECT_EQ(lowestInk(set, 4), -1) << "a blank is white";
    EXPECT_EQ(lowestInk(set, 5), 15) << "é is one character";

    const PictureSet small = picturesLetters("A", "4x6");
    EXPECT_EQ(small.rows, 6);
    EXPECT_EQ(small.columns, 4);
    EXPECT_THROW(picturesLetters("A\x01", "10x20"), PicturesRefused);
    try {
        picturesLetters("AB\xe4\xb8\x80", "10x20");
        ADD_FAILURE() << "a character that 10x20 lacks";
    } catch (const PicturesRefused& refused) {
        EXPECT_STREQ(refused.what(), "font 10x20 has no character '\xe4\xb8\x80' (U+4E00)");
    }
}

// What the tools read: the committed sets are what pat2d-pictures makes.
TEST(Pat2dPictures, TheCommittedSetsAreWhatItMakes) {
    NEED_DATA(fontFile, "xfonts-base");
    NEED_DATA(fashionFile, "dataset-fashion-mnist");
    TempDir dir;
    const std::pair<const char*, const char*> sets[] = {
        {"letters-10x20.txt", "letters"},
        {"fashion-means.txt", "fashion --mean"},
        {"fashion-first.txt", "fashion --first 1"},
    };
    for (const auto& [file, args] : sets) {
        SCOPED_TRACE(file);
        const RunResult run = runProgram(PAT2D_PICTURES_EXE, dir.path(), "", args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == readFile(committed / file))
            << "remake it: pat2d-pictures " << args << " --out pictures/" << file;
    }
}

TEST(Pat2dPictures, TheToolsStoreTheCommittedSets) {
    TempDir dir;
    for (const char* file : {"letters-10x20.txt", "fashion-means.txt", "fashion-first.txt"}) {
        SCOPED_TRACE(file);
        const std::string path = (committed / file).string();
        const RunResult replay =
            runProgram(PAT2D_REPLAY_EXE, dir.path(), "", "10 20 1 --pictures '" + path + "'");
        EXPECT_EQ(replay.status, 0) << replay.err;
        const RunResult sweep =
            runProgram(PAT2D_SWEEP_EXE, dir.path(), "",
                       "--quiet --seeds 1:2 --iterations 10 --noise 20 --jobs 1 --pictures '" +
                           path + "' --rule projection");
        EXPECT_EQ(sweep.status, 0) << sweep.err;
        EXPECT_EQ(splitLines(sweep.out).size(), 1u + (file[0] == 'l' ? 26 : 10));
    }
}

}  // namespace
