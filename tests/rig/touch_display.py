#!/usr/bin/env python3
"""The terminal program's touch and display on a real kernel: taps shorter than one
main-loop pass still click buttons, once; a pen-up glitch under a held finger is no
click, wherever the passes fall, and taps 40 ms apart click once each; the slider's
knob follows a drag at once, with no step of it shown late; a calibration file without
a usable fit, or a FIFO in its place, brings the calibration screen; a watchdog that
cannot be switched off survives the wait for a calibration touch; a calibration saved
through a link from a read-only folder lands in its target; the 320 x 240 variant (no
identity record) on an 800 x 480 frame buffer shows the same picture as on its own
panel, at the top left, and a 1024 x 768 frame buffer that cannot hold three screens is
refused with an "LCD: " line.

Samples meant to be read at one pass are sent while the program is stopped (SIGSTOP):
the kernel keeps them, and the first pass after SIGCONT reads them all, however busy
the host is. Samples meant to come at given times (pen-up glitches of a few ms, taps
40 ms apart) come from the rig's timed sender, a uinput touch screen in the guest;
what the kernel stamped on them, the times the program judges by, is read back and
decides what to expect."""

import os
import shlex
import time

import rig

NAVY = rig.rgb565(0x198C)      # the title bar of both backgrounds
NO_USB = rig.rgb565(0xD678)    # the USB box without a stick
BLACK = rig.rgb565(0x0000)
TOGGLE_ON = rig.rgb565(0x1CA7)  # the green half of the Settings screen's "On" toggle
TOGGLE_OFF = rig.rgb565(0x9145)  # the red half of its "Off" toggle
KEYPAD_W, KEYPAD_H = 320, 240


def _home_shown(img):
    return img.pixel(400, 20) == NAVY and img.pixel(300, 370) == NO_USB


def _settings_shown(img):
    return img.pixel(400, 20) == NAVY and img.pixel(300, 370) != NO_USB


def _stop(t, app):
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')


def case_short_taps(t):
    g = t.boot(product_id=256)
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    g.wait_for(lambda: _home_shown(g.screen()), 120, 'Home screen')
    time.sleep(3)
    # A tap of 20 ms on the Home screen's Settings button.
    g.touch(250, 52, hold=0.02)
    g.wait_for(lambda: _settings_shown(g.screen()), 60, 'Settings screen after a 20 ms tap')
    # The rig's idle pass lasts about one 60 Hz frame, so taps made of a press and a
    # release sent back to back are the ones shorter than a pass: both are read at one
    # pass. Back to Home and to Settings again, three times.
    for i in range(3):
        time.sleep(1)
        g.touch(235, 52, hold=0)
        g.wait_for(lambda: _home_shown(g.screen()), 60, 'Home after quick tap %d on the back button' % i)
        time.sleep(1)
        g.touch(250, 52, hold=0)
        g.wait_for(lambda: _settings_shown(g.screen()), 60, 'Settings after quick tap %d' % i)
    g.screenshot('settings')
    _stop(t, app)


SETTINGS_BUTTON = (250, 52)   # Home's Settings button; Settings' back button is there too
CROSS_0 = (50, 50)            # the centre of the calibration screen's first cross


def _bright(p):
    return min(p) >= 200  # the white centre of the calibration cross


def _first_cross_shown(img):
    # The calibration screen has no title bar; its first cross is white in the middle.
    return img.pixel(400, 20) != NAVY and _bright(img.pixel(*CROSS_0))


def _frozen(app, g, send):
    """Runs send() while the program is stopped: what it sends is read at one pass."""
    app.signal('STOP')
    # Stopped for sure before anything is sent.
    g.check('for i in $(seq 500); do grep -q "^State:.*T" /proc/%d/status && exit 0; sleep 0.01; done; exit 1'
            % app.pid)
    try:
        send()
    finally:
        app.signal('CONT')


