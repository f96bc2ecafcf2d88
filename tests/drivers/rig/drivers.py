#!/usr/bin/env python3
"""The terminal's device drivers on real kernel drivers in the test rig: the frame
buffer's three panned buffers and its clock pacing without vertical sync, the
watchdog, the keys on gpio-sim, the buzzer and backlight LEDs on uleds, and CAN
frames both ways on SJA1000 controllers. The drivers' probe (drivers-probe) runs the
terminal's own driver code in the guest."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'rig'))
import rig  # noqa: E402

RED, GREEN, BLUE, WHITE, BLACK = 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000


def probe(g, *args, name=None, env=None):
    return g.spawn([g.probe('drivers-probe')] + [str(a) for a in args], name=name, env=env)


def values(log):
    return [v for _, v in log]


def case_fb(t):
    """Frames go into buffers 0, 1, 2, 0, ... and each swap shows the frame just drawn;
    without vertical sync the failure is said once and the swaps are paced."""
    g = t.boot(product_id=256)
    # Start from a single-screen mode: the driver must ask for its three buffers.
    g.check('%s mode 800 480 16 480' % g.probe('rig-fb'))
    for frames, colour in ((2, GREEN), (3, BLUE), (4, WHITE), (1, RED)):
        p = probe(g, 'fb', frames, 60000, name='fb%d' % frames)
        p.wait_log('shown', 120)
        img = g.screen('after%d' % frames)
        for x, y in ((0, 0), (400, 240), (799, 479)):
            t.equal(img.pixel(x, y), rig.rgb565(colour), '%d frames: pixel %d,%d' % (frames, x, y))
        p.signal('TERM')
        p.wait(30)
    log = p.log()
    t.check('screen 800 480' in log, log)
    t.equal(log.count('FBIO_WAITFORVSYNC: failed!!'), 1, 'vertical-sync failure said once')
    t.check('FBIOPAN_DISPLAY: failed' not in log, log)
    info = g.check('%s info' % g.probe('rig-fb'))
    t.check('yres_virtual 1440 ' in info + ' ', 'virtual height set by the driver: %r' % info)

    # Paced by the clock: 60 frames at the reported rate take most of their time.
    p = probe(g, 'fb', 61, 0, name='paced')
    t.equal(p.wait(240), 'exit 0', 'paced run (%s)' % p.log())
    m = re.search(r'pacing frames at (\d+) Hz', p.log())
    t.check(m, 'pacing announced: %r' % p.log())
    rate = int(m.group(1))
    took = int(re.search(r'frames 61 in (\d+) ms', p.log()).group(1))
    print('61 frames paced at %d Hz took %d ms' % (rate, took))
    t.check(took >= 0.9 * 60 * 1000 / rate, '61 frames at %d Hz took only %d ms' % (rate, took))
    # Shut down: buffer 0 shown and black.
    img = g.screen('closed')
    t.equal(img.pixel(400, 240), rig.rgb565(BLACK), 'black after lcd_deinit')
    # The backlight went from dark to full: "255", then the level 255.
    t.equal(values(g.led_log('lcdled-pwm'))[:2], [255, 255], 'LCD backlight writes')


def case_fb_refused(t):
    """A frame buffer smaller than the variant's screen is refused with an "LCD: " line."""
    g = t.boot(product_id=256, fb_mode=(640, 480))
    p = probe(g, 'fb', 1, 0)
    t.equal(p.wait(60), 'exit 255', 'refused (%s)' % p.log())
    t.check('LCD: Frame buffer /dev/fb0 offers 640x480' in p.log(), p.log())


def case_watchdog(t):
    """Armed with 3 s and refreshed it holds; the magic close stops it; left running
    without refreshes it fires; "WATCHDOG_OFF" keeps it off."""
    g = t.boot()
    p = probe(g, 'watchdog', 8, 'close', name='close')
    p.wait_log('timeout 3 enabled 1', 60)
    t.equal(p.wait(120), 'exit 0', p.log())
    t.check(not g.watchdog_fired(), 'fired while refreshed')
    time.sleep(6)
    t.check(not g.watchdog_fired(), 'fired after the magic close')

    p = probe(g, 'watchdog', 0, 'close', name='off', env={'WATCHDOG_OFF': ''})
    t.equal(p.wait(60), 'exit 0', p.log())
    t.check('timeout 0 enabled 0' in p.log(), 'WATCHDOG_OFF set to empty text: %r' % p.log())

    p = probe(g, 'watchdog', 1, 'stay', name='stay')
    t.equal(p.wait(60), 'exit 0', p.log())
    t.check(g.watchdog_fired(timeout=30), 'a watchdog left without refreshes did not fire')


