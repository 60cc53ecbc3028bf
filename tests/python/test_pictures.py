"""pat2d.pictures against pat2d-pictures: the sets equal the committed
files that the tool made (which the C++ tests check against the tool), and
refusals and missing data raise with the tool's sentences. Where Debian's
data is not installed the sets' tests skip, and fail so under CI."""

import os
import pathlib

import numpy as np
import pytest

import pat2d
import pat2d.pictures as pictures

COMMITTED = pathlib.Path(__file__).resolve().parents[2] / "pictures"


def need(path, package):
    if not os.path.exists(path):
        if os.environ.get("CI") == "true":
            pytest.fail(f"{path} is missing: install {package} (.ci/deps does)")
        pytest.skip(f"{path} is missing: install {package}")


def committed(name):
    rows, columns, cells = pat2d._pat2d.parse((COMMITTED / name).read_text(), name)
    return np.frombuffer(cells, dtype=np.int8).reshape(-1, rows, columns)


def test_letters_are_the_tools():
    need(pictures.FONT_FOLDER + "/10x20.pcf.gz", "xfonts-base")
    letters = pictures.letters()
    assert letters.dtype == np.int8 and letters.shape == (26, 20, 10)
    assert np.array_equal(letters, committed("letters-10x20.txt"))
    assert pictures.letters("B", font="4x6").shape == (1, 6, 4)
    assert np.array_equal(pictures.letters("ZA")[1], letters[0])


def test_clothing_is_the_tools():
    need(pictures.FASHION_FOLDER + "/train-images-idx3-ubyte.gz", "dataset-fashion-mnist")
    means = pictures.fashion()
    assert means.shape == (10, 28, 28)
    assert np.array_equal(means, committed("fashion-means.txt"))
    assert np.array_equal(pictures.fashion(mean=True), means)
    first = committed("fashion-first.txt")
    assert np.array_equal(pictures.fashion(first=1), first)
    assert np.array_equal(pictures.fashion(mean=False), first)
    two = pictures.fashion(["bag", 1], first=2)
    assert two.shape == (4, 28, 28)
    assert np.array_equal(two[[0, 2]], first[[8, 1]])
    assert np.array_equal(pictures.fashion("boot,coat"), means[[9, 4]])
    assert np.array_equal(pictures.fashion(3), means[[3]])
    assert pictures.CLASSES[0] == "t-shirt" and pictures.CLASSES[9] == "boot"
    assert "10x20" in pictures.FONTS and "4x6" in pictures.FONTS


@pytest.mark.parametrize("call, error, line", [
    (lambda: pictures.letters(font="11x22"), ValueError, "unknown font '11x22' (4x6, 5x7, "),
    (lambda: pictures.letters(""), ValueError, "the text is empty"),
    (lambda: pictures.letters("A" * 4001), ValueError,
     "the text has 4001 characters: the tools store at most 4000 pictures"),
    (lambda: pictures.fashion("coat,hat"), ValueError, "unknown class 'hat' (0 to 9 or t-shirt, "),
    (lambda: pictures.fashion(["coat", 4]), ValueError, "class coat is given twice"),
    (lambda: pictures.fashion(first=401), ValueError,
     "401 pictures of each of 10 classes are 4010: the tools store at most 4000 pictures"),
    (lambda: pictures.fashion(first=0), ValueError, "first: 0 is outside 1 to 6000"),
    (lambda: pictures.fashion(mean=True, first=2), ValueError, "mean excludes first"),
    (lambda: pictures.fashion([]), ValueError, "no class is chosen"),
    (lambda: pictures.fashion([2.5]), TypeError, "classes holds 2.5"),
    (lambda: pictures.letters(b"AB"), TypeError, "text must be a str"),
])
def test_refusals_say_what_the_tool_says(call, error, line):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value).startswith(line)


def test_missing_data_names_its_package(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        pictures.letters(folder=tmp_path)
    assert str(raised.value) == (f"cannot read {tmp_path}/10x20.pcf.gz: No such file or "
                                 "directory (install xfonts-base)")
    with pytest.raises(FileNotFoundError, match=r"\(install dataset-fashion-mnist\)$"):
        pictures.fashion(folder=tmp_path)
