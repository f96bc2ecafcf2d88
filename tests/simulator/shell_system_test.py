#!/usr/bin/env python3
"""System tests of hmisim.exe under Wine and Xvfb: the "CODEGEN" probe, start-up and close,
the registry settings written at exit and read at the next start, and a screenshot file.
Runs itself under xvfb-run when no display is set. Standard library only."""
import argparse
import contextlib
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import time

KEY = r"HKCU\Software\Tevlo\Simulator"
FOLDERS = ["app", "app/bin", "app/data", "app/data/config", "app/data/log", "app/event", "media", "tmp"]


def log(text):
    print(text, flush=True)


class Wine:
    def __init__(self, work):
        self.prefix = os.path.join(work, "wineprefix")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
        os.makedirs(work, exist_ok=True)
        with open(self.prefix + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.isdir(os.path.join(self.prefix, "drive_c")):
                subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=300)
                self.wait()

    def wait(self):
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300)

    def run(self, args, cwd, timeout=120):
        return subprocess.run(["wine"] + args, env=self.env, cwd=cwd, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def start(self, args, cwd):
        return subprocess.Popen(["wine"] + args, env=self.env, cwd=cwd,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def reg(self, *args):
        self.run(["reg"] + list(args), cwd=self.prefix)
        self.wait()

    def user_reg_values(self):
        """The values of the simulator's key from user.reg, as raw text lines."""
        path = os.path.join(self.prefix, "user.reg")
        values = {}
        inside = False
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().replace("\\\n  ", "").splitlines()
        for line in lines:
            if line.startswith("["):
                inside = line.startswith("[Software\\\\Tevlo\\\\Simulator]")
                continue
            if inside and line.startswith('"'):
                name, _, value = line.partition("=")
                values[name.strip('"')] = value
        return values


def hex_bytes(value):
    assert value.startswith("hex:"), value
    return bytes(int(b, 16) for b in value[4:].split(",") if b)


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True, timeout=30).stdout.strip()


# Waits for what surely comes are generous: under Wine on a loaded host the first window
# of a run has taken more than a minute to appear.
def find_window(name, seconds=180):
    end = time.time() + seconds
    while time.time() < end:
        ids = xdotool("search", "--name", name).split()
        if ids:
            return ids[0]
        time.sleep(0.2)
    return None


def start_simulator(wine, exe, cwd):
    proc = wine.start([exe], cwd)
    window = find_window("PC Simulator")
    if window is None:
        proc.kill()
        raise AssertionError("no simulator window")
    return proc, window


def close_simulator(proc, window):
    xdotool("key", "--window", window, "Escape")
    try:
        out, _ = proc.communicate(timeout=180)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise AssertionError("the simulator did not end after Esc")
    return proc.returncode


def case_codegen(wine, exe, work):
    cwd = fresh_dir(os.path.join(work, "codegen"))
    result = wine.run([exe, "CODEGEN"], cwd)
    assert result.returncode == 0, result.returncode
    assert not os.path.exists(os.path.join(cwd, "rootfs")), "CODEGEN made rootfs"


def case_start_and_close(wine, exe, work):
    cwd = fresh_dir(os.path.join(work, "start"))
    wine.reg("delete", KEY, "/f")
    proc, window = start_simulator(wine, exe, cwd)
    time.sleep(2)
    for folder in FOLDERS:
        assert os.path.isdir(os.path.join(cwd, "rootfs", folder)), folder
    rc = close_simulator(proc, window)
    assert rc == 0, rc
    wine.wait()
    values = wine.user_reg_values()
    for name in ("MainWindowTopLeft", "ZoomEnabled", "GridEnabled", "GridWidth", "GatewayFunction",
                 "GatewayAddress"):
        assert name in values, (name, values.keys())
    assert len(hex_bytes(values["MainWindowTopLeft"])) == 8
    assert hex_bytes(values["GridWidth"]) == struct.pack("<I", 10)
    assert hex_bytes(values["GatewayFunction"]) == struct.pack("<I", 0x1FFFFFFF)
    assert hex_bytes(values["ZoomEnabled"]) == struct.pack("<I", 0)


def case_registry_round_trip(wine, exe, work):
    cwd = fresh_dir(os.path.join(work, "registry"))
    wine.reg("delete", KEY, "/f")
    wine.reg("add", KEY, "/v", "MainWindowTopLeft", "/t", "REG_BINARY", "/d", "2800000014000000", "/f")
    wine.reg("add", KEY, "/v", "GridEnabled", "/t", "REG_BINARY", "/d", "02000000", "/f")
    wine.reg("add", KEY, "/v", "GridWidth", "/t", "REG_BINARY", "/d", "00000000", "/f")
    wine.reg("add", KEY, "/v", "GatewayFunction", "/t", "REG_BINARY", "/d", "ff3f0000", "/f")
    wine.reg("add", KEY, "/v", "GatewayAddress", "/t", "REG_SZ", "/d", "127.0.0.1", "/f")
    proc, window = start_simulator(wine, exe, cwd)
    time.sleep(2)
    rc = close_simulator(proc, window)
    assert rc == 0, rc
    wine.wait()
    values = wine.user_reg_values()
    # A saved position is used unchanged, and so saved again.
    assert hex_bytes(values["MainWindowTopLeft"]) == struct.pack("<ii", 40, 20), values["MainWindowTopLeft"]
    assert hex_bytes(values["GridEnabled"]) == struct.pack("<I", 2)
    # A stored width of 0 cannot be drawn; it becomes 1.
    assert hex_bytes(values["GridWidth"]) == struct.pack("<I", 1)
    assert hex_bytes(values["GatewayFunction"]) == struct.pack("<I", 0x3FFF)
    assert values["GatewayAddress"].startswith('"127.0.0.1'), values["GatewayAddress"]


def case_screenshot(wine, exe, work):
    cwd = fresh_dir(os.path.join(work, "screenshot"))
    wine.reg("delete", KEY, "/f")
    proc, window = start_simulator(wine, exe, cwd)
    try:
        time.sleep(2)
        target = os.path.join(cwd, "shot.bmp")
        xdotool("windowactivate", "--sync", window)
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--window", window, "alt+f")
        time.sleep(0.5)
        xdotool("key", "s")
        dialog = find_named(["Save As", "Save"])
        assert dialog is not None, "no save dialog"
        time.sleep(1)
        xdotool("type", "--delay", "20", "Z:" + target.replace("/", "\\"))
        xdotool("key", "Return")
        end = time.time() + 30
        while time.time() < end and not (os.path.exists(target) and os.path.getsize(target) >= 1536054):
            time.sleep(0.2)
        assert os.path.exists(target), "no screenshot file"
        with open(target, "rb") as f:
            data = f.read()
        assert len(data) == 1536054, len(data)
        magic, size, reserved, offset = struct.unpack_from("<2sIII", data, 0)
        assert (magic, size, reserved, offset) == (b"BM", 1536054, 0, 54)
        header = struct.unpack_from("<IiiHHIIiiII", data, 14)
        assert header == (40, 800, 480, 1, 32, 0, 0, 0, 0, 0, 0), header
        # Every pixel carries 255 in its fourth byte.
        assert all(data[54 + 4 * i + 3] == 255 for i in range(0, 800 * 480, 997))
    finally:
        rc = close_simulator(proc, window)
    assert rc == 0, rc


def find_named(names, seconds=120):
    end = time.time() + seconds
    while time.time() < end:
        for name in names:
            ids = xdotool("search", "--name", "^" + name + "$").split()
            if ids:
                return ids[0]
        time.sleep(0.2)
    return None


def case_gateway_dialog(wine, exe, work):
    """The dialog's address and function groups reach the window's settings, which are
    saved at exit; clearing "Analog In" clears all of bits 0-13."""
    cwd = fresh_dir(os.path.join(work, "gateway"))
    wine.reg("delete", KEY, "/f")
    proc, window = start_simulator(wine, exe, cwd)
    try:
        time.sleep(2)
        xdotool("windowactivate", "--sync", window)
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--window", window, "alt+s")
        time.sleep(0.5)
        # Up from the first item wraps to the last one, "Gateway Settings".
        xdotool("key", "Up")
        xdotool("key", "Return")
        dialog = find_named(["Gateway Settings"])
        assert dialog is not None, "no gateway dialog"
        time.sleep(1)
        xdotool("key", "End")
        for _ in range(20):
            xdotool("key", "BackSpace")
        xdotool("type", "--delay", "20", "127.0.0.1:2751")
        xdotool("key", "Tab")
        xdotool("key", "space")
        xdotool("key", "Return")
        end = time.time() + 20
        while time.time() < end and xdotool("search", "--name", "^Gateway Settings$"):
            time.sleep(0.2)
        assert not xdotool("search", "--name", "^Gateway Settings$"), "dialog still open"
    finally:
        rc = close_simulator(proc, window)
    assert rc == 0, rc
    wine.wait()
    values = wine.user_reg_values()
    assert values["GatewayAddress"].startswith('"127.0.0.1:2751\\0'), values["GatewayAddress"][:40]
    assert hex_bytes(values["GatewayFunction"]) == struct.pack("<I", 0x1FFFC000), values["GatewayFunction"]


def case_pause_then_close(wine, exe, work):
    """Closing while paused ends both threads and the program with 0."""
    cwd = fresh_dir(os.path.join(work, "pause"))
    proc, window = start_simulator(wine, exe, cwd)
    time.sleep(2)
    xdotool("windowactivate", "--sync", window)
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "--window", window, "alt+s")
    time.sleep(0.5)
    xdotool("key", "a")
    time.sleep(1)
    rc = close_simulator(proc, window)
    assert rc == 0, rc


