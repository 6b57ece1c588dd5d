#!/usr/bin/env python3
"""Draws the bitmaps of the bitmap module (otbmp.dll) as 16-colour BMP files.

The option pictures (24010-24022), the parts of the mixed-size preview
picture (24036-26180, placed by pf/layout/MixBitmapTable.cpp) and the
layout tab's pictures of the page layout (14000-14167, 21000-21079,
40028-40285, 40300-40723; listed for the layout module in otlaybmp.rc2) are simple
line drawings: a sheet of paper sized by its paper-size family, turned for
its orientation, with the binding edge drawn thick for a reversed ("r")
part. The graphics pages' pictures are 256-colour ones: the image-type
previews (59026-59080), the image-settings preview (24200), whose palette
is divided into the ranges of its elements (image 2-97, text 98-113,
graphics 114-127) that the preview recolours, and the gauges beside its
settings (24201-24203). Run it again after changing a picture; the .bmp files are kept in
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
MAGENTA = 13  # transparent where a picture is drawn over a control's face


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


class Picture8:
    """A 256-colour picture over its own palette of (red, green, blue)."""

    def __init__(self, width, height, palette, fill=0):
        self.width, self.height, self.palette = width, height, list(palette) + [(0, 0, 0)] * (256 - len(palette))
        self.pixels = [[fill] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, index):
        for y in range(max(y0, 0), min(y1, self.height)):
            for x in range(max(x0, 0), min(x1, self.width)):
                self.pixels[y][x] = index

    def bmp(self):
        row_bytes = ((self.width * 8 + 31) // 32) * 4
        bits = b''.join(bytes(row) + b'\0' * (row_bytes - self.width) for row in reversed(self.pixels))
        palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in self.palette)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 8, 0, len(bits), 2835, 2835, 0, 0)
        offset = 14 + len(info) + len(palette)
        head = struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset)
        return head + info + palette + bits


def hue(t):
    """A colour around the hue circle, t from 0 to 1."""
    sector, f = divmod(t * 6.0, 1.0)
    q, p = int(255 * (1 - f)), int(255 * f)
    return [(255, p, 0), (q, 255, 0), (0, 255, p), (0, q, 255), (p, 0, 255), (255, 0, q)][int(sector) % 6]


# The image-type pictures: a photo-like hue band, text lines and a chart,
# in the colours of the kind (grey for the grey pictures) and darker for a
# higher quality, so that each number looks its own.
GREY_PICTURES = (59029, 59030, 59031)


def image_type_picture(ident):
    shade = 1.0 - 0.15 * ((ident - 59026) % 3)
    grey = ident in GREY_PICTURES
    def tone(c):
        if grey:
            v = int((c[0] * 30 + c[1] * 59 + c[2] * 11) / 100)
            c = (v, v, v)
        return tuple(int(x * shade) for x in c)
    palette = [(255, 255, 255), (0, 0, 0)]
    palette += [tone(hue(((i / 24.0) + (ident - 59026) / 55.0) % 1.0)) for i in range(24)]
    p = Picture8(48, 28, palette)
    p.rect(0, 0, 48, 1, 1)
    p.rect(0, 27, 48, 28, 1)
    p.rect(0, 0, 1, 28, 1)
    p.rect(47, 0, 48, 28, 1)
    for x in range(2, 26):
        p.rect(x, 2, x + 1, 26, 2 + (x - 2))
    for row in range(4):
        p.rect(29, 4 + row * 5, 45 - (row % 2) * 5, 6 + row * 5, 1)
    p.rect(29, 22, 33, 26, 2 + (ident % 24))
    return p


def image_settings_preview():
    palette = [(255, 255, 255), (0, 0, 0)]
    palette += [hue(i / 96.0) for i in range(96)]                       # 2-97: the image
    palette += [(16 * i // 2, 16 * i // 2, 40 + 8 * i) for i in range(16)]  # 98-113: the text
    palette += [hue(i / 14.0) for i in range(14)]                       # 114-127: the graphics
    p = Picture8(96, 64, palette)
    for y in range(64):
        for x in range(48):
            p.pixels[y][x] = 2 + ((x * 2 + y) % 96)
    for row in range(5):
        p.rect(52, 4 + row * 6, 92 - (row % 2) * 10, 7 + row * 6, 98 + row * 3)
    for bar in range(6):
        p.rect(54 + bar * 6, 62 - 4 * (bar + 2), 58 + bar * 6, 62, 114 + bar * 2)
    return p


def gauge(colours):
    p = Picture8(40, 10, [(255, 255, 255), (0, 0, 0)] + colours)
    for x in range(40):
        p.rect(x, 1, x + 1, 9, 2 + x * len(colours) // 40)
    return p


def graphics_pictures():
    out = {ident: image_type_picture(ident) for ident in range(59026, 59081)}
    out[24200] = image_settings_preview()
    out[24201] = gauge([(i * 8, i * 8, i * 8) for i in range(32)])
    out[24202] = gauge([(128 - i * 4, 128 - i * 4, 128 - i * 4) if i % 2 else (128 + i * 4, 128 + i * 4, 128 + i * 4)
                        for i in range(32)])
    out[24203] = gauge([(128 + i * 4, 128 - i * 4, 128 - i * 4) for i in range(32)])
    return out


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


# The layout picture of the layout tab (ui/controls/NupBookletBitmap.cpp):
# several pages on a sheet, booklets, posters and booklets of several pages
# on each side. Every id the picture selection can give is drawn, so the
# picture is never blank whatever the samples' options are.
NUP_PAGES = [('1', 0, 2), ('2', 4, 8), ('4', 20, 16), ('6', 52, 16), ('8', 84, 16), ('9', 116, 16),
             ('A', 148, 16), ('C', 180, 16)]
NUP_COUNT = {'1': 1, '2': 2, '4': 4, '6': 6, '8': 8, '9': 9, 'A': 16, 'C': 32}
NUP_ORDERS = 'NCRQ'
POSTER_MODES = [('2', 0, True), ('3', 4, True), ('4', 8, True), ('12', 12, True), ('13', 16, False),
                ('14', 18, False)]


def grid(count, portrait):
    cols, rows = {1: (1, 1), 2: (1, 2), 4: (2, 2), 6: (2, 3), 8: (2, 4), 9: (3, 3), 16: (4, 4), 32: (4, 8)}[count]
    return (cols, rows) if portrait else (rows, cols)


def page_cells(count, portrait, order):
    """The cells of the pages in the order they are placed."""
    cols, rows = grid(count, portrait)
    cells = []
    if order in 'NR':
        for r in range(rows):
            for c in range(cols):
                cells.append((cols - 1 - c if order == 'R' else c, r))
    else:
        for c in range(cols):
            for r in range(rows):
                cells.append((cols - 1 - c if order == 'Q' else c, r))
    return cells, cols, rows


def draw_pages(p, x0, y0, w, h, count, portrait, order, colour, outlines):
    cells, cols, rows = page_cells(count, portrait, order)
    cw, ch = w // cols, h // rows
    first, second = (RED, BLUE) if colour else (BLACK, GREY)
    for i, (c, r) in enumerate(cells):
        x, y = x0 + c * cw, y0 + r * ch
        fill = first if i == 0 else second if i == 1 else WHITE
        p.box(x + 1, y + 1, x + cw - 2, y + ch - 2, BLACK if outlines else LIGHT, fill=fill)


def rotated_mark(p):
    p.line(p.width - 7, 2, p.width - 3, 2, GREEN)
    p.line(p.width - 3, 2, p.width - 3, 6, GREEN)


def nup_picture(code):
    colour, pages, orient, order, outline, rotation = code
    portrait = orient == 'P'
    w, h = (44, 60) if portrait else (60, 44)
    p = Picture(w + 4, h + 4, fill=LIGHT)
    p.box(1, 1, w, h, BLACK, fill=WHITE)
    draw_pages(p, 2, 2, w - 2, h - 2, NUP_COUNT[pages], portrait, order, colour == 'C', outline == 'B')
    if rotation == 'R':
        rotated_mark(p)
    return p


def booklet_picture(colour, portrait, finishing, bind_right, subsets, staple, rotated, outlines, pages=1, order='N'):
    w, h = (30, 44) if portrait else (44, 30)
    p = Picture(2 * w + 6, h + 6, fill=LIGHT)
    if subsets:
        p.box(4, 4, 2 * w + 4, h + 4, GREY, fill=WHITE)
    for side in range(2):
        x = 1 + side * w
        p.box(x, 1, x + w, h, BLACK, fill=WHITE)
        draw_pages(p, x + 1, 2, w - 1, h - 2, pages, portrait, order, colour, outlines)
    spine = 1 + w
    p.line(spine, 1, spine, h, BLUE if finishing else BLACK)
    if bind_right:
        p.box(2 * w - 1, 1, 2 * w + 1, h, BLUE, fill=BLUE)
    if staple:
        for y in (h // 3, 2 * h // 3):
            p.box(spine - 1, y - 2, spine + 1, y + 2, BLACK, fill=BLACK)
    if rotated:
        rotated_mark(p)
    return p


def poster_picture(code):
    colour = code.startswith('CP')
    portrait = code[2] == 'P'
    digits = code[3:-2]
    crop, rotation = code[-2] == 'C', code[-1] == 'R'
    cols, rows = {'2': (2, 2), '3': (3, 3), '4': (4, 4), '12': (1, 2), '13': (1, 3), '14': (1, 4)}[digits]
    if not portrait:
        cols, rows = rows, cols
    w, h = (44, 60) if portrait else (60, 44)
    p = Picture(w + 4, h + 4, fill=LIGHT)
    p.box(1, 1, w, h, BLACK, fill=WHITE)
    cw, ch = (w - 2) // cols, (h - 2) // rows
    for c in range(cols):
        for r in range(rows):
            x, y = 2 + c * cw, 2 + r * ch
            fill = (RED if (c + r) % 2 == 0 else BLUE) if colour else (GREY if (c + r) % 2 == 0 else LIGHT)
            p.box(x, y, x + cw - 1, y + ch - 1, BLACK, fill=fill)
            if crop:
                p.dot(x, y, WHITE)
                p.dot(x + cw - 1, y + ch - 1, WHITE)
    if rotation:
        rotated_mark(p)
    return p


def layout_pictures():
    out = {}
    for m, colour in enumerate('CM'):
        for letter, first, per in NUP_PAGES:
            orders = 'N' if letter == '1' else 'NR' if letter == '2' else NUP_ORDERS
            outlines = 'N' if letter == '1' else 'NB'
            for o, orient in enumerate('PL'):
                for k, order in enumerate(orders):
                    for b, outline in enumerate(outlines):
                        for r, rotation in enumerate('NR'):
                            ident = 40300 + 212 * m + first + per * o + 4 * k + 2 * b + r
                            out[ident] = nup_picture(colour + letter + orient + order + outline + rotation)
    for bits in range(256):
        def bit(value):
            return (bits & value) != 0
        out[40028 + bits] = booklet_picture(not bit(128), not bit(64), bit(32), bit(16), bit(8), bit(4), bit(2),
                                            bit(1))
    out[40284] = booklet_picture(True, True, True, False, False, False, False, False)
    out[40285] = booklet_picture(True, True, True, False, False, True, False, False)
    for m, head in enumerate(('CP', 'MB')):
        for o, orient in enumerate('PL'):
            for digits, first, crop_marks in POSTER_MODES:
                for c in range(2 if crop_marks else 1):
                    for r in range(2):
                        ident = 21000 + 40 * m + 20 * o + first + 2 * c + r
                        out[ident] = poster_picture(head + orient + digits + 'NC'[c] + 'NR'[r])
    # Booklets of several pages on each side: pages, order, orientation,
    # finishing (off, fold and staple, fold), outlines; two pages have no
    # vertical orders.
    ident = 14000
    for pages in (2, 4, 6, 8):
        for order in 'NCRQ':
            if pages == 2 and order in 'CQ':
                continue
            for portrait in (True, False):
                for finishing in range(3):
                    for outlines in (False, True):
                        out[ident] = booklet_picture(True, portrait, finishing != 0, False, False, finishing == 1,
                                                     False, outlines, pages, order)
                        ident += 1
    return out


def arrow(up, colour):
    """A move button's arrow on magenta, which leaves the button's face showing."""
    p = Picture(16, 16, fill=MAGENTA)
    for row in range(6):
        y = 3 + row if up else 12 - row
        p.line(7 - row, y, 8 + row, y, colour)
    p.box(6, 9 if up else 3, 9, 12 if up else 6, colour, fill=colour)
    return p


def special_pages_pictures():
    """The special-pages tab: the move arrows (enabled, then disabled) and
    the pictures of the add buttons: covers, an insert, a page range."""
    out = {54446: arrow(True, BLACK), 54447: arrow(False, BLACK),
           54448: arrow(True, GREY), 54449: arrow(False, GREY)}
    covers = Picture(40, 30, fill=LIGHT)
    covers.box(4, 2, 21, 27, BLACK, fill=BLUE)
    covers.box(12, 2, 35, 27, BLACK, fill=WHITE)
    for y in range(6, 25, 3):
        covers.line(15, y, 32, y, GREY)
    out[54450] = covers
    insert = Picture(40, 30, fill=LIGHT)
    insert.box(4, 2, 23, 27, BLACK, fill=WHITE)
    insert.box(10, 5, 29, 30, BLACK, fill=YELLOW)
    insert.box(16, 2, 35, 27, BLACK, fill=WHITE)
    out[54451] = insert
    ranges = Picture(40, 30, fill=LIGHT)
    for i, colour in enumerate((WHITE, GREEN, GREEN, WHITE)):
        ranges.box(2 + 9 * i, 4, 10 + 9 * i, 25, BLACK, fill=colour)
    out[54452] = ranges
    return out


def write_layout_script(pictures):
    """The layout pictures' lines of the layout module (otlayout.rc2)."""
    lines = ['// The layout pictures of the layout tab, drawn by bitmaps/make-bitmaps.py: do not edit.', '']
    for ident in sorted(pictures):
        lines.append('%d BITMAP "bitmaps/bmp%d.bmp"' % (ident, ident))
    with open(os.path.join(HERE, '..', 'otlaybmp.rc2'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    rows = re.findall(r'\{"(\w+)", (\d+), (-?\d+), (-?\d+), 3\}', open(TABLE).read())
    pictures = option_pictures()
    pictures.update(special_pages_pictures())
    for code, ident, _, _ in rows:
        pictures.setdefault(int(ident), mixed_part(code))
    layout = layout_pictures()
    assert not set(layout) & set(pictures)
    pictures.update(layout)
    graphics = graphics_pictures()
    assert not set(graphics) & set(pictures)
    pictures.update(graphics)
    write_layout_script(layout)
    for ident, picture in sorted(pictures.items()):
        with open(os.path.join(HERE, 'bmp%d.bmp' % ident), 'wb') as f:
            f.write(picture.bmp())
    print('%d bitmaps' % len(pictures))


if __name__ == '__main__':
    main()
