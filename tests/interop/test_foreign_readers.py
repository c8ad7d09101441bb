"""Every shipped puzzle, exported as .puz and .ipuz, read by crossword readers that others wrote:
they must find the same grid, the same clue texts and the usual numbering."""

import hashlib
import json
import os
import pathlib
import re
import shutil
import subprocess

import pytest

GAME_DIR = pathlib.Path(os.environ.get("VEXAL_GAME_DIR", ""))
SOURCE_DIR = pathlib.Path(os.environ.get("VEXAL_SOURCE_DIR", ""))
READERS_DIR = pathlib.Path(os.environ.get("VEXAL_READERS_DIR", ""))
HERE = pathlib.Path(__file__).parent


@pytest.fixture(scope="session")
def readers():
    """The npm packages of package-lock.json, installed once per lock file."""
    if not os.environ.get("VEXAL_READERS_DIR"):
        pytest.skip("VEXAL_READERS_DIR is not set; run through ctest")
    if shutil.which("npm") is None or shutil.which("node") is None:
        pytest.fail("node and npm are needed (scripts/install-deps installs them)")
    READERS_DIR.mkdir(parents=True, exist_ok=True)
    for name in ("package.json", "package-lock.json", "read_puzzles.mjs"):
        shutil.copyfile(HERE / name, READERS_DIR / name)
    lock = hashlib.sha256((HERE / "package-lock.json").read_bytes()).hexdigest()
    stamp = READERS_DIR / "installed.sha256"
    if not stamp.exists() or stamp.read_text() != lock:
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=READERS_DIR,
                       check=True, timeout=500)
        stamp.write_text(lock)
    return READERS_DIR / "read_puzzles.mjs"


def shipped():
    found = sorted(SOURCE_DIR.glob("puzzles/vexal*.txt"), key=lambda p: int(re.sub(r"\D", "", p.stem)))
    return [int(re.sub(r"\D", "", p.stem)) for p in found]


def parse_source(path):
    """Grid rows with '#' for blocks, and (across, row, column, text) for each clue, rows and
    columns from 0."""
    lines = [l.strip() for l in path.read_text(encoding="latin-1").splitlines()]
    lines = [l for l in lines if l and not l.startswith("#")]
    rows = [l.upper().replace("*", "#") for l in lines[:9]]
    clues = []
    for line in lines[9:]:
        label, direction, cell, answer, text = line.split(None, 4)
        r, c = (int(x) - 1 for x in cell.split(","))
        clues.append((direction.lower() in ("a", "across"), r, c, text))
    return rows, clues


def numbering(rows):
    """The number of each cell that starts a word of two or more letters, in reading order."""
    def open_(r, c):
        return 0 <= r < len(rows) and 0 <= c < len(rows[0]) and rows[r][c] != "#"
    numbers, n = {}, 0
    for r in range(len(rows)):
        for c in range(len(rows[0])):
            if open_(r, c) and ((not open_(r, c - 1) and open_(r, c + 1)) or (not open_(r - 1, c) and open_(r + 1, c))):
                n += 1
                numbers[(r, c)] = n
    return numbers


def test_readers_find_the_shipped_puzzles(readers, tmp_path):
    exported = []
    for n in shipped():
        for ext in ("puz", "ipuz"):
            out = tmp_path / f"vexal{n}.{ext}"
            subprocess.run([GAME_DIR / "vexalpuz", "export", GAME_DIR, str(n), out], check=True,
                           capture_output=True, timeout=30)
            exported.append((n, out))
    result = subprocess.run(["node", readers] + [str(p) for _, p in exported], check=True,
                            capture_output=True, text=True, timeout=120)
    read = [json.loads(line) for line in result.stdout.splitlines()]
    assert [r["file"] for r in read] == [str(p) for _, p in exported]

    for (n, path), got in zip(exported, read):
        rows, clues = parse_source(SOURCE_DIR / "puzzles" / f"vexal{n}.txt")
        numbers = numbering(rows)
        assert got["title"] == f"Vexal puzzle {n}", path
        assert got["rows"] == rows, path
        for across, name in ((True, "across"), (False, "down")):
            want = sorted((numbers[(r, c)], text) for a, r, c, text in clues if a == across)
            assert [tuple(x) for x in got[name]] == want, f"{path} {name}"
        if "numbers" in got:
            for (r, c), number in numbers.items():
                assert got["numbers"][r][c] == number, f"{path} cell {r + 1},{c + 1}"
