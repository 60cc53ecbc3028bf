// Picture sets from Debian's data: glyphs of the X11 fixed fonts through
// FreeType, and Fashion-MNIST's gzip'd IDX files through zlib, each made
// black and white at one size for the tools' --pictures.
#include "pictures/pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pat2d.h"

// Default argument of picturesLetters and initial value of --dir; the file name in it is built as
// font + ".pcf.gz".
const char* const picturesFontFolder = "/usr/share/fonts/X11/misc";
const char* const picturesFashionFolder = "/usr/share/datasets/fashion-mnist";

namespace {

// The fixed fonts of xfonts-base that are in the public domain (the
// "-misc-fixed-" fonts), smallest first: the name is the cell's width x height.
const char* const fontNames[] = {
    "4x6",   "5x7",  "5x8",   "6x9",  "6x10",  "6x12",  "6x13", "6x13B", "6x13O", "7x13",  "7x13B",
    "7x13O", "7x14", "7x14B", "8x13", "8x13B", "8x13O", "9x15", "9x15B", "9x18",  "9x18B", "10x20"};

// Fashion-MNIST's classes by number, as the tools name them.
const char* const classNames[] = {"t-shirt", "trouser", "pullover", "dress", "coat",
                                  "sandal",  "shirt",   "sneaker",  "bag",   "boot"};
// Must equal the number of entries in classNames, since loops index that array up to this bound.
constexpr int classCount = 10;
constexpr int fashionSide = 28;
constexpr int fashionCells = fashionSide * fashionSide;
constexpr int fashionFirstMax = 6000;  // pictures of each class in the training set

// Throws PicturesMissing for a file that is not there, naming package, and
// a RunFailure with the system's reason for any other error.
[[noreturn]] void unreadable(const std::string& path, int error, const char* package) {
    // Only a file that does not exist suggests installing the package; a file without read
    // permission, for instance, goes to progFail, which must not return because this function is
    // declared noreturn.
    if (error == ENOENT) {
        throw PicturesMissing("cannot read " + path + ": " + std::strerror(error) + " (install " +
                              package + ")");
    }
    progFail("cannot read " + path, error);
}

// Refuses a set of count pictures past the tools' limit, saying what makes them.
void checkCount(long long count, const std::string& what) {
    // The count is a long long so that a product of pictures and classes can be checked before
    // anything is allocated for it. A count equal to pictureMax passes.
    if (count > pictureMax) {
        throw PicturesRefused(what + ": the tools store at most " + std::to_string(pictureMax) +
                              " pictures");
    }
}

// ---- letters ---------------------------------------------------------------------

// Returns the code points of text; throws PicturesRefused unless it is UTF-8.
std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> codes;
    for (std::size_t at = 0; at < text.size();) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and
        // pass as ASCII.
        const auto lead = static_cast<unsigned char>(text[at]);
        // Number of continuation bytes after the lead. 0x80 to 0xc1 are continuation bytes or
        // leads of overlong forms, and from 0xf5 up the code would pass U+10FFFF, so both give -1.
        const int extra = lead < 0x80                   ? 0
                          : lead >= 0xc2 && lead < 0xe0 ? 1
                          : lead >= 0xe0 && lead < 0xf0 ? 2
                          : lead >= 0xf0 && lead < 0xf5 ? 3
                                                        : -1;
        char32_t code = extra == 0 ? lead : lead & (0x3f >> extra);
        // The last byte of the sequence must still lie inside the text, so a sequence cut off at
        // the end is refused and not read past.
        bool valid = extra >= 0 && at + extra < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            valid = (next & 0xc0) == 0x80;
            // Each continuation byte adds six bits: for E2 82 AC the lead leaves 0x2, then 0x82,
            // then 0x20AC.
            code = code << 6 | (next & 0x3f);
        }
        // No overlong forms, surrogates or code points past U+10FFFF.
        valid = valid && !(extra == 2 && code < 0x800) && !(extra == 3 && code < 0x10000) &&
                !(code >= 0xd800 && code < 0xe000) && code <= 0x10ffff;
        if (!valid) {
            // The position is that of the sequence's lead byte, counted from 1.
            throw PicturesRefused("the text is not UTF-8 at byte " + std::to_string(at + 1));
        }
        codes.push_back(code);
        at += static_cast<std::size_t>(extra) + 1;
    }
    return codes;
}

