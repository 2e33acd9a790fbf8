#!/usr/bin/env python3
"""Plays every level with the careful bot and two careless players, and writes the difficulty
table docs/levels.md.

Each player plays each level over a sweep of reaction delays (how long it waits before its first
move), each delay with its own seed, from a first start (the how-to card shows) and as a
returning player. The careless players are the shortest-way bot, which walks the navmesh's
shortest way, and the straight-line player, which holds the stick straight at its target; both
ignore the guards. A level is fair when the careful bot wins at least 80 % of its runs, and
needs care (from level 4 on) when each careless player loses a life in at least 80 % of its
runs. A run that makes no progress for 30 s is a stall, a fault in any level. Each chapter
rises: inside it careful time and the careless loss rate correlate with the level number (rank
correlation at least 0.6), and its last level is its slowest. `--check` exits 1 on any fault.

    tools/levels/difficulty.py [--tiptoe build/apps/tiptoe] [--levels 9-30] [--check] [--out FILE]
"""
import argparse
import concurrent.futures
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from layouts import LEVELS, chapter_of  # noqa: E402

LINE = re.compile(r"Autoplay: level (\d+), seed (\d+), (?:careless, |straight, )?(won|lost|stalled), "
                  r"lives lost (\d+), continues (\d+), game overs (\d+), (\d+) s")
PLAYERS = {"careful": [], "careless": ["careless"], "straight": ["straight"]}
CARELESS = ("careless", "straight")
# A first start shows the how-to card before the level runs; a returning player has seen it.
# The two start the level's clock on different frames, so a level is played both ways.
STARTS = {"first": [], "returning": ["--pref", "TutorialWasShown=1"]}
WIN_RATE = 0.8
LOSS_RATE = 0.8
RISE = 0.6  # the least rank correlation of a chapter's levels with their difficulty
CHAPTER_SIZE = 10


def parse_levels(text):
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out += range(int(a), int(b or a) + 1)
    return out


def sweep(count, longest):
    """`count` reaction delays from 0 to `longest` seconds, evenly spaced."""
    return [round(longest * i / (count - 1), 2) for i in range(count)] if count > 1 else [0.0]


def play(tiptoe, assets, level, seed, player, delay, frames, start):
    with tempfile.TemporaryDirectory() as data:
        cmd = [tiptoe, "--headless", "--frames", str(frames), "--seed", str(seed),
               "--data-dir", data, "--assets", assets, "--pref", f"LevelIndex={level}",
               *STARTS[start], "--autoplay", *PLAYERS[player], "--reaction", str(delay),
               "--autoplay-runs", "1", "--trace-events"]
        run = subprocess.run(cmd, capture_output=True, text=True, timeout=900)
    for m in LINE.finditer(run.stdout):
        if int(m.group(1)) == level:
            return {"outcome": m.group(3), "lives": int(m.group(4)), "continues": int(m.group(5)),
                    "game_overs": int(m.group(6)), "seconds": int(m.group(7))}
    # Still playing when the frames ran out: neither won nor lost, but the lives it lost on the
    # way were lost (the bot reports them only at the end of a run).
    return {"outcome": "unfinished", "lives": run.stdout.count("EVENT OnLoseLife"), "continues": 0,
            "game_overs": 0, "seconds": None}


def describe(assets, level):
    with open(os.path.join(assets, "Levels", f"Level{level} Variant.json")) as f:
        tree = json.load(f)
    guards = sum(1 for c in tree.get("children", []) if c.get("template", "").startswith("Guards/"))
    steps = len(tree["components"][0].get("steps", []))
    return guards, steps


def ranks(values):
    order = sorted(range(len(values)), key=lambda i: values[i])
    out = [0.0] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and values[order[j + 1]] == values[order[i]]:
            j += 1
        for k in range(i, j + 1):
            out[order[k]] = (i + j) / 2 + 1
        i = j + 1
    return out


def spearman(xs, ys):
    """Rank correlation of two equally long lists; None when either is constant."""
    if len(xs) < 3:
        return None
    rx, ry = ranks(xs), ranks(ys)
    mx, my = statistics.mean(rx), statistics.mean(ry)
    sxy = sum((a - mx) * (b - my) for a, b in zip(rx, ry))
    sx = sum((a - mx) ** 2 for a in rx) ** 0.5
    sy = sum((b - my) ** 2 for b in ry) ** 0.5
    return sxy / (sx * sy) if sx and sy else None


