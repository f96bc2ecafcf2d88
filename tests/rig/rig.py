"""Test harness of the terminal test rig: boots Debian's kernel under qemu with the
terminal's devices, runs the real hmiapp (or the rig's probes) inside, drives the
devices from the test, and reports to ctest. Standard library only.

A suite is a Python file with test functions and a call to main():

    import rig

    def case_backlight(t):
        g = t.boot(product_id=256)
        app = g.start_hmiapp()
        g.wait_for(lambda: app.log_contains('Kernel Version: 101'), 20)
        t.check(g.led_log('lcdled-pwm')[-1][1] == 255, 'backlight on')

    if __name__ == '__main__':
        rig.main({'backlight': case_backlight})

Run as: suite.py --case NAME --rig-dir DIR --probes DIR [--hmiapp PATH]
        [--ioboard PATH] [--work DIR] [--keep]
The README beside this file describes every call. See smoke.py for examples.
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import traceback
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                'scripts', 'rig'))
import rigvm  # noqa: E402

RigError = rigvm.RigError

# The terminal's keys: KEYINDEX_1 .. KEYINDEX_5 and their GPIOs (a key reads 0 while
# pressed).
KEY_GPIOS = {1: 68, 2: 69, 3: 71, 4: 99, 5: 70}
LEDS = ('lcdled-pwm', 'keyled-pwm', 'buzzer-pwm')
TOUCH_RAW_MAX = 32767        # virtio tablet axis range 0..32767
TOUCH_DEVICE = '/dev/input/touchscreen0'
DEFAULT_POINTERCAL = '/etc/pointercal'
INPUT_EVENT_BYTES = struct.calcsize('llHHi')  # struct input_event of the guest (x86-64)
TAP_EVENTS_AT_LEAST = 4      # button down, report, button up, report
TAP_DELIVERY_S = 20          # a tap the guest's kernel has not delivered by then is lost


class TestFailure(Exception):
    pass


PROJECT_DIR = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def _host(path):
    """Path in the guest of a file of the host (shared host folders are at /host)."""
    return '/host' + os.path.abspath(path)


def _q(text):
    return shlex.quote(str(text))


# ---- PNG (qemu's screendump) --------------------------------------------------------
class Image:
    """A decoded PNG: width, height, and pixel(x, y) -> (r, g, b)."""

    def __init__(self, width, height, rows, channels):
        self.width, self.height, self._rows, self._ch = width, height, rows, channels

    def pixel(self, x, y):
        row = self._rows[y]
        i = x * self._ch
        return row[i], row[i + 1], row[i + 2]


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise RigError('%s is not a PNG' % path)
    pos, idat, width = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise RigError('%s: unsupported PNG (depth %d, type %d)' % (path, depth, ctype))
            ch = 3 if ctype == 2 else 4
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    raw = zlib.decompress(idat)
    stride = width * ch
    rows, prev = [], bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - ch] if i >= ch else 0
            b = prev[i]
            c = prev[i - ch] if i >= ch else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        prev = line
    return Image(width, height, rows, ch)


def rgb565(colour):
    """The 8-bit (r, g, b) that qemu shows for an RGB565 pixel."""
    return tuple(rigvm.rgb565_pixels()[colour & 0xFFFF])


# ---- processes in the guest -----------------------------------------------------------
class Process:
    """A program started in the guest through rig-run (see Guest.spawn)."""

    def __init__(self, guest, name):
        self.guest, self.name = guest, name
        base = os.path.join(guest.share_dir, 'proc', name)
        self._log, self._status, self._pid = base + '.log', base + '.status', base + '.pid'

    @property
    def pid(self):
        self.guest.wait_for(lambda: os.path.exists(self._pid), 30, 'pid of %s' % self.name)
        with open(self._pid) as f:
            return int(f.read())

    def log(self):
        """Everything the program printed so far (stdout and stderr)."""
        try:
            with open(self._log, 'rb') as f:
                return f.read().decode('utf-8', 'replace').replace('\r\n', '\n')
        except OSError:
            return ''

    def log_contains(self, text):
        return text in self.log()

    def wait_log(self, text, timeout):
        self.guest.wait_for(lambda: text in self.log() or self.status() is not None, timeout,
                            '%r in the output of %s' % (text, self.name))
        if text not in self.log():
            raise TestFailure('%s ended (%s) without printing %r; output:\n%s'
                              % (self.name, self.status(), text, self.log()[-3000:]))

    def status(self):
        """None while running, else 'exit N' or 'signal N'."""
        try:
            with open(self._status) as f:
                return f.read().strip() or None
        except OSError:
            return None

    def wait(self, timeout):
        """Waits for the end; 'exit N' or 'signal N'."""
        self.guest.wait_for(lambda: self.status() is not None, timeout, 'end of %s' % self.name)
        return self.status()

    def signal(self, name='TERM'):
        self.guest.check('kill -%s %d' % (name, self.pid))


class HostProcess:
    """A program on the host beside the VM (for example the fake I/O board)."""

    def __init__(self, argv, log_path):
        self.log_path = log_path
        self._log = open(log_path, 'wb')
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self._log,
                                     stderr=subprocess.STDOUT)

    def log(self):
        with open(self.log_path, 'rb') as f:
            return f.read().decode('utf-8', 'replace')

    def running(self):
        return self.proc.poll() is None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._log.close()
        return self.proc.returncode


# ---- the guest ------------------------------------------------------------------------
class Guest:
    """A booted rig VM. Made by Test.boot(); every call raises TestFailure on error."""

    def __init__(self, test, machine, opts):
        self.test, self.machine, self.opts = test, machine, opts
        self.share_dir = machine.share_dir
        self.run_dir = machine.run_dir
        self._shots = 0
        self._procs = 0
        self._peers = []

    # -- commands --
    def run(self, script, timeout=60):
        """Runs a shell script in the guest; (exit code, output)."""
        return self.machine.run(script, timeout)

    def check(self, script, timeout=60):
        """Runs a shell script in the guest; its output; a non-zero exit fails the test."""
        rc, out = self.machine.run(script, timeout)
        if rc != 0:
            raise TestFailure('guest command failed (exit %d): %s\n%s' % (rc, script, out))
        return out

    def wait_for(self, predicate, timeout, what='condition'):
        deadline = time.monotonic() + timeout
        while True:
            if predicate():
                return
            if time.monotonic() > deadline:
                raise TestFailure('timed out after %g s waiting for %s' % (timeout, what))
            if not self.machine.alive():
                raise TestFailure('the VM ended while waiting for %s' % what)
            time.sleep(0.05)

    def probe(self, name):
        """Guest path of one of the rig's probe programs (rig-fb, rig-can, ...)."""
        return _host(os.path.join(self.test.probes, name))

    def host_path(self, path):
        """Guest path of a host file; it must lie in a shared folder (/usr, /etc, the
        project, the probes' and hmiapp's folders, or boot(host_dirs=...))."""
        if not self.machine.is_shared(path):
            raise TestFailure('%s is not in a folder shared with the guest' % path)
        return _host(path)

    def spawn(self, argv, name=None, env=None, pty=False, cwd='/'):
        """Starts argv in the background in a clean environment (PATH, HOME and env);
        a Process to read its output, wait for it and signal it."""
        self._procs += 1
        name = name or 'p%d' % self._procs
        proc = Process(self, name)
        base = '/rig/share/proc/' + name
        full_env = {'PATH': '/usr/sbin:/usr/bin:/sbin:/bin', 'HOME': '/root'}
        full_env.update(env or {})
        cmd = [self.probe('rig-run'), '--log', base + '.log', '--status', base + '.status',
               '--pid', base + '.pid', '--cwd', cwd] + (['--pty'] if pty else []) + \
              ['--', '/usr/bin/env', '-i'] + ['%s=%s' % kv for kv in full_env.items()] + list(argv)
        self.check('mkdir -p /rig/share/proc; rm -f %s.*; setsid %s >/dev/null 2>&1 </dev/null &'
                   % (base, ' '.join(_q(c) for c in cmd)))
        return proc

    # -- the terminal program --
    def start_hmiapp(self, env=None, args=(), hmiapp=None, watchdog=False,
                     kernel_release_standin=None, calibfile=DEFAULT_POINTERCAL, name='hmiapp'):
        """Copies hmiapp to /app/bin/hmiapp and starts it there with its output on a
        pseudo terminal (line-buffered like the terminal's console).
        env: extra environment; watchdog=False sets WATCHDOG_OFF; the kernel release
        stand-in (release ending in -101) is preloaded unless kernel_release_standin is
        False (default: as given to boot()); calibfile: TSLIB_CALIBFILE (None: unset).
        Set env RIG_KERNEL_RELEASE to give the stand-in another release text."""
        path = hmiapp or self.test.hmiapp
        if not path:
            raise TestFailure('this test needs the terminal program: pass --hmiapp PATH')
        if not os.path.exists(path):
            raise TestFailure('hmiapp not found: %s' % path)
        self.check('cp %s /app/bin/hmiapp && chmod 755 /app/bin/hmiapp' % _q(self.host_path(path)))
        full = {'TSLIB_TSDEVICE': TOUCH_DEVICE, 'TSLIB_CONFFILE': '/etc/ts.conf'}
        if calibfile:
            full['TSLIB_CALIBFILE'] = calibfile
        if not watchdog:
            full['WATCHDOG_OFF'] = '1'
        standin = self.opts['kernel_release_standin'] if kernel_release_standin is None \
            else kernel_release_standin
        if standin:
            full['LD_PRELOAD'] = self.probe('librig_uname.so')
            with open(path, 'rb') as f:
                if b'libasan.so' in f.read():
                    # ASan wants to be first in the library list; the preload is not it.
                    full['ASAN_OPTIONS'] = 'verify_asan_link_order=0'
        full.update(env or {})
        return self.spawn(['/app/bin/hmiapp'] + list(args), name=name, env=full, pty=True,
                          cwd='/app/bin')

    def signal(self, proc, name='TERM'):
        """Sends a signal (name without SIG) to a Process."""
        proc.signal(name)

    # -- files --
    def read_file(self, path):
        """Contents of a guest file (bytes); None when it does not exist."""
        rel = 'xfer/r%d' % time.monotonic_ns()
        rc, _ = self.run('mkdir -p /rig/share/xfer && cp %s /rig/share/%s' % (_q(path), rel))
        if rc != 0:
            return None
        host = os.path.join(self.share_dir, rel)
        with open(host, 'rb') as f:
            data = f.read()
        os.unlink(host)
        return data

    def write_file(self, path, data, mode='644'):
        """Writes a guest file (bytes or text); its folder must exist."""
        if isinstance(data, str):
            data = data.encode()
        rel = 'xfer/w%d' % time.monotonic_ns()
        host = os.path.join(self.share_dir, rel)
        os.makedirs(os.path.dirname(host), exist_ok=True)
        with open(host, 'wb') as f:
            f.write(data)
        self.check('cp /rig/share/%s %s && chmod %s %s && rm /rig/share/%s'
                   % (rel, _q(path), mode, _q(path), rel))

    # -- screen --
    def screenshot(self, name=None):
        """Saves the screen as PNG in the test's run folder; its host path. The picture
        is one of the frame buffer's screens as a whole, never one caught while a pan
        was half-written (rigvm.Machine.capture)."""
        self._shots += 1
        path = os.path.join(self.run_dir, (name or 'screen-%03d' % self._shots) + '.png')
        try:
            self.machine.capture(path)
        except RigError as e:
            raise TestFailure(str(e))
        return path

    def screen(self, name=None):
        """A screenshot, decoded (Image)."""
        return read_png(self.screenshot(name))

    # -- touch --
    def touch_raw(self, x, y):
        """Raw tablet position whose calibrated position (rig pointercal) is x, y:
        the smallest raw value that the calibration maps onto x (and y)."""
        width, height = self.opts['fb_mode']
        return (min(TOUCH_RAW_MAX, (x * 32768 + width - 1) // width),
                min(TOUCH_RAW_MAX, (y * 32768 + height - 1) // height))

    def touch_down(self, x, y, raw=False):
        """Presses the touch screen at screen x, y (or raw tablet units when raw)."""
        rx, ry = (x, y) if raw else self.touch_raw(x, y)
        self.machine.input_events([
            {'type': 'abs', 'data': {'axis': 'x', 'value': rx}},
            {'type': 'abs', 'data': {'axis': 'y', 'value': ry}},
            {'type': 'btn', 'data': {'down': True, 'button': 'left'}}])

    def touch_move(self, x, y, raw=False):
        rx, ry = (x, y) if raw else self.touch_raw(x, y)
        self.machine.input_events([
            {'type': 'abs', 'data': {'axis': 'x', 'value': rx}},
            {'type': 'abs', 'data': {'axis': 'y', 'value': ry}}])

    def touch_up(self):
        self.machine.input_events([{'type': 'btn', 'data': {'down': False, 'button': 'left'}}])

    def touch(self, x, y, hold=0.2, raw=False):
        """A tap: press at x, y, hold for some seconds, release."""
        self.touch_down(x, y, raw)
        time.sleep(hold)
        self.touch_up()

    def touch_events(self):
        """How many events the guest's kernel has delivered from the touch screen to its
        readers since boot (the init logs them all)."""
        try:
            return os.path.getsize(os.path.join(self.share_dir, 'touch.events')) // INPUT_EVENT_BYTES
        except OSError:
            return 0

    def tap_taken(self, x, y, taken, what, hold=0.3, timeout=60, raw=False):
        """A tap at x, y that the program must take: waits until taken() is true. A tap
        that the guest's kernel never delivered (the emulated tablet lost it) is the
        equipment's fault, not the program's: it is sent again, at most twice, and said.
        A tap the kernel delivered and the program did not take fails the test."""
        for attempt in range(3):
            if attempt:
                print('rig: the tap at %d, %d for %s never reached the guest\'s kernel in %d s; '
                      'sent again' % (x, y, what, TAP_DELIVERY_S), flush=True)
            before = self.touch_events()
            self.touch(x, y, hold, raw)
            sent = time.monotonic()
            while not taken():
                if not self.machine.alive():
                    raise TestFailure('the VM ended while waiting for %s' % what)
                waited = time.monotonic() - sent
                if self.touch_events() >= before + TAP_EVENTS_AT_LEAST:
                    if waited > timeout:
                        raise TestFailure('timed out after %g s waiting for %s; the guest\'s kernel '
                                          'delivered the tap (%d events)'
                                          % (timeout, what, self.touch_events() - before))
                elif waited > TAP_DELIVERY_S:
                    break
                time.sleep(0.05)
            else:
                return
        raise TestFailure('the tap for %s never reached the guest\'s kernel, three times' % what)

    # -- keys and GPIOs --
    def gpio_input(self, gpio, level):
        """Drives a GPIO input of the simulated chip to 0 or 1."""
        self.check('echo %s > "$(cat /run/rig/gpiodev)/sim_gpio%d/pull"'
                   % ('pull-up' if level else 'pull-down', gpio))

    def key(self, index, pressed=True):
        """Presses (or releases) key KEYINDEX_index (1 to 5); a pressed key reads 0."""
        self.gpio_input(KEY_GPIOS[index], 0 if pressed else 1)

    # -- LEDs --
    def led_log(self, name):
        """Every brightness write to /sys/class/leds/NAME since boot, in order:
        a list of (time in s, CLOCK_MONOTONIC of the guest, brightness)."""
        path = os.path.join(self.share_dir, 'leds', name + '.log')
        out = []
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3:
                    out.append((int(parts[0]) / 1e9, int(parts[2])))
        return out

    # -- CAN (the test's controller can2) --
    def can_peer_bitrate(self, bitrate):
        """Sets the test's controller (can2) to another bit rate (it stays logged)."""
        out = self.check('%s setup can2 %d' % (self.probe('rig-can'), bitrate))
        if 'bitrate %d ' % bitrate not in out:
            raise TestFailure('can2 at %d bit/s: %s' % (bitrate, out))

    def can_send(self, can_id, data=b'', extended=None, remote=False):
        """Sends one frame from the test's controller (can2) onto the bus."""
        if extended is None:
            extended = can_id > 0x7FF
        text = ('%08X#' if extended else '%03X#') % can_id
        text += 'R' if remote else bytes(data).hex().upper()
        self.check('%s send can2 %s' % (self.probe('rig-can'), text))

    def can_frames(self):
        """Every frame the test's controller (can2) received since boot: list of
        (guest CLOCK_MONOTONIC s at reception, id, data bytes, extended, remote);
        error frames with id -1."""
        out = []
        try:
            with open(os.path.join(self.share_dir, 'can2.log')) as f:
                lines = f.readlines()
        except OSError:
            return out
        for line in lines:
            # The guest may be halfway through writing the last line; it is read whole
            # on a later call.
            if not line.endswith('\n'):
                break
            m = re.match(r'\((\d+\.\d+)\) can2 (\S+)#(\S*)', line)
            if not m:
                continue
            t, ident, payload = float(m.group(1)), m.group(2), m.group(3)
            if ident == 'ERROR':
                out.append((t, -1, bytes.fromhex(payload), False, False))
            elif payload == 'R':
                out.append((t, int(ident, 16), b'', len(ident) == 8, True))
            else:
                out.append((t, int(ident, 16), bytes.fromhex(payload), len(ident) == 8, False))
        return out

    def can_recv(self, can_id=None, timeout=10, since=0, count=1):
        """Waits until the test's controller has received count frames (with can_id when
        given) after index since of can_frames(); the matching frames."""
        def matching():
            return [f for f in self.can_frames()[since:] if can_id is None or f[1] == can_id]
        self.wait_for(lambda: len(matching()) >= count, timeout,
                      'CAN frame %s' % ('0x%X' % can_id if can_id is not None else ''))
        return matching()[:count]

    # -- serial --
    def serial(self, timeout=10):
        """A socket connected to the host end of the guest's /dev/ttySP2 (COM2)."""
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(timeout)
        s.connect(self.machine.serial_path)
        return s

    @property
    def serial_path(self):
        """Path of the unix socket of /dev/ttySP2's host end (for a fake I/O board)."""
        return self.machine.serial_path

    def start_ioboard(self, args=(), program=None):
        """Starts the fake I/O board (--ioboard, or program) on the host, connected to
        /dev/ttySP2's socket; a HostProcess. It is stopped at the end of the case."""
        path = program or self.test.ioboard
        if not path:
            raise TestFailure('this test needs the fake I/O board: pass --ioboard PATH')
        return self.start_host_peer([path, '--socket', self.serial_path] + list(args),
                                    name='ioboard')

    def start_host_peer(self, argv, name='peer'):
        """Starts a host program beside the VM (output in the run folder); a
        HostProcess, stopped at the end of the case."""
        peer = HostProcess(argv, os.path.join(self.run_dir, name + '.log'))
        self._peers.append(peer)
        return peer

    def stop_peers(self):
        for peer in self._peers:
            peer.stop()
        self._peers = []

    # -- time --
    def guest_time(self):
        """The guest's CLOCK_MONOTONIC in seconds (the clock of led_log and can_frames)."""
        return float(self.check(self.probe('rig-clock')))

    # -- watchdog --
    def watchdog_fired(self, timeout=0):
        """True when qemu reported the watchdog firing (within timeout seconds)."""
        return self.machine.wait_event('WATCHDOG', timeout) is not None


# ---- test cases -----------------------------------------------------------------------
class Test:
    """One test case run: boots guests, keeps their logs, gives the verdict."""

    def __init__(self, name, args, suite='rig'):
        self.name = name
        self.run_name = '%s_%s' % (suite, name)   # folder of its VMs below --work
        self.rig_dir = os.path.abspath(args.rig_dir)
        self.probes = os.path.abspath(args.probes)
        self.hmiapp = os.path.abspath(args.hmiapp) if args.hmiapp else None
        self.ioboard = os.path.abspath(args.ioboard) if getattr(args, 'ioboard', None) else None
        self.work = os.path.abspath(args.work)
        self.guests = []

    def boot(self, product_id=256, serial=0x00123456, user1=0, user2=0, identity=True,
             rootfs_version='100', bootloader='version=u-boot_2', kernel_release_standin=True,
             fb_mode=None, pointercal=True, can_peer_bitrate=250000, watchdog_action='none',
             boot_timeout=90, hard_limit=240, name=None, display=None, host_dirs=()):
        """Boots a guest and waits for it.
        product_id..user2: the identity record /sys/uid/otp/id.bin (identity=False: none)
        rootfs_version: text of /etc/VERSION (a line end is added; None: no file)
        bootloader: boot loader environment lines for fw_printenv (None: the tool fails)
        kernel_release_standin: default for start_hmiapp (release ending in -101)
        fb_mode: (width, height) of /dev/fb0, three screens high; default by product id
        pointercal: True writes /etc/pointercal mapping the tablet exactly onto the
            screen (touch(x, y) arrives at x, y); False: no file; text: that file
        can_peer_bitrate: bit rate of can2 (0: left down, nothing logged)
        watchdog_action: qemu's action when the watchdog fires (none, reset, poweroff...)
        display: qemu's -display (default none; gtk or sdl show a window)
        host_dirs: more host folders to share read-only with the guest (at /host/DIR;
            /usr, /etc, the project and the probes', hmiapp's folders always are)
        """
        if fb_mode is None:
            fb_mode = (800, 480) if product_id == 256 else (320, 240)
        files = {}
        if identity:
            files['id.bin'] = struct.pack('<IIII', serial, product_id, user1, user2)
        if rootfs_version is not None:
            files['VERSION'] = (str(rootfs_version) + '\n').encode()
        if bootloader is not None:
            files['fw_env'] = (bootloader + '\n').encode()
        if pointercal is True:
            w, h = fb_mode
            # a1 a2 a0 a4 a5 a3 a6 width height: screen = raw * size / 32768
            pointercal = '%d 0 0 0 %d 0 65536 %d %d' % (2 * w, 2 * h, w, h)
        if pointercal:
            files['pointercal'] = pointercal.encode()
        config = ('RIG_PROBES=%s\nRIG_FB_MODE="%d %d"\nRIG_CAN_PEER_BITRATE=%d\n'
                  % (_q(self.probes), fb_mode[0], fb_mode[1], can_peer_bitrate))
        label = name or 'vm%d' % (len(self.guests) + 1)
        run_dir = os.path.join(self.work, self.run_name, label)

        def machine():
            return rigvm.Machine(self.rig_dir, run_dir, name=label, config=config, share_files=files,
                                 watchdog_action=watchdog_action, hard_limit=hard_limit,
                                 display=display, host_dirs=self._host_dirs(host_dirs))
        guest = Guest(self, machine(), {'kernel_release_standin': kernel_release_standin,
                                        'fb_mode': fb_mode})
        self.guests.append(guest)
        try:
            guest.machine.start(boot_timeout)
        except RigError as e:
            # A guest that never reached its agent has run none of the test: on a loaded
            # host the emulated boot has been seen to stall before init said a word. That
            # is the equipment, not the program under test, so it is booted once more; the
            # stalled boot's folder is kept beside the new one.
            if not guest.machine.never_came_up():
                raise TestFailure('boot: %s' % e)
            guest.machine.stop()
            stalled = run_dir + '-stalled'
            shutil.rmtree(stalled, ignore_errors=True)
            os.rename(run_dir, stalled)
            print('rig: %s: %s (console: %r); booting it again, the stalled boot kept in %s'
                  % (label, e, guest.machine.console()[-200:], stalled), flush=True)
            guest.machine = machine()
            try:
                guest.machine.start(boot_timeout)
            except RigError as e2:
                raise TestFailure('boot: %s, and again at the second boot: %s' % (e, e2))
        return guest

    def _host_dirs(self, extra):
        dirs = [PROJECT_DIR, self.probes]
        if self.hmiapp:
            dirs.append(os.path.dirname(self.hmiapp))
        return dirs + list(extra)

    @staticmethod
    def check(condition, what):
        """Fails the test with what unless condition holds."""
        if not condition:
            raise TestFailure(what)

    @staticmethod
    def equal(actual, expected, what):
        if actual != expected:
            raise TestFailure('%s: expected %r, got %r' % (what, expected, actual))


def _report_guest(g, lines=80):
    m = g.machine
    print('--- %s: console (last %d lines of %s) ---' % (m.name, lines, m.console_path))
    print('\n'.join(m.console().splitlines()[-lines:]))
    print('--- %s: kept in %s ---' % (m.name, m.run_dir))


def main(cases):
    """Command line of a suite: runs one case (--case) or all, prints the verdict,
    exits 0 on pass and 1 on failure (the console logs are kept on failure)."""
    ap = argparse.ArgumentParser()
    ap.add_argument('--case', action='append', help='case to run (default: all)')
    ap.add_argument('--rig-dir', required=True, help='the built rig (scripts/rig/build.sh OUT)')
    ap.add_argument('--probes', required=True, help='folder of the rig probe programs')
    ap.add_argument('--hmiapp', help='the terminal program to test')
    ap.add_argument('--ioboard', help='the fake I/O board program (host side of ttySP2)')
    ap.add_argument('--work', default='rig-runs', help='folder for run logs')
    ap.add_argument('--keep', action='store_true', help='keep the run folder also on a pass')
    ap.add_argument('--limit', type=int, default=280, help='hard time limit of the run, s')
    args = ap.parse_args()
    names = args.case or list(cases)
    unknown = [n for n in names if n not in cases]
    if unknown:
        print('unknown case(s): %s (have: %s)' % (', '.join(unknown), ', '.join(cases)))
        return sys.exit(2)

    def over_limit(signum, frame):
        raise TestFailure('hard time limit of %d s reached' % args.limit)
    signal.signal(signal.SIGALRM, over_limit)
    signal.alarm(args.limit)

    failed = 0
    for name in names:
        t = Test(name, args, suite=os.path.splitext(os.path.basename(sys.argv[0]))[0])
        start = time.monotonic()
        ok, why = True, ''
        try:
            cases[name](t)
        except (TestFailure, RigError) as e:
            ok, why = False, str(e)
        except Exception:
            ok, why = False, traceback.format_exc()
        for g in t.guests:
            g.stop_peers()
            if ok and not g.machine.alive():
                ok, why = False, ('%s ended before the end of the case (qemu exit code %s)'
                                  % (g.machine.name, g.machine.proc.returncode))
            elif ok and not g.machine.finish('PASS %s' % name):
                ok, why = False, 'guest did not end cleanly with its result line'
            if not ok:
                if g.machine.killed_by_limit:
                    why += ' (VM killed at its hard limit)'
                if g.machine.alive():
                    g.machine.finish('FAIL %s' % name)
            g.machine.stop()
        took = time.monotonic() - start
        boots = ', '.join('boot %.1f s' % g.machine.boot_seconds for g in t.guests
                          if hasattr(g.machine, 'boot_seconds'))
        if ok:
            print('RIG %s: PASS (%.1f s%s)' % (name, took, ', ' + boots if boots else ''))
            if not args.keep:
                shutil.rmtree(os.path.join(t.work, t.run_name), ignore_errors=True)
        else:
            failed += 1
            print('RIG %s: FAIL (%.1f s): %s' % (name, took, why))
            for g in t.guests:
                _report_guest(g)
    signal.alarm(0)
    sys.exit(1 if failed else 0)
