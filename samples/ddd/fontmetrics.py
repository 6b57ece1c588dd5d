#!/usr/bin/env python3
"""Writes the font-data block of a resident font for a device-data source.

The sample printers' resident fonts carry the widths and metrics of free
fonts whose metrics match them (Liberation Mono, Sans and Serif for
Courier, Arial and Times New Roman), in units of 1/1000 em over the
Windows-1252 codes 32 to 255. The blocks in the .ddds sources were made
with this script and are kept there; the build does not run it. It needs
python3-fonttools and the font files (Debian's fonts-liberation).

    fontmetrics.py FONT.ttf ID "FACE" "FAMILY" [--fixed]
"""

import argparse

from fontTools.ttLib import TTFont

FIRST, LAST = 32, 255


def scaled(value, units):
    return int(round(value * 1000 / units))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("font")
    parser.add_argument("id", type=int)
    parser.add_argument("face")
    parser.add_argument("family")
    parser.add_argument("--fixed", action="store_true", help="a fixed pitch: no width table")
    parser.add_argument("--pitchfamily", type=lambda t: int(t, 0), default=0x22)
    args = parser.parse_args()

    font = TTFont(args.font)
    units = font["head"].unitsPerEm
    os2 = font["OS/2"]
    post = font["post"]
    cmap = font.getBestCmap()
    advances = font["hmtx"].metrics

    widths = []
    for code in range(FIRST, LAST + 1):
        try:
            char = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            char = None
        glyph = cmap.get(ord(char)) if char is not None else None
        if glyph is None:
            # Codes without a character take the default character's width.
            widths.append(None)
        else:
            widths.append(scaled(advances[glyph][0], units))
    space = 0  # counted from the first code
    # The missing-glyph shape: the code of DEL, which holds no character,
    # where the printer draws its box.
    default = 0x7F - FIRST
    widths = [w if w is not None else widths[space] for w in widths]

    ascender = scaled(os2.usWinAscent, units)
    descender = scaled(os2.usWinDescent, units)
    b = descender + ascender - 1000
    c = b + scaled(max(os2.sTypoLineGap, 0), units)
    print(f'font {args.id} "{args.face}" "{args.family}" layout')
    print(f'  id "{args.id:04X}"')
    print("  aspect 600 600")
    print(f"  heights {ascender} {b} {c}")
    print(f"  weight {os2.usWeightClass} charset 0 pitchfamily 0x{args.pitchfamily:02X}")
    print(f"  avgwidth {scaled(os2.xAvgCharWidth, units)} maxwidth {max(widths)}")
    print(f"  codes {FIRST} {LAST} default {default} break {space}")
    print(f"  metric capheight {scaled(getattr(os2, 'sCapHeight', 0), units)} "
          f"xheight {scaled(getattr(os2, 'sxHeight', 0), units)}")
    print(f"  metric strikebase {2 * scaled(os2.yStrikeoutPosition, units)} "
          f"strikesize {scaled(os2.yStrikeoutSize, units)} "
          f"underlinesize {scaled(post.underlineThickness, units)}")
    print(f"  metric superoffset {scaled(os2.ySuperscriptYOffset, units)} "
          f"supersize {scaled(os2.ySuperscriptYSize, units)} "
          f"suboffset {scaled(os2.ySubscriptYOffset, units)} subsize {scaled(os2.ySubscriptYSize, units)}")
    if not args.fixed:
        for at in range(0, len(widths), 16):
            print("  widths " + " ".join(str(w) for w in widths[at:at + 16]))
    print("end")


if __name__ == "__main__":
    main()
