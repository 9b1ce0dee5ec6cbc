#!/usr/bin/env python3
"""Draws the small GIF images of CommonFiles/ (header bands, logo, icons).

A developer tool: run it after changing a picture and commit the GIFs. The GIF writer is the
simplest valid one (a global palette, LZW with a clear code often enough that codes stay 9 bits).
"""

import math
import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent.parent / "CommonFiles"

BRAND = (0x1F, 0x4E, 0x79)
BRAND_LIGHT = (0x2E, 0x75, 0xB6)
BAR = (0x16, 0x3A, 0x5C)
WHITE = (255, 255, 255)


def write_gif(name, width, height, pixel, transparent=None):
    """pixel(x, y) -> (r, g, b); transparent: a colour written as transparent."""
    palette, index, data = [], {}, []
    for y in range(height):
        for x in range(width):
            c = pixel(x, y)
            if c not in index:
                index[c] = len(palette)
                palette.append(c)
            data.append(index[c])
    if len(palette) > 256:
        raise SystemExit(f"{name}: more than 256 colours")
    while len(palette) < 256:
        palette.append((0, 0, 0))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    for c in palette:
        out += bytes(c)
    if transparent is not None and transparent in index:
        out += bytes([0x21, 0xF9, 4, 1, 0, 0, index[transparent], 0])
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out += bytes([8])
    codes, clear, end = [], 256, 257
    for i, v in enumerate(data):
        if i % 250 == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    bits, nbits, stream = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            stream.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        stream.append(bits & 0xFF)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    out += b"\x00\x3b"
    (OUT / name).write_bytes(bytes(out))


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def band(width, height, start, stop):
    return lambda x, y: mix(start, stop, round(x / max(1, width - 1) * 15) / 15)


def logo(x, y):
    # A weather vane: a white arrow on the brand colour, with a small circle at its pivot.
    cx, cy = 42, 35
    if (x - cx) ** 2 + (y - cy) ** 2 <= 9:
        return WHITE
    if 14 <= x <= 70 and abs(y - cy) <= 1:
        return WHITE
    if 58 <= x <= 72 and abs(y - cy) <= (72 - x) * 0.6:
        return WHITE
    if 12 <= x <= 22 and abs(y - cy) <= 8 and abs(y - cy) >= (x - 12) * 0.8 - 1:
        return WHITE
    if abs(x - cx) <= 1 and 45 <= y <= 62:
        return WHITE
    return mix(BRAND, BRAND_LIGHT, x / 84)


def circle_icon(size_w, size_h, colour, mark):
    def px(x, y):
        cx, cy, r = (size_w - 1) / 2, (size_h - 1) / 2, min(size_w, size_h) / 2
        d = math.hypot(x - cx, y - cy)
        if d > r:
            return WHITE
        return WHITE if mark(x, y, cx, cy) else colour
    return px


def funnel(x, y):
    top = 1
    if y < top or y > 9:
        return WHITE
    half = max(1, 5 - (y - top)) if y < 6 else 1
    return BRAND_LIGHT if abs(x - 5) <= half else WHITE


CLEAR = (0, 0, 1)
QUESTION = {(8, 7), (9, 6), (10, 6), (11, 6), (12, 7), (12, 8), (12, 9), (11, 10), (10, 11), (10, 12), (10, 13), (10, 16), (10, 17)}


def help_icon(x, y):
    # A white disc with a "?" in the brand colour, on a transparent ground.
    if math.hypot(x - 10, y - 12) > 9.5:
        return CLEAR
    near = any(abs(x - qx) <= 0.5 and abs(y - qy) <= 0.5 for qx, qy in QUESTION) or (x, y) in {(9, 7), (11, 7), (11, 9), (9, 16), (11, 16), (9, 17), (11, 17)}
    return BRAND if near else WHITE


def main():
    write_gif("top-left.gif", 270, 75, band(270, 75, BRAND, mix(BRAND, BRAND_LIGHT, 0.45)))
    write_gif("top-mid-top.gif", 306, 46, band(306, 46, mix(BRAND, BRAND_LIGHT, 0.45), mix(BRAND, BRAND_LIGHT, 0.85)))
    write_gif("top-corner.gif", 18, 75, lambda x, y: BRAND_LIGHT)
    write_gif("logo.gif", 85, 70, logo)
    write_gif("bottom-left-corner.gif", 30, 25, lambda x, y: BAR)
    write_gif("bottom-right-corner.gif", 30, 25, lambda x, y: BAR)
    write_gif("cm-fill.gif", 6, 20, lambda x, y: (0, 0, 0), transparent=(0, 0, 0))
    write_gif("filter.gif", 11, 10, funnel, transparent=WHITE)
    write_gif("spam.gif", 11, 10, circle_icon(11, 10, (0xC0, 0x39, 0x2B),
                                              lambda x, y, cx, cy: abs((x - cx) - (y - cy)) <= 0.8), transparent=WHITE)
    write_gif("WhoIs.gif", 11, 10, circle_icon(11, 10, (0x3A, 0x8F, 0x5C),
                                               lambda x, y, cx, cy: abs(y - cy) <= 0.5 or abs(x - cx) <= 0.5), transparent=WHITE)
    write_gif("help.gif", 21, 25, help_icon, transparent=CLEAR)
    write_gif("tip.gif", 11, 10, circle_icon(11, 10, (0xE3, 0xA0, 0x08), lambda x, y, cx, cy: False), transparent=WHITE)


if __name__ == "__main__":
    main()
