#!/usr/bin/env python3
"""Draws Quorvel's image resources and writes them in the formats the program loads.

    res/quorvel.ico   application icon: 16, 32 and 48 pixels, each in 24-bit and 16 colours
    res/about.bmp     About box banner: 220 x 104 pixels, 16 colours
    res/linkhand.cur  hyperlink cursor: 32 x 32 pixels, monochrome, hot spot (1, 1)
    data/icons/       the desktop's application icon (hicolor theme): PNG at 16, 22, 24, 32,
                      48, 64, 128 and 256 pixels and a scalable SVG

The outputs are committed, so a build never runs this script. After changing the art,
run it from anywhere and commit res/ and data/icons/ with it; `--check` only compares what
it would write with the committed files and exits non-zero when they differ.

Standard library only: the encoders below write the DIB, ICO, CUR, BMP, PNG and SVG layouts
by hand.
"""

import argparse
import pathlib
import struct
import sys
import zlib

# The standard 16-colour palette, in the order every 4-bit image here indexes it.
PALETTE16 = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 dark red
    (0x00, 0x80, 0x00),  # 2 dark green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 green
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 magenta
    (0x00, 0xFF, 0xFF),  # 14 cyan
    (0xFF, 0xFF, 0xFF),  # 15 white
]
BLACK, DARK_GREEN, SILVER, GREY, RED, GREEN, BLUE, CYAN, WHITE = 0, 2, 7, 8, 9, 10, 12, 14, 15

TRANSPARENT = None

# ---------------------------------------------------------------------------------------------
# Encoders. Images are lists of rows, top row first; a pixel is a palette index (4-bit),
# an (r, g, b) tuple (24-bit), 0/1 (monochrome) or TRANSPARENT.


def _stride(width, bpp):
    return (width * bpp + 31) // 32 * 4


def _pack_rows(rows, bpp, value):
    """Packs rows bottom-up, as DIBs store them, each padded to a 32-bit boundary."""
    out = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bpp == 24:
            for px in row:
                r, g, b = value(px)
                line += bytes((b, g, r))
        else:
            per_byte = 8 // bpp
            for i in range(0, len(row), per_byte):
                byte = 0
                for j, px in enumerate(row[i : i + per_byte]):
                    byte |= value(px) << (8 - bpp * (j + 1))
                line.append(byte)
        line += bytes(_stride(len(row), bpp) - len(line))
        out += line
    return bytes(out)


def _info_header(width, height, bpp, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, image_size, 0, 0, colours, 0)


def _colour_table(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)


def icon_dib(rows, bpp):
    """One icon or cursor image: header, colour table, XOR image and AND mask.

    The header's height counts both bitmaps. Transparent pixels are black in the XOR image
    and set in the mask, so that they neither darken nor invert what lies beneath."""
    height, width = len(rows), len(rows[0])
    opaque_black = {24: (0, 0, 0), 4: BLACK, 1: 0}[bpp]
    xor = _pack_rows(rows, bpp, lambda px: opaque_black if px is TRANSPARENT else px)
    mask = _pack_rows(rows, 1, lambda px: 1 if px is TRANSPARENT else 0)
    table = {24: [], 4: PALETTE16, 1: [(0, 0, 0), (0xFF, 0xFF, 0xFF)]}[bpp]
    header = _info_header(width, height * 2, bpp, len(xor) + len(mask), len(table))
    return header + _colour_table(table) + xor + mask


def icon_file(images, hotspot=None):
    """An ICO file, or with a hot spot a CUR file (which then holds one image).

    images: (rows, bpp) pairs in directory order."""
    kind = 1 if hotspot is None else 2
    dibs = [icon_dib(rows, bpp) for rows, bpp in images]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, kind, len(images))
    for (rows, bpp), dib in zip(images, dibs):
        width, height = len(rows[0]), len(rows)
        colours = 1 << bpp if bpp < 8 else 0
        # A cursor's entry holds its hot spot where an icon's holds planes and bit count.
        a, b = (1, bpp) if hotspot is None else hotspot
        out += struct.pack("<BBBBHHII", width, height, colours, 0, a, b, len(dib), offset)
        offset += len(dib)
    return out + b"".join(dibs)


