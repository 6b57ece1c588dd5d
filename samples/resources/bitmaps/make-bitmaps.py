#!/usr/bin/env python3
"""Draws the bitmaps of the bitmap module (otbmp.dll) as 16-colour BMP files.

The option pictures (24010-24022) and the parts of the mixed-size preview
picture (24036-26180, placed by pf/layout/MixBitmapTable.cpp) are simple
line drawings: a sheet of paper sized by its paper-size family, turned for
its orientation, with the binding edge drawn thick for a reversed ("r")
part. Run it again after changing a picture; the .bmp files are kept in
the tree so that the build needs no Python.
"""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, '..', '..', '..', 'pf', 'layout', 'MixBitmapTable.cpp')

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, LIGHT, WHITE, RED, GREEN, BLUE, YELLOW = 0, 8, 7, 15, 9, 10, 12, 11


class Picture:
    def __init__(self, width, height, fill=WHITE):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def box(self, x0, y0, x1, y1, colour, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.dot(x, y, colour)
                elif fill is not None:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def bmp(self):
        # 4 bits per pixel, rows bottom-up, each padded to 4 bytes.
        row_bytes = ((self.width * 4 + 31) // 32) * 4
        bits = b''
        for row in reversed(self.pixels):
            packed = bytearray()
            for x in range(0, self.width, 2):
                high = row[x]
                low = row[x + 1] if x + 1 < self.width else 0
                packed.append((high << 4) | low)
            bits += bytes(packed) + b'\0' * (row_bytes - len(packed))
        palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
        offset = 14 + len(info) + len(palette)
        head = struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset)
        return head + info + palette + bits


def sheet(width, height, thick_edge=None, lines=True):
    """A sheet with text lines; thick_edge ('left', 'top') marks the binding."""
    p = Picture(width, height, fill=LIGHT)
    p.box(0, 0, width - 1, height - 1, BLACK, fill=WHITE)
    if lines:
        for y in range(4, height - 3, 3):
            p.line(3, y, width - 4, y, GREY)
    if thick_edge == 'left':
        p.box(0, 0, 1, height - 1, BLUE, fill=BLUE)
    elif thick_edge == 'top':
        p.box(0, 0, width - 1, 1, BLUE, fill=BLUE)
    return p


LARGE = ('A3', 'B4', '8K', 'L11')
SMALL = ('A4', 'B5', '16K', 'LT')


def mixed_part(code):
    """The picture of a part code: side (l/r), paper size, orientation, r."""
    body = code[1:]
    for size in LARGE + SMALL:
        if body.startswith(size):
            rest = body[len(size):]
            portrait = rest.startswith('p')
            reversed_part = rest.endswith('r')
            w, h = (28, 40) if size in LARGE else (20, 28)
            if not portrait:
                w, h = h, w
            edge = ('left' if portrait else 'top') if reversed_part else None
            return sheet(w, h, edge)
    # Binding marks and paper-path pieces: narrow strips.
    if code in ('lpu', 'rll', 'lbp', 'lsp'):
        p = Picture(6, 30, fill=WHITE)
        p.box(0, 0, 5, 29, BLUE, fill=BLUE)
        return p
    p = Picture(30, 6, fill=WHITE)
    p.box(0, 0, 29, 5, BLUE, fill=BLUE)
    return p


def option_pictures():
    out = {}
    out[24010] = sheet(22, 30)
    landscape = sheet(30, 22)
    out[24011] = landscape
    out[24014] = sheet(22, 30)
    long_edge = Picture(32, 32)
    long_edge.box(1, 1, 14, 30, BLACK, fill=WHITE)
    long_edge.box(17, 1, 30, 30, BLACK, fill=LIGHT)
    long_edge.line(14, 4, 17, 4, BLUE)
    out[24015] = long_edge
    short_edge = Picture(32, 32)
    short_edge.box(1, 1, 30, 14, BLACK, fill=WHITE)
    short_edge.box(1, 17, 30, 30, BLACK, fill=LIGHT)
    short_edge.line(4, 14, 4, 17, BLUE)
    out[24016] = short_edge
    auto = Picture(32, 32)
    auto.box(1, 1, 30, 30, BLACK, fill=WHITE)
    auto.box(4, 4, 15, 27, RED, fill=RED)
    auto.box(16, 4, 27, 27, GREY, fill=GREY)
    out[24020] = auto
    grey = Picture(32, 32)
    grey.box(1, 1, 30, 30, BLACK, fill=WHITE)
    for i, colour in enumerate((BLACK, GREY, LIGHT)):
        grey.box(4 + 8 * i, 4, 11 + 8 * i, 27, colour, fill=colour)
    out[24021] = grey
    colour = Picture(32, 32)
    colour.box(1, 1, 30, 30, BLACK, fill=WHITE)
    for i, c in enumerate((RED, GREEN, BLUE)):
        colour.box(4 + 8 * i, 4, 11 + 8 * i, 27, c, fill=c)
    out[24022] = colour
    return out


def main():
    rows = re.findall(r'\{"(\w+)", (\d+), (-?\d+), (-?\d+), 3\}', open(TABLE).read())
    pictures = option_pictures()
    for code, ident, _, _ in rows:
        pictures.setdefault(int(ident), mixed_part(code))
    for ident, picture in sorted(pictures.items()):
        with open(os.path.join(HERE, 'bmp%d.bmp' % ident), 'wb') as f:
            f.write(picture.bmp())
    print('%d bitmaps' % len(pictures))


if __name__ == '__main__':
    main()
