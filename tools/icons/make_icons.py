#!/usr/bin/env python3
"""Draws the interface's sprites (white shapes the screens tint, and the coloured coin and
heart) as antialiased PNGs from signed distances. Run from the repository root:
    python3 tools/icons/make_icons.py
"""
import math
import os
import struct
import zlib

OUT = "assets/Sprites/UI"


def png(path, w, h, pixel):
    rows = []
    for y in range(h):
        row = bytearray(b"\x00")
        for x in range(w):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            row += bytes((int(r), int(g), int(b), int(a)))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def cover(d):
    """Coverage of a pixel whose centre lies d pixels outside the shape."""
    return max(0.0, min(1.0, 0.5 - d))


def round_rect(x, y, w, h, r):
    qx = abs(x - w / 2) - (w / 2 - r)
    qy = abs(y - h / 2) - (h / 2 - r)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def heart(x, y, s):
    # Two circles over a triangle, in a unit box scaled by s.
    u, v = x / s, y / s
    d1 = math.hypot(u - 0.31, v - 0.36) - 0.23
    d2 = math.hypot(u - 0.69, v - 0.36) - 0.23
    # The lower point: distance to the region below the lines from the circles' outer sides.
    ax, ay, bx, by, px, py = 0.095, 0.45, 0.905, 0.45, 0.5, 0.9
    inside = v >= ay and v <= py and abs(u - 0.5) <= (py - v) * (0.405 / (py - 0.45)) + 1e-9
    def seg(x0, y0, x1, y1):
        dx, dy = x1 - x0, y1 - y0
        t = max(0, min(1, ((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(u - x0 - t * dx, v - y0 - t * dy)
    dt = min(seg(ax, ay, px, py), seg(bx, by, px, py))
    dt = -dt if inside else dt
    return min(d1, d2, dt) * s


def white(alpha):
    return (255, 255, 255, 255 * alpha)


def make():
    os.makedirs(OUT, exist_ok=True)
    # Rounded panels and buttons, white, sized like the rectangles that show them.
    for name, w, h, r in [("Card", 480, 560, 44), ("Button", 300, 80, 38), ("Pill", 120, 60, 30),
                          ("Bar", 540, 64, 30), ("Chip", 200, 64, 32)]:
        png(f"{OUT}/{name}.png", w, h, lambda x, y, w=w, h=h, r=r: white(cover(round_rect(x, y, w, h, r))))
    png(f"{OUT}/Circle.png", 128, 128, lambda x, y: white(cover(circle(x, y, 64, 64, 62))))
    png(f"{OUT}/Ring.png", 256, 256,
        lambda x, y: white(cover(abs(circle(x, y, 128, 128, 112)) - 14)))
    png(f"{OUT}/Heart.png", 128, 128, lambda x, y: white(cover(heart(x, y + 4, 128))))

    def coin(x, y):
        d = circle(x, y, 64, 64, 60)
        if d > 1:
            return (0, 0, 0, 0)
        a = cover(d)
        rim = circle(x, y, 64, 64, 46)
        shade = 0.85 + 0.15 * (1 - y / 128)
        if abs(rim) < 4:
            return (214 * shade, 140 * shade, 20, 255 * a)
        if rim < 0:
            return (255 * shade, 203 * shade, 45, 255 * a)
        return (246 * shade, 172 * shade, 30, 255 * a)
    png(f"{OUT}/Coin.png", 128, 128, coin)

    def bag(x, y):
        body = round_rect(x - 16, y - 44, 96, 76, 14)
        handle = abs(circle(x, y, 64, 44, 22)) - 6
        handle = handle if y < 48 else 99
        return white(cover(min(body, handle)))
    png(f"{OUT}/Bag.png", 128, 128, bag)

    def gear(x, y):
        a = math.atan2(y - 64, x - 64)
        r = math.hypot(x - 64, y - 64)
        teeth = 46 + 10 * max(-1, min(1, 3 * math.cos(8 * a)))
        outer = r - teeth
        hole = 18 - r
        return white(cover(max(outer, hole)))
    png(f"{OUT}/Gear.png", 128, 128, gear)

    def pause(x, y):
        d = min(round_rect(x - 30, y - 24, 24, 80, 6), round_rect(x - 74, y - 24, 24, 80, 6))
        return white(cover(d))
    png(f"{OUT}/Pause.png", 128, 128, pause)

    def play(x, y):
        # A triangle pointing right, rounded a little.
        n = [(-0.5, -0.866), (-0.5, 0.866), (1, 0)]
        u, v = (x - 56) / 40, (y - 64) / 40
        d = max(-u - 0.5, 0.5 * u + 0.866 * v - 0.5, 0.5 * u - 0.866 * v - 0.5)
        return white(cover(d * 40 - 2))
    png(f"{OUT}/Play.png", 128, 128, play)

    def vignette(x, y):
        # Red round the edges, clear in the middle: the knock-down flash.
        u, v = (x - 64) / 64, (y - 64) / 64
        e = max(0.0, min(1.0, (math.hypot(u, v) - 0.55) / 0.6))
        return (200, 30, 40, 255 * e * e)
    png(f"{OUT}/Vignette.png", 128, 128, vignette)

    def star(x, y):
        a = math.atan2(y - 64, x - 64) + math.pi / 2
        r = math.hypot(x - 64, y - 64)
        k = math.cos(math.pi / 5) / math.cos((a % (2 * math.pi / 5)) - math.pi / 5)
        return white(cover(r - 58 * (0.5 + 0.5 * k ** 6)))
    png(f"{OUT}/Star.png", 128, 128, star)


if __name__ == "__main__":
    make()