def bmp4_file(rows):
    """An uncompressed 4-bit BMP file with the standard 16 colours."""
    height, width = len(rows), len(rows[0])
    pixels = _pack_rows(rows, 4, lambda px: px)
    info = _info_header(width, height, 4, len(pixels), 16) + _colour_table(PALETTE16)
    offset = 14 + len(info)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + pixels


# ---------------------------------------------------------------------------------------------
# Application icon: a monitor with a blue screen on its stand, wired to a network bus that
# links two nodes. Each size is drawn for itself so that every line stays one crisp pixel.
#
#   .  transparent        K  outline (black)         W  highlight (white)
#   L  face (silver)      G  shadow (grey)           B  screen (blue)
#   T  text on screen (white)                        C  values on screen (cyan)
#   g  power light (green)
#   h  node highlight (white)   n  node face (green)  d  node shadow (dark green)

ICON_ART = {
    16: [
        ".KKKKKKKKKKKKKK.",
        ".KWWWWWWWWWWWLK.",
        ".KWBBBBBBBBBBGK.",
        ".KWBTTBCCCCBBGK.",
        ".KWBBBBBBBBBBGK.",
        ".KWBTBCCCBBBBGK.",
        ".KWBBBBBBBBBBGK.",
        ".KWLLLLLLLLLgGK.",
        ".KLGGGGGGGGGGGK.",
        ".KKKKKKKKKKKKKK.",
        "......KLGK......",
        "....KKKKKKKK....",
        ".......KK.......",
        ".KKK...KK...KKK.",
        ".KnKKKKKKKKKKnK.",
        ".KKK........KKK.",
    ],
    32: [
        "................................",
        "...KKKKKKKKKKKKKKKKKKKKKKKKKK...",
        "..KWWWWWWWWWWWWWWWWWWWWWWWWWLK..",
        "..KWLLLLLLLLLLLLLLLLLLLLLLLLGK..",
        "..KWLGGGGGGGGGGGGGGGGGGGGGGLGK..",
        "..KWLGBBBBBBBBBBBBBBBBBBBBWLGK..",
        "..KWLGBBBBBBBBBBBBBBBBBBBBWLGK..",
        "..KWLGBBTTTTBCCCCCCCCBBBBBWLGK..",
        "..KWLGBBBBBBBBBBBBBBBBBBBBWLGK..",
        "..KWLGBBTTTBCCCCCCBBBBBBBBWLGK..",
        "..KWLGBBBBBBBBBBBBBBBBBBBBWLGK..",
        "..KWLGBBTTTTTBCCCCCCCCCBBBWLGK..",
        "..KWLGBBBBBBBBBBBBBBBBBBBBWLGK..",
        "..KWLGBBTTTTBCCCCCBBBBBBBBWLGK..",
        "..KWLGBBBBBBBBBBBBBBBBBBBBWLGK..",
        "..KWLGBBBBBBBBBBBBBBBBBBBBWLGK..",
        "..KWLGBBBBBBBBBBBBBBBBBBBBWLGK..",
        "..KWLGWWWWWWWWWWWWWWWWWWWWWLGK..",
        "..KWLLLLLLLLLLLLLLLLLLLLLLLLGK..",
        "..KWLLLLLLLLLLLLLLLLLLLLggLLGK..",
        "..KLGGGGGGGGGGGGGGGGGGGGGGGGGK..",
        "...KKKKKKKKKKKKKKKKKKKKKKKKKK...",
        ".............KLLLGK.............",
        ".............KLLLGK.............",
        "..........KKKKKKKKKKKK..........",
        ".........KWWWWWWWWWWLGK.........",
        "........KKKKKKKKKKKKKKKK........",
        ".KKKKK.........KK.........KKKKK.",
        ".KhhnK.........KK.........KhhnK.",
        ".KhndKKKKKKKKKKKKKKKKKKKKKKhndK.",
        ".KnddK....................KnddK.",
        ".KKKKK....................KKKKK.",
    ],
    48: [
        "................................................",
        "................................................",
        "...KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK...",
        "..KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWLK..",
        "..KWLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLGK..",
        "..KWLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLGK..",
        "..KWLLGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBTTTTTTBBCCCCCCCCCCCCBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBTTTTBBCCCCCCCCCBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBTTTTTTTBBCCCCCCCCCCCCCCBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBTTTTTBBCCCCCCCCCCBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBTTTTTTBBCCCCCCCCBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBWLLGK..",
        "..KWLLGWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWLLGK..",
        "..KWLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLGK..",
        "..KWLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLGK..",
        "..KWLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLgggLLLLGK..",
        "..KWLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLGK..",
        "..KLGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGK..",
        "...KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK...",
        "....................KLLLLLGK....................",
        "....................KLLLLLGK....................",
        "....................KLLLLLGK....................",
        "..............KKKKKKKKKKKKKKKKKKKK..............",
        ".............KWWWWWWWWWWWWWWWWWWLGK.............",
        "............KWLLLLLLLLLLLLLLLLLLLLGK............",
        "............KKKKKKKKKKKKKKKKKKKKKKKK............",
        ".KKKKKKK...............KK...............KKKKKKK.",
        ".KhhhhnK...............KK...............KhhhhnK.",
        ".KhnnndK...............KK...............KhnnndK.",
        ".KhnnndKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKhnnndK.",
        ".KhnnndKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKhnnndK.",
        ".KnddddK................................KnddddK.",
        ".KKKKKKK................................KKKKKKK.",
    ],
}

