#!/usr/bin/python3
"""Draws the kit's own images (key-bar keys, gauge hub, touch-calibration cross) into the
PNG files beside this script. Run by hand after a change; the PNGs are committed and
converted into BITMAPA records at build time. Transparent pixels become the colour key.

    /usr/bin/python3 data/images/make_kit_images.py data/images/kit
"""
import os
import sys

from PIL import Image, ImageDraw

SS = 4  # supersampling factor: shapes are drawn large and reduced for smooth edges


def finish(img, size):
    """Reduces a supersampled drawing; edge pixels at least half covered stay opaque."""
    small = img.resize(size, Image.LANCZOS)
    px = small.load()
    for y in range(size[1]):
        for x in range(size[0]):
            r, g, b, a = px[x, y]
            px[x, y] = (r, g, b, 255) if a >= 128 else (0, 0, 0, 0)
    return small


# ---- Key-bar keys: 64 x 48, a rounded cap with a white symbol ----------------------
KEY_W, KEY_H = 64, 48
CAP_UP = ((40, 64, 96), (22, 36, 58))      # top and bottom of the released cap
CAP_DOWN = ((230, 170, 40), (170, 110, 20))  # pressed: amber
RIM = (150, 170, 200)


def key_base(pressed):
    w, h = KEY_W * SS, KEY_H * SS
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    top, bottom = CAP_DOWN if pressed else CAP_UP
    inset = 3 * SS
    box = (inset, inset, w - inset - 1, h - inset - 1)
    d.rounded_rectangle(box, radius=8 * SS, fill=RIM)
    # Vertical gradient inside the rim.
    grad = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    gd = ImageDraw.Draw(grad)
    for y in range(h):
        t = y / (h - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        gd.line([(0, y), (w, y)], fill=c + (255,))
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).rounded_rectangle(
        (box[0] + 2 * SS, box[1] + 2 * SS, box[2] - 2 * SS, box[3] - 2 * SS), radius=6 * SS, fill=255)
    img.paste(grad, (0, 0), mask)
    return img, ImageDraw.Draw(img)


def pts(points, dy):
    return [(x * SS, (y + dy) * SS) for x, y in points]


def symbol(d, name, pressed):
    white = (255, 255, 255, 255)
    dy = 1 if pressed else 0  # a pressed key's symbol sits one row lower
    if name == "up":
        d.polygon(pts([(32, 13), (44, 31), (20, 31)], dy), fill=white)
    elif name == "down":
        d.polygon(pts([(20, 17), (44, 17), (32, 35)], dy), fill=white)
    elif name == "left":
        d.polygon(pts([(22, 24), (40, 12), (40, 36)], dy), fill=white)
    elif name == "right":
        d.polygon(pts([(42, 24), (24, 12), (24, 36)], dy), fill=white)
    elif name == "back":
        # A hooked arrow: shaft to the right, bend upwards, head pointing left.
        d.line(pts([(24, 31), (38, 31)], dy), fill=white, width=4 * SS)
        d.arc([(32 * SS, (17 + dy) * SS), (46 * SS, (33 + dy) * SS)], 270, 90, fill=white, width=4 * SS)
        d.line(pts([(28, 19), (40, 19)], dy), fill=white, width=4 * SS)
        d.polygon(pts([(18, 19), (28, 12), (28, 26)], dy), fill=white)
    elif name == "blank":
        pass


def make_key(name, pressed):
    img, d = key_base(pressed)
    symbol(d, name, pressed)
    return finish(img, (KEY_W, KEY_H))


# ---- Gauge hub: 20 x 20 disc ---------------------------------------------------------
def make_needle_boss():
    n = 20 * SS
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((0, 0, n - 1, n - 1), fill=(90, 90, 96, 255))
    d.ellipse((2 * SS, 2 * SS, n - 2 * SS - 1, n - 2 * SS - 1), fill=(30, 30, 34, 255))
    d.ellipse((6 * SS, 5 * SS, 11 * SS, 10 * SS), fill=(120, 120, 130, 255))  # highlight
    return finish(img, (20, 20))


# ---- Calibration cross: 20 x 20, centre at pixel (10, 10) ---------------------------
def make_touch_cross():
    img = Image.new("RGBA", (20, 20), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((4, 4, 16, 16), outline=(255, 40, 40, 255), width=2)
    d.line([(10, 0), (10, 19)], fill=(255, 255, 255, 255))
    d.line([(0, 10), (19, 10)], fill=(255, 255, 255, 255))
    return img


def main(out):
    os.makedirs(out, exist_ok=True)
    for name in ("up", "down", "left", "right", "back", "blank"):
        make_key(name, False).save(os.path.join(out, name + ".png"), optimize=True)
        make_key(name, True).save(os.path.join(out, name + "_s.png"), optimize=True)
    make_needle_boss().save(os.path.join(out, "needle_boss.png"), optimize=True)
    make_touch_cross().save(os.path.join(out, "touch_cross.png"), optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "kit"))
