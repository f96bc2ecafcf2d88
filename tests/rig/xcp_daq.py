#!/usr/bin/env python3
"""Rig suite of the XCP slave's measurement timing in the real terminal program: a DAQ
list on event 1 (10 ms) delivers as many frames as message 0x64 from the same 10 ms
task, counted over the same interval by the test controller's time stamps."""
import os

import app
import rig

DAQ = 0x04  # resource bit of DAQ
WINDOW_S = 10.0  # the measured interval, guest seconds


def _count(frames, t0, t1, pred):
    return sum(1 for f in frames if t0 <= f[0] < t1 and pred(f))


def case_daq_rate(t):
    secret = int(os.environ.get('HMI_XCP_SECRET_DAQ', '0'), 0)
    t.check(secret != 0, 'the DAQ secret of this build is given to the test')
    g, hmi = app._start(t)
    app._wait_screen(g, app._home_shown, 120, 'Home screen')
    m = app.Master(t, g)
    m.positive([0xFF, 0x00], 'CONNECT')
    seed = m.positive([0xF8, 0x00, DAQ], 'GET_SEED DAQ')[2:8]
    r = m.positive(bytes([0xF7, 0x04]) + app._fnv_key(secret, seed, DAQ), 'UNLOCK DAQ')
    t.equal(r[1] & DAQ, 0, 'DAQ unlocked')
    # List 0: one ODT with the volume byte (203), no time stamp, on event 1.
    for cmd, what in (([0xD6], 'FREE_DAQ'), ([0xD5, 0, 1, 0], 'ALLOC_DAQ 1'),
                      ([0xD4, 0, 0, 0, 1], 'ALLOC_ODT 0 1'), ([0xD3, 0, 0, 0, 0, 1], 'ALLOC_ODT_ENTRY 0 0 1'),
                      ([0xE2, 0, 0, 0, 0, 0], 'SET_DAQ_PTR 0 0 0'),
                      ([0xE1, 0xFF, 1, 0] + list((203).to_bytes(4, 'little')), 'WRITE_DAQ volume'),
                      ([0xE0, 0x00, 0, 0, 1, 0, 1, 0], 'SET_DAQ_LIST_MODE event 1')):
        m.positive(cmd, what)
    since = len(g.can_frames())
    t.equal(m.positive([0xDE, 0x01, 0, 0], 'START_STOP_DAQ_LIST start'), bytes([0xFF, 0x00]), 'first PID')

    def is_dto(f):
        return f[1] == 0x300 and len(f[2]) == 2 and f[2][0] == 0x00

    g.wait_for(lambda: any(is_dto(f) for f in g.can_frames()[since:]), 60, 'the first measurement frame')
    first = next(f for f in g.can_frames()[since:] if is_dto(f))
    t0 = first[0] + 1.0
    t1 = t0 + WINDOW_S
    # Frames are logged as they arrive; one more second lets the last ones in.
    g.wait_for(lambda: g.can_frames()[-1][0] > t1 + 1.0, 120, 'the end of the interval')
    frames = g.can_frames()[since:]
    dtos = _count(frames, t0, t1, is_dto)
    m64 = _count(frames, t0, t1, lambda f: f[1] == 0x64)
    print('over %.0f s of the guest clock: DAQ list on event 1 %d frames (%.1f/s), message 0x64 %d frames (%.1f/s)'
          % (WINDOW_S, dtos, dtos / WINDOW_S, m64, m64 / WINDOW_S))
    t.check(all(f[2][1] == 1 for f in frames if is_dto(f)), 'every measurement frame carries volume 1')
    t.check(m64 >= 100, 'message 0x64 goes out (%d frames)' % m64)
    t.check(abs(dtos - m64) <= 0.02 * m64, 'DAQ frames %d within 2 %% of 0x64 frames %d' % (dtos, m64))
    m.positive([0xDE, 0x00, 0, 0], 'START_STOP_DAQ_LIST stop')
    m.positive([0xFE], 'DISCONNECT')
    app._stop(t, hmi)


if __name__ == '__main__':
    rig.main({'daq_rate': case_daq_rate})
