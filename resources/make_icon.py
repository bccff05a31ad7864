#!/usr/bin/env python3
"""Draws the program icon, a grey chip with metal pins, and writes it in every
form the two builds need, all from the one drawing below:

  firmwaretool.ico                      16, 24, 32, 48 and 256 px, with alpha
  icons/hicolor/NxN/apps/firmwaretool.png   16 to 256 px, for Linux desktops
  icons/hicolor/scalable/apps/firmwaretool.svg

The drawing is a list of rectangles on a 32 x 32 grid, each with a colour and
an opacity. At 32 px every rectangle falls on whole pixels, so that size is
crisp pixel art; other sizes take each pixel's covered share of every
rectangle, so the picture stays the same and only the edges soften.

Standard library only. Run it from anywhere; the files land next to this
script, and the same drawing always gives the same bytes.
"""

import os
import struct
import zlib

GRID = 32
ICO_SIZES = (16, 24, 32, 48, 256)
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# Colours as (r, g, b). Light falls from the upper left.
OUTLINE = (0x2E, 0x31, 0x36)
BEVEL_LIGHT = (0xB4, 0xB8, 0xBE)
BEVEL_DARK = (0x4E, 0x52, 0x58)
BODY_TOP = (0x9A, 0x9E, 0xA4)
BODY_BOTTOM = (0x6E, 0x72, 0x78)
MARKING = (0xC6, 0xCA, 0xD0)
DIMPLE = (0x3A, 0x3D, 0x42)
DIMPLE_RIM = (0xC0, 0xC4, 0xCA)
PIN_LIGHT = (0xE6, 0xE6, 0xE0)
PIN_MID = (0xC4, 0xC4, 0xBE)
PIN_DARK = (0x80, 0x80, 0x7C)
PIN_EDGE = (0x55, 0x55, 0x52)

# The body spans BODY_LO..BODY_HI in both directions (inclusive grid cells);
# the pins leave it on all four sides and reach out PIN_REACH cells.
BODY_LO, BODY_HI = 7, 24
PIN_REACH = 4
PIN_STARTS = (9, 13, 17, 21)  # first row/column of each 2-cell-wide pin


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def drawing():
    """The picture as (x, y, width, height, colour, opacity) rectangles in
    grid cells, painted in this order."""
    shapes = []

    def cell(x, y, colour, opacity=1.0):
        shapes.append((x, y, 1, 1, colour, opacity))

    # Pins: each one a lit row or column, a shaded one, and a darker tip.
    for start in PIN_STARTS:
        stem = PIN_REACH - 1
        for lit, shade, depth0, length in ((PIN_LIGHT, PIN_DARK, 1, stem),
                                           (PIN_MID, PIN_EDGE, PIN_REACH, 1)):
            left = BODY_LO - depth0 - length + 1
            right = BODY_HI + depth0
            shapes += [
                (left, start, length, 1, lit, 1.0),  # left side
                (left, start + 1, length, 1, shade, 1.0),
                (right, start, length, 1, lit, 1.0),  # right side
                (right, start + 1, length, 1, shade, 1.0),
                (start, left, 1, length, lit, 1.0),  # top side
                (start + 1, left, 1, length, shade, 1.0),
                (start, right, 1, length, lit, 1.0),  # bottom side
                (start + 1, right, 1, length, shade, 1.0),
            ]

    # Body: a face that darkens from top to bottom, a one-cell bevel, and a
    # dark outline whose corners are cut and closed diagonally.
    span = BODY_HI - BODY_LO
    inner_lo, inner_hi = BODY_LO + 1, BODY_HI - 1
    for y in range(inner_lo + 1, inner_hi):
        colour = blend(BODY_TOP, BODY_BOTTOM, (y - BODY_LO) / span)
        shapes.append((inner_lo + 1, y, inner_hi - inner_lo - 1, 1, colour, 1.0))
    width = inner_hi - inner_lo + 1
    shapes += [
        (inner_lo, inner_hi, width, 1, BEVEL_DARK, 1.0),
        (inner_hi, inner_lo, 1, width, BEVEL_DARK, 1.0),
        (inner_lo, inner_lo, width, 1, BEVEL_LIGHT, 1.0),
        (inner_lo, inner_lo, 1, width, BEVEL_LIGHT, 1.0),
        (inner_lo, BODY_LO, width, 1, OUTLINE, 1.0),
        (inner_lo, BODY_HI, width, 1, OUTLINE, 1.0),
        (BODY_LO, inner_lo, 1, width, OUTLINE, 1.0),
        (BODY_HI, inner_lo, 1, width, OUTLINE, 1.0),
    ]
    for x, y in ((inner_lo, inner_lo), (inner_hi, inner_lo), (inner_lo, inner_hi),
                 (inner_hi, inner_hi)):
        cell(x, y, OUTLINE)

    # Pin-1 mark: a round dimple in the upper left corner, its corners half
    # mixed into the face, its lower right rim catching light like a hollow.
    dx0, dy0 = BODY_LO + 3, BODY_LO + 3
    for x in range(3):
        for y in range(3):
            corner = x != 1 and y != 1
            cell(dx0 + x, dy0 + y, DIMPLE, 0.5 if corner else 1.0)
    for x, y in ((3, 2), (2, 3), (3, 3)):
        cell(dx0 + x, dy0 + y, DIMPLE_RIM, 0.3 if (x, y) == (3, 3) else 0.6)

    # Two faint lines of "printing" on the package.
    for y, x0, x1 in ((BODY_LO + 9, BODY_LO + 4, BODY_HI - 4),
                      (BODY_LO + 12, BODY_LO + 4, BODY_HI - 7)):
        shapes.append((x0, y, x1 - x0 + 1, 1, MARKING, 0.55))
    return shapes


