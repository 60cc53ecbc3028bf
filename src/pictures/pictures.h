// Picture sets made from Debian's data for the tools' --pictures: letters and
// digits of the X11 fixed fonts (xfonts-base, read with FreeType) and clothing
// of Fashion-MNIST (dataset-fashion-mnist, its gzip'd IDX files) thresholded
// to black and white. pat2d-pictures and the Python module both call these.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"

// The folders that Debian's packages install their data into.
extern const char* const picturesFontFolder;     // xfonts-base's fixed fonts
extern const char* const picturesFashionFolder;  // dataset-fashion-mnist's IDX files

// A request for a set that cannot be made as asked: an unknown font or
// class, an empty text, a character the font lacks, a set past the tools'
// limits. Its text is one line without a program's name.
class PicturesRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A data file that is not there, its line naming the Debian package that
// installs it: "cannot read ...: No such file or directory (install xfonts-base)".
class PicturesMissing : public RunFailure {
public:
    using RunFailure::RunFailure;
};

// Pictures of one size, bipolar (+1 black, -1 white), one after another,
// each row by row.
struct PictureSet {
    int rows = 0;
    int columns = 0;
    std::vector<int> cells;  // [count][rows * columns]

    // Returns the number of pictures held.
    int count() const {
        return rows * columns == 0 ? 0 : static_cast<int>(cells.size()) / (rows * columns);
    }
};

// Returns the names of the fonts that picturesLetters takes, smallest first,
// comma-separated: "4x6, 5x7, ..., 10x20".
std::string picturesFontList();

// Returns one picture for each character of text (UTF-8) in the fixed font
// named font, read from folder: every picture the font's cell (its width and
// its ascent plus descent), each glyph placed in it at the font's baseline and
// its own offset, so that letters line up; what lies outside the cell is
// cut. Throws PicturesRefused for an unknown font, an empty text, text that is
// not UTF-8, a character the font lacks or more characters than the tools
// store; PicturesMissing when the font's file is not there, another
// RunFailure when it cannot be read.
PictureSet picturesLetters(const std::string& text, const std::string& font,
                           const std::string& folder = picturesFontFolder);

// Returns the classes of a comma-separated list of numbers 0 to 9 and names
// (t-shirt, trouser, pullover, dress, coat, sandal, shirt, sneaker, bag,
// boot, in that order of number), in the list's order; an empty list: all
// ten in order. Throws PicturesRefused for an unknown class or one given twice.
std::vector<int> picturesClasses(const std::string& list);

// Returns the name of class c (0 to 9).
const char* picturesClassName(int c);

// Returns the classes' pictures of Fashion-MNIST's training set, read from
// folder, as 28 x 28 black and white: with first 0 the mean of each class's
// 6000 pictures, else the first first pictures of each class in the file's
// order, class after class in the order given. A cell is black where its grey
// level (0 to 255, the garment high) is at least the mean grey level of its
// own picture, compared exactly. Throws PicturesRefused when first is outside
// 0 to 6000 or the set would pass the tools' limit of pictures;
// PicturesMissing when a file is not there, another RunFailure when it cannot
// be read or is not the set's IDX file.
PictureSet picturesFashion(const std::vector<int>& classes, int first,
                           const std::string& folder = picturesFashionFolder);
