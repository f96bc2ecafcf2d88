#!/usr/bin/env python3
"""The rig's screenshot while the frame buffer pans as fast as the guest can: qemu's
own screendump now and then catches a pan half-written (the card's start address with
new low bits and old high bits: a picture from between two screens); the harness's
screenshot shows one whole screen every time."""

import os

import rig

# The three screens of the 800 x 480 mode, each one colour: a shot that is none of
# these three pictures shows parts of two screens.
COLOURS = (0xF800, 0x07E0, 0x001F)
SHOTS = 2000

# Pans through the three screens back to back, as fast as the guest runs, until
# stopped (FBIOGET_VSCREENINFO, then FBIOPAN_DISPLAY with yoffset at byte 20).
PAN_LOOP = '''
import fcntl, os, struct
fd = os.open('/dev/fb0', os.O_RDWR)
var = bytearray(160)
fcntl.ioctl(fd, 0x4600, var)
yres = struct.unpack_from('I', var, 4)[0]
n = 0
while True:
    struct.pack_into('I', var, 20, (n % 3) * yres)
    fcntl.ioctl(fd, 0x4606, var)
    n += 1
'''


def _read(path):
    with open(path, 'rb') as f:
        data = f.read()
    os.unlink(path)
    return data


def case_never_torn(t):
    g = t.boot(product_id=256)
    fb = g.probe('rig-fb')
    for buf, colour in enumerate(COLOURS):
        g.check('%s fill %d %d' % (fb, buf, colour))
    plain_path = os.path.join(g.run_dir, 'plain.png')

    def plain():
        return _read(g.machine.screendump(plain_path))

    def harness():
        return _read(g.screenshot('capture'))

    # Each screen as each way of taking it shows it while nothing pans.
    pictures = {'plain': {}, 'harness': {}}
    for buf in range(3):
        g.check('%s pan %d' % (fb, buf))
        pictures['plain'][plain()] = buf
        pictures['harness'][harness()] = buf
    for kind, seen in pictures.items():
        t.equal(sorted(seen.values()), [0, 1, 2], '%s: three different screens' % kind)

    loop = g.spawn(['python3', '-c', PAN_LOOP], name='pans')
    torn = {}
    for kind, take in (('plain', plain), ('harness', harness)):
        shown = [0, 0, 0]
        torn[kind] = 0
        for _ in range(SHOTS):
            buf = pictures[kind].get(take())   # None: a torn shot
            if buf is None:
                torn[kind] += 1
            else:
                shown[buf] += 1
        t.check(loop.status() is None, 'the pans ended early: %s %s' % (loop.status(), loop.log()))
        print('%s: %d of %d shots torn; screens 0, 1, 2 shown %s times' % (kind, torn[kind], SHOTS, shown))
        t.check(min(shown) > 0, '%s: not every screen shown while panning: %s' % (kind, shown))
    loop.signal('TERM')
    loop.wait(30)
    # The pans must be fast enough to be caught: else this case would show nothing.
    t.check(torn['plain'] > 0,
            'none of %d plain screendumps was torn: the pans are too slow to be caught' % SHOTS)
    t.equal(torn['harness'], 0, 'torn screenshots of the harness in %d' % SHOTS)


if __name__ == '__main__':
    rig.main({'never_torn': case_never_torn})