RIM = (20, 20, 24)  # the bezel picture's rim around the display opening, 12 pixels wide


def root_pixels(path):
    """The whole virtual screen as (width, height, rgb bytes), from a binary PPM."""
    subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:" + path], check=True, timeout=60)
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P6", parts[0]
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][-width * height * 3:]


def display_origin(width, height, rgb):
    """Screen position of display pixel (0, 0): 12 pixels inside the rim's top-left corner."""
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        for x in range(width - 30):
            if tuple(row[3 * x:3 * x + 3]) == RIM and all(
                    tuple(row[3 * (x + k):3 * (x + k) + 3]) == RIM for k in range(1, 30)):
                return x + 12, y + 12
    raise AssertionError("display opening not found")


def display_crop(width, rgb, origin):
    ox, oy = origin
    return b"".join(rgb[((oy + y) * width + ox) * 3:((oy + y) * width + ox + 800) * 3] for y in range(480))


def case_touch_opens_settings(wine, exe, work):
    """A held click on the Home screen's Settings button changes to the Settings screen;
    a click on the bezel outside the display changes nothing."""
    cwd = fresh_dir(os.path.join(work, "touch"))
    wine.reg("delete", KEY, "/f")
    proc, window = start_simulator(wine, exe, cwd)
    try:
        time.sleep(4)
        width, height, before = root_pixels(os.path.join(cwd, "before.ppm"))
        origin = display_origin(width, height, before)
        home = display_crop(width, before, origin)
        # On the bezel, below the display: nothing happens.
        xdotool("mousemove", str(origin[0] + 100), str(origin[1] + 530))
        xdotool("mousedown", "1")
        time.sleep(0.5)
        xdotool("mouseup", "1")
        time.sleep(1.5)
        _, _, same = root_pixels(os.path.join(cwd, "bezel.ppm"))
        assert display_crop(width, same, origin) == home, "a click on the bezel changed the display"
        # The Settings button of the Home screen (display 196-304 x 36-68).
        xdotool("mousemove", str(origin[0] + 250), str(origin[1] + 52))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.5)  # held for well over two frames
        xdotool("mouseup", "1")
        time.sleep(2)
        _, _, after = root_pixels(os.path.join(cwd, "after.ppm"))
        settings = display_crop(width, after, origin)
        changed = sum(1 for i in range(0, len(home), 3 * 7) if home[i:i + 3] != settings[i:i + 3])
        assert changed > (len(home) // (3 * 7)) // 5, "the display hardly changed: %d" % changed
    finally:
        rc = close_simulator(proc, window)
    assert rc == 0, rc


# Menu command ids (the window's resource) and the converted GREEN and RED of the toolkit.
ID_GRID_40, ID_GRID_20, ID_GRID_10, ID_GRID_5, ID_GRID_NONE = 40010, 40011, 40012, 40013, 40014
ID_DIRTYRECTS, ID_HOTAREAS = 40018, 40019
ID_PLAY, ID_PAUSE = 40005, 40006
ID_SPEEDS = (40023, 40024, 40025, 40026)
OUTLINE_GREEN = (0, 252, 0)
# The hot area of the Home screen's Settings button, display pixels (inclusive).
SETTINGS_AREA = (196, 36, 304, 68)


class Probe:
    """The window probe (sys_status_probe.cpp) run under Wine against the simulator."""

    def __init__(self, wine, path, cwd):
        self.wine, self.path, self.cwd = wine, path, cwd

    def run(self, *args, timeout=120):
        result = self.wine.run([self.path] + [str(a) for a in args], self.cwd, timeout=timeout)
        return result.returncode, result.stdout.decode("latin-1", "replace").strip()

    def command(self, ident, count=1, pause_ms=0):
        rc, out = self.run("command", ident, count, pause_ms, timeout=600)
        assert rc == 0 and out == "sent %d" % count, (ident, rc, out)

    def start_commands(self, ident, count):
        return self.wine.start([self.path, "command", str(ident), str(count)], self.cwd)


class Screen:
    """The simulator's display as seen on the X screen."""

    def __init__(self, cwd):
        self.cwd = cwd
        self.count = 0
        width, height, rgb = self._grab()
        self.width = width
        self.origin = display_origin(width, height, rgb)

    def _grab(self):
        self.count += 1
        return root_pixels(os.path.join(self.cwd, "screen%d.ppm" % self.count))

    def display(self):
        _, _, rgb = self._grab()
        return display_crop(self.width, rgb, self.origin)


def pixel_at(crop, x, y):
    i = (y * 800 + x) * 3
    return tuple(crop[i:i + 3])


def outline_rows_and_columns(crop, colour, area, slack=8):
    """Rows and columns near the area's edges on which the colour forms a line across
    (along) the area: (top, bottom, left, right) counts of coloured pixels."""
    left, top, right, bottom = area
    def row(y):
        return sum(1 for x in range(left, right + 1) if pixel_at(crop, x, y) == colour)
    def col(x):
        return sum(1 for y in range(top, bottom + 1) if pixel_at(crop, x, y) == colour)
    return (max(row(y) for y in range(top - slack, top + slack + 1)),
            max(row(y) for y in range(bottom - slack, bottom + slack + 1)),
            max(col(x) for x in range(left - slack, left + slack + 1)),
            max(col(x) for x in range(right - slack, right + slack + 1)))


@contextlib.contextmanager
def probed_simulator(wine, exe, work, args, name):
    """hmisim.exe from a fresh folder with the default settings, and the window probe:
    (folder, window, process, probe). Closed at the end, which must give 0."""
    cwd = fresh_dir(os.path.join(work, name))
    wine.reg("delete", KEY, "/f")
    proc, window = start_simulator(wine, exe, cwd)
    try:
        yield cwd, window, proc, Probe(wine, args.probe, cwd)
    finally:
        rc = close_simulator(proc, window)
    assert rc == 0, rc


def case_hot_area_outlines(wine, exe, work, args):
    """The View menu's "Hot Areas" outlines every hot area in use in GREEN over the
    display, and switching it off shows the display as it was."""
    with probed_simulator(wine, exe, work, args, "hotareas") as (cwd, window, proc, probe):
        time.sleep(4)
        screen = Screen(cwd)
        before = screen.display()
        left, top, right, bottom = SETTINGS_AREA
        assert max(outline_rows_and_columns(before, OUTLINE_GREEN, SETTINGS_AREA)) < 20, \
            "green lines before the switch"
        probe.command(ID_HOTAREAS)
        time.sleep(1.5)
        on = screen.display()
        counts = outline_rows_and_columns(on, OUTLINE_GREEN, SETTINGS_AREA)
        log("green along the Settings button's edges: %s" % (counts,))
        width, height = right - left + 1, bottom - top + 1
        assert counts[0] >= width * 0.8 and counts[1] >= width * 0.8, counts
        assert counts[2] >= height * 0.8 and counts[3] >= height * 0.8, counts
        probe.command(ID_HOTAREAS)
        time.sleep(1.5)
        off = screen.display()
        assert off == before, "the display differs after the outlines were switched off"


def case_debug_toggle_storm(wine, exe, work, args):
    """Both debug switches toggled a thousand times each, at once, while frames run: the
    program goes on, and after the last (off) toggle the display is the one it showed
    before, with no outline left and no area left unredrawn."""
    with probed_simulator(wine, exe, work, args, "storm") as (cwd, window, proc, probe):
        time.sleep(4)
        screen = Screen(cwd)
        before = screen.display()
        storms = [probe.start_commands(ident, 1000) for ident in (ID_DIRTYRECTS, ID_HOTAREAS)]
        for storm in storms:
            out, _ = storm.communicate(timeout=600)
            assert storm.returncode == 0 and out.decode().strip() == "sent 1000", (storm.returncode, out)
        assert proc.poll() is None, "the simulator ended during the toggles"
        time.sleep(1.5)
        after = screen.display()
        changed = sum(1 for i in range(0, len(after), 3) if after[i:i + 3] != before[i:i + 3])
        log("after the toggles: %d pixels changed" % changed)
        assert changed == 0, "%d pixels differ from the display before the toggles" % changed


def adapter_session(wine, exe, work, args, name):
    """hmisim.exe from its own folder with the test CAN adapter (sys_app_test's session)."""
    assert args.canlib, "--canlib is needed for the runner's cases"
    import sys_app_test  # noqa: E402  (imports this module back for its helpers)
    args.exe = exe
    args.work = work
    return sys_app_test.Session(wine, args, name)


def case_paused_runs_nothing(wine, exe, work, args):
    """While paused no main-loop pass and no 10 ms task runs: no message 0x64 reaches the
    adapter and the display stays as it was, though a CAN frame for the gauge waits; a
    draw speed chosen while paused starts nothing and is the rate after "&Play"."""
    s = adapter_session(wine, exe, work, args, "paused")
    probe = Probe(wine, args.probe, s.cwd)
    try:
        time.sleep(3)
        since = time.time()
        time.sleep(1)
        playing = len(s.adapter.taken(0x64, since))
        log("0x64 in 1 s while playing: %d" % playing)
        assert playing >= 30, playing
        screen = Screen(s.cwd)
        probe.command(ID_PAUSE)
        time.sleep(0.5)
        paused_at = time.time()
        before = screen.display()
        for _ in range(10):
            s.adapter.inject(0x63, struct.pack("<H", 7500) + bytes(6))  # the CAN gauge to 75.00
            time.sleep(0.05)
        probe.command(ID_SPEEDS[2])  # 5 FPS, while paused
        time.sleep(2.5)
        during = screen.display()
        frames = s.adapter.taken(0x64, paused_at)
        log("0x64 while paused: %d" % len(frames))
        assert not frames, "message 0x64 while paused"
        assert during == before, "the display changed while paused"
        assert not s.adapter.taken(0x64, paused_at), "message 0x64 after the speed change while paused"
        probe.command(ID_PLAY)
        time.sleep(2)
        since = time.time()
        time.sleep(1)
        resumed = len(s.adapter.taken(0x64, since))
        log("0x64 in 1 s after Play: %d" % resumed)
        assert resumed >= 30, resumed
        assert screen.display() != before, "the gauge frame had no effect after Play"
    finally:
        rc = s.close()
    assert rc == 0, rc


class TimerTrace:
    """hmisim.exe run with Wine's trace of its synchronisation calls in a file, which
    shows every waitable timer that the program arms, with its period in ms."""

    def __init__(self, wine, exe, cwd):
        self.path = os.path.join(cwd, "sync-trace.txt")
        self.out = open(self.path, "wb")
        env = dict(wine.env, WINEDEBUG="trace+sync")
        self.proc = subprocess.Popen(["wine", exe], env=env, cwd=cwd, stdout=self.out,
                                     stderr=subprocess.STDOUT)
        self.window = find_window("PC Simulator")
        self.seen = 0
        if self.window is None:
            self.proc.kill()
            raise AssertionError("no simulator window")

    def periods_since_last(self):
        """Periods of the timers armed since the last call, in order."""
        self.out.flush()
        with open(self.path, "rb") as f:
            f.seek(self.seen)
            data = f.read()
        # A line Wine is still writing is read whole on the next call.
        data = data[:data.rfind(b"\n") + 1]
        self.seen += len(data)
        periods = []
        for line in data.decode("latin-1").splitlines():
            if ":NtSetTimer (" in line:
                periods.append(int(line.rsplit(",", 2)[-2], 16))
        return periods

    def close(self):
        try:
            return close_simulator(self.proc, self.window)
        finally:
            self.out.close()


def case_draw_speeds(wine, exe, work, args):
    """The frame timer is armed with the period of each "Draw Speed" rate (13, 27, 200,
    1000 ms) and the tick timer with 10 ms each time; a rate chosen while paused arms
    nothing, and "&Play" then arms both with it. The first timers are armed by the
    start-up's "&Play", and none before it."""
    cwd = fresh_dir(os.path.join(work, "speeds"))
    wine.reg("delete", KEY, "/f")
    run = TimerTrace(wine, exe, cwd)
    probe = Probe(wine, args.probe, cwd)
    try:
        time.sleep(3)
        started = run.periods_since_last()
        log("armed at start: %s" % started)
        assert started == [13, 10], started
        for index, period in ((3, 1000), (2, 200), (1, 27), (0, 13)):
            probe.command(ID_SPEEDS[index])
            time.sleep(0.5)
            armed = run.periods_since_last()
            log("draw speed %d: armed %s" % (index, armed))
            assert armed == [period, 10], (index, armed)
        probe.command(ID_SPEEDS[0])  # the rate in use: nothing changes
        time.sleep(0.5)
        assert run.periods_since_last() == [], "the same rate armed the timers again"
        probe.command(ID_PAUSE)
        for index in (2, 3):
            probe.command(ID_SPEEDS[index])
        time.sleep(1)
        paused = run.periods_since_last()
        assert paused == [], "a rate chosen while paused armed %s" % paused
        probe.command(ID_PLAY)
        time.sleep(0.5)
        resumed = run.periods_since_last()
        log("armed at Play after choosing 1 FPS while paused: %s" % resumed)
        assert resumed == [1000, 10], resumed
    finally:
        rc = run.close()
    assert rc == 0, rc


class MenuReader:
    """Reads the check marks of an open popup menu from screenshots of the X screen: the
    popup is what changed on the screen when it opened; its items are the lines of text,
    and an item is checked when its line has a mark in the popup's left margin."""

    def __init__(self, cwd):
        self.cwd = cwd
        self.count = 0

    def grab(self):
        self.count += 1
        return root_pixels(os.path.join(self.cwd, "menu%d.ppm" % self.count))

    @staticmethod
    def popup_box(before, after, min_x=0):
        """(x0, y0, x1, y1) of the tallest block of rows that changed, right of min_x."""
        width, height, a = before
        _, _, b = after
        rows = []
        for y in range(height):
            ra, rb = a[y * width * 3:(y + 1) * width * 3], b[y * width * 3:(y + 1) * width * 3]
            xs = [x for x in range(min_x, width) if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3]]
            rows.append((min(xs), max(xs)) if xs else None)
        best, y = None, 0
        while y < height:
            if rows[y] is None:
                y += 1
                continue
            start = y
            while y < height and rows[y] is not None:
                y += 1
            if best is None or y - start > best[1] - best[0]:
                best = (start, y - 1)
        assert best is not None, "no menu opened"
        y0, y1 = best
        return (min(rows[y][0] for y in range(y0, y1 + 1)), y0,
                max(rows[y][1] for y in range(y0, y1 + 1)), y1)

    @staticmethod
    def checks(image, box):
        """One flag per item line of the popup, top down: checked or not."""
        width, _, rgb = image
        x0, y0, x1, y1 = box

        def px(x, y):
            return rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]

        text, mark = [], []
        for y in range(y0 + 2, y1 - 1):
            row = [px(x, y) for x in range(x0 + 2, x1 - 1)]
            background = max(set(row), key=row.count)
            text.append(any(px(x, y) != background for x in range(x0 + 19, x1 - 20)))
            mark.append(any(px(x, y) != background for x in range(x0 + 3, x0 + 17)))

        def runs(flags):
            out, i = [], 0
            while i < len(flags):
                if flags[i]:
                    j = i
                    while j + 1 < len(flags) and (flags[j + 1] or (j + 2 < len(flags) and flags[j + 2])):
                        j += 1
                    out.append((i, j))
                    i = j + 1
                else:
                    i += 1
            return out

        marks = runs(mark)
        return [any(m0 <= t1 + 2 and t0 <= m1 + 2 for m0, m1 in marks) for t0, t1 in runs(text)]