def summarise(level, runs, assets):
    careful = runs["careful"]
    wins = [r for r in careful if r["outcome"] == "won"]
    times = [r["seconds"] for r in wins]
    loss = {p: sum(1 for r in runs[p] if r["lives"]) for p in CARELESS}
    guards, steps = describe(assets, level)
    info = LEVELS.get(level, {})
    row = {
        "level": level, "name": info.get("name", ""), "idea": info.get("idea", ""),
        "chapter": chapter_of(level), "guards": guards, "steps": steps,
        "win_rate": len(wins) / len(careful), "wins": len(wins), "runs": len(careful),
        "mean": statistics.mean(times) if times else None,
        "spread": statistics.pstdev(times) if len(times) > 1 else 0.0,
        "loss_rate": {p: loss[p] / len(runs[p]) for p in CARELESS},
        "careless_loss_rate": sum(loss.values()) / sum(len(runs[p]) for p in CARELESS),
        "game_overs": {p: sum(r["game_overs"] for r in runs[p]) for p in PLAYERS},
        "stalls": {p: sum(1 for r in runs[p] if r["outcome"] == "stalled") for p in PLAYERS},
    }
    faults = []
    if row["win_rate"] < WIN_RATE:
        faults.append(f"level {level}: the careful bot wins {len(wins)} of {len(careful)} runs")
    if level >= 4:
        for p in CARELESS:
            if row["loss_rate"][p] < LOSS_RATE:
                faults.append(f"level {level}: the {p} player loses a life in only "
                              f"{loss[p]} of {len(runs[p])} runs")
    for p, n in row["stalls"].items():
        if n:
            faults.append(f"level {level}: {n} {p} runs stalled (no progress for 30 s)")
    return row, faults


def table(rows):
    head = ("| level | name | idea | chapter | guards | steps | careful wins | careful time "
            "(mean ± spread) | careless loses a life (shortest / straight) | game overs "
            "(careful / shortest / straight) |\n|---|---|---|---|---|---|---|---|---|---|\n")
    lines = []
    for r in rows:
        time = f"{r['mean']:.1f} ± {r['spread']:.1f} s" if r["mean"] is not None else "–"
        lines.append("| {} | {} | {} | {} | {} | {} | {} | {} | {} / {} | {} / {} / {} |".format(
            r["level"], r["name"], r["idea"], r["chapter"], r["guards"], r["steps"],
            f"{r['wins']}/{r['runs']}", time,
            f"{round(100 * r['loss_rate']['careless'])} %", f"{round(100 * r['loss_rate']['straight'])} %",
            r["game_overs"]["careful"], r["game_overs"]["careless"], r["game_overs"]["straight"]))
    return head + "\n".join(lines) + "\n"


def curve(rows):
    """Rank correlations of the level number with careful time and careless loss rate, over
    all levels measured and within each chapter (level order inside it). Within a chapter the
    loss rate counts from level 4, where careless play must start to cost a life."""
    timed = [r for r in rows if r["mean"] is not None]
    out = {"time": spearman([r["level"] for r in timed], [r["mean"] for r in timed]),
           "loss": spearman([r["level"] for r in rows], [r["careless_loss_rate"] for r in rows]),
           "chapters": {}, "chapter_loss": {}}
    for chapter in dict.fromkeys(r["chapter"] for r in rows):
        mine = [r for r in timed if r["chapter"] == chapter]
        out["chapters"][chapter] = spearman([r["level"] for r in mine], [r["mean"] for r in mine])
        guarded = [r for r in rows if r["chapter"] == chapter and r["level"] >= 4]
        out["chapter_loss"][chapter] = spearman([r["level"] for r in guarded],
                                                [r["careless_loss_rate"] for r in guarded])
    return out


def curve_faults(rows, c):
    """A chapter measured whole must rise: careful time and careless loss rate each correlate at
    least RISE with the level number inside it (a loss rate equal on every level cannot rise
    and passes), and its last level is its slowest."""
    faults = []
    for chapter in c["chapters"]:
        levels = [r["level"] for r in rows if r["chapter"] == chapter]
        if len(levels) < CHAPTER_SIZE:
            continue
        time, loss = c["chapters"][chapter], c["chapter_loss"][chapter]
        if time is None or time < RISE:
            faults.append(f"{chapter}: careful time rises with the level number at only {fmt(time)}")
        if loss is not None and loss < RISE:
            faults.append(f"{chapter}: the careless loss rate rises with the level number at only {fmt(loss)}")
        timed = [r for r in rows if r["chapter"] == chapter and r["mean"] is not None]
        slowest = max(timed, key=lambda r: r["mean"]) if timed else None
        if slowest and slowest["level"] != max(levels):
            faults.append(f"{chapter}: level {slowest['level']} ({slowest['mean']:.1f} s), not the "
                          f"last, is the slowest")
    return faults


def fmt(x):
    return "–" if x is None else f"{x:.2f}"


