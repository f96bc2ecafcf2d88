"""The test rig's virtual machine: Debian's kernel under qemu (software emulation)
with the terminal's devices, its QMP monitor and the guest agent's command channel.

Used by the test harness (tests/rig/rig.py) and the developer's view command
(scripts/rig/view.py). Standard library only.

Devices of the guest (see scripts/rig/guest/init for the guest side):
  cirrus VGA (/dev/fb0), i6300esb watchdog, three SJA1000 (kvaser_pci) on one CAN bus
  (can0, can1, and can2 for the test), COM1 console (a log file), COM2 (/dev/ttySP2) to a
  unix socket on the host, virtio tablet (touch), virtio serial (agent), 9p shares of
  host folders (read-only, at /host/DIR in the guest: /usr, /etc and those the harness
  names) and of the VM's own folder (read-write), isa-debug-exit.
"""

import base64
import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

RESULT_PORT = 0xF4  # isa-debug-exit: qemu exits with (value << 1) | 1
CIRRUS_VENDOR = 0x1013
CIRRUS_VRAM_BYTES = 4 << 20  # cirrus-vga's default video memory, at the start of BAR 0


class RigError(Exception):
    pass


_rgb565_table = None


def rgb565_pixels():
    """A table from each RGB565 value to the three bytes (r, g, b) qemu shows for it."""
    global _rgb565_table
    if _rgb565_table is None:
        table = []
        for v in range(65536):
            r, g, b = v >> 11, (v >> 5) & 0x3F, v & 0x1F
            table.append(bytes((r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)))
        _rgb565_table = table
    return _rgb565_table


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM as qemu's screendump writes it."""
    with open(path, 'rb') as f:
        data = f.read()
    parts = data.split(b'\n', 3)
    if len(parts) != 4 or parts[0] != b'P6' or parts[2] != b'255':
        raise RigError('%s: not a PPM screendump' % path)
    width, height = (int(v) for v in parts[1].split())
    if len(parts[3]) != width * height * 3:
        raise RigError('%s: %d bytes of pixels for %dx%d' % (path, len(parts[3]), width, height))
    return width, height, parts[3]


def shows_a_screen(width, height, rgb, vram, stride, screens):
    """Index of the frame buffer's screen (0 .. screens - 1, each height rows of stride
    bytes, RGB565) whose picture rgb is, or None when it is none of them."""
    table = rgb565_pixels()
    words = memoryview(vram).cast('H')
    row = width * 3

    def picture_row(start, y):
        i = (start + y * stride) // 2
        return b''.join(map(table.__getitem__, words[i:i + width]))

    for k in range(screens):
        start = k * height * stride
        if start + (height - 1) * stride + width * 2 > len(vram):
            break
        if picture_row(start, 0) != rgb[:row]:
            continue
        if stride == width * 2:
            i = start // 2
            whole = b''.join(map(table.__getitem__, words[i:i + width * height]))
            if whole == rgb:
                return k
        elif all(picture_row(start, y) == rgb[y * row:(y + 1) * row] for y in range(1, height)):
            return k
    return None


def read_env(rig_dir):
    """The build's description of the rig (scripts/rig/build.sh writes rig.env)."""
    path = os.path.join(rig_dir, 'rig.env')
    if not os.path.exists(path):
        raise RigError('%s missing: build the rig first (scripts/rig/build.sh %s)' % (path, rig_dir))
    env = {}
    with open(path) as f:
        for line in f:
            if '=' in line:
                k, v = line.strip().split('=', 1)
                env[k] = v
    return env


def _die_with_parent():
    # qemu must not outlive a harness that was killed (e.g. by ctest's time-out).
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class _Listener:
    """A unix socket that qemu connects to as a client at start-up."""

    def __init__(self, path):
        self.path = path
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(1)

    def accept(self, deadline, alive):
        self.sock.settimeout(0.2)
        while time.monotonic() < deadline:
            try:
                conn, _ = self.sock.accept()
                conn.settimeout(None)
                self.sock.close()
                return conn
            except socket.timeout:
                if not alive():
                    raise RigError('qemu ended before connecting to %s' % self.path)
        raise RigError('qemu did not connect to %s' % self.path)


