"""Picture sets from Debian's data, as pat2d-pictures writes them.

Letters and digits of the X11 fixed fonts (Debian's xfonts-base) and
clothing of Fashion-MNIST (Debian's dataset-fashion-mnist), each set as a
numpy array of shape (K, R, C) with +1 for black and -1 for white, ready
for pat2d.Network or a picture file:

    letters("HOPFIELD", font="9x15")             # (8, 15, 9)
    fashion(mean=True)                          # the ten class means, (10, 28, 28)
    fashion(["trouser", "bag"], first=5)        # five of each, (10, 28, 28)

The sets are made by the same C++ code as pat2d-pictures', so that a set
here is cell for cell the one the tool writes. A request the tool refuses
raises ValueError with its sentence ("unknown font '11x22' (4x6, ...)"),
a data package that is not installed FileNotFoundError ("cannot read ...:
No such file or directory (install xfonts-base)").
"""

import numbers

from . import _pat2d

__all__ = ["FONTS", "CLASSES", "letters", "fashion"]

# The fonts that letters() takes, smallest first: the name is the cell's
# width x height, B bold, O oblique.
FONTS = tuple(_pat2d.picture_fonts.split(", "))

# Fashion-MNIST's classes by number: CLASSES[9] is "boot", the ankle boot.
CLASSES = _pat2d.picture_classes

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def _array(made):
    import numpy

    rows, columns, cells = made
    return numpy.frombuffer(cells, dtype=numpy.int8).reshape(-1, rows, columns).copy()


def _text(value, name):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    return value


def letters(text=ALPHABET, font="10x20", folder=None):
    """One picture per character of text in a fixed font, as pat2d-pictures
    letters makes them: an int8 array (len(text), R, C) of +1 (black) and -1
    (white), every picture the font's cell (10x20: 20 rows of 10 columns),
    each glyph at the font's baseline so that letters line up. folder: where
    the fonts are (default FONT_FOLDER, xfonts-base's)."""
    folder = _pat2d.font_folder if folder is None else _text(str(folder), "folder")
    return _array(_pat2d.letters(_text(text, "text"), _text(font, "font"), folder))


def fashion(classes=None, mean=None, first=None, folder=None):
    """Fashion-MNIST's clothing as pat2d-pictures fashion makes it: an int8
    array (K, 28, 28) of +1 (black) and -1 (white).

    classes: numbers 0 to 9 and names of CLASSES, as a list or one
    comma-separated str (default: all ten in order). mean=True (the default
    when first is not given) makes each class's mean picture; first=N the
    first N pictures of each class in the training set's order, class after
    class. A grey picture is made black where a cell's grey level is at least
    the mean grey level of its own picture. mean=False without first: the
    first picture of each class. folder: where the set's files are
    (default FASHION_FOLDER, dataset-fashion-mnist's)."""
    if classes is None:
        listed = ""
    elif isinstance(classes, (str, numbers.Integral)) and not isinstance(classes, bool):
        listed = str(classes)
    else:
        items = list(classes)
        for item in items:
            if isinstance(item, bool) or not isinstance(item, (str, numbers.Integral)):
                raise TypeError(f"classes holds {item!r}: a class is a number or a name")
        listed = ",".join(str(item) for item in items)
        if not items:
            raise ValueError("no class is chosen")
    if first is not None:
        if mean:
            raise ValueError("mean excludes first")
        if isinstance(first, bool) or not isinstance(first, numbers.Integral):
            raise TypeError(f"first must be a whole number, not {type(first).__name__}")
        if not 1 <= first <= 6000:
            raise ValueError(f"first: {first} is outside 1 to 6000")
    elif mean is not None and not mean:
        first = 1
    folder = _pat2d.fashion_folder if folder is None else _text(str(folder), "folder")
    return _array(_pat2d.fashion(listed, 0 if first is None else int(first), folder))


FONT_FOLDER = _pat2d.font_folder
FASHION_FOLDER = _pat2d.fashion_folder