# Each key's 16-colour index, and its 24-bit colour (or a function of the pixel's place in
# the screen area: the 24-bit screen darkens towards its foot like a lit tube).
ICON_KEYS = {
    "K": (BLACK, (0, 0, 0)),
    "W": (WHITE, (255, 255, 255)),
    "L": (SILVER, (206, 208, 214)),
    "G": (GREY, (122, 126, 136)),
    "B": (BLUE, lambda t: _mix((40, 120, 240), (8, 40, 160), t)),
    "T": (WHITE, (255, 255, 255)),
    "C": (CYAN, (130, 230, 255)),
    "g": (GREEN, (40, 220, 70)),
    "h": (WHITE, (170, 245, 170)),
    "n": (GREEN, (60, 200, 90)),
    "d": (DARK_GREEN, (20, 120, 45)),
}


def _mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def _check_art(name, art, width, height, keys):
    assert len(art) == height, f"{name}: {len(art)} rows, want {height}"
    for y, row in enumerate(art):
        assert len(row) == width, f"{name} row {y}: {len(row)} columns, want {width}"
        unknown = set(row) - set(keys) - {"."}
        assert not unknown, f"{name} row {y}: unknown keys {sorted(unknown)}"


def icon_images(size):
    art = ICON_ART[size]
    _check_art(f"icon {size}", art, size, size, ICON_KEYS)
    screen_rows = [y for y, row in enumerate(art) if "B" in row]
    top, foot = screen_rows[0], screen_rows[-1]

    def colour24(key, y):
        colour = ICON_KEYS[key][1]
        return colour((y - top) / max(1, foot - top)) if callable(colour) else colour

    rows4 = [[TRANSPARENT if k == "." else ICON_KEYS[k][0] for k in row] for row in art]
    rows24 = [
        [TRANSPARENT if k == "." else colour24(k, y) for k in row] for y, row in enumerate(art)
    ]
    return rows24, rows4


def quorvel_ico():
    images = []
    for size in (16, 32, 48):
        rows24, rows4 = icon_images(size)
        images += [(rows24, 24), (rows4, 4)]
    return icon_file(images)


# ---------------------------------------------------------------------------------------------
# Hyperlink cursor: a hand with the index finger raised. The fingertip is the hot spot, so
# the finger stands at the cell's left edge and the folded fingers fan out to its right.
#
#   .  transparent        K  black        W  white

CURSOR_HOTSPOT = (1, 1)
CURSOR_ART = [
    ".KKK............................",
    "KWWWK...........................",
    "KWWWK...........................",
    "KWWWK...........................",
    "KWWWK...........................",
    "KWWWK...........................",
    "KWWWKKKK........................",
    "KWWWKWWWKKKK....................",
    "KWWWKWWWKWWWK...................",
    "KWWWKWWWKWWWKKK.................",
    "KWWWKWWWKWWWKWWK................",
    "KWWWWWWWKWWWKWWK................",
    "KKKKKKWWWWWWKWWK................",
    "KWWWWWKWWWWWWWWK................",
    "KWWWWWWKWWWWWWWK................",
    "KWWWWWKWWWWWWWWK................",
    "KKKKKKWWWWWWWWWK................",
    ".KWWWWWWWWWWWWWK................",
    ".KWWWWWWWWWWWWK.................",
    "..KWWWWWWWWWWWK.................",
    "..KWWWWWWWWWWK..................",
    "..KKKKKKKKKKKK..................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
]


