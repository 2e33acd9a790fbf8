#!/usr/bin/env python3
"""Checks that the generated assets are what their generators write today: runs each generator
into a scratch folder and compares every file it writes, byte for byte, with the one in
assets/. A hand edit of a generated file (or a generator change not run) shows up here before
the next regeneration can silently drop it.

Prints one line per file that differs (its first differing line) or is missing, then
"generated: N files as shipped" or "generated: K files differ", and exits 1 on a difference.
--assets compares with another folder (the tests' fixture).
"""
import argparse
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
# Each generator and where its --out folder sits in assets/.
GENERATORS = [
    ("tools/ui/make_screens.py", "UI"),
    ("tools/shop/make_shop_ui.py", "UI"),
    ("tools/shop/make_skins.py", ""),
]


def first_difference(shipped, made):
    a, b = shipped.splitlines(), made.splitlines()
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"line {i + 1}: {x.strip()[:60]!r}, the generator writes {y.strip()[:60]!r}"
    return f"line {min(len(a), len(b)) + 1}: one of them ends there"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--assets", default=str(ROOT / "assets"))
    assets = pathlib.Path(parser.parse_args().assets)
    faults, count = [], 0
    with tempfile.TemporaryDirectory() as scratch:
        for script, folder in GENERATORS:
            out = pathlib.Path(scratch) / script.replace("/", "_")
            run = subprocess.run([sys.executable, str(ROOT / script), "--out", str(out)], cwd=ROOT,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                faults.append(f"{script}: failed: {run.stderr.strip().splitlines()[-1:]}")
                continue
            for made in sorted(p for p in out.rglob("*") if p.is_file()):
                rel = pathlib.Path(folder) / made.relative_to(out)
                shipped = assets / rel
                count += 1
                if not shipped.is_file():
                    faults.append(f"assets/{rel}: missing; {script} writes it")
                    continue
                a = shipped.read_text(encoding="utf-8")
                b = made.read_text(encoding="utf-8")
                if a != b:
                    faults.append(f"assets/{rel}: differs from what {script} writes, at "
                                  + first_difference(a, b))
    for fault in faults:
        print(fault)
    if faults:
        print(f"generated: {len(faults)} files differ")
        return 1
    print(f"generated: {count} files as shipped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
