#!/usr/bin/env python3
"""Draws the simulator window's pictures: the terminal's front bezel (1066 x 727, display
opening at (134, 101)), the program icon and the display cursor. Standard library only;
run at configure time with the output folder as the argument."""
import os
import struct
import sys

BEZEL_W, BEZEL_H = 1066, 727
DISPLAY_X, DISPLAY_Y, DISPLAY_W, DISPLAY_H = 134, 101, 800, 480


def bmp24(width, height, pixel):
    """A bottom-up 24-bit .bmp; pixel(x, y) gives (r, g, b) with y = 0 at the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - width * 3)
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def bezel_pixel(x, y):
    inside_x = DISPLAY_X - 12 <= x < DISPLAY_X + DISPLAY_W + 12
    inside_y = DISPLAY_Y - 12 <= y < DISPLAY_Y + DISPLAY_H + 12
    if inside_x and inside_y:
        return (20, 20, 24)  # the black rim around the glass
    edge = min(x, y, BEZEL_W - 1 - x, BEZEL_H - 1 - y)
    if edge < 6:
        return (90, 92, 98)  # housing edge
    # five key caps under the display
    key_top, key_bottom = 630, 690
    if key_top <= y < key_bottom:
        for k in range(5):
            left = 180 + k * 150
            if left <= x < left + 100:
                return (70, 72, 80)
    shade = 48 + (y * 16) // BEZEL_H
    return (shade, shade, shade + 4)


def icon32():
    """A 32 x 32, 32-bit icon: a grey terminal with a blue screen."""
    pixels = bytearray()
    for y in range(31, -1, -1):
        for x in range(32):
            if 2 <= x < 30 and 5 <= y < 27:
                if 5 <= x < 27 and 8 <= y < 22:
                    b, g, r = 200, 120, 30
                else:
                    b, g, r = 110, 105, 100
                pixels += bytes((b, g, r, 255))
            else:
                pixels += bytes((0, 0, 0, 0))
    and_mask = b"\0" * (4 * 32)
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 32, 0, len(pixels) + len(and_mask), 0, 0, 0, 0)
    image = info + bytes(pixels) + and_mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(image), 22)
    return directory + image


def cursor32():
    """A 32 x 32 monochrome cross-hair cursor with its hot spot in the middle."""
    xor_rows, and_rows = [], []
    for y in range(31, -1, -1):
        xor_bits, and_bits = 0, 0xFFFFFFFF
        for x in range(32):
            on_cross = (x == 15 and y != 15 and 4 <= y <= 26) or (y == 15 and x != 15 and 4 <= x <= 26)
            if on_cross:
                bit = 1 << (31 - x)
                and_bits &= ~bit
                xor_bits |= bit  # white
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    image = info + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 2, 0, 15, 15, len(image), 22)
    return directory + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    files = {
        "bezel.bmp": lambda: bmp24(BEZEL_W, BEZEL_H, bezel_pixel),
        "simulator.ico": icon32,
        "display.cur": cursor32,
    }
    for name, make in files.items():
        path = os.path.join(out, name)
        if not os.path.exists(path):
            with open(path + ".tmp", "wb") as f:
                f.write(make())
            os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
