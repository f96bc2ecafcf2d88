#!/usr/bin/env python3
"""Rig suite of the application on a real kernel: the Home screen with its gauges at
start (the calibration screen on top without a calibration file), the CAN gauge moved by
message 0x63, message 0x64 every 10 ms, the Settings screen and back by touch, the beep
toggle muting the click beeps, an XCP master on the test's controller, and the fake I/O
board's readings in message 0x64."""
import math
import os
import struct
import time

import rig

NAVY = rig.rgb565(0x198C)      # the title bar of both backgrounds
NO_USB = rig.rgb565(0xD678)    # the USB box without a stick
TOGGLE_ON = rig.rgb565(0x1CA7)  # the green half of the "On" toggle
TOGGLE_OFF = rig.rgb565(0x9145)  # the red half of the "Off" toggle


def _home_shown(img):
    return img.pixel(400, 20) == NAVY and img.pixel(300, 370) == NO_USB


def _settings_shown(img):
    return img.pixel(400, 20) == NAVY and img.pixel(300, 370) != NO_USB


def _start(t, **boot):
    g = t.boot(product_id=256, **boot)
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    return g, app


def _stop(t, app):
    app.signal('TERM')
    t.equal(app.wait(60), 'exit 0', 'exit status after SIGTERM')


def _wait_screen(g, pred, timeout, what):
    g.wait_for(lambda: pred(g.screen()), timeout, what)


def _reddish(p):
    r, gr, b = p
    return r >= 160 and gr < 100 and b < 100


def _red_on_ray(img, cx, cy, deg, r0, r1):
    a = math.radians(deg)
    n = 0
    for r in range(r0, r1 + 1):
        x = cx + int(round(r * math.sin(a)))
        y = cy - int(round(r * math.cos(a)))
        n += 1 if _reddish(img.pixel(x, y)) else 0
    return n


def case_home(t):
    g, app = _start(t)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    img = g.screen()
    # Gauges at rest: the knob and CAN needles point to -135 degrees.
    t.check(_red_on_ray(img, 330, 175, -135, 15, 35) > 8, 'knob needle at its minimum')
    t.check(_red_on_ray(img, 470, 175, -135, 15, 35) > 8, 'CAN needle at its minimum')
    g.screenshot('home')
    # Resident memory at steady state (reported, the goal is under 12 MB).
    time.sleep(5)
    rss = g.check('grep VmRSS /proc/%d/status' % app.pid).strip()
    print('hmiapp resident memory on Home: %s' % rss)
    _stop(t, app)


def case_calibration(t):
    g, app = _start(t, pointercal=False)
    time.sleep(20)
    img = g.screen()
    t.check(img.pixel(400, 20) != NAVY and img.pixel(300, 370) != NO_USB,
            'without a calibration file the calibration screen is on top, Home not drawn')
    g.screenshot('calibration')
    _stop(t, app)


def case_can_gauge(t):
    g, app = _start(t)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    g.can_send(0x63, struct.pack('<H6x', 5000))  # 50.00
    _wait_screen(g, lambda img: _red_on_ray(img, 470, 175, 0, 15, 35) > 8, 60, 'CAN needle at 50')
    g.screenshot('can_50')
    # A 7-byte frame is ignored: the needle stays at 50.
    g.can_send(0x63, struct.pack('<H5x', 0))
    time.sleep(10)
    img = g.screen()
    t.check(_red_on_ray(img, 470, 175, 0, 15, 35) > 8, 'CAN needle still at 50 after a 7-byte frame')
    t.check(_red_on_ray(img, 470, 175, -135, 15, 35) == 0, 'CAN needle not back at 0')
    _stop(t, app)


def case_message_64(t):
    g, app = _start(t)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    since = len(g.can_frames())
    frames = g.can_recv(0x64, timeout=60, since=since, count=300)
    t.check(all(f[2] == bytes(8) for f in frames), 'zeros without an I/O board: %r' % frames[:3])
    span = frames[-1][0] - frames[0][0]
    mean_ms = 1000.0 * span / (len(frames) - 1)
    t.check(8.0 <= mean_ms <= 13.0, 'mean interval %.2f ms' % mean_ms)
    _stop(t, app)


