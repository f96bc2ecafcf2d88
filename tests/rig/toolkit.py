#!/usr/bin/env python3
"""Rig suite of the toolkit's screens in the real terminal program: the touch
calibration screen on a file system where the calibration file cannot be written.
The user touches the five crosses; the screen says the calibration was not saved,
returns to Home, and the touch screen works with the new fit for the rest of the run."""
import rig

NAVY = rig.rgb565(0x198C)       # the title bar of both backgrounds
NO_USB = rig.rgb565(0xD678)     # the USB box without a stick
POINTS = ((50, 50), (760, 50), (760, 440), (50, 440), (400, 240))


def _bright(p):
    return min(p) >= 200  # the white centre of the calibration cross


def _home_shown(img):
    return img.pixel(400, 20) == NAVY and img.pixel(300, 370) == NO_USB


def _settings_shown(img):
    return img.pixel(400, 20) == NAVY and img.pixel(300, 370) != NO_USB


def case_calibration_not_saved(t):
    # No calibration file, and its folder is a read-only file system.
    g = t.boot(product_id=256, pointercal=False)
    g.check('mkdir -p /ro && mount -t tmpfs -o ro tmpfs /ro')
    app = g.start_hmiapp(calibfile='/ro/pointercal')
    app.wait_log('RootFS Version: 100', 60)
    for i, (x, y) in enumerate(POINTS):
        # The cross of this point is shown (its centre is white): touch it.
        g.wait_for(lambda: _bright(g.screen().pixel(x, y)), 120, 'cross %d at %d, %d' % (i, x, y))
        g.tap_taken(x, y, lambda: app.log().count('Took ') > i, 'point %d taken' % i)
    app.wait_log('Could not calibrate, no calibration file', 60)
    g.screenshot('not_saved')
    # Not the rejected fit's endless five points: Home follows after the notice.
    g.wait_for(lambda: _home_shown(g.screen()), 120, 'Home screen after the notice')
    t.check(app.log().count('Took ') == 5, 'five points, no second calibration:\n' + app.log())
    t.equal(g.read_file('/ro/pointercal'), None, 'no calibration file')
    # The fit is in use: the Settings button on Home reacts where it is drawn.
    g.touch(250, 52)
    g.wait_for(lambda: _settings_shown(g.screen()), 60, 'Settings screen by touch')
    g.screenshot('settings')
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')


if __name__ == '__main__':
    rig.main({'calibration_not_saved': case_calibration_not_saved})