def _stays(t, g, shown, seconds, what):
    """Fails unless every screenshot for some seconds satisfies shown."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        t.check(shown(g.screen()), what)
        time.sleep(0.25)


def _settled(g, judge, what, quiet=3, timeout=60):
    """judge() of the screen once every screenshot for some quiet seconds agreed on it:
    the state that the touches sent have left, whenever their passes fall."""
    end = time.monotonic() + timeout
    last, since = None, time.monotonic()
    while time.monotonic() < end:
        now = judge(g.screen())
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return now
        time.sleep(0.2)
    raise rig.TestFailure('%s did not settle within %d s' % (what, timeout))


def _home_started(t):
    g = t.boot(product_id=256)
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    g.wait_for(lambda: _home_shown(g.screen()), 120, 'Home screen')
    time.sleep(3)
    return g, app


def case_held_glitch(t):
    g, app = _home_started(t)
    x, y = SETTINGS_BUTTON
    g.touch_down(x, y)
    time.sleep(1)
    # A pen-up glitch under the finger: a release and a press read at one pass.
    _frozen(app, g, lambda: (g.touch_up(), g.touch_down(x, y)))
    _stays(t, g, _home_shown, 3, 'Home while the finger is still down on the Settings button')
    # The finger lifts: that is the click.
    g.touch_up()
    g.wait_for(lambda: _settings_shown(g.screen()), 60, 'Settings screen after the finger lifted')
    _stays(t, g, _settings_shown, 3, 'Settings stays: one click')
    _stop(t, app)


def case_taps_at_once(t):
    # Taps on the spot of Home's Settings button and Settings' back button: each click
    # changes the screen, so the screen shown tells an odd from an even count of clicks.
    g, app = _home_started(t)
    x, y = SETTINGS_BUTTON
    screens = [(_settings_shown, 'Settings'), (_home_shown, 'Home')]
    for i, taps in enumerate((1, 10, 5)):
        shown, name = screens[i % 2]

        def send():
            for _ in range(taps):
                g.touch_down(x, y)
                g.touch_up()
        _frozen(app, g, send)
        g.wait_for(lambda: shown(g.screen()), 60, '%s after %d taps read at one pass' % (name, taps))
        _stays(t, g, shown, 3, '%s stays after %d taps read at one pass: one click' % (name, taps))
        t.check(app.status() is None, 'still running: %s' % app.log()[-2000:])
    g.screenshot('after_taps')
    _stop(t, app)


TOUCHPAD = '/dev/input/rigtouchpad'
TOUCHPAD_SCRIPT = '/run/rigtouchpad'
SHORTEST_RELEASE_MS = 30      # a shorter release is a pen-up glitch, no release
BEEP_TOGGLE = (60, 297)       # the middle of the Settings screen's beep toggle


def _touchpad_home(t):
    """The program on the Home screen, reading the timed sender's touch screen."""
    g = t.boot(product_id=256)
    pad = g.spawn([g.probe('rig-touchpad'), TOUCHPAD, TOUCHPAD_SCRIPT], name='touchpad')
    pad.wait_log('ready', 60)
    app = g.start_hmiapp(env={'TSLIB_TSDEVICE': TOUCHPAD})
    app.wait_log('RootFS Version: 100', 60)
    g.wait_for(lambda: _home_shown(g.screen()), 120, 'Home screen')
    time.sleep(3)
    return g, app, pad


def _reports(pad):
    return [line for line in pad.log().splitlines() if line.startswith('done ')]


def _play(g, pad, steps):
    """Plays the steps on the timed sender; the releases (up to the next press) and the
    holds as the kernel timed them, in ms, the first release counted from the last
    script's lift."""
    before = len(_reports(pad))
    g.check("printf '%%s\\n' %s > %s" % (' '.join(shlex.quote(s) for s in steps), TOUCHPAD_SCRIPT))
    g.wait_for(lambda: len(_reports(pad)) > before, 120, 'the timed sender playing its script')
    words = _reports(pad)[before].split()

    def ms(word):
        return [] if word == '-' else [float(v) for v in word.split(',')]
    return ms(words[3]), ms(words[5])


