#!/usr/bin/env python3
"""Whole-program system tests of hmisim.exe under Wine and Xvfb. The program runs from a
folder of its own with the test "CanLib32.dll" beside it; the adapter's written frames
arrive here as UDP datagrams and frames to inject go back the same way (127.0.0.1 only).
Cases: message 0x64 every 10 ms, the XCP CONNECT answer, the CAN gauge moved by a 0x63
frame (read from the program's own .bmp screenshot), and through the test gateway the
analogue input 1 in message 0x64 (limited to 0..10 V) and "GW: Lost connection!" when the heartbeat stops,
when the gateway closes or breaks the framing, also while paused, and when it stops reading
(which must not stop message 0x64 nor the closing of the window).
Runs itself under xvfb-run when no display is set. Standard library only."""
import argparse
import json
import math
import os
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shell_system_test as shell  # noqa: E402  (Wine prefix, window, registry helpers)

KEY = shell.KEY
STD = 2  # the adapter's flag for a standard identifier


def log(text):
    print(text, flush=True)


class Adapter:
    """The test adapter's UDP side: frames written by the program, frames to inject."""

    def __init__(self):
        for _ in range(50):
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.sock.bind(("127.0.0.1", 0))
            self.port = self.sock.getsockname()[1]
            probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                probe.bind(("127.0.0.1", self.port + 1))  # the DLL binds this one
                probe.close()
                break
            except OSError:
                probe.close()
                self.sock.close()
        self.sock.settimeout(0.2)
        self.frames = []  # (time, handle, id, length, flags, data)
        self.lock = threading.Lock()
        self.stopped = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopped:
            try:
                d = self.sock.recv(64)
            except socket.timeout:
                continue
            except OSError:
                return
            if len(d) >= 24:
                handle, fid, length, flags = struct.unpack_from("<IIII", d)
                with self.lock:
                    self.frames.append((time.time(), handle, fid, length, flags, d[16:24]))

    def taken(self, fid, since=0.0):
        with self.lock:
            return [f for f in self.frames if f[2] == fid and f[0] >= since]

    def inject(self, fid, data, handle=0):
        data = bytes(data)
        d = struct.pack("<IIII", handle, fid, len(data), STD) + data.ljust(8, b"\0")
        self.sock.sendto(d, ("127.0.0.1", self.port + 1))

    def close(self):
        self.stopped = True
        self.thread.join(timeout=2)
        self.sock.close()