def linkhand_cur():
    _check_art("cursor", CURSOR_ART, 32, 32, "KW")
    rows = [[{"K": 0, "W": 1, ".": TRANSPARENT}[k] for k in row] for row in CURSOR_ART]
    x, y = CURSOR_HOTSPOT
    assert rows[y][x] is not TRANSPARENT, "the hot spot must lie on the hand"
    return icon_file([(rows, 1)], hotspot=CURSOR_HOTSPOT)


# ---------------------------------------------------------------------------------------------
# About banner: the name in large letters over a rule, what the program is for beneath, and
# a small network strip at the foot that echoes the icon.
#
# Two bitmap fonts: a display face for the name, 14 rows high with two-pixel stems, and a
# 5 x 7 text face with two rows for descenders. Both are shown at twice their size.

TITLE_FONT = {
    "Q": [
        "..######..",
        ".########.",
        "###....###",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "##...##.##",
        "###...####",
        ".########.",
        "..#######.",
        ".......###",
    ],
    "u": [
        "..........",
        "..........",
        "..........",
        "..........",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "###....###",
        ".#########",
        "..######.#",
    ],
    "o": [
        "..........",
        "..........",
        "..........",
        "..........",
        "..######..",
        ".########.",
        "###....###",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "###....###",
        ".########.",
        "..######..",
    ],
    "r": [
        ".........",
        ".........",
        ".........",
        ".........",
        "##..#####",
        "##.######",
        "####....#",
        "###......",
        "##.......",
        "##.......",
        "##.......",
        "##.......",
        "##.......",
        "##.......",
    ],
    "v": [
        "..........",
        "..........",
        "..........",
        "..........",
        "##......##",
        "##......##",
        "##......##",
        "##......##",
        "###....###",
        ".##....##.",
        ".###..###.",
        "..##..##..",
        "..######..",
        "...####...",
    ],
    "e": [
        "..........",
        "..........",
        "..........",
        "..........",
        "..######..",
        ".########.",
        "###....###",
        "##......##",
        "##########",
        "##########",
        "##........",
        "###.......",
        ".#########",
        "..########",
    ],
    "l": [
        "####..",
        "####..",
        "..##..",
        "..##..",
        "..##..",
        "..##..",
        "..##..",
        "..##..",
        "..##..",
        "..##..",
        "..##..",
        "..##..",
        "..####",
        "...###",
    ],
}