def case_keys(t):
    """Keys on gpio-sim lines 68, 69, 71, 99, 70 read as the 5-bit code."""
    g = t.boot()
    p = probe(g, 'keys', 200)
    p.wait_log('keys 0x00', 60)

    def last():
        lines = [ln for ln in p.log().splitlines() if ln.startswith('keys ')]
        return lines[-1] if lines else None

    for press, code in (((1, True),), 'keys 0x01'), (((5, True),), 'keys 0x11'), \
            (((1, False), (5, False), (4, True)), 'keys 0x08'), (((4, False), (3, True)), 'keys 0x04'), \
            (((3, False),), 'keys 0x00'):
        for index, down in press:
            g.key(index, down)
        g.wait_for(lambda: last() == code, 30, code)
    t.equal(values(g.led_log('keyled-pwm')), [255], 'keypad backlight to full once')
    p.signal('TERM')


def case_buzzer(t):
    """The buzzer LED: "0" at init, "127" for a beep, "0" about 100 ms later; muted:
    no tone."""
    g = t.boot()
    p = probe(g, 'buzzer', 100, name='beep')
    t.equal(p.wait(60), 'exit 0', p.log())
    log = g.led_log('buzzer-pwm')
    t.equal(values(log), [0, 127, 0], 'buzzer writes')
    length = log[2][0] - log[1][0]
    print('beep of 100 ms lasted %.3f s' % length)
    t.check(0.08 <= length <= 1.0, 'beep of 100 ms lasted %.3f s' % length)

    p = probe(g, 'buzzer', 100, 'muted', name='muted')
    t.equal(p.wait(60), 'exit 0', p.log())
    t.equal(values(g.led_log('buzzer-pwm')), [0, 127, 0, 0], 'muted beep: only the init write')


def case_can_rx(t):
    """Frames from the bus reach the receive callback with their ids, flags, lengths
    and time stamps; the bit timing is printed; statistics count them."""
    g = t.boot()
    p = probe(g, 'can-rx', 0, 4, 60000)
    p.wait_log('listening', 60)
    log = p.log()
    t.check('Bit-timing for can0:-\n    BR:250000, SP:' in log, log)
    t.check('status 0' in log, 'ERROR-ACTIVE after open: %r' % log)
    g.can_send(0x1FFFFFFF, b'\x01\x02', extended=True)
    g.can_send(0x123, remote=True)
    g.can_send(0x456)
    g.can_send(0x7FF, b'\x11\x22\x33\x44\x55\x66\x77\x88')
    t.equal(p.wait(60), 'exit 0', p.log())
    rx = [ln for ln in p.log().splitlines() if ln.startswith('rx ')]
    t.equal(rx, ['rx port 0 id 1FFFFFFF ext 1 rtr 0 len 2 data 0102 stamped 1',
                 'rx port 0 id 123 ext 0 rtr 1 len 0 data - stamped 1',
                 'rx port 0 id 456 ext 0 rtr 0 len 0 data - stamped 1',
                 'rx port 0 id 7FF ext 0 rtr 0 len 8 data 1122334455667788 stamped 1'], 'received frames')
    t.check('stats 1 rx_packets 4 ' in p.log(), p.log())
    t.check('closed status 4' in p.log(), p.log())


def case_can_tx(t):
    """Frames sent on can1 arrive on the bus; loopback is off; a length of 9 is refused
    and the caller's id bits 29 to 31 never become frame flags."""
    g = t.boot()
    before = len(g.can_frames())
    p = probe(g, 'can-tx', 1, '18FF0010', 1, 0, 8, '0102030405060708', name='ext')
    t.equal(p.wait(60), 'exit 0', p.log())
    t.check('Bit-timing for can1:-\n    BR:250000' in p.log(), p.log())
    t.check('tx 0 callbacks 1' in p.log() and 'received 0' in p.log(), p.log())
    p = probe(g, 'can-tx', 1, '123', 0, 1, 0, '', name='remote')
    t.equal(p.wait(60), 'exit 0', p.log())
    p = probe(g, 'can-tx', 1, 'E0000321', 0, 0, 1, 'AA', name='highbits')
    t.equal(p.wait(60), 'exit 0', p.log())
    p = probe(g, 'can-tx', 1, '124', 0, 0, 9, '0102030405060708', name='nine')
    t.equal(p.wait(60), 'exit 0', p.log())
    t.check('tx -1 callbacks 0' in p.log(), 'length 9 refused: %r' % p.log())
    got = g.can_recv(since=before, count=3, timeout=30)
    t.equal([(f[1], f[2], f[3], f[4]) for f in got],
            [(0x18FF0010, bytes(range(1, 9)), True, False), (0x123, b'', False, True),
             (0x321, b'\xaa', False, False)], 'frames on the bus')
    time.sleep(1)
    t.equal(len(g.can_frames()), before + 3, 'nothing else on the bus')


