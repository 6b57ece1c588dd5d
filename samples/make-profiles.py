#!/usr/bin/env python3
"""Writes the two colour profiles that the family ships as examples.

otmonitor.icm is an RGB monitor profile over XYZ (matrix and gamma curves of
an sRGB-like display), which the colour-profile page accepts for the monitor
and for input images. otprinter.icm is a CMYK output profile of a printer,
which the page refuses for either: it is there so that a user sees why.

Usage: make-profiles.py OUTPUT_FOLDER
"""

import os
import struct
import sys


def s15(value):
    """A signed 15.16 fixed-point number."""
    return struct.pack(">i", int(round(value * 65536)))


def xyz_tag(x, y, z):
    return b"XYZ " + b"\0" * 4 + s15(x) + s15(y) + s15(z)


def gamma_tag(gamma):
    # A curve of one entry is a gamma in u8.8.
    return b"curv" + b"\0" * 4 + struct.pack(">IH", 1, int(round(gamma * 256))) + b"\0\0"


def text_tag(text):
    return b"text" + b"\0" * 4 + text.encode("ascii") + b"\0"


def profile(device_class, color_space, connection, tags):
    table_end = 132 + 12 * len(tags)
    table = b""
    data = b""
    for sig, body in tags:
        offset = table_end + len(data)
        table += sig.encode("ascii") + struct.pack(">II", offset, len(body))
        data += body + b"\0" * (-len(body) % 4)
    size = table_end + len(data)
    header = struct.pack(">I", size)
    header += b"\0" * 4  # preferred module
    header += struct.pack(">I", 0x02100000)  # version 2.1
    header += device_class.encode("ascii") + color_space.encode("ascii") + connection.encode("ascii")
    header += struct.pack(">6H", 2026, 1, 1, 0, 0, 0)
    header += b"acsp"
    header += b"\0" * (64 - len(header))  # platform, flags, maker, model, attributes
    header += struct.pack(">I", 0)  # perceptual intent
    header += s15(0.9642) + s15(1.0) + s15(0.8249)  # D50
    header += b"\0" * (128 - len(header))
    return header + struct.pack(">I", len(tags)) + table + data


def monitor():
    return profile("mntr", "RGB ", "XYZ ", [
        ("desc", text_tag("OT example monitor")),
        ("wtpt", xyz_tag(0.9642, 1.0, 0.8249)),
        ("rXYZ", xyz_tag(0.4361, 0.2225, 0.0139)),
        ("gXYZ", xyz_tag(0.3851, 0.7169, 0.0971)),
        ("bXYZ", xyz_tag(0.1431, 0.0606, 0.7139)),
        ("rTRC", gamma_tag(2.2)),
        ("gTRC", gamma_tag(2.2)),
        ("bTRC", gamma_tag(2.2)),
        ("cprt", text_tag("Public domain")),
    ])


def printer():
    return profile("prtr", "CMYK", "Lab ", [
        ("desc", text_tag("OT example printer")),
        ("wtpt", xyz_tag(0.9642, 1.0, 0.8249)),
        ("cprt", text_tag("Public domain")),
    ])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in (("otmonitor.icm", monitor()), ("otprinter.icm", printer())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
