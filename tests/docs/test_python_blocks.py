"""The documentation's Python examples run as printed: every ```python block
of README.md, CONTRIBUTING.md and docs/*.md, a page's blocks in order in one
fresh interpreter, as a notebook's cells would run, and the same blocks saved
together as one plain script run by `python3 FILE`, as a reader who copies
them into a file runs them; each in a fresh temporary folder, with
matplotlib drawing off screen. A failure names the page and the line of the
block in its traceback. The script catches what a notebook hides: a block
that starts worker processes without the `if __name__ == "__main__":` guard,
whose workers import the script again, fail and are restarted forever; it
ends at a timeout that names the guard.

About a minute in all on two cores (53 s, 76 s beside other builds):
docs/python.md's blocks take some 15 s in cells and some 30 s as a script,
whose two Dask workers each run the page's unguarded blocks again as they
start, and the check of a script that hangs 5 s."""

import os
import pathlib
import re
import signal
import subprocess
import sys
import textwrap
import time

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


def page_script(page):
    """The page's ```python blocks as one plain script, each block on its own
    lines of the page (blank lines between), so that a traceback's line
    numbers are the page's."""
    lines = []
    for first, source in python_blocks(page):
        lines += [""] * (first - 1 - len(lines))
        lines += source.splitlines()
    return "\n".join(lines) + "\n"


# Past this a page's script is taken to hang: the longest, docs/python.md,
# ends in some 30 s on two cores (90 s under a load of 7), and one whose
# workers restart forever would never end.
SCRIPT_SECONDS = 300


def script_failure(page, folder, seconds=SCRIPT_SECONDS):
    """Saves the page's blocks as one script, named as the page with .py
    added, and runs it with python3 in a fresh folder, in a session of its
    own that is killed, worker processes and all, once it ends or after
    seconds; gives None where it ended well, else what went wrong with the
    end of its error output, naming the page."""
    name = str(page.relative_to(ROOT)) if ROOT in page.parents else page.name
    script = folder / "script" / (name + ".py")
    script.parent.mkdir(parents=True)
    script.write_text(page_script(page), encoding="utf-8")
    work = folder / "work"
    work.mkdir()
    environment = dict(os.environ, MPLBACKEND="Agg", MPLCONFIGDIR=str(folder / "mpl"))
    with open(folder / "stderr.txt", "w") as err:
        process = subprocess.Popen([sys.executable, str(script)], cwd=work, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=err, start_new_session=True)
        try:
            code = process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            code = None
        try:
            os.killpg(process.pid, signal.SIGKILL)    # its workers, if any are left
        except ProcessLookupError:
            pass
        process.wait()
    errors = (folder / "stderr.txt").read_text(errors="replace")[-6000:]
    script_words = f"{name}: its blocks saved as one script, {name}.py (its lines the page's),"
    if code is None:
        return (f"{script_words} did not end within {seconds} s. A block that starts worker "
                "processes (Dask, multiprocessing, concurrent.futures) must start them under "
                '`if __name__ == "__main__":`, or each worker imports the script again, '
                f"fails and is restarted forever.\n{errors}")
    if code != 0:
        return f"{script_words} failed\n{errors}"
    return None


@pytest.mark.parametrize("page", PAGES, ids=[str(p.relative_to(ROOT)) for p in PAGES])
def test_blocks_run_as_one_script(page, tmp_path):
    failure = script_failure(page, tmp_path)
    assert failure is None, failure


def worker_ends(stat, seconds=5):
    """Whether the process of the /proc stat file ends (is gone, or dead and
    not yet reaped) within seconds: a killed process takes a moment."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if stat.read_text().split(") ")[1][0] == "Z":
                return True
        except FileNotFoundError:
            return True
        time.sleep(0.05)
    return False


def test_a_script_that_fails_or_hangs_is_told_by_its_page_and_line(tmp_path):
    broken = tmp_path / "broken.md"
    broken.write_text("# A page\n\n```python\nx = 1\n```\n\ntext\n\n```python\nx / 0\n```\n")
    failure = script_failure(broken, tmp_path / "broken")
    assert 'broken.md.py", line 10' in failure and "ZeroDivisionError" in failure, failure

    # A block whose worker would run forever: the script is stopped, its
    # worker with it, and the failure names the guard.
    hangs = tmp_path / "hangs.md"
    hangs.write_text(textwrap.dedent("""\
        ```python
        import pathlib, subprocess, sys, time
        worker = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(60)"])
        pathlib.Path("worker").write_text(str(worker.pid))
        time.sleep(60)
        ```
    """))
    failure = script_failure(hangs, tmp_path / "hangs", seconds=5)
    assert "did not end within 5 s" in failure and "__main__" in failure, failure
    worker = pathlib.Path(f"/proc/{(tmp_path / 'hangs' / 'work' / 'worker').read_text()}/stat")
    assert worker_ends(worker), "the script's worker is left running"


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