def case_settings(t):
    g, app = _start(t)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    beeps_before = [v for _, v in g.led_log('buzzer-pwm') if v]
    g.touch(250, 52)
    _wait_screen(g, _settings_shown, 60, 'Settings screen')
    _wait_screen(g, lambda img: img.pixel(30, 285) == TOGGLE_ON, 60, 'beep toggle On')
    t.check(len([v for _, v in g.led_log('buzzer-pwm') if v]) > len(beeps_before), 'click beep of Settings')
    g.screenshot('settings')
    # The toggle mutes the beeps: the back button then clicks silently.
    g.touch(40, 295, hold=0.5)
    _wait_screen(g, lambda img: img.pixel(85, 285) == TOGGLE_OFF, 60, 'beep toggle Off')
    time.sleep(2)
    muted_at = g.guest_time()
    g.touch(235, 52)
    _wait_screen(g, _home_shown, 60, 'Home again after the back button')
    time.sleep(2)
    later = [v for ts, v in g.led_log('buzzer-pwm') if ts > muted_at and v]
    t.check(not later, 'no beep while muted: %r' % later)
    _stop(t, app)


# ---- XCP master on can2 ----------------------------------------------------------------
def _fnv_key(secret, seed, resource):
    h = 2166136261
    for b in list(secret.to_bytes(4, 'big')) + list(seed) + [resource]:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h.to_bytes(4, 'big')


class Master:
    def __init__(self, t, g):
        self.t, self.g = t, g

    def command(self, data, can_id=0x200, answer=True):
        since = len(self.g.can_frames())
        self.g.can_send(can_id, bytes(data))
        if not answer:
            return None
        # Measurement frames (PID below 0xFC) may come between; the answer is the first
        # response, error or event packet.
        def answer_frames():
            return [f for f in self.g.can_frames()[since:] if f[1] == 0x300 and f[2] and f[2][0] >= 0xFC]
        self.g.wait_for(lambda: answer_frames(), 30, 'XCP answer to %s' % bytes(data).hex())
        return answer_frames()[0][2]

    def positive(self, data, what):
        r = self.command(data)
        self.t.check(r[0] == 0xFF, '%s: %s' % (what, r.hex()))
        return r


