#!/usr/bin/env python3
"""Draws the varnholt icon and writes it to varnholt.ico beside this file.

Every image is drawn from the one description below (a white "v" on a
rounded blue square), at the sizes and colour depths the executable
carries, in their order: 32x32 4-bit, 16x16 4-bit, 48x48 8-bit, 32x32 8-bit,
16x16 8-bit, 48x48 32-bit, 32x32 32-bit, 16x16 32-bit.

  make_icon.py           write varnholt.ico
  make_icon.py --check   exit 1 if varnholt.ico is not what this script draws

Pure Python, no imaging library: the output is the same byte for byte on
every machine.
"""

import os
import struct
import sys

# ---------------------------------------------------------------- The mark
# On the unit square: x to the right, y downwards.

BACKGROUND = (0x1E, 0x5A, 0x9A)  # the rounded square
FOREGROUND = (0xFF, 0xFF, 0xFF)  # the "v"
SQUARE = (0.0625, 0.0625, 0.9375, 0.9375)  # left, top, right, bottom
CORNER_RADIUS = 0.1875
V_STROKE = [(0.285, 0.305), (0.5, 0.715), (0.715, 0.305)]
V_WIDTH = 0.15

# (size in pixels, bits per pixel), in the order of the icon directory.
IMAGES = [(32, 4), (16, 4), (48, 8), (32, 8), (16, 8), (48, 32), (32, 32),
          (16, 32)]

SUBSAMPLES = 8  # per pixel and axis, for smooth edges

# ----------------------------------------------------------------- Drawing


def _in_square(x, y):
    left, top, right, bottom = SQUARE
    r = CORNER_RADIUS
    cx = min(max(x, left + r), right - r)
    cy = min(max(y, top + r), bottom - r)
    if x < left or x > right or y < top or y > bottom:
        return False
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def _distance_to_segment(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    px, py = ax + t * dx, ay + t * dy
    return ((x - px) ** 2 + (y - py) ** 2) ** 0.5


def _in_v(x, y):
    half = V_WIDTH / 2
    return any(
        _distance_to_segment(x, y, V_STROKE[i], V_STROKE[i + 1]) <= half
        for i in range(len(V_STROKE) - 1))


def _square_distance(x, y):
    """Signed distance to the rounded square's outline (inside: negative)."""
    left, top, right, bottom = SQUARE
    r = CORNER_RADIUS
    half_w, half_h = (right - left) / 2, (bottom - top) / 2
    qx = abs(x - (left + right) / 2) - (half_w - r)
    qy = abs(y - (top + bottom) / 2) - (half_h - r)
    outside = (max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2) ** 0.5
    return outside + min(max(qx, qy), 0.0) - r


def _v_distance(x, y):
    """Signed distance to the "v"'s outline (inside: negative)."""
    return min(
        _distance_to_segment(x, y, V_STROKE[i], V_STROKE[i + 1])
        for i in range(len(V_STROKE) - 1)) - V_WIDTH / 2


def render(size):
    """Answers rows of (alpha, share of the "v") per pixel, top row first."""
    n = SUBSAMPLES
    # A pixel whose centre lies farther than its half diagonal from both
    # outlines is wholly inside or outside each shape: every sub-sample
    # would agree, so the large sizes need sampling along the edges only.
    margin = 0.7072 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            cx, cy = (px + 0.5) / size, (py + 0.5) / size
            in_square = _square_distance(cx, cy)
            in_v = _v_distance(cx, cy)
            if abs(in_square) > margin and abs(in_v) > margin:
                if in_square > 0:
                    row.append((0.0, 0.0))
                else:
                    row.append((1.0, 1.0 if in_v < 0 else 0.0))
                continue
            square = v = 0
            for sy in range(n):
                y = (py + (sy + 0.5) / n) / size
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    if _in_square(x, y):
                        square += 1
                        if _in_v(x, y):
                            v += 1
            row.append((square / (n * n), v / square if square else 0.0))
        rows.append(row)
    return rows


def _mix(share):
    return tuple(
        round(b + (f - b) * share) for b, f in zip(BACKGROUND, FOREGROUND))


# -------------------------------------------------------------- ICO format


def _padded(data):
    return data + b"\0" * (-len(data) % 4)


def _and_mask(pixels, transparent):
    """The 1-bit mask, bottom row first: set where the screen shows."""
    out = b""
    for row in reversed(pixels):
        bits = bytearray((len(row) + 7) // 8)
        for x, pixel in enumerate(row):
            if transparent(pixel):
                bits[x // 8] |= 0x80 >> (x % 8)
        out += _padded(bytes(bits))
    return out


def _palette_image(pixels, bits):
    # Entry 0 is black for the transparent pixels (the mask lets the screen
    # through only where the colour is 0); the rest is a ramp from the
    # square's colour to the "v"'s, which is every colour the mark has.
    colours = 1 << bits
    steps = colours - 1
    palette = [(0, 0, 0)] + [_mix(i / (steps - 1)) for i in range(steps)]

    def opaque(pixel):
        return pixel[0] >= 0.5

    xor = b""
    for row in reversed(pixels):
        indices = [
            1 + round(share * (steps - 1)) if opaque((alpha, share)) else 0
            for alpha, share in row
        ]
        if bits == 4:
            packed = bytes((indices[i] << 4) | indices[i + 1]
                           for i in range(0, len(indices), 2))
        else:
            packed = bytes(indices)
        xor += _padded(packed)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    mask = _and_mask(pixels, lambda pixel: not opaque(pixel))
    return table, xor, mask, colours


def _true_colour_image(pixels):
    xor = b""
    for row in reversed(pixels):
        for alpha, share in row:
            a = round(alpha * 255)
            r, g, b = _mix(share) if a else (0, 0, 0)
            xor += struct.pack("<BBBB", b, g, r, a)
    mask = _and_mask(pixels, lambda pixel: round(pixel[0] * 255) == 0)
    return b"", xor, mask, 0


def icon_image(size, bits, pixels):
    if bits == 32:
        table, xor, mask, colours = _true_colour_image(pixels)
    else:
        table, xor, mask, colours = _palette_image(pixels, bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0,
                         len(xor) + len(mask), 0, 0,
                         colours if colours < 256 else 0, 0)
    return header + table + xor + mask, colours


def build_icon():
    drawn = {}
    images = []
    for size, bits in IMAGES:
        if size not in drawn:
            drawn[size] = render(size)
        data, colours = icon_image(size, bits, drawn[size])
        images.append((size, bits, colours, data))

    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, colours, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256,
                           colours if colours < 256 else 0, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, _, data in images)


def main(argv):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                        "varnholt.ico")
    icon = build_icon()
    if argv[1:] == ["--check"]:
        with open(path, "rb") as existing:
            if existing.read() != icon:
                print(f"{path} is not what make_icon.py draws; run it again.")
                return 1
        print(f"{path} is up to date.")
        return 0
    if argv[1:]:
        print(__doc__)
        return 2
    with open(path, "wb") as out:
        out.write(icon)
    print(f"wrote {path} ({len(icon)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