def render(shapes, size):
    """Rasterises the drawing to size x size straight RGBA pixels (rows of
    (r, g, b, a) tuples, 0..255)."""
    scale = size / GRID
    # Premultiplied colour and alpha per pixel, as floats.
    px = [[[0.0, 0.0, 0.0, 0.0] for _ in range(size)] for _ in range(size)]
    for gx, gy, gw, gh, colour, opacity in shapes:
        x0, x1 = gx * scale, (gx + gw) * scale
        y0, y1 = gy * scale, (gy + gh) * scale
        for y in range(int(y0), min(size, int(-(-y1 // 1)))):
            cover_y = min(y1, y + 1) - max(y0, y)
            if cover_y <= 0:
                continue
            row = px[y]
            for x in range(int(x0), min(size, int(-(-x1 // 1)))):
                cover_x = min(x1, x + 1) - max(x0, x)
                if cover_x <= 0:
                    continue
                a = opacity * cover_x * cover_y
                p = row[x]
                for i in range(3):
                    p[i] = colour[i] * a + p[i] * (1 - a)
                p[3] = a + p[3] * (1 - a)
    out = []
    for row in px:
        line = []
        for r, g, b, a in row:
            if a <= 0:
                line.append((0, 0, 0, 0))
            else:
                line.append(tuple(min(255, round(c / a)) for c in (r, g, b)) +
                            (min(255, round(a * 255)),))
        out.append(line)
    return out


def png_bytes(img):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(
            ">I", zlib.crc32(body) & 0xFFFFFFFF)

    size = len(img)
    raw = bytearray()
    for row in img:
        raw.append(0)  # filter type "none"
        for p in row:
            raw += bytes(p)
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico_bytes(images):
    """images: (size, rendered picture) pairs, smallest first. Every image is
    stored as PNG, which Windows reads at any size since Vista: a quarter of
    the bytes of bitmaps with alpha, and the icon lives in the program file."""
    blobs = [png_bytes(img) for _, img in images]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    for (size, _), blob in zip(images, blobs):
        # 0 stands for 256 in the one-byte width and height.
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                                 len(blob), offset)
        offset += len(blob)
    return directory + b"".join(blobs)


def svg_text(shapes):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{GRID}" height="{GRID}" '
        f'viewBox="0 0 {GRID} {GRID}" shape-rendering="crispEdges">',
        "  <title>Firmwaretool</title>",
    ]
    for x, y, w, h, (r, g, b), opacity in shapes:
        extra = "" if opacity >= 1 else f' fill-opacity="{opacity:g}"'
        lines.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" '
                     f'fill="#{r:02x}{g:02x}{b:02x}"{extra}/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    shapes = drawing()
    rendered = {size: render(shapes, size)
                for size in sorted(set(ICO_SIZES) | set(HICOLOR_SIZES))}
    write(os.path.join(here, "firmwaretool.ico"),
          ico_bytes([(size, rendered[size]) for size in ICO_SIZES]))
    hicolor = os.path.join(here, "icons", "hicolor")
    for size in HICOLOR_SIZES:
        write(os.path.join(hicolor, f"{size}x{size}", "apps", "firmwaretool.png"),
              png_bytes(rendered[size]))
    write(os.path.join(hicolor, "scalable", "apps", "firmwaretool.svg"),
          svg_text(shapes).encode("ascii"))


if __name__ == "__main__":
    main()
