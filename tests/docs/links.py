#!/usr/bin/env python3
"""Checks the relative links of the documentation: README.md, CONTRIBUTING.md
and docs/*.md below a root folder (the source tree, or an installed
share/doc/pat2d).

Every link and image of a page whose target is not a URL must name a file or
folder that exists, and a target's #anchor must be a heading of the page it
points into, under GitHub's rule for heading anchors. Every file in docs/
must be linked from some other page, so that the map of the documentation
is whole and what is installed beside the pages is what they show. Links inside code (fenced blocks and `spans`) are text, not
links. Prints one line per fault, as PAGE:LINE: what, and exits with 1 if
there is any.

    python3 tests/docs/links.py [ROOT]
"""

import pathlib
import re
import sys
import urllib.parse

# [text](target) and ![alt](target), the target up to a blank or the closing
# parenthesis, an optional "title" after it.
INLINE = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
# [label]: target, a reference definition.
DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
# <img src="..."> and <a href="..."> written as HTML.
HTML = re.compile(r"<(?:img|a)\b[^>]*?\b(?:src|href)=\"([^\"]+)\"", re.IGNORECASE)
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
URL = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def pages(root):
    """The documentation's pages below root, those that exist."""
    found = [root / name for name in ("README.md", "CONTRIBUTING.md")]
    found += sorted((root / "docs").glob("*.md"))
    return [page for page in found if page.is_file()]


def prose_lines(text):
    """The page's lines outside fenced code blocks, as (number, line)."""
    fence = None
    for number, line in enumerate(text.splitlines(), 1):
        opened = FENCE.match(line)
        if fence is not None:
            if opened and opened.group(1)[0] == fence[0] and len(opened.group(1)) >= len(fence):
                fence = None
            continue
        if opened:
            fence = opened.group(1)
            continue
        yield number, line


def anchor(heading):
    """GitHub's anchor for a heading's text: the text as shown (links and
    emphasis reduced to their words, code spans to their code), lower case,
    everything but letters, digits, '-', '_' and spaces removed, spaces
    made '-'."""
    shown = []
    for k, part in enumerate(re.split(r"(`+[^`]*`+)", heading)):
        if k % 2:
            shown.append(part.strip("`").strip())
            continue
        part = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", part)  # links: their text
        part = re.sub(r"<[^>]+>", "", part)                         # HTML tags
        part = re.sub(r"\*+|(?<!\w)_+|_+(?!\w)", "", part)          # emphasis
        shown.append(part)
    text = "".join(shown).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(text):
    """The anchors of a page's headings, a repeated one numbered -1, -2, ..."""
    seen = {}
    result = set()
    for _, line in prose_lines(text):
        match = HEADING.match(line)
        if not match:
            continue
        base = anchor(match.group(2))
        name = base if base not in seen else f"{base}-{seen[base]}"
        seen[base] = seen.get(base, 0) + 1
        result.add(name)
    return result


def targets(text):
    """Every link target of a page that is not a URL, as (line, target)."""
    for number, line in prose_lines(text):
        line = re.sub(r"(`+)(.+?)\1", lambda m: " " * len(m.group(0)), line)  # code spans
        found = [m.group(1) for m in INLINE.finditer(line)]
        found += [m.group(1) for m in HTML.finditer(line)]
        definition = DEFINITION.match(line)
        if definition:
            found.append(definition.group(1))
        for target in found:
            if not URL.match(target) and not target.startswith("//"):
                yield number, target


def check(root):
    """Returns the faults of the documentation below root, one line each."""
    root = pathlib.Path(root).resolve()
    faults = []
    texts = {page: page.read_text(encoding="utf-8") for page in pages(root)}
    known = {}
    used = set()
    for page, text in texts.items():
        shown = page.relative_to(root)
        for number, target in targets(text):
            path, _, fragment = target.partition("#")
            path = urllib.parse.unquote(path)
            file = (page.parent / path).resolve() if path else page
            if not file.exists():
                faults.append(f"{shown}:{number}: {target}: no such file")
                continue
            if file != page:
                used.add(file)
            if not fragment:
                continue
            if file.suffix != ".md" or not file.is_file():
                faults.append(f"{shown}:{number}: {target}: an anchor into a file that is not "
                              f"a page")
                continue
            if file not in known:
                known[file] = anchors(texts.get(file) or file.read_text(encoding="utf-8"))
            if urllib.parse.unquote(fragment) not in known[file]:
                faults.append(f"{shown}:{number}: {target}: no heading of "
                              f"{file.relative_to(root) if file.is_relative_to(root) else file} "
                              f"has the anchor #{fragment}")
    docs = root / "docs"
    if docs.is_dir():
        for file in sorted(docs.rglob("*")):
            if file.is_file() and file.resolve() not in used:
                faults.append(f"{file.relative_to(root)}: no page links to it")
    return faults


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    if not (root / "README.md").is_file():
        print(f"{root}: no README.md there", file=sys.stderr)
        return 2
    faults = check(root)
    for fault in faults:
        print(fault)
    checked = len(pages(root))
    print(f"{checked} pages checked, {len(faults)} fault{'s' if len(faults) != 1 else ''}"
          if faults else f"{checked} pages checked, every relative link resolves")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
