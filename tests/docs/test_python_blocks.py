"""The documentation's Python examples run as printed: every ```python block
of README.md, CONTRIBUTING.md and docs/*.md, a page's blocks in order in one
fresh interpreter, as a notebook's cells would run, in a temporary folder,
with matplotlib drawing off screen. A failure names the page and the line
of the block in its traceback."""

import os
import pathlib
import re
import subprocess
import sys
import textwrap

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})\s*([^\s`]*)")


def python_blocks(page):
    """The page's ```python blocks as (first line number, source)."""
    blocks = []
    fence = None
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        opened = FENCE.match(line)
        if fence is None:
            if opened:
                fence, language, lines, first = opened.group(1), opened.group(2), [], number + 1
            continue
        if opened and opened.group(1)[0] == fence[0] and len(opened.group(1)) >= len(fence) \
                and not opened.group(2):
            if language == "python":
                blocks.append((first, "\n".join(lines) + "\n"))
            fence = None
            continue
        lines.append(line)
    assert fence is None, f"{page}: a code block is not closed"
    return blocks


PAGES = [page for page in [ROOT / "README.md", ROOT / "CONTRIBUTING.md",
                           *sorted((ROOT / "docs").glob("*.md"))]
         if page.is_file() and python_blocks(page)]

# Runs the blocks handed to it as (name, first line, source) on standard
# input, each compiled under the page's name with the page's line numbers,
# in one namespace. The guard keeps the blocks out of worker processes that
# a block starts by spawning, which import this script again.
RUNNER = textwrap.dedent("""\
    import json, sys
    if __name__ == "__main__":
        namespace = {"__name__": "__main__"}
        for name, first, source in json.load(sys.stdin):
            exec(compile("\\n" * (first - 1) + source, name, "exec"), namespace)
""")


@pytest.mark.parametrize("page", PAGES, ids=[str(p.relative_to(ROOT)) for p in PAGES])
def test_blocks_run_as_printed(page, tmp_path):
    import json

    runner = tmp_path / "run_blocks.py"
    runner.write_text(RUNNER)
    work = tmp_path / "work"
    work.mkdir()
    name = str(page.relative_to(ROOT))
    blocks = [(name, first, source) for first, source in python_blocks(page)]
    environment = dict(os.environ, MPLBACKEND="Agg", MPLCONFIGDIR=str(tmp_path / "mpl"))
    run = subprocess.run([sys.executable, str(runner)], input=json.dumps(blocks), text=True,
                         capture_output=True, cwd=work, env=environment, timeout=600)
    assert run.returncode == 0, f"{name}: a block failed\n{run.stderr[-6000:]}"


def test_the_blocks_of_a_page_are_found_in_order_with_their_lines(tmp_path):
    page = tmp_path / "page.md"
    page.write_text(textwrap.dedent("""\
        # A page

        ```python
        x = 1
        ```

        ```sh
        echo not python
        ```

        ````markdown
        ```python
        inside = "an example of markdown, not a block"
        ```
        ````

        ```python
        y = x + 1
        ```
    """))
    assert python_blocks(page) == [(4, "x = 1\n"), (18, "y = x + 1\n")]
