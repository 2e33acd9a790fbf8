#!/usr/bin/env python3
"""Plays every level with the careful and the careless bot over seeds 1-5, each from a first
start (the how-to card shows) and as a returning player, and writes the
difficulty table docs/levels.md.

A level is fair when the careful bot wins it with at least one seed, and needs care (from level
4 on) when the careless bot, which walks the shortest way and ignores the guards, loses a life
with every seed. `--check` exits 1 when a level is not.

    tools/levels/difficulty.py [--tiptoe build/apps/tiptoe] [--levels 9-30] [--check] [--out FILE]
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from layouts import LEVELS  # noqa: E402

LINE = re.compile(r"Autoplay: level (\d+), seed (\d+), (?:careless, )?(won|lost), lives lost (\d+), (\d+) s")


def parse_levels(text):
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out += range(int(a), int(b or a) + 1)
    return out


# A first start shows the how-to card before the level runs; a returning player has seen it.
# The two start the level's clock on different frames, so a level is played both ways.
STARTS = {"first": [], "returning": ["--pref", "TutorialWasShown=1"]}


def play(tiptoe, assets, level, seed, careless, frames, start):
    with tempfile.TemporaryDirectory() as data:
        cmd = [tiptoe, "--headless", "--frames", str(frames), "--seed", str(seed),
               "--data-dir", data, "--assets", assets, "--pref", f"LevelIndex={level}",
               *STARTS[start], "--autoplay"]
        if careless:
            cmd.append("careless")
        run = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    for m in LINE.finditer(run.stdout):
        if int(m.group(1)) == level:
            return {"won": m.group(3) == "won", "lives": int(m.group(4)), "seconds": int(m.group(5))}
    return {"won": False, "lives": None, "seconds": None}  # still playing when the run ended


def describe(assets, level):
    with open(os.path.join(assets, "Levels", f"Level{level} Variant.json")) as f:
        tree = json.load(f)
    guards = sum(1 for c in tree.get("children", []) if c.get("template", "").startswith("Guards/"))
    steps = len(tree["components"][0].get("steps", []))
    return guards, steps


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tiptoe", default=os.path.join(ROOT, "build", "apps", "tiptoe"))
    ap.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--levels", default="1-30")
    ap.add_argument("--seeds", default="1-5")
    ap.add_argument("--frames", type=int, default=7200)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "levels.md"))
    ap.add_argument("--starts", default="first,returning",
                    help="comma list of first (the how-to card shows) and returning")
    ap.add_argument("--check", action="store_true", help="exit 1 when a level is trivial or impossible")
    args = ap.parse_args()
    levels, seeds = parse_levels(args.levels), parse_levels(args.seeds)
    starts = args.starts.split(",")
    for start in starts:
        if start not in STARTS:
            ap.error(f"--starts: unknown start '{start}' (first, returning)")
    runs = [(seed, start) for start in starts for seed in seeds]

    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for level in levels:
            for seed, start in runs:
                for careless in (False, True):
                    jobs[(level, seed, start, careless)] = pool.submit(
                        play, args.tiptoe, args.assets, level, seed, careless, args.frames, start)
    results = {k: f.result() for k, f in jobs.items()}

    rows, faults = [], []
    for level in levels:
        careful = [results[(level, s, st, False)] for s, st in runs]
        careless = [results[(level, s, st, True)] for s, st in runs]
        wins = [r for r in careful if r["won"]]
        best = min(wins, key=lambda r: (r["seconds"], r["lives"])) if wins else None
        # A careless run still going at the end proves nothing either way.
        careless_lives = [r["lives"] for r in careless if r["lives"] is not None]
        unfinished = len(careless) - len(careless_lives)
        guards, steps = describe(args.assets, level)
        info = LEVELS.get(level, {})
        rows.append("| {} | {} | {} | {} | {} | {}/{} | {} | {} | {}–{} |".format(
            level, info.get("name", ""), info.get("idea", ""), guards, steps, len(wins), len(runs),
            f"{best['seconds']} s" if best else "–", best["lives"] if best else "–",
            min(careless_lives, default="?"), max(careless_lives, default="?")))
        if not wins:
            faults.append(f"level {level}: the careful bot never wins")
        if level >= 4 and unfinished:
            faults.append(f"level {level}: the careless bot did not finish {unfinished} of its runs")
        elif level >= 4 and min(careless_lives) == 0:
            faults.append(f"level {level}: the careless bot gets through without losing a life")

    seeds_text = f"{seeds[0]}–{seeds[-1]}" if len(seeds) > 1 else str(seeds[0])
    with open(args.out, "w") as f:
        f.write("# Levels\n\n")
        f.write("Made by `tools/levels/difficulty.py` (both bots, seeds " + seeds_text + ", each "
                f"from a {' and a '.join(starts)} start, {args.frames} frames a run); remake it "
                "after any change to a level or a guard.\n")
        f.write("The careful bot (`--autoplay`) waits out view cones and runs from a chase; the "
                "careless one (`--autoplay careless`) walks the shortest way and ignores the guards.\n\n")
        f.write("| level | name | introduces | guards | steps | careful wins | careful best time | "
                "lives lost in it | careless lives lost |\n")
        f.write("|---|---|---|---|---|---|---|---|---|\n")
        f.write("\n".join(rows) + "\n")
    print("\n".join(rows))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if args.check and faults else 0


if __name__ == "__main__":
    sys.exit(main())
