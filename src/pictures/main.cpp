// pat2d-pictures: writes a picture file for the tools' --pictures from
// Debian's data: letters of the X11 fixed fonts, or clothing of Fashion-MNIST.
//   pat2d-pictures letters [--text TEXT] [--font NAME] [--dir DIR] [--out FILE]
//   pat2d-pictures fashion [--classes LIST] [--mean | --first N] [--dir DIR] [--out FILE]
#include <string>

#include "common/grids.h"
#include "common/tool.h"
#include "pictures/pictures.h"

namespace {

// The same constant is the initial value of --text and the default printed in the usage, so the
// two cannot drift apart. It makes 26 pictures.
const char* const defaultText = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Must be one of the names in picturesFontList(), or a plain "letters" call would be refused by
// picturesLetters.
const char* const defaultFont = "10x20";

// The usage, with the fonts and folders that the program knows.
std::string usageText() {
    // Starting from a std::string lets + join the literals, the const char* constants and the list
    // that picturesFontList returns; two bare pointers could not be added.
    return std::string(
               "usage: pat2d-pictures letters [--text TEXT] [--font NAME] [--dir DIR] [--out "
               "FILE]\n"
               "       pat2d-pictures fashion [--classes LIST] [--mean | --first N] [--dir DIR]\n"
               "                              [--out FILE]\n"
               "Writes a set of pictures as the tools' --pictures reads it: grids of R lines of\n"
               "C characters '1' (black) or '0' (white), each followed by an empty line, every\n"
               "grid of one size; at most 4000 pictures.\n"
               "letters: one picture per character of TEXT in an X11 fixed font of Debian's\n"
               "xfonts-base, each of the font's cell (10x20: 20 rows of 10 columns), the glyph\n"
               "at the font's baseline so that letters line up.\n"
               "  --text TEXT     the characters, UTF-8 (default ") +
           defaultText +
           ")\n"
           "  --font NAME     the font, its cell's width x height: " +
           picturesFontList() + " (default " + defaultFont +
           ")\n"
           "  --dir DIR       the fonts' folder (default " +
           picturesFontFolder +
           ")\n"
           "fashion: 28 x 28 pictures of clothing from the training set of Fashion-MNIST\n"
           "(Debian's dataset-fashion-mnist), made black and white by each picture's own\n"
           "mean: a cell is '1' where its grey level is at least the mean grey level of its\n"
           "picture, which keeps a class mean about half black.\n"
           "  --classes LIST  comma-separated classes by number or name: 0 t-shirt, 1 trouser,\n"
           "                  2 pullover, 3 dress, 4 coat, 5 sandal, 6 shirt, 7 sneaker, 8 bag,\n"
           "                  9 boot (the ankle boot); default all ten in that order\n"
           "  --mean          the mean of each class's 6000 pictures, one a class (the default)\n"
           "  --first N       the first N pictures of each class, 1 to 6000, class after class\n"
           "  --dir DIR       the data's folder (default " +
           picturesFashionFolder +
           ")\n"
           "  --out FILE      write the pictures to FILE (default '-': standard output)\n"
           "  --help          show this text\n"
           "  --version       show the version\n";
}

// Refuses a command line without a subcommand, and the words that the
// subcommand given takes not, as toolParse refuses a tool's: an unknown
// option by its name, anything else as an operand.
void refuseExtras(const CLI::App& app, CLI::App* letters, CLI::App* fashion) {
    // The cases without a subcommand come first: "pat2d-pictures shoes" is told that shoes is
    // unknown, while an empty line or one that starts with an option gets the general message.
    // This relies on toolMisuse not returning.
    if (!letters->parsed() && !fashion->parsed()) {
        if (!app.remaining().empty() && app.remaining().front()[0] != '-') {
            toolMisuse("unknown subcommand " + app.remaining().front() + " (letters or fashion)");
        }
        toolMisuse("a subcommand is needed: letters or fashion (see --help)");
    }
    // At most one of the two was parsed, and the other has no remaining words, so both can be
    // walked without asking which one ran.
    for (const CLI::App* sub : {letters, fashion}) {
        for (const std::string& word : sub->remaining()) {
            // A lone "-" is too short to be an option and is refused as an operand.
            if (word.size() > 1 && word[0] == '-') {
                toolMisuse("unknown option " + word + " (see --help)");
            }
            toolMisuse("a subcommand takes no operand: " + word);
        }
    }
    // What is left here stood outside the subcommand, as in "--foo letters", where the top-level
    // parser keeps --foo.
    for (const std::string& word : app.remaining()) {
        toolMisuse("unknown option " + word + " (see --help)");
    }
}

// Parses, refuses leftovers, builds the whole set in memory and only then writes it, so a refused
// or failed request never reaches toolWrite.
int picturesMain(int argc, char** argv) {
    CLI::App app("pat2d-pictures", "pat2d-pictures");
    // The minimum is 0 so that a missing subcommand gets past CLI11 and is reported by
    // refuseExtras in the tool's own words.
    app.require_subcommand(0, 1);
    app.allow_extras();  // words that no subcommand takes are refused below
    // Both subcommands bind their --out to this one variable; as at most one of them is parsed,
    // the two never compete.
    std::string out = "-";
    std::string text = defaultText;
    std::string font = defaultFont;
    std::string fontFolder = picturesFontFolder;
    CLI::App* letters = app.add_subcommand("letters")->allow_extras();
    letters->add_option("--text", text)->type_name("TEXT");
    letters->add_option("--font", font)->type_name("NAME");
    letters->add_option("--dir", fontFolder)->type_name("DIR");
    letters->add_option("--out", out)->type_name("FILE");

    // Stays empty without --classes, which picturesClasses takes as all ten classes.
    std::string classes;
    // Kept as text so that an empty string can tell "not given" from a number.
    std::string first;
    std::string fashionFolder = picturesFashionFolder;
    CLI::App* fashion = app.add_subcommand("fashion")->allow_extras();
    fashion->add_option("--classes", classes)->type_name("LIST");
    // The flag's value is never read: without --first the means are made anyway. It serves to be
    // accepted and to exclude --first.
    CLI::Option* mean = fashion->add_flag("--mean");
    // The range must match fashionFirstMax in pictures.cpp and the usage text. As 0 is outside it,
    // 0 stays free to stand for the mean below.
    fashion->add_option("--first", first, "")
        ->type_name("N")
        ->check(toolWhole(1, 6000))
        ->excludes(mean);
    fashion->add_option("--dir", fashionFolder)->type_name("DIR");
    fashion->add_option("--out", out)->type_name("FILE");

    const std::string usage = usageText();
    toolParse(app, argc, argv, usage.c_str(), "a subcommand takes no operand");
    // Must follow toolParse, which fills the parsed() and remaining() that it looks at.
    refuseExtras(app, letters, fashion);

    PictureSet set;
    try {
        // refuseExtras has ended every run without a subcommand, so the other branch can only be
        // fashion.
        if (letters->parsed()) {
            set = picturesLetters(text, font, fontFolder);
        } else {
            set = picturesFashion(picturesClasses(classes),
                                  first.empty() ? 0 : static_cast<int>(toolNumber(first)),
                                  fashionFolder);
        }
    } catch (const PicturesRefused& refused) {
        // Only a refused request becomes a usage error. A RunFailure, PicturesMissing among them,
        // is not caught here and passes up to toolMain.
        toolMisuse(refused.what());
    }
    toolWrite(out, gridText(set.cells.data(), set.count(), GridSize{set.rows, set.columns}));
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return toolMain("pat2d-pictures", argc, argv, picturesMain); }
