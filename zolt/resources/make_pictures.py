#!/usr/bin/env python3
"""Draws the main window's pointers (.cur) and the status picture "view" (.bmp).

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


if __name__ == '__main__':
    main()
