#!/usr/bin/env python3
"""Rig suite of the files that come from the system around the terminal program: a FIFO in
place of "/media/usbinfo.txt" (the 10 ms task polls it, so message 0x64 must keep its
period), a FIFO in place of "/app/event/app_command" (read by the main loop after SIGUSR1,
so the screen must keep following CAN), and stick names that would keep the Home screen's
USB box at "inserted" ("." and a link out of "/media") beside a real stick. FIFOs where
start-up reads its files: at "/etc/VERSION" (start-up goes on to the warning screen, and
SIGTERM ends it) and at the EEPROM image (start-up goes on while the watchdog is armed).
Whatever is at the calibration file's temporary name when a calibration by touch ends (a
FIFO, a link to another file): the save replaces it, the screen goes on to Home, the
other file stays as it was."""
import struct
import time

import rig
from app import _home_shown, _red_on_ray, _start, _stop, _wait_screen

RED = rig.rgb565(0xF800)
WHITE = rig.rgb565(0xFFFF)
EEPROM_FILE = '/app/data/config/hmiapp-eeprom.dat'

CALIBFILE = '/etc/pointercal'
CROSSES = ((50, 50), (760, 50), (760, 440), (50, 440), (400, 240))  # the calibration screen's five
USB_IN = rig.rgb565(0xBEF8)  # the USB box with a stick
NO_USB = rig.rgb565(0xD678)  # and without


def _usb_box(g):
    return g.screen().pixel(300, 370)


def _message_64_period_ms(g, count=300):
    since = len(g.can_frames())
    frames = g.can_recv(0x64, timeout=60, since=since, count=count)
    return 1000.0 * (frames[-1][0] - frames[0][0]) / (len(frames) - 1)


def case_usbinfo_fifo(t):
    g, app = _start(t)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    t.check(8.0 <= _message_64_period_ms(g) <= 13.0, 'message 0x64 every 10 ms before the FIFO')
    g.check('mkfifo /media/usbinfo.txt')
    time.sleep(2)  # about 200 queries of the stick state meet the FIFO
    mean_ms = _message_64_period_ms(g)
    t.check(8.0 <= mean_ms <= 13.0, 'message 0x64 with a FIFO at usbinfo.txt: mean interval %.2f ms' % mean_ms)
    t.equal(g.run('test -p /media/usbinfo.txt')[0], 0, 'the FIFO is left alone')
    t.equal(_usb_box(g), NO_USB, 'no stick taken from a FIFO')
    _stop(t, app)


def case_app_command_fifo(t):
    g, app = _start(t)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    g.check('mkfifo /app/event/app_command')
    app.signal('USR1')
    time.sleep(2)  # the next main-loop passes read the command file
    # The main loop still runs: it draws the CAN needle that message 0x63 moves.
    g.can_send(0x63, struct.pack('<H6x', 5000))  # 50.00
    _wait_screen(g, lambda img: _red_on_ray(img, 470, 175, 0, 15, 35) > 8, 60,
                 'CAN needle at 50 after SIGUSR1 with a FIFO at app_command')
    t.equal(g.run('test -p /app/event/app_command')[0], 0, 'the FIFO is left alone')
    _stop(t, app)


def _announce(g, line):
    # Written aside and renamed in: the program may take the file at any moment.
    g.write_file('/media/.usbinfo.new', line)
    g.check('mv /media/.usbinfo.new /media/usbinfo.txt')
    g.wait_for(lambda: g.run('test -e /media/usbinfo.txt')[0] != 0, 60, 'usbinfo.txt %r consumed' % line)


def case_stick_names(t):
    g, app = _start(t)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    # "." names /media itself, which never goes away; a link out of /media is no stick
    # folder. Neither may show a stick.
    g.check('mkdir -p /app/data/private && ln -s /app/data/private /media/outside')
    for line in ('.\n', 'outside\n'):
        _announce(g, line)
        time.sleep(5)  # hundreds of 10 ms passes and several frames
        t.equal(_usb_box(g), NO_USB, 'USB box after the announcement %r' % line)
    # A real stick folder shows, and goes when its folder goes.
    g.check('mkdir /media/sda1')
    _announce(g, 'sda1\n')
    _wait_screen(g, lambda img: img.pixel(300, 370) == USB_IN, 60, 'USB box with the stick sda1')
    g.check('rmdir /media/sda1')
    _wait_screen(g, lambda img: img.pixel(300, 370) == NO_USB, 60, 'USB box once sda1 is gone')
    _stop(t, app)


