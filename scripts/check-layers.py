#!/usr/bin/env python3
"""Checks the floors of the code by its includes, without building anything.

engine/ includes nothing of game/, tools/, apps/ or tests/. Each game floor (a folder of
game/, declared lowest first by the tiptoe_game_floor calls in CMakeLists.txt) includes only
engine/, itself and the floors below it. Prints every include that breaks this, the game's
include graph between floors with --graph, and exits 1 when anything breaks.
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
FLOOR = re.compile(r"tiptoe_game_floor\(\s*(\w+)((?:\s+DEPS(?:\s+\w+)+)?)\s*\)")


def floors_of(cmake_text):
    """Floor name -> the floors it may include (its DEPS and theirs, itself included)."""
    direct = {}
    for name, deps in FLOOR.findall(cmake_text):
        words = deps.split()
        direct[name] = words[1:] if words else []
    below = {}
    for name in direct:  # declared lowest first, so every dep is already closed
        seen = {name}
        for dep in direct[name]:
            if dep not in below:
                raise SystemExit(f"CMakeLists.txt: floor '{name}' depends on '{dep}', "
                                 "which is not declared before it")
            seen |= below[dep]
        below[name] = seen
    return below


def includes(root, folder):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            yield path.relative_to(root), line, match.group(1)


def check(root):
    problems = []
    for path, line, target in includes(root, "engine"):
        if target.split("/")[0] in ("game", "tools", "apps", "tests"):
            problems.append(f"{path}:{line}: the engine includes {target}")

    below = floors_of((root / "CMakeLists.txt").read_text(encoding="utf-8"))
    edges = {}
    for folder in sorted(p.name for p in (root / "game").iterdir() if p.is_dir()):
        if folder not in below:
            problems.append(f"game/{folder}: not a floor (no tiptoe_game_floor({folder}) in "
                            "CMakeLists.txt)")
            continue
        for path, line, target in includes(root, f"game/{folder}"):
            parts = target.split("/")
            if parts[0] in ("tools", "apps", "tests"):
                problems.append(f"{path}:{line}: the game includes {target}")
            if parts[0] != "game" or len(parts) < 3:
                continue
            other = parts[1]
            if other != folder:
                edges[(folder, other)] = edges.get((folder, other), 0) + 1
            if other not in below[folder]:
                problems.append(f"{path}:{line}: floor '{folder}' includes {target}, which is "
                                f"not below it")
    return problems, edges


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent,
                        type=pathlib.Path, help="the repository (default: this script's)")
    parser.add_argument("--graph", action="store_true",
                        help="print the includes between game floors")
    args = parser.parse_args()
    problems, edges = check(args.root)
    if args.graph:
        for (src, dst), count in sorted(edges.items()):
            print(f"{src} -> {dst} ({count})")
    for p in problems:
        print(p)
    print(f"layers: {len(problems)} includes break the floors" if problems else
          "layers: every include goes down a floor")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