def _beeps(g):
    return len([v for _, v in g.led_log('buzzer-pwm') if v])


def case_glitches_while_held(t):
    # A finger held on Home's Settings button, 40 pen-up glitches under it: the release
    # and the next press a few ms apart, 130 to 200 ms between glitches, so the passes'
    # edges fall inside some of them. Each click beeps.
    g, app, pad = _touchpad_home(t)
    x, y = g.touch_raw(*SETTINGS_BUTTON)
    beeps = _beeps(g)
    _play(g, pad, ['down %d %d' % (x, y)])
    time.sleep(1)
    steps = []
    for i in range(40):
        steps += ['wait %d' % (130 + (i * 29) % 71), 'up', 'wait %d' % (2 + i % 7), 'down %d %d' % (x, y)]
    releases, _ = _play(g, pad, steps)
    t.equal(len(releases), 40, 'glitches sent')
    print('the glitches as the kernel timed them: %.2f to %.2f ms' % (min(releases), max(releases)))
    # A loaded host can stretch a glitch; one of 30 ms or more is a real release.
    real = [r for r in releases if r >= SHORTEST_RELEASE_MS]
    time.sleep(2)
    t.equal(_beeps(g) - beeps, len(real), 'clicks while the finger was held, with releases %r' % releases)
    shown, name = (_home_shown, 'Home') if len(real) % 2 == 0 else (_settings_shown, 'Settings')
    _stays(t, g, shown, 2, '%s while the finger is still down' % name)
    _play(g, pad, ['up'])
    shown, name = (_settings_shown, 'Settings') if len(real) % 2 == 0 else (_home_shown, 'Home')
    g.wait_for(lambda: shown(g.screen()), 60, '%s after the finger lifted' % name)
    _stays(t, g, shown, 3, '%s stays: one click at the lift' % name)
    t.equal(_beeps(g) - beeps, len(real) + 1, 'clicks after the lift')
    _stop(t, app)


def _toggle(img):
    """The beep toggle shown: 'On', 'Off', or None on another screen."""
    if not _settings_shown(img):
        return None
    return 'On' if img.pixel(30, 285) == TOGGLE_ON else 'Off' if img.pixel(85, 285) == TOGGLE_OFF else None


def case_close_taps(t):
    # Taps on the Settings screen's beep toggle, 40 ms from a lift to the next press:
    # each is a tap of its own and flips the toggle, however the passes fall; the toggle
    # shown tells an odd from an even count.
    g, app, pad = _touchpad_home(t)
    _play(g, pad, ['down %d %d' % g.touch_raw(*SETTINGS_BUTTON), 'wait 200', 'up'])
    g.wait_for(lambda: _settings_shown(g.screen()), 60, 'Settings screen')
    t.equal(_settled(g, _toggle, 'the beep toggle'), 'On', 'the beep toggle at first')
    x, y = g.touch_raw(*BEEP_TOGGLE)
    on = True
    for taps in (1, 2, 2, 2, 2, 3, 2):
        steps = []
        for i in range(taps):
            steps += (['wait 40'] if i else []) + ['down %d %d' % (x, y), 'wait 5', 'up']
        releases, _ = _play(g, pad, steps)
        t.check(all(r >= SHORTEST_RELEASE_MS for r in releases[1:]),
                'releases between the taps as the kernel timed them: %r' % releases[1:])
        on = on != (taps % 2 == 1)
        t.equal(_settled(g, _toggle, 'the toggle after %d taps' % taps), 'On' if on else 'Off',
                'the toggle after %d taps 40 ms apart (one flip each)' % taps)
    _stop(t, app)


SLIDER_Y = 427                 # the middle row of the Home screen's touch slider track
SLIDER_START, SLIDER_END = 600, 720
DRAG_STEPS = 10


