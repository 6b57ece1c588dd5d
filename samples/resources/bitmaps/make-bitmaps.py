#!/usr/bin/env python3
"""Draws the bitmaps of the bitmap module (otbmp.dll) as 16-colour BMP files.

The option pictures (24010-24022), the parts of the mixed-size preview
picture (24034-26180, placed by pf/layout/MixBitmapTable.cpp and the tables
of the mixed-size dialog's layered picture), the dialog's single pictures
that the sample shows (27201-27265, 55800-56569) and the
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


def mixed_job_picture(small_landscape, big_landscape, paired_big, rotated=False, staple=0, punch=False, zfold=False):
    """A picture of the mixed-size settings dialog: the job's paper and the
    paired one side by side, with staples, holes and the fold of the big
    sheet."""
    p = Picture(150, 130, fill=LIGHT)
    sw, sh = (56, 40) if small_landscape else (40, 56)
    bw, bh = (80, 56) if big_landscape else (56, 80)
    p.box(6, 120 - sh, 6 + sw - 1, 119, BLACK, fill=WHITE)
    p.box(60, 120 - bh, 60 + bw - 1, 119, BLUE if paired_big else BLACK, fill=WHITE)
    if rotated:
        p.line(8, 118 - sh + 4, 8 + sw - 6, 118, RED)
    for i in range(staple):
        p.box(9, 124 - sh + 6 * i, 14, 125 - sh + 6 * i, BLACK, fill=BLACK)
    if punch:
        for i in range(2):
            p.box(9, 100 - 10 * i, 11, 102 - 10 * i, GREY, fill=GREY)
    if zfold:
        p.line(60 + bw // 2, 120 - bh, 60 + bw // 2, 119, RED)
    return p


def mixed_dialog_pictures(parts):
    """The pictures of the mixed-size settings dialog that the sample
    shows: single pictures by picture code (55800-56569) and by the second
    pattern's grid (27200-27265), and the parts of the layered picture that
    its tables place (the papers of the pairs, the Z-folded sheets)."""
    out = {}
    # Picture codes: bit 0 punch, 2 Z-fold, 4 paired landscape, 5 landscape,
    # 8-9 staple, 10-11 paper (1 small, 2 big).
    for ident, code in ((55800, 1024), (55864, 2048)):
        landscape = (code >> 5) & 1 == 1
        paired = (code >> 4) & 1 == 1
        big = (code >> 10) & 3 == 2
        out[ident] = mixed_job_picture(paired if big else landscape, landscape if big else paired, not big,
                                       staple=(code >> 8) & 3, punch=code & 1 == 1, zfold=(code >> 2) & 1 == 1)
    out[56568] = mixed_job_picture(False, False, False)
    out[56569] = mixed_job_picture(True, True, False)
    out[27201] = mixed_job_picture(False, True, True)
    out[27264] = mixed_job_picture(False, False, False, rotated=True)
    out[27265] = mixed_job_picture(True, True, False, rotated=True)
    # The layered picture's papers: small sheets 20 x 28, big ones 28 x 40,
    # turned for landscape, on magenta.
    def part(width, height, colour=BLACK, fold=False):
        q = on_magenta(width, height)
        q.box(0, 0, width - 1, height - 1, colour, fill=WHITE)
        if fold:
            q.line(width // 2, 0, width // 2, height - 1, RED)
        code_dots(q, width * 7 + height, 2, height - 3)
        return q
    for ident in parts:
        if ident in (24034, 24035, 24038, 24039, 24120, 24121, 24122, 24123, 24156):
            out[ident] = part(40 if ident % 2 else 28, 28 if ident % 2 else 40, RED, True)
        elif 24040 <= ident <= 24119:
            landscape = (ident - 24040) % 2 == 1
            out[ident] = part(40 if landscape else 28, 28 if landscape else 40, BLUE, ident >= 24056)
        elif 24124 <= ident <= 24139:
            landscape = (ident - 24124) % 2 == 1
            out[ident] = part(40 if landscape else 28, 28 if landscape else 40, BLUE)
    return out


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
    out[24291] = web_link()
    out[24292] = saved_settings_icon()
    return out


def saved_settings_icon():
    """Saved settings: a sheet of settings kept with a bookmark, on another."""
    p = Picture(24, 24, fill=MAGENTA)
    p.box(6, 1, 21, 20, GREY, fill=LIGHT)
    p.box(2, 4, 17, 23, BLACK, fill=WHITE)
    for y in range(8, 21, 3):
        p.line(5, y, 14, y, GREY)
        p.box(5, y - 1, 6, y, BLACK, fill=BLACK)
    p.box(12, 4, 15, 10, BLACK, fill=BLACK)
    p.dot(13, 10, WHITE)
    p.dot(14, 10, WHITE)
    return p


def web_link():
    """The maker's web site: a globe of meridians and parallels."""
    import math
    p = Picture(32, 32)
    cx, cy, r = 15.5, 15.5, 13
    for step in range(360):
        a = math.radians(step)
        p.dot(round(cx + r * math.cos(a)), round(cy + r * math.sin(a)), BLUE)
        p.dot(round(cx + r * 0.45 * math.cos(a)), round(cy + r * math.sin(a)), BLUE)
    p.line(3, 16, 28, 16, BLUE)
    p.line(15, 3, 15, 28, BLUE)
    p.line(6, 9, 25, 9, BLUE)
    p.line(6, 22, 25, 22, BLUE)
    return p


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


