#!/usr/bin/python3
"""Converts PNG images into BITMAPA records (nb_layer 0, width, height, RGB565 rows) in
one C++ source, run at build time for the kit and the application.

    png2bitmapa.py --out images.cpp --header kit_images.h name=path.png [name=path.png ...]

Pixel rule: a pixel with alpha below 128 becomes 0xFFFF, the toolkit's transparent colour
key; an opaque pixel becomes RGB565 (top bits of each channel), and an opaque colour that
would come out as 0xFFFF is stored as 0xFFFE so that it stays opaque white.
"""
import argparse
import os
import sys

from PIL import Image


def rgb565(r, g, b, a):
    if a < 128:
        return 0xFFFF
    v = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)
    return 0xFFFE if v == 0xFFFF else v


def convert(path):
    img = Image.open(path).convert("RGBA")
    w, h = img.size
    px = [rgb565(*p) for p in img.getdata()]
    return w, h, px


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--header", required=True, help="header that declares the images")
    ap.add_argument("images", nargs="+", help="NAME=FILE.png")
    args = ap.parse_args()

    lines = [
        "// Generated at build time by png2bitmapa.py; do not edit.",
        '#include "%s"' % args.header,
        "",
        "namespace",
        "{",
    ]
    defs = []
    for item in args.images:
        name, _, path = item.partition("=")
        if not name or not path:
            sys.exit("png2bitmapa: expected NAME=FILE, got %r" % item)
        w, h, px = convert(path)
        # Same layout as BITMAPA (U8, then two U32, then the pixels), sized for this image.
        lines.append("struct Bitmap_%s" % name)
        lines.append("{")
        lines.append("    U8 nb_layer;")
        lines.append("    U32 x;")
        lines.append("    U32 y;")
        lines.append("    U16 data[%d];" % (w * h))
        lines.append("};")
        lines.append("alignas(4) const Bitmap_%s s_%s = {0, %du, %du, {" % (name, name, w, h))
        for row in range(h):
            seg = px[row * w:(row + 1) * w]
            lines.append("    " + ",".join("0x%04X" % v for v in seg) + ",")
        lines.append("}};")
        lines.append("static_assert(offsetof(Bitmap_%s, data) == offsetof(BITMAPA, data));" % name)
        defs.append("const BITMAPA* const %s = reinterpret_cast<const BITMAPA*>(&s_%s);" % (name, name))
        lines.append("")
    lines.append("} // namespace")
    lines.append("")
    lines.extend(defs)
    tmp = args.out + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