def case_can_bitrate(t):
    """A new bit rate on an open port stops, reconfigures and reopens it."""
    g = t.boot(can_peer_bitrate=0)
    p = probe(g, 'can-bitrate', 0, 500000)
    t.equal(p.wait(60), 'exit 0', p.log())
    log = p.log()
    first = log.find('Bit-timing for can0:-\n    BR:250000')
    second = log.find('Bit-timing for can0:-\n    BR:500000')
    t.check(0 <= first < second, 'bit timing printed for both rates: %r' % log)
    t.check('open 1 status 0' in log, log)


def touch_env():
    return {'TSLIB_TSDEVICE': rig.TOUCH_DEVICE, 'TSLIB_CONFFILE': '/etc/ts.conf',
            'TSLIB_CALIBFILE': '/app/data/config/pointercal'}


def case_touch_calibration(t):
    """Five touches on the tablet: each point is the median raw position of its touch;
    the fit maps the tablet's 0..32767 onto the screen and its file makes the screen
    calibrated."""
    g = t.boot(product_id=256)
    p = probe(g, 'touch-cal', env=touch_env())
    points = ((50, 50), (760, 50), (760, 440), (50, 440), (400, 240))
    for i, (x, y) in enumerate(points):
        p.wait_log('waiting %d' % i, 60)
        time.sleep(0.5)
        g.tap_taken(x, y, lambda: p.log_contains('point %d raw' % i), 'point %d raw' % i)
    t.equal(p.wait(60), 'exit 0', p.log())
    for i, (x, y) in enumerate(points):
        m = re.search(r'point %d raw (\d+) (\d+)' % i, p.log())
        rx, ry = g.touch_raw(x, y)
        t.check(abs(int(m.group(1)) - rx) <= 64 and abs(int(m.group(2)) - ry) <= 64,
                'point %d: raw %s %s, touched at %d %d' % (i, m.group(1), m.group(2), rx, ry))
    t.check('calibrate 1 calibrated 1' in p.log(), p.log())
    v = [int(n) for n in g.read_file('/app/data/config/pointercal').split()]
    t.equal(len(v), 9, 'nine numbers')
    t.equal(v[6:], [65536, 800, 480], 'a6, width and height')
    # screen x = raw x * 800 / 32768, screen y = raw y * 480 / 32768
    t.check(abs(v[0] - 1600) <= 32 and abs(v[4] - 960) <= 32, 'fit %r' % v)
    t.check(abs(v[1]) <= 32 and abs(v[3]) <= 32, 'no cross terms %r' % v)
    t.check(abs(v[2]) <= 65536 * 2 and abs(v[5]) <= 65536 * 2, 'offsets within 2 pixels %r' % v)


def case_touch_exit(t):
    """SIGTERM while the calibration waits for a touch ends the wait."""
    g = t.boot(product_id=256)
    p = probe(g, 'touch-cal', env=touch_env())
    p.wait_log('waiting 0', 60)
    time.sleep(1)
    p.signal('TERM')
    t.equal(p.wait(30), 'exit 0', p.log())
    t.check('no point 0' in p.log(), p.log())


# Case names are unique across all rig suites: each names its run folder.
CASES = {
    'fb_panning': case_fb,
    'fb_refused': case_fb_refused,
    'watchdog_armed': case_watchdog,
    'keypad': case_keys,
    'buzzer': case_buzzer,
    'can_rx': case_can_rx,
    'can_tx': case_can_tx,
    'can_bitrate': case_can_bitrate,
    'touch_calibration': case_touch_calibration,
    'touch_exit': case_touch_exit,
}

if __name__ == '__main__':
    rig.main(CASES)