def text_lines(p, x0, y0, x1, y1, colour=GREY):
    """Lines of text on a page between its margins, the last of each
    paragraph shorter, as far as the page has room."""
    if x1 - x0 < 4 or y1 - y0 < 3:
        return
    step = 2 if y1 - y0 < 16 else 3
    for i, y in enumerate(range(y0 + 1, y1, step)):
        end = x1 - 1 - ((x1 - x0) // 3 if i % 4 == 3 else 0)
        p.line(x0 + 1, y, end, y, colour)


def draw_pages(p, x0, y0, w, h, count, portrait, order, colour, outlines):
    """Pages as a person knows them: white, with grey lines of text; the
    first page's heading dark (red on a colour model) and the second's
    lighter (blue), so that the order of the pages shows."""
    cells, cols, rows = page_cells(count, portrait, order)
    cw, ch = w // cols, h // rows
    first, second = (RED, BLUE) if colour else (BLACK, GREY)
    for i, (c, r) in enumerate(cells):
        x, y = x0 + c * cw, y0 + r * ch
        p.box(x + 1, y + 1, x + cw - 2, y + ch - 2, BLACK if outlines else LIGHT, fill=WHITE)
        top = y + 2
        heading = first if i == 0 else second if i == 1 else None
        if heading is not None and ch >= 8:
            p.box(x + 3, y + 3, x + max(cw // 2, 4), y + 3 + (1 if ch >= 14 else 0), heading, fill=heading)
            top = y + 5 + (1 if ch >= 14 else 0)
        text_lines(p, x + 2, top, x + cw - 3, y + ch - 3)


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
    the pictures of the add buttons: covers, an insert, a page range; the
    sides picture of page ranges that keep each their own."""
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
    # The sides of several page ranges, each kept as it is: a one-sided and
    # a two-sided sheet with a question mark between them.
    kept = Picture(32, 32)
    kept.box(1, 6, 10, 26, BLACK, fill=WHITE)
    kept.box(21, 6, 30, 26, BLACK, fill=LIGHT)
    kept.box(18, 4, 27, 24, BLACK, fill=WHITE)
    for x0, y0, x1, y1 in ((13, 10, 17, 10), (17, 10, 17, 14), (17, 14, 15, 16), (15, 16, 15, 18)):
        kept.line(x0, y0, x1, y1, BLUE)
    kept.dot(15, 21, BLUE)
    out[54227] = kept
    return out



# The finishing preview (ui/tabs/FinishingLayers.cpp) is laid together from
# these layers, each on magenta: the paper, the page images in their N-up
# order (the first page red in colour, black in black and white; a green
# corner for rotated pages), the back side peeking out behind the sheet,
# the binding edge, staples, punch holes, posters and their crop marks,
# booklets and their subsets, perfect-bound books, the 32 x 32 status icons
# of its left column, the background pattern 24257, and the small finisher
# pictures of the Paper/Output tab. They go into the layout module.
def on_magenta(width, height):
    return Picture(width, height, fill=MAGENTA)


def code_dots(p, ident, x, y, colour=GREY):
    """The number's low bits as a row of dots, so that no two look alike."""
    for bit in range(6):
        if (ident >> bit) & 1:
            p.dot(x + 2 * bit, y, colour)


def paper_layer(landscape):
    w, h = (88, 66) if landscape else (66, 88)
    p = on_magenta(w, h)
    p.box(0, 0, w - 1, h - 1, BLACK, fill=WHITE)
    return p


def pages_layer(ident, sideways, count, order, rotated, colour=False):
    w, h = (70, 48) if sideways else (48, 70)
    p = on_magenta(w, h)
    draw_pages(p, 0, 0, w, h, count, not sideways, 'NCRQ'[order % 4], colour, True)
    if rotated:
        rotated_mark(p)
    code_dots(p, ident, 2, h - 2)
    return p


def mark_layer(ident, colour):
    p = on_magenta(10, 10)
    p.box(0, 0, 9, 9, BLACK, fill=colour)
    code_dots(p, ident, 1, 8, WHITE)
    return p


def back_layer(ident, wide):
    w, h = (30, 14) if wide else (14, 30)
    p = on_magenta(w, h)
    p.box(0, 0, w - 1, h - 1, BLACK, fill=LIGHT)
    p.line(0, 0, w - 1, h - 1, GREY)
    code_dots(p, ident, 1, h - 2, BLACK)
    return p


def bar_layer(w, h, colour):
    p = on_magenta(w, h)
    p.box(0, 0, w - 1, h - 1, colour, fill=colour)
    return p


def holes_layer(count, vertical):
    size = 4 + 8 * count
    p = on_magenta(6 if vertical else size, size if vertical else 6)
    for i in range(count):
        x, y = (1, 2 + 8 * i) if vertical else (2 + 8 * i, 1)
        p.box(x, y, x + 3, y + 3, BLACK, fill=BLACK)
    return p


def poster_layer(ident, cols, rows, landscape, colour):
    w, h = (92, 70) if landscape else (70, 92)
    p = on_magenta(w, h)
    cw, ch = w // cols, h // rows
    for c in range(cols):
        for r in range(rows):
            p.box(c * cw, r * ch, c * cw + cw - 2, r * ch + ch - 2, BLACK, fill=RED if colour and c == r == 0 else WHITE)
    code_dots(p, ident, 2, h - 3)
    return p


def crop_layer(cols, rows, landscape):
    w, h = (92, 70) if landscape else (70, 92)
    p = on_magenta(w, h)
    for c in range(cols + 1):
        for r in range(rows + 1):
            x, y = min(c * (w // cols), w - 1), min(r * (h // rows), h - 1)
            p.line(max(x - 3, 0), y, min(x + 3, w - 1), y, BLACK)
            p.line(x, max(y - 3, 0), x, min(y + 3, h - 1), BLACK)
    return p


def booklet_layer(ident, sideways, pages, colour):
    w, h = (62, 44) if sideways else (44, 62)
    p = on_magenta(w, h)
    p.box(0, 0, w - 1, h - 1, BLACK, fill=WHITE)
    if sideways:
        p.line(w // 2, 0, w // 2, h - 1, BLUE)
    else:
        p.line(0, h // 2, w - 1, h // 2, BLUE)
    if pages:
        draw_pages(p, 2, 2, w - 4, h - 4, pages, not sideways, 'N', colour, True)
    code_dots(p, ident, 2, h - 3)
    return p


def book_layer(ident, top):
    w, h = (70, 80) if not top else (80, 70)
    p = on_magenta(w, h)
    p.box(0, 0, w - 1, h - 1, BLACK, fill=WHITE)
    p.box(0, 0, 5 if not top else w - 1, h - 1 if not top else 5, BLUE, fill=BLUE)
    if ident in (28700, 28701, 28702):
        p.box(14, 14, w - 14, h - 14, RED, fill=RED)  # the printed cover
    return p


# The perfect-binding cut pictures: a book with its bound edge thick and the
# edges a cut method trims dashed in red; rows by bound edge (left, top,
# right), columns by cut (none, fore edge, three edges).
CUT_PICTURES = ((28469, 28480, 28481), (28482, 28483, 28484), (28485, 28486, 28487))


def cut_method_picture(ident, position, cut):
    w, h = 96, 72
    p = on_magenta(w, h)
    x0, y0, x1, y1 = 20, 10, 75, 61
    p.box(x0, y0, x1, y1, BLACK, fill=WHITE)
    edges = {'left': (x0, y0, x0, y1), 'top': (x0, y0, x1, y0), 'right': (x1, y0, x1, y1), 'bottom': (x0, y1, x1, y1)}
    bound = ('left', 'top', 'right')[position]
    fore = {'left': 'right', 'top': 'bottom', 'right': 'left'}[bound]
    for i in range(3):
        a, b, c, d = edges[bound]
        if a == c:
            p.line(a + i, b, c + i if bound == 'left' else c - i, d, BLUE)
        else:
            p.line(a, b + i, c, d + i, BLUE)
    cuts = [] if cut == 0 else [fore] if cut == 1 else [e for e in edges if e != bound]
    for edge in cuts:
        a, b, c, d = edges[edge]
        # The cut line, dashed, a little outside the edge it trims.
        dx = -4 if edge == 'left' else 4 if edge == 'right' else 0
        dy = -4 if edge == 'top' else 4 if edge == 'bottom' else 0
        steps = max(abs(c - a), abs(d - b))
        for k in range(0, steps + 1):
            if (k // 3) % 2 == 0:
                p.dot(a + dx + (k if a != c else 0), b + dy + (k if b != d else 0), RED)
    code_dots(p, ident, 2, h - 3)
    return p


def write_icon(path, size=16):
    """A warning triangle as a 16-colour icon file: one image, its AND mask
    clear where the triangle is."""
    p = Picture(size, size, fill=MAGENTA)
    for y in range(2, size - 1):
        half = (y - 2) * (size // 2 - 1) // (size - 3)
        for x in range(size // 2 - 1 - half, size // 2 + half + 1):
            edge = y == size - 2 or x in (size // 2 - 1 - half, size // 2 + half)
            p.dot(x, y, BLACK if edge else YELLOW)
    for y in range(5, size - 6):
        p.dot(size // 2 - 1, y, BLACK)
        p.dot(size // 2, y, BLACK)
    p.dot(size // 2 - 1, size - 4, BLACK)
    p.dot(size // 2, size - 4, BLACK)
    dib = p.bmp()[14:]
    # The image's height counts the mask too.
    dib = dib[:8] + struct.pack('<i', size * 2) + dib[12:]
    mask_row = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(p.pixels):
        bits = 0
        for x, colour in enumerate(row):
            if colour == MAGENTA:
                bits |= 1 << (size - 1 - x)
        mask += bits.to_bytes(size // 8, 'big') + b'\0' * (mask_row - size // 8)
    # Transparent pixels show black through the XOR image.
    body = dib + mask
    header = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(body), 22)
    with open(path, 'wb') as f:
        f.write(header + body)


def icon(ident, draw):
    p = on_magenta(32, 32)
    p.box(1, 1, 30, 30, GREY, fill=WHITE)
    draw(p)
    code_dots(p, ident, 3, 28)
    return p


def orientation_icon(landscape, rotation):
    def draw(p):
        if landscape:
            p.box(5, 9, 26, 22, BLACK, fill=WHITE)
        else:
            p.box(9, 5, 22, 26, BLACK, fill=WHITE)
        if rotation:
            p.line(16, 14, 16 + 3 * rotation, 14, GREEN)
    return draw


def collate_icon(collated):
    """Three printed sheets fanned out, each with its page number as marks
    at its top: 1, 2, 3 collated, 1, 1, 2 not; no colour, so that it suits
    every model."""
    def draw(p):
        for i in range(3):
            x, y = 5 + 7 * i, 6 + 3 * i
            p.box(x, y, x + 9, y + 14, BLACK, fill=WHITE)
            number = i + 1 if collated else 1 + i // 2
            for n in range(number):
                p.box(x + 2 + 2 * n, y + 2, x + 2 + 2 * n, y + 4, BLACK, fill=BLACK)
            for ly in range(y + 7, y + 13, 2):
                p.line(x + 2, ly, x + 7, ly, GREY)
    return draw


def numbered_icon(count, colour):
    def draw(p):
        for i in range(count):
            p.box(5 + (i % 4) * 6, 6 + (i // 4) * 6, 9 + (i % 4) * 6, 10 + (i // 4) * 6, BLACK, fill=colour)
    return draw


def finishing_pictures():
    out = {}
    out[23301] = paper_layer(False)
    out[23302] = paper_layer(True)

    def nup_sideways(o, nup):
        square = nup in (1, 4, 9, 16)
        return o == 1 if square else o == 0

    for row in range(4):
        out[23303 + row] = pages_layer(23303 + row, row >> 1 == 1, 1, 0, row & 1)
    for row in range(16):
        o = row >> 3
        out[23307 + row] = pages_layer(23307 + row, nup_sideways(o, 2), 2, (row >> 2) & 1, row & 1)
    for row in range(96):
        nup = (4, 8, 16)[row // 32]
        o = (row >> 4) & 1
        out[23323 + row] = pages_layer(23323 + row, nup_sideways(o, nup), nup, (row >> 2) & 3, row & 1)
    for row in range(32):
        o = (row >> 4) & 1
        out[26181 + row] = pages_layer(26181 + row, nup_sideways(o, 9), 9, (row >> 2) & 3, row & 1)
    for row in range(8):
        out[23419 + row] = pages_layer(23419 + row, nup_sideways(row >> 2, 32), 32, 0, row & 1)
    for row in range(32):
        out[23471 + row] = pages_layer(23471 + row, nup_sideways(row >> 4, 32), 32, (row >> 2) & 3, row & 1, True)
    # The marks of the first page's corner and of the output side: dark on
    # every model, as nothing of them is printed in colour.
    for ident in list(range(23427, 23471)) + list(range(26213, 26221)):
        out[ident] = mark_layer(ident, BLACK)
    for ident in list(range(23679, 23796)) + list(range(26253, 26277)):
        out[ident] = mark_layer(ident, GREY)
    for ident in list(range(23503, 23511)) + list(range(23591, 23599)):
        out[ident] = back_layer(ident, ((ident - 23503) >> 2) & 1 == 0)
    for ident in list(range(23511, 23591)) + list(range(23599, 23679)) + list(range(26221, 26253)):
        out[ident] = back_layer(ident, ident % 2 == 0)
    for i in range(8):
        out[23796 + i] = bar_layer(4, 30, BLUE) if i in (2, 3, 6, 7) else bar_layer(30, 4, BLUE)
    for i in range(18):
        out[23804 + i] = bar_layer(10, 3, BLACK) if i % 2 == 0 else bar_layer(3, 10, BLACK)
    for i in range(12):
        holes = (2, 2, 4, 4, 3, 3)[i % 6]
        out[23822 + i] = holes_layer(holes, i < 6)
    subset_sideways = (True, True, False, False)
    for i in range(4):
        out[23834 + i] = booklet_layer(23834 + i, subset_sideways[i], 0, False)
        out[23838 + i] = bar_layer(3, 10, BLACK) if i < 2 else bar_layer(10, 3, BLACK)
    for i in range(8):
        out[23842 + i] = booklet_layer(23842 + i, (i % 4) >= 2, 0, False)
    for row in range(28):
        out[23850 + row] = booklet_layer(23850 + row, row % 2 == 1, 1, False)
    for row in range(80):
        pages = 2 if row < 16 else 4 if row < 48 else 8
        out[23878 + row] = booklet_layer(23878 + row, (row >> 3) & 1 == 1, pages, False)
    for row in range(32):
        out[23958 + row] = booklet_layer(23958 + row, row % 2 == 1, 1, True)
    grids = ((1, 2), (2, 2), (3, 3), (4, 4))
    for row in range(32):
        cols, rows = grids[(row >> 1) & 3]
        out[23990 + row] = poster_layer(23990 + row, cols, rows, (row >> 3) & 1 == 1, row >= 16)
    for row in range(4):
        out[24022 + row] = poster_layer(24022 + row, 3 + (row & 1), 1, row >= 2, False)
    for row in range(8):
        cols, rows = grids[row & 3]
        out[24026 + row] = crop_layer(cols, rows, row >= 4)
    for ident in (28415, 28416, 28417, 28700, 28701, 28702):
        out[ident] = book_layer(ident, ident in (28417, 28702))
    for position, row in enumerate(CUT_PICTURES):
        for cut, ident in enumerate(row):
            out[ident] = cut_method_picture(ident, position, cut)
    # The status icons.
    for index in range(8):
        out[24157 + index] = icon(24157 + index, orientation_icon(index >= 4, index % 4))
    out[24165] = icon(24165, collate_icon(False))
    out[24166] = icon(24166, collate_icon(True))
    # The counted icons keep their kinds apart by shade, not by colour.
    for ident in range(24167, 24245):
        out[ident] = icon(ident, numbered_icon(1 + (ident - 24167) % 12, WHITE if ident < 24173 else LIGHT))
    out[24245] = icon(24245, numbered_icon(2, GREY))
    out[24246] = icon(24246, numbered_icon(3, GREY))
    for ident in range(24247, 24257):
        out[ident] = icon(ident, numbered_icon(1 + ident - 24247, BLACK))
    # A plain face under the preview: nothing that could be taken for a
    # picture that failed to load.
    out[24257] = Picture(8, 8, fill=LIGHT)
    # The Paper/Output tab's finisher pictures.
    summary = [10022, 10023] + list(range(55120, 55124)) + list(range(55151, 55155)) + \
        list(range(55189, 55197)) + list(range(55239, 55253)) + list(range(55678, 55686)) + \
        list(range(58004, 58008)) + [58014]
    for ident in summary:
        p = on_magenta(40, 40)
        p.box(8, 4, 31, 35, BLACK, fill=WHITE)
        if ident in (10022, 10023):
            collate_icon(ident == 10022)(p)
        elif 55678 <= ident <= 55685:
            p.line(8, 20, 31, 20, BLUE)
        elif 55189 <= ident <= 55196 or 55248 <= ident <= 55251:
            for i in range(2 if ident < 55193 else 4):
                p.box(10, 8 + 6 * i, 12, 10 + 6 * i, BLACK, fill=BLACK)
        else:
            p.box(10, 6, 16, 7, BLACK, fill=BLACK)
        code_dots(p, ident, 10, 33)
        out[ident] = p
    return out


def write_layout_script(pictures, finishing):
    """The layout pictures' lines of the layout module (otlayout.rc2); the
    finishing pictures that look alike share one file."""
    lines = ['// The layout pictures of the layout tab, drawn by bitmaps/make-bitmaps.py: do not edit.', '']
    for ident in sorted(pictures):
        lines.append('%d BITMAP "bitmaps/bmp%d.bmp"' % (ident, ident))
    lines += ['', '// The finishing preview and the finisher pictures.']
    files = {}
    for ident in sorted(finishing):
        data = finishing[ident].bmp()
        name = files.setdefault(data, 'fin%d.bmp' % ident)
        lines.append('%d BITMAP "bitmaps/%s"' % (ident, name))
    lines += ['', '// The warning icon of the perfect-binding summary.', '28709 ICON "bitmaps/warning.ico"']
    for data, name in files.items():
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)
    with open(os.path.join(HERE, '..', 'otlaybmp.rc2'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


# The maker's logo of the About dialog (24290): a blue band with a white
# mark, on which the dialog writes its comment.
def about_logo():
    logo = Picture(120, 48, fill=BLUE)
    logo.box(0, 0, 119, 47, BLACK)
    logo.box(8, 8, 39, 39, WHITE, fill=WHITE)
    logo.box(16, 16, 31, 31, BLUE, fill=BLUE)
    logo.line(48, 12, 110, 12, WHITE)
    return {24290: logo}


def main():
    rows = re.findall(r'\{"(\w+)", (\d+), (-?\d+), (-?\d+), 3\}', open(TABLE).read())
    pictures = option_pictures()
    pictures.update(special_pages_pictures())
    pictures.update(about_logo())
    for code, ident, _, _ in rows:
        pictures.setdefault(int(ident), mixed_part(code))
    layout = layout_pictures()
    assert not set(layout) & set(pictures)
    pictures.update(layout)
    graphics = graphics_pictures()
    assert not set(graphics) & set(pictures)
    pictures.update(graphics)
    layered_parts = [24034, 24035, 24038, 24039, 24120, 24121, 24122, 24123, 24156] + \
        [i for i in range(24040, 24140) if i not in pictures]
    mixed = mixed_dialog_pictures(layered_parts)
    assert not set(mixed) & set(pictures)
    pictures.update(mixed)
    write_layout_script(layout, finishing_pictures())
    write_icon(os.path.join(HERE, 'warning.ico'))
    for ident, picture in sorted(pictures.items()):
        with open(os.path.join(HERE, 'bmp%d.bmp' % ident), 'wb') as f:
            f.write(picture.bmp())
    print('%d bitmaps' % len(pictures))


if __name__ == '__main__':
    main()
