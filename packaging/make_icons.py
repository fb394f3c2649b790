#!/usr/bin/env python3
"""Draws the icons a Linux desktop looks up for varnholt, from the same
picture as the executable's icon (resources/make_icon.py).

  make_icons.py OUTPUT_DIR SIZE...

writes OUTPUT_DIR/hicolor/SIZExSIZE/apps/varnholt.png for each SIZE and
OUTPUT_DIR/hicolor/scalable/apps/varnholt.svg, laid out as the hicolor icon
theme expects them. Pure Python and byte for byte the same on every
machine.
"""

import os
import struct
import sys
import zlib

sys.path.insert(
    0,
    os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                 "resources"))

import make_icon  # noqa: E402


def _chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png(size):
    """The icon at |size| pixels as an 8-bit RGBA PNG."""
    raw = bytearray()
    for row in make_icon.render(size):
        raw.append(0)  # no filter
        for alpha, share in row:
            a = round(alpha * 255)
            r, g, b = make_icon._mix(share) if a else (0, 0, 0)
            raw += bytes((r, g, b, a))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
            _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            _chunk(b"IEND", b""))


def svg():
    """The icon as SVG: the same square and the same stroke, whose round
    caps and joins are exactly the points near the stroke's segments."""
    unit = 256

    def scaled(value):
        return "%g" % round(value * unit, 3)

    def colour(rgb):
        return "#%02x%02x%02x" % rgb

    left, top, right, bottom = make_icon.SQUARE
    points = " ".join("%s,%s" % (scaled(x), scaled(y))
                      for x, y in make_icon.V_STROKE)
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="{u}" height="{u}" '
        'viewBox="0 0 {u} {u}">\n'
        '  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" ry="{r}" '
        'fill="{bg}"/>\n'
        '  <polyline points="{points}" fill="none" stroke="{fg}" '
        'stroke-width="{sw}" stroke-linecap="round" '
        'stroke-linejoin="round"/>\n'
        '</svg>\n').format(u=unit,
                           x=scaled(left),
                           y=scaled(top),
                           w=scaled(right - left),
                           h=scaled(bottom - top),
                           r=scaled(make_icon.CORNER_RADIUS),
                           bg=colour(make_icon.BACKGROUND),
                           points=points,
                           fg=colour(make_icon.FOREGROUND),
                           sw=scaled(make_icon.V_WIDTH))


def _write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main(argv):
    if len(argv) < 3 or not all(a.isdigit() and int(a) > 0 for a in argv[2:]):
        sys.stderr.write(__doc__)
        return 2
    theme = os.path.join(argv[1], "hicolor")
    for size in sorted({int(a) for a in argv[2:]}):
        _write(os.path.join(theme, "%dx%d" % (size, size), "apps",
                            "varnholt.png"), png(size))
    _write(os.path.join(theme, "scalable", "apps", "varnholt.svg"),
           svg().encode())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