def case_version_fifo(t):
    # No version to read: the root file system counts as version 0, the warning screen.
    g = t.boot(product_id=256, rootfs_version=None)
    g.check('mkfifo /etc/VERSION')
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 0\n', 60)
    t.equal(app.log().count('/etc/VERSION is not a regular file'), 1, 'said once: %r' % app.log()[-2000:])
    _wait_screen(g, lambda img: img.pixel(400, 240) in (RED, WHITE), 60, 'the warning screen')
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM (%s)' % app.log()[-2000:])
    t.equal(g.run('test -p /etc/VERSION')[0], 0, 'the FIFO is left alone')


def case_eeprom_fifo(t):
    g = t.boot(product_id=256)
    g.check('mkfifo %s' % EEPROM_FILE)
    # The watchdog is armed before the image is loaded: a start-up that waits there
    # resets the board.
    app = g.start_hmiapp(watchdog=True)
    app.wait_log('RootFS Version: 100', 60)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    t.check(not g.watchdog_fired(), 'the watchdog fired during start-up')
    t.equal(app.log().count('%s is not a regular file' % EEPROM_FILE), 1, 'said once: %r' % app.log()[-2000:])
    t.check(not g.watchdog_fired(timeout=5), 'the watchdog fired while hmiapp ran')
    t.equal(g.run('test -p %s' % EEPROM_FILE)[0], 0, 'the FIFO is left alone (nothing was saved)')
    _stop(t, app)


def _calibration_with_tmp(t, make_tmp):
    g = t.boot(product_id=256, pointercal=False)
    g.check('echo kept > /app/data/other && ' + make_tmp % (CALIBFILE + '.tmp'))
    app = g.start_hmiapp(calibfile=CALIBFILE)
    app.wait_log('RootFS Version: 100', 60)
    for i, (x, y) in enumerate(CROSSES):
        g.wait_for(lambda: min(g.screen().pixel(x, y)) >= 200, 120, 'cross %d at %d, %d' % (i, x, y))
        g.tap_taken(x, y, lambda: app.log().count('Took ') > i, 'point %d taken' % i)
    # The save runs on the main thread: while it waited, nothing would be drawn.
    g.wait_for(lambda: _home_shown(g.screen()), 120,
               'Home screen after the calibration (%s)' % (app.log()[-1000:]))
    t.check('Could not' not in app.log(), 'the calibration was saved:\n' + app.log()[-2000:])
    t.equal(g.run('test -f %s && ! test -L %s' % (CALIBFILE, CALIBFILE))[0], 0, 'a file of its own')
    saved = (g.read_file(CALIBFILE) or b'').decode().split()
    t.check(len(saved) == 9 and saved[6] == '65536' and saved[7:] == ['800', '480'], 'the new fit: %r' % saved)
    t.equal(g.run('test -e %s.tmp || test -L %s.tmp' % (CALIBFILE, CALIBFILE))[0], 1, 'nothing left at .tmp')
    t.equal(g.read_file('/app/data/other'), b'kept\n', 'the other file')
    _stop(t, app)


def case_calibration_tmp_fifo(t):
    _calibration_with_tmp(t, 'mkfifo %s')


def case_calibration_tmp_link(t):
    _calibration_with_tmp(t, 'ln -s /app/data/other %s')


if __name__ == '__main__':
    rig.main({'calibration_tmp_fifo': case_calibration_tmp_fifo,
              'calibration_tmp_link': case_calibration_tmp_link, 'usbinfo_fifo': case_usbinfo_fifo, 'app_command_fifo': case_app_command_fifo,
              'stick_names': case_stick_names, 'version_fifo': case_version_fifo,
              'eeprom_fifo': case_eeprom_fifo})
