#!/usr/bin/env python3
"""Draws the program icon, a grey chip with metal pins, and writes it twice:
firmwaretool.png (32 x 32 RGBA) and firmwaretool.ico (one 32 x 32 image in
256 colours with a 1-bit transparency mask). Standard library only.

Run it from anywhere; the files land next to this script.
"""

import os
import struct
import zlib

SIZE = 32

# Colours as (r, g, b). Pixel art with hard edges: the .ico mask knows only
# "opaque" and "transparent", so the PNG keeps the same crisp outline.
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

# The body spans BODY_LO..BODY_HI in both directions (inclusive); the pins
# leave it on all four sides and reach out to PIN_REACH pixels from the edge.
BODY_LO, BODY_HI = 7, 24
PIN_REACH = 4
PIN_STARTS = (9, 13, 17, 21)  # first row/column of each 2-pixel-wide pin


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def draw():
    """Returns the picture as rows of (r, g, b) or None for transparent."""
    img = [[None] * SIZE for _ in range(SIZE)]

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            img[y][x] = colour

    # Pins: they start right outside the body's outline.
    for start in PIN_STARTS:
        for depth in range(1, PIN_REACH + 1):
            tip = depth == PIN_REACH
            near, far = start, start + 1
            # Light falls from the upper left: the upper/left row of a pin
            # catches it, the other row lies in shade, the tip ends darker.
            lit = PIN_MID if tip else PIN_LIGHT
            shade = PIN_EDGE if tip else PIN_DARK
            put(BODY_LO - depth, near, lit)  # left side
            put(BODY_LO - depth, far, shade)
            put(BODY_HI + depth, near, lit)  # right side
            put(BODY_HI + depth, far, shade)
            put(near, BODY_LO - depth, lit)  # top side
            put(far, BODY_LO - depth, shade)
            put(near, BODY_HI + depth, lit)  # bottom side
            put(far, BODY_HI + depth, shade)

    # Body: dark outline with cut corners, a one-pixel bevel inside it, and a
    # top face that darkens slightly from top to bottom.
    span = BODY_HI - BODY_LO
    for y in range(BODY_LO, BODY_HI + 1):
        for x in range(BODY_LO, BODY_HI + 1):
            on_x = x in (BODY_LO, BODY_HI)
            on_y = y in (BODY_LO, BODY_HI)
            if on_x and on_y:
                continue  # rounded look: leave the very corner out
            if on_x or on_y:
                colour = OUTLINE
            elif x == BODY_LO + 1 or y == BODY_LO + 1:
                colour = BEVEL_LIGHT
            elif x == BODY_HI - 1 or y == BODY_HI - 1:
                colour = BEVEL_DARK
            else:
                colour = blend(BODY_TOP, BODY_BOTTOM, (y - BODY_LO) / span)
            put(x, y, colour)
    # Close the cut corners diagonally so the outline stays unbroken.
    corners = ((BODY_LO, BODY_LO, 1, 1), (BODY_HI, BODY_LO, -1, 1),
               (BODY_LO, BODY_HI, 1, -1), (BODY_HI, BODY_HI, -1, -1))
    for cx, cy, dx, dy in corners:
        put(cx + dx, cy + dy, OUTLINE)

    # Pin-1 mark: a small round dimple in the upper left corner. Its corner
    # pixels are mixed with the face so it reads as round, and its lower
    # right rim catches light as a hollow would.
    dx0, dy0 = BODY_LO + 3, BODY_LO + 3
    for x in range(3):
        for y in range(3):
            corner = x != 1 and y != 1
            base = img[dy0 + y][dx0 + x]
            put(dx0 + x, dy0 + y, blend(base, DIMPLE, 0.5 if corner else 1.0))
    for x, y in ((3, 2), (2, 3), (3, 3)):
        base = img[dy0 + y][dx0 + x]
        strength = 0.3 if (x, y) == (3, 3) else 0.6
        put(dx0 + x, dy0 + y, blend(base, DIMPLE_RIM, strength))

    # Two faint lines of "printing" on the package.
    for y, x0, x1 in ((BODY_LO + 9, BODY_LO + 4, BODY_HI - 4),
                      (BODY_LO + 12, BODY_LO + 4, BODY_HI - 7)):
        for x in range(x0, x1 + 1):
            base = img[y][x]
            put(x, y, blend(base, MARKING, 0.55))
    return img


def png_bytes(img):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(
            ">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in img:
        raw.append(0)  # filter type "none"
        for px in row:
            raw += bytes(px) + b"\xff" if px else b"\0\0\0\0"
    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico_bytes(img):
    # Palette entry 0 is black and stands for every transparent pixel; the
    # AND mask hides it. The drawing's colours follow, the rest stays black.
    colours = sorted({px for row in img for px in row if px})
    palette = [(0, 0, 0)] + [c for c in colours if c != (0, 0, 0)]
    if len(palette) > 256:
        raise SystemExit("icon uses more than 256 colours")
    index = {c: i for i, c in enumerate(palette)}
    palette += [(0, 0, 0)] * (256 - len(palette))

    xor = bytearray()
    mask = bytearray()
    for row in reversed(img):  # bitmaps are stored bottom-up
        xor += bytes(index[px] if px else 0 for px in row)
        bits = 0
        for px in row:
            bits = (bits << 1) | (0 if px else 1)
        mask += struct.pack(">I", bits)  # 32 pixels: one DWORD, MSB first

    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 8, 0,
                         len(xor) + len(mask), 0, 0, 256, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    image = header + pal + bytes(xor) + bytes(mask)

    icondir = struct.pack("<HHH", 0, 1, 1)
    # Width/height 32, colour count 0 (means 256), 1 plane, 8 bits per pixel.
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image),
                        len(icondir) + 16)
    return icondir + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    img = draw()
    with open(os.path.join(here, "firmwaretool.png"), "wb") as f:
        f.write(png_bytes(img))
    with open(os.path.join(here, "firmwaretool.ico"), "wb") as f:
        f.write(ico_bytes(img))


if __name__ == "__main__":
    main()
