#!/usr/bin/env python3
"""Draws the main window's pointers (.cur), the status picture "view" (.bmp) and
the about box's background "about" (.bmp).

Run it in this folder after changing a drawing: python3 make_pictures.py
The drawings are 32 x 32 character grids: '#' black, '.' white, ' ' transparent,
'~' inverted; 'o' marks the hot spot (drawn black).
"""
import math
import os
import struct

SIZE = 32

# A tiny 5 x 7 font for the letter each eye pointer carries.
GLYPHS = {
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'D': ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'N': ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
}


def blank():
    return [[' '] * SIZE for _ in range(SIZE)]


def eye(letters):
    """An open eye with a black pupil; the hot spot is the pupil's centre."""
    g = blank()
    cx, cy = 15.5, 12.5
    for y in range(SIZE):
        for x in range(SIZE):
            # The eye's outline: two arcs meeting at the corners.
            dx = (x - cx) / 14.5
            half = 8.5 * (1 - dx * dx) if abs(dx) <= 1 else -1
            dy = abs(y - cy)
            if half < 0:
                continue
            if dy <= half - 1.2:
                g[y][x] = '.'
            elif dy <= half + 0.3:
                g[y][x] = '#'
            if (x - cx) ** 2 + (y - cy) ** 2 <= 4.6 ** 2 and g[y][x] == '.':
                g[y][x] = '#'
    # A glint in the pupil.
    g[11][14] = '.'
    g[11][15] = '.'
    # The letters sit in a white box below the eye.
    width = 6 * len(letters) + 1
    left = SIZE - width - 1
    for y in range(22, 31):
        for x in range(left - 1, left + width + 1):
            g[y][x] = '#' if y in (22, 30) or x in (left - 1, left + width) else '.'
    for i, letter in enumerate(letters):
        for row, line in enumerate(GLYPHS[letter]):
            for col, ch in enumerate(line):
                if ch == '#':
                    g[23 + row][left + 1 + 6 * i + col] = '#'
    return g, (16, 12)


def nope():
    """A no-entry sign: a ring with a bar across; the hot spot is its centre."""
    g = blank()
    c = 15.5
    for y in range(SIZE):
        for x in range(SIZE):
            r = math.hypot(x - c, y - c)
            if r <= 14.5:
                g[y][x] = '#' if r > 10.5 else '.'
            if r <= 11 and abs(y - c) <= 2.5:
                g[y][x] = '#'
    return g, (16, 16)


def art(rows):
    g = blank()
    hot = (0, 0)
    for y, line in enumerate(rows):
        for x, ch in enumerate(line.ljust(SIZE)[:SIZE]):
            if ch == 'o':
                hot = (x, y)
                ch = '#'
            g[y][x] = ch
    return g, hot


FINGERS = [
    "     o##                        ",
    "    #..#                        ",
    "    #..#                        ",
    "    #..#                        ",
    "    #..#                        ",
    "    #..####                     ",
    "    #..#..####                  ",
    "    #..#..#..###                ",
    " ## #..#..#..#..#               ",
    "#..##..#..#..#..#               ",
    "#...#..........#.#              ",
    " #..#............#              ",
    "  #..............#              ",
    "  #..............#              ",
    "   #.............#              ",
    "   #............#               ",
    "    #...........#               ",
    "    #..........#                ",
    "     #.........#                ",
    "     #.........#                ",
    "     ###########                ",
]

SIGNING = [
    "                      ###       ",
    "                     #...#      ",
    "                    #.....#     ",
    "                   #.....#      ",
    "                  #.....#       ",
    "                 #.....#        ",
    "                #.....#         ",
    "               #.....#          ",
    "              #.....#           ",
    "             #.....#            ",
    "            #.....#             ",
    "           #.....#              ",
    "          #.....#               ",
    "         #.....#                ",
    "        ##....#                 ",
    "        #.#..#                  ",
    "       #...##                   ",
    "       #..#                     ",
    "      #.##                      ",
    "      ##                        ",
    "     o                          ",
    "                                ",
    "     #  ###   ###    ###        ",
    "    # ##   ###   ####   ##      ",
]

KEY = [
    "o                               ",
    " #                              ",
    "  ##                            ",
    "  #.#                           ",
    "   #.#                          ",
    "    #.#                         ",
    "     #.#####                    ",
    "      #....#                    ",
    "       #.###                    ",
    "       #.#                      ",
    "        #.#####                 ",
    "         #....#                 ",
    "          #.###                 ",
    "           #.#                  ",
    "            #.#                 ",
    "             #.####             ",
    "            #.......###         ",
    "           #.........#.#        ",
    "           #..........#.#       ",
    "           #...####...#.#       ",
    "           #..#    #..#.#       ",
    "            #.#    #..#.#       ",
    "            #..####...#.#       ",
    "             #........#.#       ",
    "              #......#.#        ",
    "               ######.#         ",
    "                #####           ",
]