// Returns a code point as the text shows it and as U+XXXX: "'A' (U+0041)".
std::string codeWords(const std::string& text, char32_t code) {
    // The longest result, "U+10FFFF", needs 9 bytes with its terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
    // Control characters below 0x20 and 0x7f are not echoed, so a newline appears as "(U+000A)"
    // and the message stays on one line.
    return (code >= 0x20 && code != 0x7f ? "'" + text + "' (" : std::string("(")) + hex + ")";
}

// The FreeType library and a face, released together.
struct FontFace {
    // The null pointers record what has been acquired so far, so the destructor can release a
    // half-built state when picturesLetters throws between its steps.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FontFace() = default;
    // A copy would release the same handles a second time.
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace() {
        // The face goes first: FT_Done_FreeType also destroys the library's faces, so a later
        // FT_Done_Face would touch freed memory.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

// Returns the whole number of the font's property name, or fallback.
int fontProperty(FT_Face face, const char* name, int fallback) {
    BDF_PropertyRec property{};
    // A nonzero result means that the font has no such property or is of a format without them.
    if (FT_Get_BDF_Property(face, name, &property) != 0) {
        return fallback;
    }
    // The type says which member of the union holds the value; a text property has no number and
    // ends in the fallback.
    if (property.type == BDF_PROPERTY_TYPE_INTEGER) {
        return property.u.integer;
    }
    if (property.type == BDF_PROPERTY_TYPE_CARDINAL) {
        return static_cast<int>(property.u.cardinal);
    }
    return fallback;
}

}  // namespace

std::string picturesFontList() {
    std::string list;
    for (const char* name : fontNames) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

PictureSet picturesLetters(const std::string& text, const std::string& font,
                           const std::string& folder) {
    // The font, the text and its length are checked before any file is opened, so a refused
    // request gets the same answer whether or not the fonts are installed.
    bool known = false;
    for (const char* name : fontNames) {
        known = known || font == name;
    }
    if (!known) {
        throw PicturesRefused("unknown font '" + font + "' (" + picturesFontList() + ")");
    }
    if (text.empty()) {
        throw PicturesRefused("the text is empty");
    }
    // The decoded list fixes the number of pictures: one per code point, not per byte, with
    // repeated characters drawn again.
    const std::vector<char32_t> codes = codePoints(text);
    checkCount(static_cast<long long>(codes.size()),
               "the text has " + std::to_string(codes.size()) + " characters");

    const std::string path = folder + "/" + font + ".pcf.gz";
    // Opened only to learn the system's reason through errno, which FreeType's own error codes do
    // not carry; FT_New_Face opens the path again itself.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
    } else {
        unreadable(path, errno, "xfonts-base");
    }
    // Declared before the first FreeType call so that each throw below releases whatever exists by
    // then.
    FontFace font_;
    if (FT_Init_FreeType(&font_.library) != 0) {
        throw RunFailure("cannot start FreeType to read " + path);
    }
    // The order matters: the face must be open before its sizes are counted, and a size must exist
    // before number 0 is selected.
    if (FT_New_Face(font_.library, path.c_str(), 0, &font_.face) != 0 ||
        font_.face->num_fixed_sizes < 1 || FT_Select_Size(font_.face, 0) != 0) {
        throw RunFailure("cannot read " + path + ": not a bitmap font that FreeType reads");
    }
    FT_Face face = font_.face;
    // A bitmap font's ascent and descent, in whole pixels (26.6 fixed point).
    const auto ascent = static_cast<int>(face->size->metrics.ascender / 64);
    // FreeType gives the descender as negative below the baseline, hence the sign: -256 / 64 is a
    // descent of 4 rows.
    const auto descent = static_cast<int>(-face->size->metrics.descender / 64);
    const int averageWidth = fontProperty(face, "AVERAGE_WIDTH", -1);
    PictureSet set;
    set.rows = ascent + descent;
    // AVERAGE_WIDTH is in tenths of a pixel and is rounded to the nearest pixel: 100 gives (100 +
    // 5) / 10 = 10 columns. Without the property the width of the font's first bitmap size is
    // used.
    set.columns = averageWidth > 0 ? (averageWidth + 5) / 10 : face->available_sizes[0].width;
    if (set.rows < 1 || set.columns < 1 || set.rows * set.columns > neuronMax) {
        throw RunFailure("cannot read " + path + ": its cell is not 1 to " +
                         std::to_string(neuronMax) + " cells");
    }
    const int cells = set.rows * set.columns;
    // Every cell starts white, so the loops below write only black ones, and a blank glyph such as
    // a space needs no case of its own.
    set.cells.assign(codes.size() * static_cast<std::size_t>(cells), -1);

    std::size_t byte = 0;  // where the character begins in text
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // The byte length follows from the code alone because codePoints refuses overlong forms:
        // each code has exactly one encoding.
        const std::size_t length = codes[k] < 0x80      ? 1
                                   : codes[k] < 0x800   ? 2
                                   : codes[k] < 0x10000 ? 3
                                                        : 4;
        // FreeType returns index 0 for a character that the font does not map.
        const FT_UInt glyph = FT_Get_Char_Index(face, codes[k]);
        if (glyph == 0) {
            throw PicturesRefused("font " + font + " has no character " +
                                  codeWords(text.substr(byte, length), codes[k]));
        }
        // Advanced only after the check above, whose message cuts the character out of text at its
        // old position.
        byte += length;
        // Loading replaces what face->glyph held, so each bitmap is copied into the set before the
        // next turn. The loop below reads one bit per pixel, which is why other pixel modes are
        // refused.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_BITMAP ||
            face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            throw RunFailure("cannot read " + path + ": glyph " + std::to_string(glyph) +
                             " is not a black-and-white bitmap");
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        int* picture = set.cells.data() + k * cells;
        for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
            // bitmap_top counts from the baseline up to the glyph's top row: with an ascent of 16
            // and a bitmap_top of 13 the glyph starts at row 3.
            const int row = ascent - face->glyph->bitmap_top + y;
            // Rows are pitch bytes apart, which may be more than the width needs because of
            // padding.
            const unsigned char* bits =
                bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
                const int column = face->glyph->bitmap_left + x;
                // The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20. The range
                // tests cut what hangs over the cell; without them a pixel could land in a
                // neighbouring row or picture, or outside the array.
                if ((bits[x >> 3] & (0x80 >> (x & 7))) != 0 && row >= 0 && row < set.rows &&
                    column >= 0 && column < set.columns) {
                    picture[row * set.columns + column] = 1;
                }
            }
        }
    }
    return set;
}

