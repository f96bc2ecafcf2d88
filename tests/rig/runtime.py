#!/usr/bin/env python3
"""The terminal program's process spine on a real kernel: the version gate's red and
white warning screen drawn straight into /dev/fb0 and its SIGTERM shutdown, an outside
event (SIGUSR1) reaching a main-loop pass, and the SIGTERM shutdown of the main loop."""

import rig

RED = rig.rgb565(0xF800)
WHITE = rig.rgb565(0xFFFF)


def _colour_seen(g, colour, timeout):
    """Waits until the screen's corners and centre all show one colour."""
    def shows():
        img = g.screen()
        points = [(0, 0), (img.width - 1, 0), (img.width // 2, img.height // 2),
                  (0, img.height - 1), (img.width - 1, img.height - 1)]
        return all(img.pixel(x, y) == colour for x, y in points)
    g.wait_for(shows, timeout, 'the whole screen %r' % (colour,))


def case_warning_screen(t):
    # Kernel 101 (stand-in) but root file system 99: the gate fails.
    g = t.boot(product_id=256, rootfs_version='99')
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 99', 60)
    t.check('Kernel Version: 101\n' in app.log(), 'banner: %r' % app.log())
    _colour_seen(g, RED, 60)
    _colour_seen(g, WHITE, 30)
    _colour_seen(g, RED, 30)
    t.check(app.status() is None, 'the warning screen keeps running (%s)' % app.status())
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')
    t.check('Shutdown...' in app.log(), 'shutdown line in %r' % app.log()[-500:])


def case_outside_event(t):
    g = t.boot(product_id=256)
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    g.wait_for(lambda: app.status() is None, 5, 'hmiapp running')
    # The eject confirmation of the system's scripts: read and deleted by the main loop.
    g.write_file('/app/event/app_command', b'USBSTICK_EJECTREADY')
    app.signal('USR1')
    g.wait_for(lambda: g.read_file('/app/event/app_command') is None, 60,
               'app_command taken by a main-loop pass after SIGUSR1')
    t.check(app.status() is None, 'still running (%s)' % app.status())
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')
    t.check('Shutdown...' in app.log(), 'shutdown line in %r' % app.log()[-500:])


if __name__ == '__main__':
    rig.main({'warning_screen': case_warning_screen, 'outside_event': case_outside_event})
