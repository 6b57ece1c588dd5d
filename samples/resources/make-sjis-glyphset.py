#!/usr/bin/env python3
"""Writes the Shift-JIS glyph set of the resident Japanese fonts.

The set is the FD_GLYPHSET that the rendering plug-in hands to GDI for a
device font of character set 128: for every Unicode character that code
page 932 holds, the Shift-JIS code the printer prints it by. The yen sign
and the overline are the printer's codes 0x5C and 0x7E, as the JIS Roman
half of its fonts has them. The layout is the 64-bit one: a 16-byte head,
16-byte runs whose handle pointers hold offsets from the set's start, then
the 8-byte handles. The string module carries the file as resource 6 of
type 260; the build does not run this script.

    make-sjis-glyphset.py OUTPUT.bin
"""

import struct
import sys

EXTRA = {0x00A5: 0x5C, 0x203E: 0x7E}


def code_of(wc):
    if wc in EXTRA:
        return EXTRA[wc]
    if wc < 0x20 or 0xD800 <= wc <= 0xDFFF:
        return None
    try:
        data = chr(wc).encode("cp932")
    except UnicodeEncodeError:
        return None
    # Characters that only map by best fit come back as other characters.
    if data.decode("cp932") != chr(wc):
        return None
    return data[0] if len(data) == 1 else data[0] << 8 | data[1]


def main():
    codes = [(wc, code_of(wc)) for wc in range(0x10000)]
    runs = []
    for wc, code in codes:
        if code is None:
            continue
        if runs and runs[-1][0] + len(runs[-1][1]) == wc and len(runs[-1][1]) < 0xFFFF:
            runs[-1][1].append(code)
        else:
            runs.append((wc, [code]))
    head = 16 + 16 * len(runs)
    glyphs = sum(len(handles) for _, handles in runs)
    size = head + 8 * glyphs
    out = bytearray(struct.pack("<IIII", size, 0, glyphs, len(runs)))
    offset = head
    for low, handles in runs:
        out += struct.pack("<HHIQ", low, len(handles), 0, offset)
        offset += 8 * len(handles)
    for _, handles in runs:
        for code in handles:
            out += struct.pack("<Q", code)
    assert len(out) == size
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
