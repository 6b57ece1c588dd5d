#!/usr/bin/env python3
"""Draws the demo's sample page: a PNG of colour bars, a disc and a frame.

    make-sample-page.py OUT.png [--width W] [--height H] [--transparent]

With --transparent the background is left transparent (alpha 0) and the
disc is half transparent, so a printer shows what it does with alpha.
Written with the standard library alone (zlib), so the build needs nothing
more than python3.
"""

import argparse
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def draw(width, height, transparent):
    bars = [(255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 200, 0), (0, 200, 200), (200, 0, 200), (0, 0, 0)]
    cx, cy, radius = width * 2 // 3, height // 2, min(width, height) // 4
    rows = []
    for y in range(height):
        row = bytearray([0])  # filter: none
        for x in range(width):
            if transparent:
                pixel = (255, 255, 255, 0)
            else:
                pixel = (255, 255, 255, 255)
            frame = x < 4 or y < 4 or x >= width - 4 or y >= height - 4
            if frame:
                pixel = (0, 0, 0, 255)
            elif x < width // 3 and y > height // 8 and y < height * 7 // 8:
                r, g, b = bars[(y - height // 8) * len(bars) // (height * 3 // 4)]
                pixel = (r, g, b, 255)
            elif (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                pixel = (30, 60, 200, 128 if transparent else 255)
            row.extend(pixel)
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description="Draws the demo's sample page as a PNG.")
    parser.add_argument("output")
    parser.add_argument("--width", type=int, default=480)
    parser.add_argument("--height", type=int, default=320)
    parser.add_argument("--transparent", action="store_true")
    args = parser.parse_args()
    if not (8 <= args.width <= 4096 and 8 <= args.height <= 4096):
        parser.error("width and height are 8 to 4096 pixels")
    with open(args.output, "wb") as out:
        out.write(draw(args.width, args.height, args.transparent))


if __name__ == "__main__":
    main()
