"""The link checker on a small documentation of its own: it accepts links,
images and anchors that resolve under GitHub's rule for heading anchors, and
names every one that does not, with its page and line."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import links  # noqa: E402

README = """\
# Demo

See [the guide](docs/guide.md), [its options](docs/guide.md#options-and-flags-v2),
[the second one](docs/guide.md#options-and-flags-v2-1), [code](docs/guide.md#the-run_id-field)
and [below](#install-25--10). ![a picture](docs/shot.png)

```sh
[not a link](missing.md) inside code
```

Written as code, `[not a link](missing.md)` is text too.

## Install: 25 × 10

[a reference]: docs/guide.md#a-heading-with-a-link
"""

GUIDE = """\
# Guide

## Options and *flags* (v2)

## Options and flags (v2)

## The `run_id` field

## A heading [with a link](../README.md)

![back](shot.png)
"""


def make(root):
    """The small documentation below root."""
    (root / "docs").mkdir()
    (root / "README.md").write_text(README, encoding="utf-8")
    (root / "docs/guide.md").write_text(GUIDE, encoding="utf-8")
    (root / "docs/shot.png").write_bytes(b"\x89PNG")


class LinksTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = pathlib.Path(folder.name)
        make(self.root)

    def test_links_images_and_anchors_that_resolve_pass(self):
        self.assertEqual(links.check(self.root), [])

    def test_each_broken_link_is_named_with_its_page_and_line(self):
        # A link added at the end of a page, and the fault that names it
        # ({line}: the line it stands on).
        cases = [
            ("a missing page", "README.md", "[x](docs/gone.md)",
             "README.md:{line}: docs/gone.md: no such file"),
            ("a missing image", "docs/guide.md", "![x](gone.png)",
             "docs/guide.md:{line}: gone.png: no such file"),
            ("an anchor no heading has", "README.md", "[x](docs/guide.md#options)",
             "README.md:{line}: docs/guide.md#options: no heading of docs/guide.md has the "
             "anchor #options"),
            ("a repeat that is not there", "README.md", "[x](docs/guide.md#options-and-flags-v2-2)",
             "README.md:{line}: docs/guide.md#options-and-flags-v2-2: no heading of "
             "docs/guide.md has the anchor #options-and-flags-v2-2"),
            ("an anchor within the page", "docs/guide.md", "[x](#install)",
             "docs/guide.md:{line}: #install: no heading of docs/guide.md has the anchor #install"),
            ("an anchor into a file that is not a page", "README.md", "[x](docs/shot.png#top)",
             "README.md:{line}: docs/shot.png#top: an anchor into a file that is not a page"),
            ("an HTML image", "README.md", '<img src="docs/gone.png" alt="x">',
             "README.md:{line}: docs/gone.png: no such file"),
        ]
        for what, page, link, fault in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                make(root)
                text = (root / page).read_text(encoding="utf-8")
                (root / page).write_text(text + "\n" + link + "\n", encoding="utf-8")
                line = len(text.splitlines()) + 2
                self.assertEqual(links.check(root), [fault.format(line=line)])

    def test_a_file_in_docs_that_no_page_links_to_is_named(self):
        (self.root / "docs/old.png").write_bytes(b"\x89PNG")
        (self.root / "docs/orphan.md").write_text("# Orphan\n\n![x](old.png)\n")
        self.assertEqual(links.check(self.root), ["docs/orphan.md: no page links to it"])

    def test_github_anchors(self):
        cases = [
            ("Install: 25 × 10", "install-25--10"),
            ("Options and *flags* (v2)", "options-and-flags-v2"),
            ("The `run_id` field", "the-run_id-field"),
            ("The tools' random source", "the-tools-random-source"),
            ("From Python: import pat2d", "from-python-import-pat2d"),
            ("A heading [with a link](../README.md)", "a-heading-with-a-link"),
            ("Seeing what the network did: pat2d-view", "seeing-what-the-network-did-pat2d-view"),
        ]
        for heading, anchor in cases:
            with self.subTest(heading):
                self.assertEqual(links.anchor(heading), anchor)


if __name__ == "__main__":
    unittest.main()
