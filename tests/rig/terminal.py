#!/usr/bin/env python3
"""The unmodified terminal program on a real kernel, seen from outside: it pans through
its three frame buffers, keeps the hardware watchdog fed (and lets it fire when a pass
hangs), lights both backlights and beeps on a key press, and leaves the LCD black after
its SIGTERM shutdown."""

import time

import rig

PAN = '/sys/class/graphics/fb0/pan'
WDT_TIMEOUT = '/sys/class/watchdog/watchdog0/timeout'
BLACK = rig.rgb565(0x0000)
YRES = 480  # product 256: 800 x 480


def _pan_y(g):
    """The frame buffer's current vertical pan offset, or None when unreadable."""
    text = g.read_file(PAN)
    if not text:
        return None
    try:
        return int(text.decode().strip().split(',')[1])
    except (IndexError, ValueError):
        return None


def _pan_offsets_seen(g, app, wanted, timeout):
    """Reads the pan offset again and again until every offset in wanted was seen;
    returns the set of offsets seen."""
    seen = set()

    def all_seen():
        y = _pan_y(g)
        if y is not None:
            seen.add(y)
        if app.status() is not None:
            raise rig.TestFailure('hmiapp ended (%s) while panning; output:\n%s'
                                  % (app.status(), app.log()[-3000:]))
        return wanted <= seen
    g.wait_for(all_seen, timeout, 'pan offsets %s (seen %s)' % (sorted(wanted), seen))
    return seen


def _start_running(t, watchdog=False):
    """Boots, starts hmiapp past the version gate and waits until its main loop pans."""
    g = t.boot(product_id=256)
    app = g.start_hmiapp(watchdog=watchdog)
    app.wait_log('RootFS Version: 100', 60)
    _pan_offsets_seen(g, app, {YRES}, 120)
    return g, app


def _shutdown(t, app):
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')
    t.check('Shutdown...' in app.log(), 'shutdown line in %r' % app.log()[-500:])


def case_three_buffers(t):
    g = t.boot(product_id=256)
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    seen = _pan_offsets_seen(g, app, {0, YRES, 2 * YRES}, 120)
    print('pan offsets seen: %s' % sorted(seen))
    t.check(seen <= {0, YRES, 2 * YRES}, 'only the three buffers are shown: %s' % sorted(seen))
    _shutdown(t, app)


def case_watchdog_refreshed(t):
    g, app = _start_running(t, watchdog=True)
    timeout = g.read_file(WDT_TIMEOUT)
    print('%s: %r' % (WDT_TIMEOUT, timeout))
    if timeout is not None:
        t.equal(timeout.decode().strip(), '3', 'watchdog timeout in %s' % WDT_TIMEOUT)
    t.check(not g.watchdog_fired(), 'the watchdog fired during start-up (start-up over 3 s?)')
    # About ten seconds of main-loop passes: every pass refreshes it.
    t.check(not g.watchdog_fired(timeout=10), 'the watchdog fired while hmiapp ran')
    t.check(app.status() is None, 'still running (%s)' % app.status())
    _shutdown(t, app)
    # The shutdown's magic close stops it.
    t.check(not g.watchdog_fired(timeout=8), 'the watchdog fired after the shutdown')


def case_watchdog_stuck_pass(t):
    g, app = _start_running(t, watchdog=True)
    t.check(not g.watchdog_fired(), 'the watchdog fired during start-up (start-up over 3 s?)')
    app.signal('STOP')  # a pass that never ends
    stopped = time.monotonic()
    t.check(g.watchdog_fired(timeout=60), 'no watchdog firing with hmiapp stopped')
    print('watchdog fired %.1f s after SIGSTOP' % (time.monotonic() - stopped))
    app.signal('CONT')
    _shutdown(t, app)


def case_backlights_and_beep(t):
    g, app = _start_running(t)
    for led in ('lcdled-pwm', 'keyled-pwm'):
        values = [v for _, v in g.led_log(led)]
        print('%s writes: %s' % (led, values))
        t.check(255 in values, '255 written to %s at start-up: %s' % (led, values))
    before = len(g.led_log('buzzer-pwm'))
    g.key(1, True)
    time.sleep(0.5)
    g.key(1, False)

    def beep_done():
        writes = g.led_log('buzzer-pwm')[before:]
        values = [v for _, v in writes]
        return 127 in values and 0 in values[values.index(127):]
    g.wait_for(beep_done, 30, 'buzzer-pwm "127" then "0" after a key press (%s)'
               % g.led_log('buzzer-pwm')[before:])
    writes = g.led_log('buzzer-pwm')[before:]
    values = [v for _, v in writes]
    on = values.index(127)
    off = on + values[on:].index(0)
    length = writes[off][0] - writes[on][0]
    print('beep length %.3f s' % length)
    # A 100 ms one-shot of 10 ms ticks: never shorter than 9 ticks; the upper bound
    # only says that the off timer, not the key release, ended it.
    t.check(0.08 <= length < 5.0, 'beep of %.3f s (writes %s)' % (length, writes))
    _shutdown(t, app)


def case_sigterm_order(t):
    g, app = _start_running(t)
    _shutdown(t, app)
    t.equal(_pan_y(g), 0, 'buffer 0 shown after the shutdown')
    img = g.screen('after_shutdown')
    bad = [(x, y) for y in range(0, img.height, 4) for x in range(0, img.width, 4)
           if img.pixel(x, y) != BLACK]
    t.check(not bad, 'the LCD is black after the shutdown: %d of %d sampled pixels not'
            ' black, first %s = %r' % (len(bad), (img.width // 4) * (img.height // 4),
                                       bad[:1], img.pixel(*bad[0]) if bad else None))


if __name__ == '__main__':
    rig.main({
        'three_buffers': case_three_buffers,
        'watchdog_refreshed': case_watchdog_refreshed,
        'watchdog_stuck_pass': case_watchdog_stuck_pass,
        'backlights_and_beep': case_backlights_and_beep,
        'sigterm_order': case_sigterm_order,
    })
