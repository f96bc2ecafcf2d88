#!/usr/bin/env python3
"""Rig suite of the I/O board driver: the driver runs in the VM (ioboard-guest) on the
real serial port "/dev/ttySP2"; the fake board (fake_ioboard) serves the host end of
its socket."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'rig'))
import rig  # noqa: E402

FW_SIZE = 33792
FW_VERSION, FW_CHECKSUM, FW_LENGTH = 0x7DFB, 0x7DFC, 0x7DFE


def firmware(version, programmed=30):
    img = bytearray(b'\xff' * FW_SIZE)
    for i in range(programmed):
        img[i] = (i * 13 + 1) % 0xFF
    img[FW_VERSION] = version
    length = FW_VERSION + 1
    s = sum(img[:length]) & 0xFFFF
    img[FW_CHECKSUM:FW_CHECKSUM + 2] = s.to_bytes(2, 'big')
    img[FW_LENGTH:FW_LENGTH + 2] = length.to_bytes(2, 'big')
    return bytes(img)


class FakeBoard:
    """fake_ioboard on the host end of the guest's serial port."""

    def __init__(self, t, g, *args):
        prog = os.path.normpath(os.path.join(t.probes, '..', '..', 'ioboard', 'fake_ioboard'))
        t.check(os.path.exists(prog), 'fake board program %s' % prog)
        self.proc = subprocess.Popen([prog, '--socket', g.serial_path] + list(args),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def guest_run(t, g, board_args, seconds=120, mode='run'):
    board = FakeBoard(t, g, *board_args)
    try:
        p = g.spawn([g.probe('ioboard-guest'), mode, str(seconds)], name='ioboard')
        status = p.wait(seconds + 60)
        return p, status
    finally:
        board.stop()


def case_streaming(t):
    g = t.boot()
    p, status = guest_run(t, g, ['--app-version', '7', '--adc1', '1206', '--ref1', '1000',
                                 '--supply', '1122', '--reference', '4096'])
    log = p.log()
    t.equal(status, 'exit 0', 'guest result (%s)' % log)
    t.check('I/O Board: Init - Bootloader v3, Application v7, Hardware 0x21' in log, 'init line: %s' % log)
    t.check('ioboard-guest: values 1000 1234' in log, 'readings (E8 03 D2 04): %s' % log)
    t.check('ioboard-guest: versions 3 7' in log, 'versions: %s' % log)


def case_update(t):
    g = t.boot()
    g.write_file('/app/bin/ioboard256.bin', firmware(6))
    p, status = guest_run(t, g, ['--app-version', '5', '--adc1', '1206', '--supply', '1122'], 200)
    log = p.log()
    t.equal(status, 'exit 0', 'guest result (%s)' % log)
    t.check('I/O Board: Flashing new Application v6...' in log, 'flashing: %s' % log)
    t.check('I/O Board: Succeeded flashing new Application v6' in log, 'verified: %s' % log)
    t.check('I/O Board: Init - Bootloader v3, Application v6, Hardware 0x21' in log, 'restart: %s' % log)


def case_hangup(t):
    """The line hangs up under the driver on the real serial driver (ttyS1), as a lost
    carrier does, while the board goes on serving: the link must run again. On the host
    it does in about 1.5 s; 60 s is the guest program's generous limit."""
    g = t.boot()
    p, status = guest_run(t, g, ['--app-version', '7'], 60, 'hangup')
    log = p.log()
    print('\n'.join(line for line in log.splitlines() if line.startswith('ioboard-guest:')))
    t.check('ioboard-guest: link lost after' in log, 'the hang-up ended the link: %s' % log)
    t.check('ioboard-guest: running again after' in log, 'running again: %s' % log)
    t.equal(status, 'exit 0', 'guest result (%s)' % log)


def case_absent(t):
    g = t.boot()
    p = g.spawn([g.probe('ioboard-guest'), 'absent'], name='absent')
    status = p.wait(60)
    log = p.log()
    t.equal(status, 'exit 0', 'guest result (%s)' % log)
    t.check('I/O Board: Timeout receiving data!' in log, 'time-out line: %s' % log)
    ms = [int(line.split()[-2]) for line in log.splitlines() if line.startswith('ioboard-guest: probe 0 after')]
    t.check(ms and 1200 <= ms[0] < 2900, 'probe time within the start-up budget: %s' % log)


if __name__ == '__main__':
    rig.main({'streaming': case_streaming, 'update': case_update, 'absent': case_absent,
              'hangup': case_hangup})