// ---- clothing ----------------------------------------------------------------------

namespace {

// A gzip'd file read through zlib, closed when it goes.
class GzipFile {
public:
    // When this constructor throws, the destructor does not run, so gzclose never gets the null
    // handle.
    GzipFile(std::string path) : path_(std::move(path)) {
        // gzopen can fail for want of memory without setting errno; cleared first, a 0 afterwards
        // tells that case, which is then reported as ENOMEM.
        errno = 0;
        file_ = gzopen(path_.c_str(), "rb");
        if (file_ == nullptr) {
            unreadable(path_, errno != 0 ? errno : ENOMEM, "dataset-fashion-mnist");
        }
    }
    GzipFile(const GzipFile&) = delete;
    GzipFile& operator=(const GzipFile&) = delete;
    ~GzipFile() { gzclose(file_); }

    // Fills bytes whole; throws a RunFailure saying why it cannot.
    void read(unsigned char* bytes, std::size_t size) {
        while (size > 0) {
            // gzread takes an unsigned length and returns an int, so a request is cut to parts of
            // at most 2^30 bytes, which both can hold.
            const unsigned part = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
            const int got = gzread(file_, bytes, part);
            // 0 is the end of the data and a negative value an error; a short positive count just
            // goes round the loop again.
            if (got <= 0) {
                int code = 0;
                const char* why = gzerror(file_, &code);
                // Z_ERRNO says that the system failed, not the gzip data, so the reason is in
                // errno and not in zlib's message.
                if (code == Z_ERRNO) {
                    progFail("cannot read " + path_, errno);
                }
                throw RunFailure("cannot read " + path_ + ": " +
                                 (got == 0 ? std::string("it ends early") : std::string(why)));
            }
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
    }

    // Reads a big-endian 32-bit number.
    std::uint32_t number() {
        std::array<unsigned char, 4> b{};
        read(b.data(), b.size());
        // Each byte is widened before its shift; as a plain int, a first byte from 0x80 up would
        // not fit after << 24. The bytes 00 00 08 01 give 0x801.
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
               b[3];
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    gzFile file_ = nullptr;
};

// Sets picture's cells from a picture's grey levels summed over any number
// of pictures: black where a cell's sum is at least the mean of all cells'.
void threshold(const std::uint64_t* sums, int* picture) {
    std::uint64_t total = 0;
    for (int i = 0; i < fashionCells; ++i) {
        total += sums[i];
    }
    for (int i = 0; i < fashionCells; ++i) {
        // Multiplying by the number of cells replaces a division and keeps the comparison exact.
        // With a total of 78400 the mean is 100: a sum of 100 gives 78400 and is black, 99 gives
        // 77616 and is white. A picture of one even grey is all black.
        picture[i] = sums[i] * fashionCells >= total ? 1 : -1;
    }
}

// Refuses item as a class, naming those there are.
[[noreturn]] void unknownClass(const std::string& item) {
    std::string line = "unknown class '" + item + "' (0 to 9 or ";
    for (int c = 0; c < classCount; ++c) {
        line += (c == 0 ? "" : ", ") + std::string(classNames[c]);
    }
    throw PicturesRefused(line + ")");
}

}  // namespace

std::vector<int> picturesClasses(const std::string& list) {
    std::vector<int> classes;
    if (list.empty()) {
        for (int c = 0; c < classCount; ++c) {
            classes.push_back(c);
        }
        return classes;
    }
    // The test is <= so that a comma at the end still yields an item: "coat," has size 5, and the
    // item that starts at 5 is empty and refused.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        end = end == std::string::npos ? list.size() : end;
        const std::string item = list.substr(start, end - start);
        int found = -1;
        for (int c = 0; c < classCount; ++c) {
            // The match is exact: "Coat", " coat" and "04" are all unknown.
            if (item == classNames[c] || item == std::to_string(c)) {
                found = c;
            }
        }
        if (found < 0) {
            unknownClass(item);
        }
        // Compares numbers, so "4,coat" is a repeat too. picturesFashion keeps one slot per class
        // and needs the list free of repeats.
        for (const int c : classes) {
            if (c == found) {
                throw PicturesRefused("class " + std::string(classNames[c]) + " is given twice");
            }
        }
        classes.push_back(found);
        start = end + 1;
    }
    return classes;
}

// There is no range check: c indexes the array directly.
const char* picturesClassName(int c) { return classNames[c]; }

PictureSet picturesFashion(const std::vector<int>& classes, int first, const std::string& folder) {
    // The classes must be distinct numbers from 0 to 9, as picturesClasses returns them, since
    // they index the arrays below unchecked.
    if (first < 0 || first > fashionFirstMax) {
        throw PicturesRefused("the first " + std::to_string(first) + " pictures of a class: 1 to " +
                              std::to_string(fashionFirstMax) + " are there");
    }
    if (classes.empty()) {
        throw PicturesRefused("no class is chosen");
    }
    // Pictures that each class contributes to the result: its single mean, or first of them.
    const int each = first == 0 ? 1 : first;
    const long long count = static_cast<long long>(each) * static_cast<long long>(classes.size());
    checkCount(count, std::to_string(each) + " pictures of each of " +
                          std::to_string(classes.size()) + " classes are " + std::to_string(count));

    GzipFile labels(folder + "/train-labels-idx1-ubyte.gz");
    GzipFile images(folder + "/train-images-idx3-ubyte.gz");
    // In the IDX header the third byte, 08, stands for unsigned bytes and the fourth for the
    // number of dimensions: one for labels, three for pictures.
    if (labels.number() != 0x801) {
        throw RunFailure("cannot read " + labels.path() + ": not an IDX file of labels");
    }
    const std::uint32_t total = labels.number();
    // Each call takes the next number from the file, and || goes left to right: kind, count, rows,
    // columns. The tests cannot be reordered.
    if (images.number() != 0x803 || images.number() != total || images.number() != fashionSide ||
        images.number() != fashionSide) {
        throw RunFailure("cannot read " + images.path() + ": not an IDX file of " +
                         std::to_string(total) + " pictures of 28 x 28");
    }
    // The labels are held whole, one byte each, while the pictures are streamed one at a time
    // below.
    std::vector<unsigned char> label(total);
    labels.read(label.data(), label.size());

    // Where each class goes in the set, and what it has gathered.
    std::array<int, classCount> slot{};
    // -1 marks a class that was not asked for.
    slot.fill(-1);
    for (std::size_t k = 0; k < classes.size(); ++k) {
        slot[classes[k]] = static_cast<int>(k);
    }
    std::array<int, classCount> gathered{};
    // Empty unless means are wanted; then it holds 784 sums per class.
    std::vector<std::uint64_t> sums(classes.size() * fashionCells * (first == 0 ? 1 : 0));
    PictureSet set{fashionSide, fashionSide, {}};
    set.cells.assign(classes.size() * each * fashionCells, -1);
    std::size_t done = 0;  // classes with all their pictures, when first is not 0
    std::array<unsigned char, fashionCells> grey{};
    std::array<std::uint64_t, fashionCells> one{};
    // Means need the whole file; with first set, reading stops once every class is full.
    for (std::uint32_t n = 0; n < total && (first == 0 || done < classes.size()); ++n) {
        // Must come before the tests that skip a picture: the stream only moves by reading, and
        // picture n has to stay in step with label n.
        images.read(grey.data(), grey.size());
        const int c = label[n] < classCount ? label[n] : -1;
        // c < 0 is tested first so that a label outside 0 to 9 never becomes an index.
        if (c < 0 || slot[c] < 0 || (first > 0 && gathered[c] == first)) {
            continue;
        }
        if (first == 0) {
            std::uint64_t* sum = sums.data() + static_cast<std::size_t>(slot[c]) * fashionCells;
            for (int i = 0; i < fashionCells; ++i) {
                sum[i] += grey[i];
            }
        } else {
            // Widened to the type of the sums so that threshold serves single pictures and class
            // means alike.
            for (int i = 0; i < fashionCells; ++i) {
                one[i] = grey[i];
            }
            // With first = 3, the third picture (gathered 2) of the class in slot 1 becomes
            // picture 1 * 3 + 2 = 5 of the set.
            threshold(one.data(),
                      set.cells.data() +
                          (static_cast<std::size_t>(slot[c]) * first + gathered[c]) * fashionCells);
            // Counts a class once, on the picture that fills it; later pictures of that class are
            // skipped above. It looks at gathered before the increment below.
            done += gathered[c] + 1 == first ? 1 : 0;
        }
        ++gathered[c];
    }
    // A file that ran out early is an error and not a set with white gaps; for a mean, one picture
    // of the class is enough.
    for (const int c : classes) {
        if (gathered[c] < each) {
            throw RunFailure("cannot read " + images.path() + ": it holds " +
                             std::to_string(gathered[c]) + " pictures of class " + classNames[c]);
        }
        if (first == 0) {
            // Possible only now that the sums are final, since the threshold depends on the mean
            // over all cells.
            threshold(sums.data() + static_cast<std::size_t>(slot[c]) * fashionCells,
                      set.cells.data() + static_cast<std::size_t>(slot[c]) * fashionCells);
        }
    }
    return set;
}