TEXT_FONT = {
    " ": ["...", "...", "...", "...", "...", "...", "..."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "f": ["..##", ".#..", ".#..", "###.", ".#..", ".#..", ".#.."],
    "g": [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "i": [".#.", "...", "##.", ".#.", ".#.", ".#.", "###"],
    "k": ["#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"],
    "l": ["##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "p": [".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."],
    "r": ["....", "....", "#.##", "##..", "#...", "#...", "#..."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#..", ".#..", "###.", ".#..", ".#..", ".#..", "..##"],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "w": [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
}


def text_bitmap(font, text, spacing):
    """The text as one bitmap, glyphs side by side with `spacing` blank columns between."""
    height = max(len(g) for g in font.values())
    rows = [[] for _ in range(height)]
    for i, ch in enumerate(text):
        glyph = font[ch]
        blank = "." * len(glyph[0])
        gap = [False] * (spacing if i < len(text) - 1 else 0)
        for y in range(height):
            line = glyph[y] if y < len(glyph) else blank
            rows[y] += [c == "#" for c in line] + gap
    return rows


def doubled(bits):
    return [[b for b in row for _ in range(2)] for row in bits for _ in range(2)]


def blit(canvas, bits, x0, y0, colour):
    for y, row in enumerate(bits):
        for x, on in enumerate(row):
            if on:
                canvas[y0 + y][x0 + x] = colour


def centred(canvas, bits, y, colour):
    blit(canvas, bits, (len(canvas[0]) - len(bits[0])) // 2, y, colour)


def network_strip(canvas, y, x0, x1, nodes, line, fill):
    """A bus line with evenly spaced square nodes standing on it."""
    for x in range(x0, x1 + 1):
        canvas[y][x] = line
    step = (x1 - x0 - 4) / (nodes - 1)
    for i in range(nodes):
        left = x0 + round(i * step)
        for dy in range(-2, 3):
            for dx in range(5):
                edge = dy in (-2, 2) or dx in (0, 4)
                canvas[y + dy][left + dx] = line if edge else fill


ABOUT_SIZE = (220, 104)


def about_bmp():
    width, height = ABOUT_SIZE
    canvas = [[WHITE] * width for _ in range(height)]
    centred(canvas, doubled(text_bitmap(TITLE_FONT, "Quorvel", 2)), 10, BLUE)
    for x in range(24, width - 24):
        canvas[45][x] = RED
    centred(canvas, doubled(text_bitmap(TEXT_FONT, "IP Configuration", 1)), 52, BLACK)
    centred(canvas, text_bitmap(TEXT_FONT, "network adapters and DHCP leases", 1), 78, RED)
    network_strip(canvas, 92, 24, width - 25, 7, BLUE, WHITE)
    return bmp4_file(canvas)


# ---------------------------------------------------------------------------------------------
# The desktop's application icon. At 16, 32 and 48 pixels it is the program's own pixel art
# (the 24-bit images of quorvel.ico). The other sizes are laid out from the same picture,
# described once in units of the 48-pixel art: every edge is rounded to a whole pixel at the
# size being drawn and every line is at least one pixel wide, so that each size stays crisp
# instead of being a blurred scale of another. The SVG is the 256-pixel layout as vectors.

APP_ID = "org.example.Quorvel"
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SCREEN_TOP, SCREEN_FOOT = (40, 120, 240), (8, 40, 160)

# The lines of settings on the screen: (label length, value length) in units, one per row.
SCREEN_LINES = [(6, 12), (4, 9), (7, 14), (5, 10), (6, 8)]


def _rgb(key):
    colour = ICON_KEYS[key][1]
    return colour if not callable(colour) else None


def icon_layout(size):
    """The icon at `size` pixels as filled rectangles, back to front.

    Each is (x0, y0, x1, y1, fill) in whole pixels, end exclusive; fill is an (r, g, b)
    colour, or "screen" for the screen's vertical gradient over the rectangle."""
    s = size / 48
    line = max(1, round(s))  # outlines and bevels

    def px(u):
        return round(u * s)

    rects = []

    def box(x0, y0, x1, y1, fill):
        rects.append((px(x0), px(y0), max(px(x1), px(x0) + 1), max(px(y1), px(y0) + 1), fill))

    def framed(x0, y0, x1, y1, light, face, shade, corners=True):
        """An outlined, raised box: light on the top and left, shade on the bottom and right."""
        X0, Y0, X1, Y1 = px(x0), px(y0), px(x1), px(y1)
        k, w = _rgb("K"), line
        rects.append((X0, Y0, X1, Y1, k))
        rects.append((X0 + w, Y0 + w, X1 - w, Y1 - w, shade))
        rects.append((X0 + w, Y0 + w, X1 - 2 * w, Y1 - 2 * w, light))
        rects.append((X0 + 2 * w, Y0 + 2 * w, X1 - 2 * w, Y1 - 2 * w, face))
        if corners:  # rounded off by one line's width
            for cx, cy in ((X0, Y0), (X1 - w, Y0), (X0, Y1 - w), (X1 - w, Y1 - w)):
                rects.append((cx, cy, cx + w, cy + w, None))

    white, silver, grey = _rgb("W"), _rgb("L"), _rgb("G")
    # Monitor case, with the sunken screen: shade above and left, light below and right.
    framed(2, 2, 46, 34, white, silver, grey)
    X0, Y0, X1, Y1 = px(6), px(6), px(42), px(28)
    rects.append((X0, Y0, X1, Y1, grey))
    rects.append((X0 + line, Y0 + line, X1, Y1, white))
    rects.append((X0 + line, Y0 + line, X1 - line, Y1 - line, "screen"))
    # Lines of settings: a white label and a cyan value, one line of text per row, as many
    # rows as fit with a blank row between them.
    inner_top, inner_foot = Y0 + line, Y1 - line
    pitch = max(2 * line + 1, px(3))
    y = inner_top + max(line + 1, px(3))
    for label, value in SCREEN_LINES:
        if y + line > inner_foot - line:
            break
        x = px(10)
        rects.append((x, y, x + max(line, px(label)), y + line, _rgb("T")))
        x += max(line, px(label)) + max(line, px(2))
        rects.append((x, y, x + max(line, px(value)), y + line, _rgb("C")))
        y += pitch
    box(37, 30, 40, 31, _rgb("g"))  # power light
    framed(20, 33, 28, 38, silver, silver, grey, corners=False)  # neck
    framed(14, 37, 34, 41, white, silver, grey, corners=False)  # foot
    # Network: a wire down from the foot to a bus that joins two nodes.
    k = _rgb("K")
    wire = max(1, px(2))
    wx = px(24) - wire // 2
    rects.append((wx, px(41), wx + wire, px(45) + wire, k))
    rects.append((px(7), px(44), px(41), px(44) + wire, k))
    for nx in (1, 40):
        framed(nx, 41, nx + 7, 48, _rgb("h"), _rgb("n"), _rgb("d"), corners=False)
    return rects


def icon_pixels(size):
    """Rows of (r, g, b, a) for the desktop icon at `size` pixels."""
    if size in ICON_ART:
        rows24, _ = icon_images(size)
        return [[(0, 0, 0, 0) if px is TRANSPARENT else px + (255,) for px in row] for row in rows24]
    canvas = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for x0, y0, x1, y1, fill in icon_layout(size):
        for y in range(max(0, y0), min(size, y1)):
            if fill == "screen":
                colour = _mix(SCREEN_TOP, SCREEN_FOOT, (y - y0) / max(1, y1 - 1 - y0)) + (255,)
            else:
                colour = (0, 0, 0, 0) if fill is None else fill + (255,)
            for x in range(max(0, x0), min(size, x1)):
                canvas[y][x] = colour
    return canvas


def png_file(rows):
    """A non-interlaced 8-bit RGBA PNG; the same pixels always give the same bytes."""
    height, width = len(rows), len(rows[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def icon_svg():
    size = 256
    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">',
        "  <title>IP Configuration</title>",
        "  <defs>",
        '    <linearGradient id="screen" x1="0" y1="0" x2="0" y2="1">',
        '      <stop offset="0" stop-color="#%02x%02x%02x"/>' % SCREEN_TOP,
        '      <stop offset="1" stop-color="#%02x%02x%02x"/>' % SCREEN_FOOT,
        "    </linearGradient>",
        "  </defs>",
    ]
    # Cut-out corners become the background again: draw them as gaps with a mask-free
    # approach by skipping the corner squares of the rectangles beneath them.
    rects = icon_layout(size)
    cuts = [(x0, y0, x1, y1) for x0, y0, x1, y1, fill in rects if fill is None]
    mask = ""
    if cuts:
        mask = ' mask="url(#corners)"'
        out[-1:-1] = [
            '    <mask id="corners">',
            f'      <rect width="{size}" height="{size}" fill="#fff"/>',
            *[
                f'      <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="#000"/>'
                for x0, y0, x1, y1 in cuts
            ],
            "    </mask>",
        ]
    out.append(f"  <g{mask}>")
    for x0, y0, x1, y1, fill in rects:
        if fill is None:
            continue
        paint = "url(#screen)" if fill == "screen" else "#%02x%02x%02x" % fill
        out.append(
            f'    <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="{paint}"/>'
        )
    out += ["  </g>", "</svg>", ""]
    return "\n".join(out).encode()


ICON_OUTPUTS = {
    **{
        f"{n}x{n}/apps/{APP_ID}.png": (lambda n=n: png_file(icon_pixels(n)))
        for n in HICOLOR_SIZES
    },
    f"scalable/apps/{APP_ID}.svg": icon_svg,
}


# ---------------------------------------------------------------------------------------------

OUTPUTS = {
    "quorvel.ico": quorvel_ico,
    "about.bmp": about_bmp,
    "linkhand.cur": linkhand_cur,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    top = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--out", type=pathlib.Path, default=top / "res", help="folder to write (res/)")
    parser.add_argument(
        "--icons", type=pathlib.Path, default=top / "data/icons", help="icon theme folder (data/icons/)"
    )
    parser.add_argument("--check", action="store_true", help="only compare with the written files")
    args = parser.parse_args()
    stale = []
    targets = [(args.out / name, make) for name, make in OUTPUTS.items()]
    targets += [(args.icons / name, make) for name, make in ICON_OUTPUTS.items()]
    for path, make in targets:
        data = make()
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(str(path))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
            print(f"{path}: {len(data)} bytes")
    if stale:
        print("out of date with tools/gen-art.py: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