def case_menu_check_marks(wine, exe, work, args):
    """The "No Grid" and grid size marks follow the grid setting, "Dirty Rectangles" and
    "Hot Areas" follow their switches; read from the open View menu and its "Pixel Grid"
    submenu on the screen."""
    with probed_simulator(wine, exe, work, args, "marks") as (cwd, window, proc, probe):
        reader = MenuReader(cwd)

        def close_menus():
            for _ in range(3):
                xdotool("key", "Escape")
                time.sleep(0.2)
            time.sleep(0.5)

        def read_menus():
            """Marks of the View menu's five items and the Pixel Grid submenu's five."""
            xdotool("windowactivate", "--sync", window)
            xdotool("windowfocus", "--sync", window)
            time.sleep(0.5)
            closed = reader.grab()
            xdotool("key", "--window", window, "alt+v")
            time.sleep(1)
            view = reader.grab()
            view_box = reader.popup_box(closed, view)
            # The menu bar's highlighted "View" joins the popup's block: its five items are
            # the last five lines.
            view_marks = reader.checks(view, view_box)[-5:]
            xdotool("key", "Down")
            time.sleep(0.3)
            xdotool("key", "Right")
            time.sleep(1)
            grid = reader.grab()
            grid_box = reader.popup_box(view, grid, min_x=view_box[2] - 3)
            grid_marks = reader.checks(grid, grid_box)
            close_menus()
            log("View %s, Pixel Grid %s" % (view_marks, grid_marks))
            return view_marks, grid_marks

        F, T = False, True
        time.sleep(3)
        assert read_menus() == ([F, F, F, F, F], [T, F, F, F, F]), "at start"
        probe.command(ID_GRID_10)
        assert read_menus() == ([F, F, F, F, F], [F, F, F, T, F]), "10 x 10"
        probe.command(ID_DIRTYRECTS)
        probe.command(ID_GRID_40)
        assert read_menus() == ([F, F, T, F, F], [F, T, F, F, F]), "dirty rectangles on, 40 x 40"
        probe.command(ID_GRID_NONE)
        probe.command(ID_DIRTYRECTS)
        probe.command(ID_HOTAREAS)
        assert read_menus() == ([F, F, F, T, F], [T, F, F, F, F]), "no grid, hot areas on"
        probe.command(ID_HOTAREAS)
        assert read_menus() == ([F, F, F, F, F], [T, F, F, F, F]), "all off again"