def brief(levels, players, runs, results):
    """A line a level and player, for trying a change on a few levels: no table, no faults."""
    for level in levels:
        for p in players:
            mine = [results[(level, p, s, st)] for s, _, st in runs]
            outcomes = " ".join(f"{r['outcome'][0]}{r['lives'] if r['lives'] is not None else '-'}"
                                f"/{r['seconds'] if r['seconds'] is not None else '-'}" for r in mine)
            won = sum(1 for r in mine if r["outcome"] == "won")
            hurt = sum(1 for r in mine if r["lives"])
            print(f"level {level} {p}: won {won}/{len(mine)}, lost a life {hurt}/{len(mine)}: {outcomes}")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tiptoe", default=os.path.join(ROOT, "build", "apps", "tiptoe"))
    ap.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--levels", default=f"1-{max(LEVELS)}")
    ap.add_argument("--delays", type=int, default=8, help="how many reaction delays, 0 to --longest s")
    ap.add_argument("--longest", type=float, default=4.0)
    ap.add_argument("--frames", type=int, default=7200)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "levels.md"))
    ap.add_argument("--starts", default="first,returning",
                    help="comma list of first (the how-to card shows) and returning")
    ap.add_argument("--players", default=",".join(PLAYERS),
                    help="comma list of the players to run (careful, careless, straight)")
    ap.add_argument("--check", action="store_true", help="exit 1 on any fault")
    args = ap.parse_args()
    levels = parse_levels(args.levels)
    starts = args.starts.split(",")
    for start in starts:
        if start not in STARTS:
            ap.error(f"--starts: unknown start '{start}' (first, returning)")
    delays = sweep(args.delays, args.longest)
    # Each delay plays with its own seed, so the careful bot's choices vary with it.
    runs = [(i + 1, delay, start) for start in starts for i, delay in enumerate(delays)]
    players = args.players.split(",")
    for player in players:
        if player not in PLAYERS:
            ap.error(f"--players: unknown player '{player}' (careful, careless, straight)")

    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for level in levels:
            for player in players:
                for seed, delay, start in runs:
                    jobs[(level, player, seed, start)] = pool.submit(
                        play, args.tiptoe, args.assets, level, seed, player, delay, args.frames, start)
    results = {k: f.result() for k, f in jobs.items()}
    if set(players) != set(PLAYERS):
        return brief(levels, players, runs, results)

    rows, faults = [], []
    for level in levels:
        per_player = {p: [results[(level, p, s, st)] for s, _, st in runs] for p in PLAYERS}
        row, found = summarise(level, per_player, args.assets)
        rows.append(row)
        faults += found
    c = curve(rows)
    faults += curve_faults(rows, c)
    chapters = ", ".join(f"{k} {fmt(v)}" for k, v in c["chapters"].items())
    chapter_loss = ", ".join(f"{k} {fmt(v)}" for k, v in c["chapter_loss"].items())

    with open(args.out, "w") as f:
        f.write("# Levels\n\n")
        f.write(f"Made by `tools/levels/difficulty.py`: each level played by three players, each over "
                f"{len(delays)} reaction delays of {delays[0]}–{delays[-1]} s (each with its own seed) "
                f"from a {' and a '.join(starts)} start, {len(runs)} runs a player, at most "
                f"{args.frames} frames a run. Remake it after any change to a level or a guard.\n\n")
        f.write("The careful bot (`--autoplay`) plays as a player who has watched the room: it watches "
                "the guards for a while, learns each one's round (a camera's sweep, a watcher's "
                "schedule, a patrol's beat and its stands) and so knows where every view cone will be "
                "over the next seconds; it sets off only when the cones stay off its way, else waits "
                "where none comes, steps aside or goes another way round, and outruns a chase. Its "
                "seed picks the order of the objects, a way round to one side, how long it watches "
                "and how long it waits. The "
                "careless players ignore the guards: the shortest-way bot (`--autoplay careless`) walks "
                "the navmesh's shortest way, the straight-line player (`--autoplay straight`) holds the "
                "stick straight at its target and only steps round what blocks it. Careful time is that "
                "of its won runs, reaction delay included.\n\n")
        f.write(table(rows))
        f.write(f"\nRank correlation with the level number: careful time {fmt(c['time'])}, careless "
                f"loss rate {fmt(c['loss'])}; careful time within each chapter: {chapters}; careless loss "
                f"rate within each chapter (from level 4): {chapter_loss}.\n")
        f.write("\n## Faults\n\n")
        f.write("".join(f"- {fault}\n" for fault in faults) if faults else "None.\n")
    print(table(rows))
    print(f"rank correlation: time {fmt(c['time'])}, loss {fmt(c['loss'])}; chapters: {chapters}; "
          f"careless loss within chapters: {chapter_loss}")
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{len(faults)} faults", file=sys.stderr)
    return 1 if args.check and faults else 0


if __name__ == "__main__":
    sys.exit(main())