BUTTON = [
    "o                               ",
    "                                ",
    "   ##################           ",
    "   #................##          ",
    "   #.################~#         ",
    "   #.#..............#~#         ",
    "   #.#..............#~#         ",
    "   #.#..##..#..#....#~#         ",
    "   #.#..#.#.#..#....#~#         ",
    "   #.#..##..#..#....#~#         ",
    "   #.#..#.#.#..#....#~#         ",
    "   #.#..##...##.....#~#         ",
    "   #.#..............#~#         ",
    "   #.################~#         ",
    "   #~~~~~~~~~~~~~~~~~~#         ",
    "   ####################         ",
]


def cursor_file(grid, hotspot):
    """One 32 x 32 monochrome cursor: header, entry, DIB header, palette, masks."""
    xor_rows, and_rows = [], []
    for y in reversed(range(SIZE)):  # DIB rows run bottom-up
        xor_bits, and_bits = 0, 0
        for x in range(SIZE):
            ch = grid[y][x]
            xor_bit = 1 if ch in '.~' else 0
            and_bit = 1 if ch in ' ~' else 0
            xor_bits = (xor_bits << 1) | xor_bit
            and_bits = (and_bits << 1) | and_bit
        xor_rows.append(struct.pack('>I', xor_bits))
        and_rows.append(struct.pack('>I', and_bits))
    dib = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = dib + palette + b''.join(xor_rows) + b''.join(and_rows)
    header = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return header + entry + image


def view_bitmap():
    """The status picture: two eyes glancing left, 40 x 16, 24 bits."""
    width, height = 40, 16
    white, black, face = (255, 255, 255), (0, 0, 0), (0, 128, 128)
    pixels = [[face] * width for _ in range(height)]
    for cx in (11, 28):
        for y in range(height):
            for x in range(width):
                d = ((x - cx) / 8.0) ** 2 + ((y - 7.5) / 6.5) ** 2
                if d <= 1.0:
                    pixels[y][x] = white if d <= 0.72 else black
                if (x - (cx - 3)) ** 2 + (y - 8) ** 2 <= 7:
                    pixels[y][x] = black
    row_size = (width * 3 + 3) & ~3
    data = b''
    for y in reversed(range(height)):
        row = b''.join(bytes((b, g, r)) for (r, g, b) in pixels[y])
        data += row + b'\0' * (row_size - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return header + info + data


def about_bitmap():
    """The about box's background, 226 x 171 in 256 colours, stretched to the box.

    A night-blue field growing lighter towards the middle, a wide open eye drawn in
    thin rings (the program looks at other windows), and a darker band at the foot
    for the settings file and the legal notice. All of it dark enough for white text.
    """
    width, height = 226, 171
    # Palette: 0-191 a ramp from night blue to slate, 192-223 teal rings, 224 the band.
    palette = []
    for i in range(192):
        t = i / 191.0
        palette.append((int(8 + 40 * t), int(14 + 58 * t), int(40 + 92 * t)))
    for i in range(32):
        t = i / 31.0
        palette.append((int(20 + 40 * t), int(90 + 70 * t), int(110 + 70 * t)))
    palette.append((6, 10, 28))
    palette += [(0, 0, 0)] * (256 - len(palette))

    cx, cy = width / 2.0, height * 0.56
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            if y >= height - 30:
                row.append(224)
                continue
            # Lighter towards the eye's centre.
            d = math.hypot((x - cx) / width, (y - cy) / height)
            base = max(0, min(191, int(191 * (1.0 - 1.6 * d))))
            # The eye: two arcs meeting at the corners, an iris of thin rings.
            dx = (x - cx) / 78.0
            half = 34.0 * (1 - dx * dx) if abs(dx) <= 1 else -1
            dy = abs(y - cy)
            colour = base
            if half >= 0 and abs(dy - half) < 1.1:
                colour = 192 + 20
            r = math.hypot(x - cx, y - cy)
            if half >= 0 and dy < half and r < 28:
                ring = (r % 5.0) < 1.0
                colour = 192 + (28 if ring else int(12 * (1 - r / 28.0)))
                if r < 9:
                    colour = 224
            row.append(colour)
        pixels.append(row)

    row_size = (width + 3) & ~3
    data = b''
    for y in reversed(range(height)):
        data += bytes(pixels[y]) + b'\0' * (row_size - width)
    table = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    return header + info + table + data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pointers = {
        'eyese': eye('E'), 'eyesd': eye('D'), 'eyesb': eye('B'), 'eyestc': eye('TC'),
        'eyesrr': eye('RR'), 'eyesnew': eye('N'), 'signing': art(SIGNING), 'key': art(KEY),
        'fingers': art(FINGERS), 'nope': nope(), 'button': art(BUTTON),
    }
    for name, (grid, hot) in pointers.items():
        with open(os.path.join(here, name + '.cur'), 'wb') as f:
            f.write(cursor_file(grid, hot))
    with open(os.path.join(here, 'view.bmp'), 'wb') as f:
        f.write(view_bitmap())
    with open(os.path.join(here, 'about.bmp'), 'wb') as f:
        f.write(about_bitmap())


if __name__ == '__main__':
    main()
