#!/usr/bin/env python3
"""What the terminal's platform says about devices that refuse it, on a real kernel: a
watchdog driver that refuses requests (i6300esb loaded with nowayout, a time-out above
its range) is said once per request, not at every calibration point; a key GPIO that
disappears while the program runs is said once, and again only after it read in
between, not on every pass."""

import time

import rig

GPIO68_VALUE = '/sys/class/gpio/gpio68/value'


def case_watchdog_refusals(t):
    g = t.boot(product_id=256)
    # nowayout: once started the card cannot be switched off.
    g.check('rmmod i6300esb && insmod /rig/modules/i6300esb.ko nowayout=1')
    p = g.spawn([g.probe('drivers-probe'), 'watchdog-refusals', '5'], name='refusals')
    t.equal(p.wait(120), 'exit 0', p.log())
    log = p.log()
    t.check('armed 1' in log, log)
    t.equal(log.count('Watchdog: the driver refused to disable the card ('), 1, 'disable refusal said once: %r' % log)
    t.equal(log.count('Watchdog: the driver refused the time-out of 5000 s ('), 1,
            'time-out refusal said once: %r' % log)
    t.equal(log.count('Watchdog: '), 2, 'nothing else refused: %r' % log)
    t.check('timeout 3' in log, 'the armed time-out stays: %r' % log)


def _gpio68_said(app):
    # The line can go between libsysfs's open and its read, which says the same loss
    # as "Error reading attribute": either line is the one report of the disappearance.
    log = app.log()
    return sum(log.count('Error %s attribute %s!' % (verb, GPIO68_VALUE)) for verb in ('opening', 'reading'))


def case_missing_key_gpio(t):
    g = t.boot(product_id=256)
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    g.wait_for(lambda: g.read_file(GPIO68_VALUE) is not None, 60, 'key GPIO 68 exported by the keypad')
    time.sleep(3)
    t.equal(_gpio68_said(app), 0, 'GPIO 68 readable at first')
    # Key 1's line goes away: the key bar reads it on every pass.
    g.check('echo 68 > /sys/class/gpio/unexport')
    g.wait_for(lambda: _gpio68_said(app) >= 1, 60, 'the missing GPIO said')
    time.sleep(5)
    t.equal(_gpio68_said(app), 1, 'said once while it stays missing')
    # Back, read on the next passes, then gone again: said once more.
    g.check('echo 68 > /sys/class/gpio/export')
    time.sleep(3)
    g.check('echo 68 > /sys/class/gpio/unexport')
    g.wait_for(lambda: _gpio68_said(app) >= 2, 60, 'the missing GPIO said again')
    time.sleep(5)
    t.equal(_gpio68_said(app), 2, 'said once more after it had read again')
    t.check(app.status() is None, 'still running (%s)' % app.status())
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')


if __name__ == '__main__':
    rig.main({'watchdog_refusals': case_watchdog_refusals, 'missing_key_gpio': case_missing_key_gpio})