def _knob_centre(img):
    """The x of the slider knob's middle, from its red span over the middle rows of the
    track (the track itself is grey and blue); None without one knob-wide span."""
    columns = set()
    for y in range(SLIDER_Y - 12, SLIDER_Y + 13):
        for x in range(555, 750):
            r, g, b = img.pixel(x, y)
            if r >= 150 and r - g >= 60 and r - b >= 60:
                columns.add(x)
    if not columns:
        return None
    left, right = min(columns), max(columns)
    if not 20 <= right - left <= 34 or len(columns) != right - left + 1:
        return None
    return (left + right) / 2


def _knob_under(x):
    # The knob is drawn centred on the finger: from 17 pixels left of it, 33 wide.
    return x - 1


def _runs(seen):
    """'a x3, b x1, ...' for a list of positions."""
    runs = []
    for s in seen:
        if runs and runs[-1][0] == s:
            runs[-1][1] += 1
        else:
            runs.append([s, 1])
    return ', '.join('%s x%d' % (s, n) for s, n in runs)


def case_drag_follows(t):
    g, app = _home_started(t)
    start, end = _knob_under(SLIDER_START), _knob_under(SLIDER_END)

    def where(path):
        c = _knob_centre(rig.read_png(path))
        if c is not None and abs(c - start) <= 3:
            return 'start'
        if c is not None and abs(c - end) <= 3:
            return 'end'
        return c

    g.touch_down(SLIDER_START, SLIDER_Y)
    g.wait_for(lambda: where(g.screenshot()) == 'start', 60, 'knob under the finger at %d' % SLIDER_START)

    # A fast drag read at one pass, as from a controller that reports a pen-up sample
    # between the finger's steps; the finger stays down at its end.
    def drag():
        for i in range(1, DRAG_STEPS + 1):
            g.touch_up()
            g.touch_down(SLIDER_START + (SLIDER_END - SLIDER_START) * i // DRAG_STEPS, SLIDER_Y)
    _frozen(app, g, drag)
    # Every frame shows the knob where the finger was or where it is now: a step of the
    # drag shown later on its own would be the slider lagging behind the finger.
    shots = []
    begin = time.monotonic()
    while time.monotonic() - begin < 1.5:
        shots.append(g.screenshot())
    taken = time.monotonic() - begin
    seen = [where(p) for p in shots]
    deadline = time.monotonic() + 60
    while seen[-1] != 'end' and time.monotonic() < deadline:
        shots.append(g.screenshot())
        seen.append(where(shots[-1]))
    g.touch_up()
    runs = _runs(seen)
    print('the knob after the drag, in %d screenshots over %.1f s: %s' % (len(shots), taken, runs))
    stale = [i for i, s in enumerate(seen) if s not in ('start', 'end')]
    t.check(not stale, 'the knob between start (%d) and end (%d) in %d of %d screenshots, first in %s: %s'
            % (start, end, len(stale), len(shots), os.path.basename(shots[stale[0]]) if stale else '', runs))
    t.equal(seen[-1], 'end', 'the knob at the end of the drag')
    _stop(t, app)


def case_unusable_calibration_file(t):
    g = t.boot(product_id=256, pointercal=False)
    for text in ('1600 0 0 0 960 0 0 800 480', '', 'garbage not numbers'):
        g.write_file('/etc/pointercal', text)
        app = g.start_hmiapp(name='hmiapp%d' % len(text))
        app.wait_log('RootFS Version: 100', 60)
        try:
            g.wait_for(lambda: _first_cross_shown(g.screen()), 120, 'first cross')
        except rig.TestFailure:
            g.touch(CROSS_0[0], CROSS_0[1], hold=0.3)
            time.sleep(3)
            raise rig.TestFailure('no calibration screen with the file %r; after a touch the program is %s:\n%s'
                                  % (text, app.status() or 'running', app.log()[-2000:]))
        app.wait_log('Touch: calibration file /etc/pointercal is not usable; calibrating', 10)
        g.tap_taken(CROSS_0[0], CROSS_0[1], lambda: app.log_contains('Took '), 'point 0 taken')
        t.check(app.log().count('is not usable') == 1, 'said once:\n' + app.log()[-2000:])
        t.check(app.status() is None, 'running after a touch with %r: %s' % (text, app.log()[-2000:]))
        _stop(t, app)


def case_calibration_file_fifo(t):
    # A FIFO at the calibration path: tslib's linear module must not wait in its open
    # (the program would hang at start); the path holds no calibration, so the screen
    # calibrates, and the fit is saved in its place.
    g = t.boot(product_id=256, pointercal=False)
    g.check('mkfifo /app/data/pointercal')
    app = g.start_hmiapp(calibfile='/app/data/pointercal')
    app.wait_log('RootFS Version: 100', 60)
    g.wait_for(lambda: _first_cross_shown(g.screen()), 120, 'first cross')
    app.wait_log('Touch: calibration file /app/data/pointercal is not usable; calibrating', 10)
    _calibrate(g, app)
    g.check('test -f /app/data/pointercal')
    t.check(app.log().count('is not usable') == 1, 'said once:\n' + app.log()[-2000:])
    # The first tap after the calibration clicks, with the new fit.
    time.sleep(3)
    g.touch(*SETTINGS_BUTTON)
    g.wait_for(lambda: _settings_shown(g.screen()), 60, 'Settings screen by the first tap after the calibration')
    _stop(t, app)


def case_calibration_watchdog_nowayout(t):
    g = t.boot(product_id=256, pointercal=False)
    # The watchdog driver as embedded kernels often load it: it cannot stop its card
    # (the parameter is not shown in sysfs; the program's refusal line tells it).
    g.check('rmmod i6300esb && insmod /rig/modules/i6300esb.ko nowayout=1')
    app = g.start_hmiapp(watchdog=True)
    app.wait_log('Watchdog: the driver refused to disable the card', 60)
    g.wait_for(lambda: _first_cross_shown(g.screen()), 120, 'first cross')
    t.check(not g.watchdog_fired(30), 'the watchdog fired during the wait for a touch')
    t.check(app.status() is None, 'still waiting: %s' % app.log()[-2000:])
    t.check(app.log().count('refused to disable') == 1, 'refusal said once:\n' + app.log()[-2000:])
    # A touch is still taken, and the next point waited for as well.
    g.tap_taken(CROSS_0[0], CROSS_0[1], lambda: app.log_contains('Took '), 'point 0 taken')
    t.check(not g.watchdog_fired(10), 'the watchdog fired after the first point')
    _stop(t, app)


CROSSES = ((50, 50), (760, 50), (760, 440), (50, 440), (400, 240))


def _calibrate(g, app):
    """Touches the five crosses as they come; then Home is shown."""
    for i, (x, y) in enumerate(CROSSES):
        g.wait_for(lambda: _bright(g.screen().pixel(x, y)), 120, 'cross %d at %d, %d' % (i, x, y))
        g.tap_taken(x, y, lambda: app.log().count('Took ') > i, 'point %d taken' % i)
    g.wait_for(lambda: _home_shown(g.screen()), 120, 'Home screen after the calibration')


def case_calibration_saved_through_link(t):
    # The calibration path is a link in a read-only folder to a writable place, where
    # no file is yet: the screen calibrates.
    g = t.boot(product_id=256, pointercal=False)
    g.check('mkdir -p /ro && mount -t tmpfs tmpfs /ro && ln -s /app/data/pointercal /ro/pointercal && '
            'mount -o remount,ro /ro')
    app = g.start_hmiapp(calibfile='/ro/pointercal')
    app.wait_log('RootFS Version: 100', 60)
    _calibrate(g, app)
    t.check('Could not' not in app.log(), 'the calibration was saved:\n' + app.log()[-2000:])
    g.check('test -L /ro/pointercal')
    saved = (g.read_file('/app/data/pointercal') or b'').decode().split()
    t.check(len(saved) == 9 and saved[6] == '65536' and saved[7:] == ['800', '480'],
            'the new fit in the link\'s target: %r' % saved)
    t.check(not g.run('ls /app/data | grep -q tmp')[0] == 0, 'no temporary file left')
    # The next start takes the saved fit: Home at once, and the touch clicks where drawn.
    _stop(t, app)
    app = g.start_hmiapp(calibfile='/ro/pointercal', name='again')
    g.wait_for(lambda: _home_shown(g.screen()), 120, 'Home screen at the next start')
    time.sleep(3)
    g.touch(*SETTINGS_BUTTON)
    g.wait_for(lambda: _settings_shown(g.screen()), 60, 'Settings screen by touch')
    _stop(t, app)


def _picture(img, width, height):
    return [img.pixel(x, y) for y in range(height) for x in range(width)]


def _steady_picture(g, width, height, timeout, what):
    """The top left width x height of the screen once two screenshots a second apart
    agree (the start-up passes are over)."""
    last = [None]

    def steady():
        now = _picture(g.screen(), width, height)
        same = now == last[0] and any(p != BLACK for p in now)
        last[0] = now
        if not same:
            time.sleep(1)
        return same
    g.wait_for(steady, timeout, what)
    return last[0]


def case_keypad_variant_wide_panel(t):
    # The 320 x 240 variant on its own panel: the picture to expect.
    ref = t.boot(identity=False, fb_mode=(KEYPAD_W, KEYPAD_H), name='own_panel')
    app = ref.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    want = _steady_picture(ref, KEYPAD_W, KEYPAD_H, 180, 'steady picture on the 320 x 240 panel')
    ref.screenshot('own_panel')
    _stop(t, app)

    # No identity record on an 800 x 480 board: the same variant on the wider panel.
    g = t.boot(identity=False, fb_mode=(800, 480), name='wide_panel')
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    got = _steady_picture(g, KEYPAD_W, KEYPAD_H, 180, 'steady picture on the 800 x 480 panel')
    img = g.screen('wide_panel')
    wrong = [i for i in range(len(want)) if got[i] != want[i]]
    t.check(not wrong, '%d of %d pixels differ from the picture on its own panel, first at %d,%d: %r, want %r'
            % (len(wrong), len(want), wrong[0] % KEYPAD_W if wrong else 0, wrong[0] // KEYPAD_W if wrong else 0,
               got[wrong[0]] if wrong else None, want[wrong[0]] if wrong else None))
    for x, y in ((KEYPAD_W, 0), (799, 0), (0, KEYPAD_H), (400, 300), (799, 479)):
        t.equal(img.pixel(x, y), BLACK, 'outside the picture at %d,%d' % (x, y))
    _stop(t, app)


def case_larger_panel(t):
    g = t.boot(product_id=256, fb_mode=(1024, 768))
    # Three 1024 x 768 screens at 16 bits need 4.5 MB, more than the rig's frame buffer
    # has: the panel offers one screen, and the program cannot get its three buffers.
    g.check('%s mode 1024 768 16 768' % g.probe('rig-fb'))
    app = g.start_hmiapp()
    t.equal(app.wait(120), 'exit 255', 'refused (%s)' % app.log()[-2000:])
    t.check('LCD: Frame buffer /dev/fb0 offers 1024x768' in app.log(), app.log()[-2000:])


if __name__ == '__main__':
    rig.main({'short_taps': case_short_taps, 'held_glitch': case_held_glitch, 'taps_at_once': case_taps_at_once,
              'glitches_while_held': case_glitches_while_held, 'close_taps': case_close_taps,
              'drag_follows': case_drag_follows,
              'calibration_file_fifo': case_calibration_file_fifo,
              'unusable_calibration_file': case_unusable_calibration_file,
              'calibration_watchdog_nowayout': case_calibration_watchdog_nowayout,
              'calibration_saved_through_link': case_calibration_saved_through_link,
              'keypad_variant_wide_panel': case_keypad_variant_wide_panel, 'larger_panel': case_larger_panel})