class _LineReader(threading.Thread):
    """Reads lines from a socket into a callback, on its own thread."""

    def __init__(self, conn, on_line, on_close):
        super().__init__(daemon=True)
        self.conn, self.on_line, self.on_close = conn, on_line, on_close

    def run(self):
        buf = b''
        try:
            while True:
                data = self.conn.recv(65536)
                if not data:
                    break
                buf += data
                while b'\n' in buf:
                    line, buf = buf.split(b'\n', 1)
                    self.on_line(line)
        except OSError:
            pass
        self.on_close()


class Machine:
    """One rig VM. start() boots it and waits for the guest agent; stop() ends it.

    name        used in log lines
    run_dir     folder for console.log, screenshots and the share (created)
    config      text of /rig/share/rig.conf (shell assignments read by the guest init)
    share_files {relative path: bytes} written into the share before boot
    hard_limit  seconds after start when qemu is killed whatever happens
    host_dirs   host folders shared read-only at /host/DIR (besides /usr and /etc)
    """

    def __init__(self, rig_dir, run_dir, name='rig', config='', share_files=None,
                 watchdog_action='none', memory_mb=512, cpus=2, hard_limit=240,
                 display=None, extra_args=(), host_dirs=()):
        self.rig = read_env(rig_dir)
        self.name = name
        self.run_dir = os.path.abspath(run_dir)
        self.share_dir = os.path.join(self.run_dir, 'share')
        self.console_path = os.path.join(self.run_dir, 'console.log')
        self.config = config
        self.share_files = share_files or {}
        self.watchdog_action = watchdog_action
        self.memory_mb, self.cpus = memory_mb, cpus
        self.hard_limit = hard_limit
        self.display = display
        self.extra_args = list(extra_args)
        self.host_dirs = []
        for d in ['/usr', '/etc'] + [os.path.abspath(d) for d in host_dirs]:
            if any(c.isspace() or c in '"$`\\' for c in d):
                raise RigError('host folder with a space or shell character: %r' % d)
            if not any(d == h or d.startswith(h + '/') for h in self.host_dirs):
                self.host_dirs.append(d)
        self.proc = None
        self.events = []          # QMP events, in order
        self._events_cv = threading.Condition()
        self._qmp = None
        self._qmp_replies = []
        self._qmp_cv = threading.Condition()
        self._qmp_lock = threading.Lock()
        self._agent = None
        self._agent_lines = {}
        self._agent_cv = threading.Condition()
        self._agent_lock = threading.Lock()
        self._agent_hello = None
        self._agent_closed = False
        self._next_id = 1
        self._killer = None
        self.killed_by_limit = False
        self._sock_dir = None
        self._vram_address = None
        self._fb_mode = None

    # ---- life cycle ---------------------------------------------------------------
    def start(self, boot_timeout=90):
        if os.path.exists(self.run_dir):
            shutil.rmtree(self.run_dir)
        os.makedirs(self.share_dir)
        with open(os.path.join(self.share_dir, 'rig.conf'), 'w') as f:
            f.write('RIG_HOST_SHARES="%s"\n' % ' '.join(
                'h%d=%s' % (i, d) for i, d in enumerate(self.host_dirs)))
            f.write(self.config)
        for rel, data in self.share_files.items():
            path = os.path.join(self.share_dir, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(data)
        # unix socket paths are limited to 108 bytes: keep them short, under /tmp
        self._sock_dir = tempfile.mkdtemp(prefix='rig-')
        qmp_path = os.path.join(self._sock_dir, 'qmp')
        agent_path = os.path.join(self._sock_dir, 'agent')
        self.serial_path = os.path.join(self._sock_dir, 'serial')
        qmp_l, agent_l = _Listener(qmp_path), _Listener(agent_path)
        cmd = self._command(qmp_path, agent_path)
        with open(os.path.join(self.run_dir, 'qemu-cmdline.txt'), 'w') as f:
            f.write(' '.join(cmd) + '\n')
        self._qemu_log = open(os.path.join(self.run_dir, 'qemu.log'), 'wb')
        self.started_at = time.monotonic()
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=self._qemu_log,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     preexec_fn=_die_with_parent)
        self._killer = threading.Timer(self.hard_limit, self._limit_reached)
        self._killer.daemon = True
        self._killer.start()
        deadline = time.monotonic() + boot_timeout
        alive = lambda: self.proc.poll() is None
        self._qmp = qmp_l.accept(deadline, alive)
        _LineReader(self._qmp, self._on_qmp, lambda: None).start()
        self._agent = agent_l.accept(deadline, alive)
        _LineReader(self._agent, self._on_agent, self._on_agent_close).start()
        self.qmp('qmp_capabilities')
        with self._agent_cv:
            while self._agent_hello is None:
                left = deadline - time.monotonic()
                if left <= 0 or self._agent_closed or not alive():
                    raise RigError('guest did not come up within %d s' % boot_timeout)
                self._agent_cv.wait(min(left, 0.5))
        self.boot_seconds = time.monotonic() - self.started_at
        return self

    def _command(self, qmp_path, agent_path):
        qemu = shutil.which('qemu-system-x86_64') or 'qemu-system-x86_64'
        cmd = [qemu, '-M', 'pc', '-accel', 'tcg,thread=multi', '-m', str(self.memory_mb),
               '-smp', str(self.cpus), '-nodefaults', '-no-reboot',
               '-kernel', self.rig['RIG_KERNEL'], '-initrd', self.rig['RIG_INITRAMFS'],
               '-append', 'console=ttyS0 panic=-1 quiet loglevel=4 8250.nr_uarts=4',
               '-chardev', 'file,id=con,path=%s' % self.console_path, '-serial', 'chardev:con',
               '-chardev', 'socket,id=ser1,path=%s,server=on,wait=off' % self.serial_path,
               '-serial', 'chardev:ser1',
               '-device', 'cirrus-vga',
               '-device', 'i6300esb', '-action', 'watchdog=%s' % self.watchdog_action,
               '-object', 'can-bus,id=canbus0']
        for slot in (0x10, 0x11, 0x12):  # PCI order gives can0, can1, can2
            cmd += ['-device', 'kvaser_pci,canbus=canbus0,addr=0x%x' % slot]
        cmd += ['-device', 'virtio-tablet-pci',
                '-device', 'virtio-serial-pci',
                '-chardev', 'socket,id=agent,path=%s' % agent_path,
                '-device', 'virtserialport,chardev=agent,name=rig.agent',
                '-fsdev', 'local,id=rig0,path=%s,security_model=none' % self.share_dir,
                '-device', 'virtio-9p-pci,fsdev=rig0,mount_tag=rig0',
                '-chardev', 'socket,id=qmp,path=%s' % qmp_path, '-mon', 'chardev=qmp,mode=control',
                '-device', 'isa-debug-exit,iobase=0x%x,iosize=0x04' % RESULT_PORT]
        for i, d in enumerate(self.host_dirs):
            cmd += ['-fsdev', 'local,id=h%d,path=%s,security_model=none,readonly=on' % (i, d),
                    '-device', 'virtio-9p-pci,fsdev=h%d,mount_tag=h%d' % (i, i)]
        cmd += ['-display', self.display or 'none']
        return cmd + self.extra_args

    def _limit_reached(self):
        if self.proc and self.proc.poll() is None:
            self.killed_by_limit = True
            self._kill()

    def _kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    def is_shared(self, path):
        """True when a host path is visible in the guest (at /host/PATH)."""
        path = os.path.abspath(path)
        return any(path == d or path.startswith(d + '/') for d in self.host_dirs)

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout):
        """Waits for qemu to end by itself; its exit code, or None when still running."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        """Ends qemu (if it still runs) and frees the sockets; returns its exit code."""
        if self.proc is not None:
            if self.proc.poll() is None:
                try:
                    self.qmp('quit', timeout=5)
                except RigError:
                    pass
                if self.wait_exit(5) is None:
                    self._kill()
                    self.proc.wait()
            if self._killer:
                self._killer.cancel()
            self._qemu_log.close()
        for s in (self._qmp, self._agent):
            if s:
                try:
                    s.close()
                except OSError:
                    pass
        if self._sock_dir:
            shutil.rmtree(self._sock_dir, ignore_errors=True)
            self._sock_dir = None
        return self.proc.returncode if self.proc else None

    def never_came_up(self):
        """The guest never reached its agent, and neither init nor the hard limit ended
        it: a boot that stalled."""
        return (self._agent_hello is None and not self.killed_by_limit
                and 'RIG-RESULT' not in self.console())

    def console(self):
        try:
            with open(self.console_path, 'rb') as f:
                return f.read().decode('utf-8', 'replace')
        except OSError:
            return ''

    # ---- QMP ------------------------------------------------------------------------
    def _on_qmp(self, line):
        try:
            msg = json.loads(line)
        except ValueError:
            return
        if 'event' in msg:
            with self._events_cv:
                self.events.append(msg)
                self._events_cv.notify_all()
        elif 'return' in msg or 'error' in msg:
            with self._qmp_cv:
                self._qmp_replies.append(msg)
                self._qmp_cv.notify_all()

    def qmp(self, command, timeout=30, **arguments):
        msg = {'execute': command}
        if arguments:
            msg['arguments'] = arguments
        with self._qmp_lock:
            with self._qmp_cv:
                self._qmp_replies.clear()
            try:
                self._qmp.sendall(json.dumps(msg).encode() + b'\n')
            except OSError as e:
                raise RigError('QMP %s: %s' % (command, e))
            deadline = time.monotonic() + timeout
            with self._qmp_cv:
                while not self._qmp_replies:
                    left = deadline - time.monotonic()
                    if left <= 0 or not self.alive():
                        raise RigError('QMP %s: no answer' % command)
                    self._qmp_cv.wait(min(left, 0.5))
                reply = self._qmp_replies.pop(0)
        if 'error' in reply:
            raise RigError('QMP %s: %s' % (command, reply['error'].get('desc')))
        return reply['return']

    def wait_event(self, name, timeout, since=0):
        """Waits for a QMP event (e.g. 'WATCHDOG') at index >= since; the event or None."""
        deadline = time.monotonic() + timeout
        with self._events_cv:
            while True:
                for ev in self.events[since:]:
                    if ev['event'] == name:
                        return ev
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._events_cv.wait(min(left, 0.5))

    def screendump(self, path):
        """qemu's own screenshot (PNG): it can catch a pan half-written (see capture)."""
        self.qmp('screendump', filename=os.path.abspath(path), format='png')
        return path

    def capture(self, path, timeout=20):
        """Saves the screen as PNG, as one of the frame buffer's screens as a whole:
        with the VM paused it takes the picture and the video memory, and keeps the
        picture when it is one of the screens there; otherwise the VM runs on a little
        (to end the pan it was in) and it tries again, for up to timeout seconds."""
        path = os.path.abspath(path)
        ppm, vram_path = path + '.ppm', path + '.vram'
        deadline = time.monotonic() + timeout
        mode_read_now = False
        tries = 0
        try:
            while True:
                tries += 1
                address = self._cirrus_vram()
                # A VM paused by someone else stays paused.
                running = self.qmp('query-status')['running']
                if running:
                    self.qmp('stop')
                try:
                    self.qmp('screendump', filename=ppm, format='ppm')
                    self.qmp('screendump', filename=path, format='png')
                    self.qmp('pmemsave', val=address, size=CIRRUS_VRAM_BYTES, filename=vram_path)
                finally:
                    if running:
                        self.qmp('cont')
                width, height, rgb = read_ppm(ppm)
                with open(vram_path, 'rb') as f:
                    vram = f.read()
                if self._fb_mode is None:
                    self._fb_mode, mode_read_now = self._read_fb_mode(), True
                if self._shows_a_screen(width, height, rgb, vram):
                    return path
                if not mode_read_now:
                    # The guest may have set another mode since it was read.
                    self._fb_mode, mode_read_now = self._read_fb_mode(), True
                    if self._shows_a_screen(width, height, rgb, vram):
                        return path
                if time.monotonic() > deadline:
                    raise RigError('screenshot: in %d tries over %g s the screen never showed one of '
                                   'the frame buffer\'s screens as a whole (line length, virtual '
                                   'height, bits per pixel: %s); the last picture is %s'
                                   % (tries, timeout, self._fb_mode, path))
                time.sleep(0.01)
        finally:
            for p in (ppm, vram_path):
                if os.path.exists(p):
                    os.unlink(p)

    def _shows_a_screen(self, width, height, rgb, vram):
        stride, yres_virtual, bpp = self._fb_mode
        if bpp != 16:
            raise RigError('screenshot: the frame buffer has %d bits per pixel; the rig shows 16' % bpp)
        screens = max(1, yres_virtual // height)
        return shows_a_screen(width, height, rgb, vram, stride, screens) is not None

    def _read_fb_mode(self):
        """(line length in bytes, virtual height, bits per pixel) of the guest's /dev/fb0."""
        rc, out = self.run('cd /sys/class/graphics/fb0 && cat stride virtual_size bits_per_pixel', 30)
        try:
            stride, size, bpp = out.split()
            return int(stride), int(size.split(',')[1]), int(bpp)
        except (ValueError, IndexError):
            raise RigError('screenshot: no frame buffer mode from the guest (exit %d): %r' % (rc, out))

    def _cirrus_vram(self):
        """Guest physical address of the cirrus card's video memory (its BAR 0)."""
        if self._vram_address is None:
            for bus in self.qmp('query-pci'):
                for dev in bus['devices']:
                    if dev['id']['vendor'] == CIRRUS_VENDOR:
                        for region in dev['regions']:
                            if region['bar'] == 0 and region['address'] > 0:
                                self._vram_address = region['address']
            if self._vram_address is None:
                raise RigError('screenshot: no cirrus card with its video memory mapped')
        return self._vram_address

    def input_events(self, events):
        self.qmp('input-send-event', events=events)

    # ---- guest agent ----------------------------------------------------------------
    def _on_agent(self, line):
        text = line.decode('ascii', 'replace').strip()
        with self._agent_cv:
            if text.startswith('hello'):
                self._agent_hello = text
            else:
                parts = text.split(' ', 2)
                if len(parts) >= 2 and parts[0].isdigit():
                    self._agent_lines[int(parts[0])] = parts[1:]
            self._agent_cv.notify_all()

    def _on_agent_close(self):
        with self._agent_cv:
            self._agent_closed = True
            self._agent_cv.notify_all()

    def run(self, script, timeout=60):
        """Runs a shell script in the guest (sh, output captured); (exit code, output)."""
        with self._agent_lock:
            rid = self._next_id
            self._next_id += 1
            payload = base64.b64encode(script.encode()).decode()
            try:
                self._agent.sendall(('%d %d %s\n' % (rid, max(1, int(timeout)), payload)).encode())
            except OSError as e:
                raise RigError('agent: %s' % e)
            deadline = time.monotonic() + timeout + 30
            with self._agent_cv:
                while rid not in self._agent_lines:
                    left = deadline - time.monotonic()
                    if left <= 0 or self._agent_closed or not self.alive():
                        raise RigError('guest agent: no answer to %r' % script[:200])
                    self._agent_cv.wait(min(left, 0.5))
                parts = self._agent_lines.pop(rid)
        rc = int(parts[0])
        out = base64.b64decode(parts[1]) if len(parts) > 1 and parts[1] else b''
        return rc, out.decode('utf-8', 'replace')

    def finish(self, verdict):
        """Writes the result line on the guest console and ends the VM through
        isa-debug-exit (value 0: qemu exits with 1). True when the guest did both."""
        line = 'RIG-RESULT: %s' % verdict
        try:
            self._agent.sendall(('%d 10 %s\n' % (0, base64.b64encode((
                "echo '%s' >/dev/console; sync; "
                "printf '\\000' | dd of=/dev/port bs=1 seek=%d count=1 2>/dev/null\n"
                % (line, RESULT_PORT)).encode()).decode())).encode())
        except OSError:
            return False
        rc = self.wait_exit(30)
        return rc == 1 and line in self.console()
