#!/usr/bin/env python3
"""Cuts the fallback font the interface draws non-Latin text with: every character of the
shipped text tables (assets/Text/*.json) that DejaVu Sans lacks, taken from Debian's Noto Sans
CJK (fonts-noto-cjk, the Japanese face of its bold collection) with fontTools' subsetter
(python3-fonttools). A few hundred glyphs instead of the full 20 MB collection.

    make_fallback_font.py --tables assets/Text --out assets/Fonts/Fallback.otf

Fails, naming the characters, when the CJK face lacks some of them too.
"""
import argparse
import json
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

NOTO = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
DEJAVU = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"]


def texts(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from texts(v)


def table_chars(folder):
    chars = set()
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        with open(path, encoding="utf-8") as f:
            for text in texts(json.load(f)):
                chars.update(text)
    return chars


def covered_by_all(chars, fonts):
    cmaps = [TTFont(path, lazy=True).getBestCmap() for path in fonts]
    return {c for c in chars if all(ord(c) in cmap for cmap in cmaps)}


def japanese_face(collection):
    for font in collection.fonts:
        if font["name"].getDebugName(1) == "Noto Sans CJK JP":
            return font
    raise SystemExit(f"{NOTO}: no 'Noto Sans CJK JP' face")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tables", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    chars = {c for c in table_chars(args.tables) if c not in "\n\r\t"}
    needed = sorted(chars - covered_by_all(chars, DEJAVU))
    font = japanese_face(TTCollection(NOTO))
    cmap = font.getBestCmap()
    missing = [c for c in needed if ord(c) not in cmap]
    if missing:
        print("make_fallback_font: no glyph in DejaVu Sans or Noto Sans CJK for " +
              " ".join(f"U+{ord(c):04X}" for c in missing), file=sys.stderr)
        return 1
    options = subset.Options()
    options.layout_features = []  # stb_truetype reads no layout tables
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    options.hinting = False
    options.desubroutinize = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in needed] or [0x3042])
    subsetter.subset(font)
    out = pathlib.Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    font.save(str(out))
    print(f"make_fallback_font: {len(needed)} characters, {out.stat().st_size} bytes -> {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