CASES = {
    "touch_opens_settings": case_touch_opens_settings,
    "gateway_dialog": case_gateway_dialog,
    "pause_then_close": case_pause_then_close,
    "codegen": case_codegen,
    "start_and_close": case_start_and_close,
    "registry_round_trip": case_registry_round_trip,
    "screenshot": case_screenshot,
}
# Cases that need the window probe (and, for the runner, the test adapter).
PROBE_CASES = {
    "hot_area_outlines": case_hot_area_outlines,
    "debug_toggle_storm": case_debug_toggle_storm,
    "paused_runs_nothing": case_paused_runs_nothing,
    "draw_speeds": case_draw_speeds,
    "menu_check_marks": case_menu_check_marks,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--probe", help="the window probe, for the cases that need it")
    parser.add_argument("--canlib", help="the test CAN adapter, for the runner cases")
    parser.add_argument("--case", required=True, choices=sorted(list(CASES) + list(PROBE_CASES)))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") and args.case != "codegen":
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)
    wine = Wine(os.path.abspath(args.work))
    exe = os.path.abspath(args.exe)
    if args.case in PROBE_CASES:
        assert args.probe, "--probe is needed for " + args.case
        args.probe = os.path.abspath(args.probe)
        if args.canlib:
            args.canlib = os.path.abspath(args.canlib)
        PROBE_CASES[args.case](wine, exe, os.path.abspath(args.work), args)
    else:
        CASES[args.case](wine, exe, os.path.abspath(args.work))
    log("PASS " + args.case)


if __name__ == "__main__":
    main()
