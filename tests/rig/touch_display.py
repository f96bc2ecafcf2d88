#!/usr/bin/env python3
"""The terminal program's touch and display on a real kernel: taps shorter than one
main-loop pass still click buttons, the 320 x 240 variant (no identity record) on an
800 x 480 frame buffer shows the same picture as on its own panel, at the top left,
and a 1024 x 768 frame buffer that cannot hold three screens is refused with an
"LCD: " line."""

import time

import rig

NAVY = rig.rgb565(0x198C)      # the title bar of both backgrounds
NO_USB = rig.rgb565(0xD678)    # the USB box without a stick
BLACK = rig.rgb565(0x0000)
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
    rig.main({'short_taps': case_short_taps, 'keypad_variant_wide_panel': case_keypad_variant_wide_panel,
              'larger_panel': case_larger_panel})
