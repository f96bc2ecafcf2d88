#!/usr/bin/env python3
"""Rig suite of the Home screen's dial faces on the real frame buffer: each of the four
dials is round and whole on the Home background. The screen erases a black box under
each face on every pass (centre plus or minus 89 or 54 pixels); the box's corners must
show the background, not black, and no pixel of a box may stay black."""
import math
import os

import rig

NAVY = rig.rgb565(0x198C)    # the title bar of both backgrounds
NO_USB = rig.rgb565(0xD678)  # the USB box without a stick
HOME_BACKGROUND = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'images', 'app',
                               'home_background.png')
DIALS = [(150, 300, 89), (330, 175, 54), (470, 175, 54), (650, 300, 89)]  # centre, half side of the box


def _home_shown(img):
    return img.pixel(400, 20) == NAVY and img.pixel(300, 370) == NO_USB


def _shown_background(png, x, y):
    """The background pixel as the screen shows it: RGB565 (the top bits of each
    channel, as the image converter keeps them), widened as qemu does."""
    r, g, b = png.pixel(x, y)
    return rig.rgb565(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))


def case_dials_round(t):
    background = rig.read_png(HOME_BACKGROUND)
    g = t.boot(product_id=256)
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    g.wait_for(lambda: _home_shown(g.screen()), 120, 'Home screen')
    img = rig.read_png(g.screenshot('home_dials'))
    for cx, cy, half in DIALS:
        left, top, right, bottom = cx - half, cy - half, cx + half, cy + half
        for x, y in ((left, top), (right, top), (left, bottom), (right, bottom)):
            t.equal(img.pixel(x, y), _shown_background(background, x, y), 'box corner (%d, %d)' % (x, y))
        black, not_background = [], []
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                p = img.pixel(x, y)
                if p == (0, 0, 0):
                    black.append((x, y))
                if math.hypot(x - cx, y - cy) >= half + 1.5 and p != _shown_background(background, x, y):
                    not_background.append((x, y))
        t.check(not black, 'dial at (%d, %d): %d black pixels in its box, first %r' %
                (cx, cy, len(black), black[:3]))
        t.check(not not_background, 'dial at (%d, %d): %d pixels outside the round dial are not the '
                'background, first %r' % (cx, cy, len(not_background), not_background[:3]))
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')


if __name__ == '__main__':
    rig.main({'dials_round': case_dials_round})