def case_xcp(t):
    secret = int(os.environ.get('HMI_XCP_SECRET_CAL', '0'), 0)
    daq_secret = int(os.environ.get('HMI_XCP_SECRET_DAQ', '0'), 0)
    t.check(secret != 0 and daq_secret != 0, 'the secrets of this build are given to the test')
    g, app = _start(t)
    _wait_screen(g, _home_shown, 120, 'Home screen')
    m = Master(t, g)
    slave = m.command([0xF2, 0xFF, 0x58, 0x43, 0x50, 0x00], can_id=0x100)
    t.equal(slave[:5], bytes([0xFF, 0x58, 0x43, 0x50, 0x00]), 'GET_SLAVE_ID echo')
    r = m.positive([0xFF, 0x00], 'CONNECT')
    t.equal(r[1], 0x15, 'protected resources at CONNECT')
    m.positive([0xFD], 'GET_STATUS')
    seed = m.positive([0xF8, 0x00, 0x01], 'GET_SEED')[2:8]
    r = m.positive(bytes([0xF7, 0x04]) + _fnv_key(secret, seed, 0x01), 'UNLOCK')
    t.equal(r[1] & 0x01, 0, 'calibration unlocked')
    # Measured values 183..203: volume (203) is 1 at start, no board gives -1.0 V supply.
    values = b''
    for addr in range(183, 204, 4):
        n = min(4, 204 - addr)
        values += m.positive([0xF4, n, 0, 0] + list(addr.to_bytes(4, 'little')), 'SHORT_UPLOAD')[1:1 + n]
    cangauge, analogue, supply, final, dial = struct.unpack('<5f', values[:20])
    t.equal(values[20], 1, 'volume')
    t.equal(supply, -1.0, 'supply voltage without a board')
    t.equal((cangauge, analogue, final, dial), (0.0, 0.0, 0.0, 0.0), 'other measured values')
    # Override of the dial position: 50.0 with its status.
    m.positive([0xF6, 0, 0, 0] + list((171).to_bytes(4, 'little')), 'SET_MTA')
    m.positive([0xF0, 5] + list(struct.pack('<fB', 50.0, 1)), 'DOWNLOAD')
    m.positive([0xF6, 0, 0, 0] + list((171).to_bytes(4, 'little')), 'SET_MTA')
    back = m.positive([0xF5, 5], 'UPLOAD')[1:6]
    t.equal(back, struct.pack('<fB', 50.0, 1), 'override read back')
    _wait_screen(g, lambda img: _red_on_ray(img, 330, 175, 0, 15, 35) > 8, 60, 'knob needle at 50')
    g.screenshot('knob_50')
    # One DAQ list on the 10 ms event: the volume byte (203), with time stamps.
    seed = m.positive([0xF8, 0x00, 0x04], 'GET_SEED DAQ')[2:8]
    r = m.positive(bytes([0xF7, 0x04]) + _fnv_key(daq_secret, seed, 0x04), 'UNLOCK DAQ')
    t.equal(r[1] & 0x04, 0, 'DAQ unlocked')
    for cmd, what in (([0xD6], 'FREE_DAQ'), ([0xD5, 0, 1, 0], 'ALLOC_DAQ'), ([0xD4, 0, 0, 0, 1], 'ALLOC_ODT'),
                      ([0xD3, 0, 0, 0, 0, 1], 'ALLOC_ODT_ENTRY'), ([0xE2, 0, 0, 0, 0, 0], 'SET_DAQ_PTR'),
                      ([0xE1, 0xFF, 1, 0] + list((203).to_bytes(4, 'little')), 'WRITE_DAQ'),
                      ([0xE0, 0x10, 0, 0, 1, 0, 1, 0], 'SET_DAQ_LIST_MODE'),
                      ([0xDE, 0x02, 0, 0], 'START_STOP_DAQ_LIST select')):
        m.positive(cmd, what)
    since = len(g.can_frames())
    m.positive([0xDD, 0x01], 'START_STOP_SYNCH start')
    dtos = g.can_recv(0x300, timeout=60, since=since, count=30)
    dtos = [f for f in dtos if f[2] and f[2][0] == 0x00]
    t.check(len(dtos) >= 20 and all(len(f[2]) == 6 and f[2][5] == 1 for f in dtos),
            'measurement frames PID 0, time stamp, volume 1: %r' % [f[2].hex() for f in dtos[:3]])
    m.positive([0xDD, 0x00], 'START_STOP_SYNCH stop all')
    m.positive([0xFE], 'DISCONNECT')
    _stop(t, app)


def case_ioboard(t):
    g = t.boot(product_id=256)
    g.start_ioboard(['--app-version', '7', '--adc1', '1206', '--ref1', '1000',
                     '--supply', '1122', '--reference', '4096'])
    app = g.start_hmiapp()
    app.wait_log('RootFS Version: 100', 60)
    want = bytes([0xE8, 0x03, 0xD2, 0x04, 0, 0, 0, 0])
    g.wait_for(lambda: any(f[1] == 0x64 and f[2] == want for f in g.can_frames()), 120,
               '0x64 with 10 V and 12.345 V')
    _stop(t, app)


if __name__ == '__main__':
    rig.main({'home': case_home, 'calibration': case_calibration, 'can_gauge': case_can_gauge,
              'message_64': case_message_64, 'settings': case_settings, 'xcp': case_xcp,
              'ioboard': case_ioboard})
