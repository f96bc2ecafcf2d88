#!/usr/bin/env python3
"""The warning screen of a terminal whose kernel is too old (the stock kernel release,
without the rig's stand-in) on a frame buffer whose rows are longer than its visible
width: the whole visible screen, its last rows included, alternates red and white."""

import rig

RED = rig.rgb565(0xF800)
WHITE = rig.rgb565(0xFFFF)
# Corners, the middle, and the rows on both sides of row 375, where 800 x 480 x 2 bytes
# written as one run end on rows of 2048 bytes.
POINTS = ((0, 0), (799, 0), (400, 240), (0, 374), (799, 374), (0, 375), (400, 375), (799, 375),
          (0, 479), (400, 479), (799, 479))


def case_long_rows(t):
    g = t.boot(product_id=256, kernel_release_standin=False)
    fb = g.probe('rig-fb')
    # 800 x 480 visible, rows of 1024 pixels (2048 bytes), three screens high; black.
    info = g.check('%s mode 800 480 16 1440 1024 && %s fill 0 0 && %s info' % (fb, fb, fb))
    t.check('xres 800 yres 480 xres_virtual 1024' in info and 'line_length 2048' in info, info)
    app = g.start_hmiapp()
    app.wait_log('Kernel Version: 0', 60)
    for colour, name in ((RED, 'red'), (WHITE, 'white'), (RED, 'red again')):
        seen = {}

        def whole(img):
            seen.clear()
            seen.update({p: img.pixel(*p) for p in POINTS})
            return all(v == colour for v in seen.values())
        try:
            g.wait_for(lambda: whole(g.screen()), 60, 'the whole screen %s' % name)
        except rig.TestFailure as e:
            raise rig.TestFailure('%s; last look: %r' % (e, seen))
    t.check(app.status() is None, 'still running (%s)' % app.status())
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')
    t.check('Shutdown...' in app.log(), app.log()[-500:])


if __name__ == '__main__':
    rig.main({'long_rows': case_long_rows})
