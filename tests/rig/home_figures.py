#!/usr/bin/env python3
"""Rig suite of the terminal program's figures on the Home screen, on a real kernel:
the time from the start of hmiapp to the first Home frame on the display, and the
resident memory after 60 s of passes with the gauges moving. Both are printed; what is
asserted is only what does not depend on the machine's speed: a Home frame appears, and
the resident memory stays under 12 MB (not asserted for a sanitizer build)."""
import struct
import time

import rig

NAVY = 0x198C    # the title bar of the Home background
NO_USB = 0xD678  # the USB box without a stick
MEMORY_GOAL_KB = 12 * 1024

# Runs in the guest: waits for the first shown frame (the panned buffer) with the Home
# screen's title bar and USB box, and prints the guest's CLOCK_MONOTONIC then. The
# program under test keeps the other virtual CPU.
FRAME_WATCHER = r'''
import fcntl, mmap, os, struct, sys, time
FBIOGET_VSCREENINFO = 0x4600
fd = os.open("/dev/fb0", os.O_RDONLY)
var = bytearray(160)
fcntl.ioctl(fd, FBIOGET_VSCREENINFO, var)
xres, yres, xvirt, yvirt = struct.unpack_from("4I", var, 0)
line = xvirt * 2
fb = mmap.mmap(fd, line * yvirt, mmap.MAP_SHARED, mmap.PROT_READ)
def pixel(x, y):
    return struct.unpack_from("<H", fb, y * line + 2 * x)[0]
print("ready", flush=True)
while True:
    fcntl.ioctl(fd, FBIOGET_VSCREENINFO, var)
    top = struct.unpack_from("I", var, 20)[0]
    if pixel(400, top + 20) == %d and pixel(300, top + 370) == %d:
        print("home %%.3f" %% time.clock_gettime(time.CLOCK_MONOTONIC), flush=True)
        break
    time.sleep(0.005)
''' % (NAVY, NO_USB)


def _sanitized(t):
    with open(t.hmiapp, 'rb') as f:
        data = f.read()
    return b'libasan.so' in data or b'libtsan.so' in data


def _start_seconds(g, pid):
    """The process's start in the guest's CLOCK_MONOTONIC seconds (its start time in
    /proc counts clock ticks since boot)."""
    out = g.check('cat /proc/%d/stat; getconf CLK_TCK' % pid).split('\n')
    fields = out[0].rsplit(')', 1)[1].split()
    return int(fields[19]) / float(out[1].strip())


def _status_kb(g, pid, field):
    for line in g.check('cat /proc/%d/status' % pid).splitlines():
        if line.startswith(field + ':'):
            return int(line.split()[1])
    raise rig.TestFailure('no %s in /proc/%d/status' % (field, pid))


def case_first_home_frame(t):
    g = t.boot(product_id=256)
    watcher_path = '/rig/share/home_watcher.py'
    g.write_file(watcher_path, FRAME_WATCHER)
    watcher = g.spawn(['/usr/bin/python3', watcher_path], name='watcher')
    watcher.wait_log('ready', 120)
    app = g.start_hmiapp()
    watcher.wait_log('home ', 180)
    shown = float(watcher.log().split('home ')[1].split()[0])
    started = _start_seconds(g, app.pid)
    print('RIG figure: start of hmiapp to its first Home frame on the display: %.2f s of rig time'
          % (shown - started))
    t.check(shown > started, 'the Home frame comes after the start')
    g.screenshot('first_home')
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')


def case_memory_after_60s(t):
    g = t.boot(product_id=256)
    # The fake I/O board's readings move the battery and knob gauges off their rest.
    g.start_ioboard(['--app-version', '7', '--adc1', '1206', '--ref1', '1000',
                     '--supply', '1122', '--reference', '4096'])
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    g.wait_for(lambda: g.screen().pixel(400, 20) == rig.rgb565(NAVY), 180, 'Home screen')
    # 60 s of passes: the CAN gauge sweeps its scale and the finger drags the slider
    # along its track.
    end = time.monotonic() + 60
    step = 0
    g.touch_down(583, 427)
    while time.monotonic() < end:
        step += 1
        g.can_send(0x63, struct.pack('<H6x', (step * 700) % 10001))
        g.touch_move(583 + (step * 23) % 140, 427)
        time.sleep(0.5)
    g.touch_up()
    rss = _status_kb(g, app.pid, 'VmRSS')
    hwm = _status_kb(g, app.pid, 'VmHWM')
    print('RIG figure: hmiapp resident memory after 60 s of Home passes: %d kB (peak %d kB; '
          'goal under %d kB)' % (rss, hwm, MEMORY_GOAL_KB))
    g.screenshot('home_after_60s')
    if _sanitized(t):
        print('RIG figure: sanitizer build, the memory goal is not checked')
    else:
        t.check(rss < MEMORY_GOAL_KB, 'resident memory %d kB under %d kB' % (rss, MEMORY_GOAL_KB))
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')


if __name__ == '__main__':
    rig.main({'first_home_frame': case_first_home_frame, 'memory_after_60s': case_memory_after_60s})
