#!/usr/bin/env python3
"""The level table's chapter rule, on made-up tables: a chapter measured whole must rise in careful
time and careless loss rate and end on its slowest level; anything else is a fault."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "levels"))
import difficulty  # noqa: E402


def chapter(name, first, times, losses):
    return [{"level": first + i, "chapter": name, "mean": t, "careless_loss_rate": c}
            for i, (t, c) in enumerate(zip(times, losses))]


RISING = [20, 22, 25, 27, 30, 33, 36, 40, 45, 50]
UP = [0.81, 0.84, 0.88, 0.88, 0.91, 0.94, 0.97, 1.0, 1.0, 1.0]
# (what, rows, the faults expected)
CASES = [
    ("rising", chapter("warehouse", 11, RISING, UP), []),
    ("every careless run loses", chapter("vault", 41, RISING, [1.0] * 10), []),
    ("careless falls", chapter("warehouse", 11, RISING, UP[::-1]),
     ["warehouse: the careless loss rate rises with the level number at only -0.98"]),
    ("careful time falls", chapter("garden", 21, RISING[::-1], UP),
     ["garden: careful time rises with the level number at only -1.00",
      "garden: level 21 (50.0 s), not the last, is the slowest"]),
    ("a middle level is the slowest", chapter("museum", 31, RISING[:8] + [60, 55], UP),
     ["museum: level 39 (60.0 s), not the last, is the slowest"]),
    # The first three levels have no guards: their 0 % must not make a falling chapter rise.
    ("house from level 4", chapter("house", 1, RISING, [0, 0, 0, 1.0, 1.0, 0.97, 0.94, 0.91, 0.88, 0.84]),
     ["house: the careless loss rate rises with the level number at only -0.99"]),
    ("part of a chapter", chapter("warehouse", 11, RISING[:4], UP[:4][::-1]), []),
]

failed = 0
for what, rows, expected in CASES:
    found = difficulty.curve_faults(rows, difficulty.curve(rows))
    if found != expected:
        failed += 1
        print(f"{what}: expected {expected}, found {found}")
print(f"curve: {len(CASES) - failed} of {len(CASES)} tables as expected")
sys.exit(1 if failed else 0)