class Session:
    """hmisim.exe started from its own folder with the test adapter beside it."""

    def __init__(self, wine, args, name, env=None):
        self.wine, self.args = wine, args
        self.cwd = shell.fresh_dir(os.path.join(args.work, name))
        shutil.copy(args.exe, os.path.join(self.cwd, "hmisim.exe"))
        shutil.copy(args.canlib, os.path.join(self.cwd, "CanLib32.dll"))
        self.calls = os.path.join(self.cwd, "canlib.log")
        self.adapter = Adapter()
        env = dict(wine.env, LINKS_CANLIB_PORT=str(self.adapter.port), LINKS_CANLIB_LOG="Z:" +
                   self.calls.replace("/", "\\"), **(env or {}))
        self.proc = subprocess.Popen(["wine", os.path.join(self.cwd, "hmisim.exe")], env=env, cwd=self.cwd,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # A generous wait: a Wine prefix started again on a busy host can be slow to show it.
        self.window = shell.find_window("PC Simulator", seconds=180)
        if self.window is None:
            self.proc.kill()
            out, _ = self.proc.communicate()
            self.adapter.close()
            log(out.decode("latin-1", "replace")[-2000:])
            raise AssertionError("no simulator window")

    def focus(self):
        shell.xdotool("windowactivate", "--sync", self.window)
        shell.xdotool("windowfocus", "--sync", self.window)

    def play(self):
        self.focus()
        shell.xdotool("key", "--window", self.window, "alt+s")
        time.sleep(0.5)
        shell.xdotool("key", "p")
        time.sleep(0.5)

    def pause(self):
        self.focus()
        shell.xdotool("key", "--window", self.window, "alt+s")
        time.sleep(0.5)
        shell.xdotool("key", "a")
        time.sleep(0.5)

    def reconnect_gateway(self):
        """The Gateway Settings dialog's OK connects to the address of the settings."""
        self.focus()
        shell.xdotool("key", "--window", self.window, "alt+s")
        time.sleep(0.5)
        shell.xdotool("key", "Up")
        shell.xdotool("key", "Return")
        assert shell.find_named(["Gateway Settings"]) is not None, "no gateway dialog"
        time.sleep(1)
        shell.xdotool("key", "Return")
        end = time.time() + 20
        while time.time() < end and shell.xdotool("search", "--name", "^Gateway Settings$"):
            time.sleep(0.2)

    def screenshot(self, name):
        """The display as (width, height, BMP bytes), through File, Save Screenshot."""
        target = os.path.join(self.cwd, name)
        self.focus()
        shell.xdotool("key", "--window", self.window, "alt+f")
        time.sleep(0.5)
        shell.xdotool("key", "s")
        assert shell.find_named(["Save As", "Save"]) is not None, "no save dialog"
        time.sleep(1)
        shell.xdotool("type", "--delay", "20", "Z:" + target.replace("/", "\\"))
        shell.xdotool("key", "Return")
        end = time.time() + 30
        while time.time() < end and not (os.path.exists(target) and os.path.getsize(target) >= 1536054):
            time.sleep(0.2)
        time.sleep(0.5)
        assert os.path.exists(target), "no screenshot file " + name
        with open(target, "rb") as f:
            data = f.read()
        assert len(data) == 1536054, (name, len(data))
        return data

    def status_text(self):
        result = self.wine.run([self.args.probe], self.cwd, timeout=60)
        return result.stdout.decode("latin-1", "replace").strip()

    def close(self):
        try:
            rc = shell.close_simulator(self.proc, self.window)
        finally:
            self.adapter.close()
        return rc


def pixel(bmp, x, y):
    """(r, g, b) of display pixel (x, y): 32-bit rows, bottom-up, blue first."""
    o = 54 + ((479 - y) * 800 + x) * 4
    return bmp[o + 2], bmp[o + 1], bmp[o]


def is_needle(rgb):
    r, g, b = rgb
    return r > 160 and g < 90 and b < 90


BUZZER_TYPE = 26  # gateway message type of the buzzer
CAN_GAUGE = (470, 175, 54)  # centre and half box of the Home screen's CAN gauge


def ray(value, radius_from=12, radius_to=40):
    """Display points on the needle of a 0-100 gauge: -135 degrees (value 0) to +135
    degrees (value 100), clockwise from straight up."""
    cx, cy, _ = CAN_GAUGE
    a = math.radians(-135.0 + 270.0 * value / 100.0)
    return [(int(round(cx + r * math.sin(a))), int(round(cy - r * math.cos(a))))
            for r in range(radius_from, radius_to)]


def needle_share(bmp, value):
    points = ray(value)
    return sum(1 for p in points if any(is_needle(pixel(bmp, p[0] + dx, p[1] + dy))
                                        for dx in (-1, 0, 1) for dy in (-1, 0, 1))) / len(points)


def case_message_0x64(wine, args):
    s = Session(wine, args, "m64")
    try:
        s.play()
        time.sleep(3)
        start = time.time()
        time.sleep(4)
        frames = [f for f in s.adapter.taken(0x64, start) if f[0] <= start + 4]
        log("0x64 frames in 4 s: %d" % len(frames))
        assert frames, "no 0x64 frame reached the test adapter (calls: %s)" % read(s.calls)[-400:]
        assert all(f[3] == 8 and f[4] == STD and f[1] == 0 for f in frames), frames[0]
        # Every 10 ms is 400 in 4 s; a 100 ms or a 1 ms period is far outside.
        assert 160 <= len(frames) <= 800, len(frames)
    finally:
        rc = s.close()
    assert rc == 0, rc


def read(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read()
    except OSError:
        return "(no call log)"


def case_xcp_connect(wine, args):
    s = Session(wine, args, "xcp")
    try:
        s.play()
        time.sleep(2)
        start = time.time()
        answers = []
        end = start + 15
        while time.time() < end and not answers:
            s.adapter.inject(0x200, [0xFF, 0, 0, 0, 0, 0, 0, 0])
            time.sleep(0.5)
            answers = s.adapter.taken(0x300, start)
        assert answers, "no answer on 0x300 to CONNECT (calls: %s)" % read(s.calls)[-400:]
        data = answers[0][5]
        log("CONNECT answer: " + data[:answers[0][3]].hex())
        assert data[0] == 0xFF, data.hex()
    finally:
        rc = s.close()
    assert rc == 0, rc


def case_can_gauge(wine, args):
    s = Session(wine, args, "gauge")
    try:
        s.play()
        time.sleep(3)
        before = s.screenshot("before.bmp")
        stop = threading.Event()

        def feed():
            while not stop.is_set():
                s.adapter.inject(0x63, struct.pack("<H", 7500) + bytes(6))  # 75.00
                time.sleep(0.05)

        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
        try:
            time.sleep(3)
            after = s.screenshot("after.bmp")
        finally:
            stop.set()
            feeder.join()
        cx, cy, half = CAN_GAUGE
        changed = sum(1 for y in range(cy - half, cy + half) for x in range(cx - half, cx + half)
                      if pixel(before, x, y) != pixel(after, x, y))
        b0, b75, a0, a75 = (needle_share(before, 0), needle_share(before, 75), needle_share(after, 0),
                            needle_share(after, 75))
        log("gauge box pixels changed %d; needle at 0: %.2f -> %.2f, at 75: %.2f -> %.2f" %
            (changed, b0, a0, b75, a75))
        assert changed > 50, "the CAN gauge did not change: %d pixels" % changed
        assert b0 > 0.6 and b75 < 0.3, "before: the needle is not at 0 (%.2f, %.2f)" % (b0, b75)
        assert a75 > 0.6 and a0 < 0.3, "after: the needle is not at 75 (%.2f, %.2f)" % (a0, a75)
    finally:
        rc = s.close()
    assert rc == 0, rc


def start_gateway(args, name, extra):
    work = shell.fresh_dir(os.path.join(args.work, name + "-gw"))
    port_file = os.path.join(work, "port")
    out = open(os.path.join(work, "gateway.out"), "w")
    gw = subprocess.Popen([sys.executable, args.gateway, "--port", "0", "--port-file", port_file,
                           "--duration", "60", "--accept-timeout", "120", "--log",
                           os.path.join(work, "log")] + extra, stdout=out, stderr=subprocess.STDOUT)
    end = time.time() + 10
    while time.time() < end and not (os.path.exists(port_file) and os.path.getsize(port_file) > 0):
        time.sleep(0.1)
    with open(port_file) as f:
        return gw, int(f.read()), work


def gateway_session(wine, args, name, extra, env=None):
    gw, port, gwork = start_gateway(args, name, extra)
    wine.reg("delete", KEY, "/f")
    wine.reg("add", KEY, "/v", "GatewayAddress", "/t", "REG_SZ", "/d", "127.0.0.1:%d" % port, "/f")
    try:
        s = Session(wine, args, name, env)
    except BaseException:
        gw.kill()
        raise
    return s, gw, gwork


def end_gateway(gw, gwork):
    try:
        gw.wait(timeout=90)
    except subprocess.TimeoutExpired:
        gw.kill()
    log(read(os.path.join(gwork, "gateway.out")))


def gateway_analogue(wine, args, name, volts, expected):
    s, gw, gwork = gateway_session(wine, args, name, ["--analog", "1=%s" % volts])
    try:
        s.play()
        time.sleep(2)
        start = time.time()
        s.reconnect_gateway()
        hit = []
        end = time.time() + 20
        while time.time() < end and not hit:
            time.sleep(0.5)
            hit = [f for f in s.adapter.taken(0x64, start) if f[5][0:2] == expected]
        last = s.adapter.taken(0x64, start)[-1:]
        assert hit, "no 0x64 with %s for %s V; last 0x64: %s; status %r" % (
            expected.hex(), volts, last[0][5].hex() if last else "none", s.status_text())
    finally:
        rc = s.close()
        end_gateway(gw, gwork)
    assert rc == 0, rc


def case_gateway_analogue(wine, args):
    # The application limits analogue input 1 to 0..10 V before it sends it in hundredths,
    # so 12.5 V arrives as 10.00 V (E8 03), not as 12.50 V (E2 04).
    gateway_analogue(wine, args, "analogue", "12.5", b"\xe8\x03")


def case_gateway_analogue_in_range(wine, args):
    # 7.5 V is 3072 counts exactly: 7.50 V in hundredths is 750 (EE 02).
    gateway_analogue(wine, args, "analogue-in-range", "7.5", b"\xee\x02")


def case_gateway_lost(wine, args):
    s, gw, gwork = gateway_session(wine, args, "lost", ["--stop-heartbeat-after", "6"])
    try:
        s.play()
        time.sleep(2)
        s.reconnect_gateway()
        seen = []
        end = time.time() + 30
        while time.time() < end and (not seen or seen[-1] != "GW: Lost connection!"):
            text = s.status_text()
            if not seen or seen[-1] != text:
                seen.append(text)
            time.sleep(0.5)
        log("status texts: %r" % seen)
        assert "GW: Connected" in seen, seen
        assert seen[-1] == "GW: Lost connection!", seen
        assert seen.index("GW: Lost connection!") > seen.index("GW: Connected"), seen
    finally:
        rc = s.close()
        end_gateway(gw, gwork)
    assert rc == 0, rc


def case_gateway_gone(wine, args):
    # When the gateway closes the connection, or sends a message the link cannot frame,
    # the connection is gone and the status bar says so at once, well before a missing
    # heartbeat (500 ms here) would; it never keeps "GW: Connected".
    for name, extra in (("closed", ["--duration", "6"]), ("bad-magic", ["--fault", "bad-magic"])):
        s, gw, gwork = gateway_session(wine, args, "gone-" + name, extra)
        try:
            s.play()
            time.sleep(2)
            s.reconnect_gateway()
            seen = []
            end = time.time() + 40
            while time.time() < end and (not seen or seen[-1] != "GW: Lost connection!"):
                text = s.status_text()
                if not seen or seen[-1] != text:
                    seen.append(text)
                time.sleep(0.5)
            gw.wait(timeout=30)
            time.sleep(2)
            seen.append(s.status_text())
            log("%s: status texts %r" % (name, seen))
            assert seen[-1] == "GW: Lost connection!", (name, seen)
            if name == "closed":
                assert "GW: Connected" in seen, seen
        finally:
            rc = s.close()
            end_gateway(gw, gwork)
        assert rc == 0, rc


def case_gateway_gone_paused(wine, args):
    # While paused the status bar follows the link too: a gateway that goes still (its
    # heartbeat stops) or closes the connection after the pause is shown lost without a
    # Play, and message 0x64 shows the simulation stayed paused all the while.
    for name, extra in (("still", ["--stop-heartbeat-after", "15"]), ("closed", ["--duration", "15"])):
        s, gw, gwork = gateway_session(wine, args, "gone-paused-" + name, extra)
        try:
            s.play()
            time.sleep(2)
            s.reconnect_gateway()
            end = time.time() + 30
            while time.time() < end and s.status_text() != "GW: Connected":
                time.sleep(0.5)
            s.pause()
            text = s.status_text()
            assert text == "GW: Connected", (name, "not connected when paused", text)
            time.sleep(1)  # a frame in progress at the pause has ended
            paused_at = time.time()
            seen = [text]
            end = time.time() + 60
            while time.time() < end and seen[-1] != "GW: Lost connection!":
                text = s.status_text()
                if seen[-1] != text:
                    seen.append(text)
                time.sleep(0.5)
            log("%s: status texts while paused %r" % (name, seen))
            ran = s.adapter.taken(0x64, paused_at)
            assert not ran, (name, "the simulation ran while paused: %d frames of 0x64" % len(ran))
            assert seen[-1] == "GW: Lost connection!", (name, seen)
        finally:
            rc = s.close()
            end_gateway(gw, gwork)
        assert rc == 0, rc


def case_gateway_stuck(wine, args):
    # A gateway that stays connected but reads nothing: the simulator drops it after a
    # bounded wait, so the 10 ms task keeps sending message 0x64 every 10 ms, the status
    # bar tells the loss, and the window still closes.
    s, gw, gwork = gateway_session(wine, args, "stuck", ["--stop-reading"])
    try:
        s.play()
        time.sleep(2)
        s.reconnect_gateway()
        # Long enough for the socket buffers towards the gateway to fill up with the
        # answers to its requests.
        time.sleep(20)
        start = time.time()
        time.sleep(4)
        frames = [f for f in s.adapter.taken(0x64, start) if f[0] <= start + 4]
        text = s.status_text()
        every = s.adapter.taken(0x64, start - 30)
        log("0x64 frames per 2 s over the run: %r" % [sum(1 for f in every if t <= f[0] - (start - 30) < t + 2)
                                                    for t in range(0, 34, 2)])
        log("0x64 frames in 4 s after the gateway stopped reading: %d; status %r" % (len(frames), text))
        assert 160 <= len(frames) <= 800, len(frames)
        assert text == "GW: Lost connection!", text
    finally:
        rc = s.close()
        end_gateway(gw, gwork)
    assert rc == 0, rc


def gateway_messages(gwork, since, msg_type):
    """(time, payload bytes) of every message of msg_type the test gateway logged after
    `since`. A last line the gateway is still writing is left for a later call."""
    out = []
    try:
        with open(os.path.join(gwork, "log")) as f:
            lines = f.readlines()
    except OSError:
        return out
    for line in lines:
        if not line.endswith("\n"):
            break
        m = json.loads(line)
        if m["type"] == msg_type and m["t"] >= since:
            out.append((m["t"], bytes.fromhex(m["payload"])))
    return out


def buzzer_messages(gwork, since):
    """(time, value) of every buzzer message the test gateway received after `since`."""
    return [(t, int.from_bytes(p[0:2], "little"))
            for t, p in gateway_messages(gwork, since, BUZZER_TYPE) if len(p) >= 2]


def case_key_beep(wine, args):
    # The key bar beeps on every key press, also where the screen gives the key no
    # action: each of F1 to F5 held must reach the key code and give one buzzer-on
    # message (127) and, 100 ms later, a buzzer-off message (0) at the gateway.
    s, gw, gwork = gateway_session(wine, args, "keys", [])
    try:
        s.play()
        time.sleep(2)
        s.reconnect_gateway()
        time.sleep(2)
        for key in ("F1", "F2", "F3", "F4", "F5"):
            start = time.time()
            s.focus()
            shell.xdotool("keydown", "--window", s.window, key)
            time.sleep(0.6)  # more than two frames, so the pass sees the key held
            shell.xdotool("keyup", "--window", s.window, key)
            values = []
            end = time.time() + 15
            while time.time() < end and [v for _, v in values][-2:] != [127, 0]:
                time.sleep(0.3)
                values = buzzer_messages(gwork, start)
            log("%s: buzzer messages %r" % (key, values))
            assert [v for _, v in values][-2:] == [127, 0], (key, values, s.status_text())
            time.sleep(0.5)
    finally:
        rc = s.close()
        end_gateway(gw, gwork)
    assert rc == 0, rc


CASES = {
    "key_beep": case_key_beep,
    "message_0x64": case_message_0x64,
    "xcp_connect": case_xcp_connect,
    "can_gauge": case_can_gauge,
    "gateway_analogue": case_gateway_analogue,
    "gateway_analogue_in_range": case_gateway_analogue_in_range,
    "gateway_lost": case_gateway_lost,
    "gateway_gone": case_gateway_gone,
    "gateway_gone_paused": case_gateway_gone_paused,
    "gateway_stuck": case_gateway_stuck,
}


def main(cases=None):
    """Runs the case named on the command line, of these cases or of `cases` (the XCP
    suite's, which share this program session)."""
    cases = cases or CASES
    parser = argparse.ArgumentParser()
    for name in ("exe", "canlib", "probe", "gateway", "work"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--case", required=True, choices=sorted(cases))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)
    for name in ("exe", "canlib", "probe", "gateway", "work"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    wine = shell.Wine(args.work)
    cases[args.case](wine, args)
    log("PASS " + args.case)


if __name__ == "__main__":
    main()
