#!/usr/bin/python3
"""Makes the number font (font row 2): the bold weight of the monospaced row cut down to
the characters the gauges and numeric read-outs draw (space, hyphen-minus, full stop,
digits, colon, soft hyphen). Run by hand; the result is committed beside this script.

    /usr/bin/python3 data/fonts/make_number_font.py \
        /usr/share/fonts/truetype/freefont/FreeMonoBold.ttf data/fonts/FreeMonoBold-numbers.ttf
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

CHARS = [0x20, 0x2D, 0x2E] + list(range(0x30, 0x3A)) + [0x3A, 0xAD]


def main(src, dst):
    options = subset.Options()
    options.layout_features = []      # no shaping: the renderer places glyphs itself
    options.hinting = True            # keep the TrueType instructions of the source
    options.notdef_outline = True     # glyph 0 keeps its missing-glyph shape
    options.name_IDs = ["*"]          # keep copyright and licence records
    options.name_languages = ["*"]
    options.drop_tables += ["GPOS", "GSUB", "GDEF", "FFTM"]
    font = TTFont(src)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CHARS)
    subsetter.subset(font)
    # Charmap 0 must be the Unicode map: keep only the Unicode BMP subtables.
    font["cmap"].tables = [t for t in font["cmap"].tables if t.isUnicode()]
    font["cmap"].tables.sort(key=lambda t: (t.platformID, t.platEncID))
    font.save(dst, reorderTables=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
