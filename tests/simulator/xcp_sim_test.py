#!/usr/bin/env python3
"""System test of the XCP slave in hmisim.exe under Wine and Xvfb, through the test
"CanLib32.dll": with the test gateway connected, a DOWNLOAD into the constant region is
refused with FE 24 and writes nothing, as on the terminal, while one into the calibration
region is written; with and without the gateway, a whole master session gets exactly one
answer to each command, also when the adapter refuses the first answer once. Runs itself under xvfb-run when no display is set. Standard
library only."""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sys_app_test as app  # noqa: E402  (the simulator session with the test adapter)


def fnv_key(secret, seed, resource):
    """The calibration tool's key: FNV-1a over the secret (most significant byte first),
    the six seed bytes and the resource."""
    h = 2166136261
    for b in list(secret.to_bytes(4, "big")) + list(seed) + [resource]:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h.to_bytes(4, "big")


class Master:
    def __init__(self, session):
        self.s = session

    def command(self, data, timeout=30):
        """The first response, error or event packet on 0x300 after the request."""
        since = time.time()
        self.s.adapter.inject(0x200, data)
        end = since + timeout
        while time.time() < end:
            answers = [f for f in self.s.adapter.taken(0x300, since) if f[3] and f[5][0] >= 0xFC]
            if answers:
                return answers[0][5][:answers[0][3]]
            time.sleep(0.05)
        raise AssertionError("no answer to %s" % bytes(data).hex())


def set_mta(m, address):
    assert m.command([0xF6, 0, 0, 0] + list(struct.pack("<I", address))) == b"\xff", "SET_MTA %d" % address


def upload(m, address, n):
    set_mta(m, address)
    r = m.command([0xF5, n])
    assert r[0] == 0xFF and len(r) == n + 1, r.hex()
    return r[1:]


def download(m, address, data):
    set_mta(m, address)
    return m.command([0xF0, len(data)] + list(data))


def play_connected(s):
    """Plays the session and connects it to its test gateway."""
    s.play()
    time.sleep(2)
    s.reconnect_gateway()
    end = time.time() + 30
    while time.time() < end and s.status_text() != "GW: Connected":
        time.sleep(0.5)
    assert s.status_text() == "GW: Connected", s.status_text()


def case_download_constant(wine, args):
    secret = int(os.environ.get("HMI_XCP_SECRET_CAL", "0"), 0)
    assert secret != 0, "the calibration secret of this build is given to the test"
    s, gw, gwork = app.gateway_session(wine, args, "xcp_download", [])
    try:
        play_connected(s)
        m = Master(s)
        end = time.time() + 30
        connected = None
        while connected is None and time.time() < end:
            try:
                connected = m.command([0xFF, 0x00], timeout=1)
            except AssertionError:
                pass
        assert connected is not None and connected[0] == 0xFF, "no CONNECT answer"
        time.sleep(2)  # answers to the repeated CONNECTs come before the next request
        seed = m.command([0xF8, 0x00, 0x01])
        assert seed[0] == 0xFF and len(seed) == 8, seed.hex()
        r = m.command(bytes([0xF7, 0x04]) + fnv_key(secret, seed[2:8], 0x01))
        assert r[0] == 0xFF and r[1] & 0x01 == 0, "UNLOCK: " + r.hex()
        # DateStamp at 137 reads "07-O"; a DOWNLOAD there is refused and writes nothing.
        before = upload(m, 137, 4)
        app.log("constant region at 137: %r" % before)
        assert before == b"07-O", before
        r = download(m, 137, b"XXXX")
        app.log("DOWNLOAD 4 at 137: " + r.hex())
        assert r == bytes([0xFE, 0x24]), r.hex()
        assert upload(m, 137, 4) == before, "the constant region was written"
        # The calibration region is written: CANgauge_OvrSts at 152.
        assert download(m, 152, b"\x01") == b"\xff"
        assert upload(m, 152, 1) == b"\x01"
        assert download(m, 152, b"\x00") == b"\xff"
        assert m.command([0xFE]) == b"\xff", "DISCONNECT"
    finally:
        rc = s.close()
        app.end_gateway(gw, gwork)
    assert rc == 0, rc


SETTLE = 1.5  # seconds after the first answer in which a repeated answer would show up
CAN_FRAME_TYPE = 13  # gateway message type of a transmitted CAN frame


def gateway_answers(gwork, since):
    """(time, data) of every XCP answer frame (id 0x300, PID FC or above) the test gateway
    received after `since`: port u32, id u32, extended, remote, length, 8 data bytes."""
    return [(t, p[11:11 + p[10]]) for t, p in app.gateway_messages(gwork, since, CAN_FRAME_TYPE)
            if len(p) >= 19 and struct.unpack_from("<I", p, 4)[0] == 0x300 and p[10] and p[11] >= 0xFC]


def exactly_one(m, data, gwork=None):
    """Sends one command and waits for its first answer; after the settle window exactly
    that one answer is there, at the adapter and (when connected) at the gateway."""
    since = time.time()
    first = m.command(data)
    time.sleep(SETTLE)
    answers = [f[5][:f[3]] for f in m.s.adapter.taken(0x300, since) if f[3] and f[5][0] >= 0xFC]
    assert len(answers) == 1, "%s answered %d times at the adapter: %s" % (
        bytes(data).hex(), len(answers), [a.hex() for a in answers[:4]])
    if gwork is not None:
        copies = gateway_answers(gwork, since)
        assert len(copies) == 1 and copies[0][1] == first, "%s answered %d times at the gateway" % (
            bytes(data).hex(), len(copies))
    return first


def wait_running(s):
    """The application runs (message 0x64 reaches the adapter) before the first command,
    so that CONNECT is not lost to a program still starting."""
    end = time.time() + 60
    while time.time() < end and len(s.adapter.taken(0x64)) < 10:
        time.sleep(0.2)
    assert s.adapter.taken(0x64), "the application sends nothing to the adapter"


def master_session(s, gwork=None):
    """CONNECT, GET_STATUS, GET_SEED/UNLOCK, SET_MTA/UPLOAD and DISCONNECT, each answered
    once."""
    secret = int(os.environ.get("HMI_XCP_SECRET_CAL", "0"), 0)
    assert secret != 0, "the calibration secret of this build is given to the test"
    wait_running(s)
    m = Master(s)
    r = exactly_one(m, [0xFF, 0x00], gwork)
    assert r[0] == 0xFF and len(r) == 8, "CONNECT: " + r.hex()
    r = exactly_one(m, [0xFD], gwork)
    assert r[0] == 0xFF and len(r) == 6, "GET_STATUS: " + r.hex()
    seed = exactly_one(m, [0xF8, 0x00, 0x01], gwork)
    assert seed[0] == 0xFF and len(seed) == 8, "GET_SEED: " + seed.hex()
    r = exactly_one(m, bytes([0xF7, 0x04]) + fnv_key(secret, seed[2:8], 0x01), gwork)
    assert r[0] == 0xFF and r[1] & 0x01 == 0, "UNLOCK: " + r.hex()
    r = exactly_one(m, [0xF6, 0, 0, 0] + list(struct.pack("<I", 137)), gwork)
    assert r == b"\xff", "SET_MTA: " + r.hex()
    r = exactly_one(m, [0xF5, 4], gwork)
    assert r == b"\xff07-O", "UPLOAD: " + r.hex()  # the DateStamp at 137
    r = exactly_one(m, [0xFE], gwork)
    assert r == b"\xff", "DISCONNECT: " + r.hex()


def case_one_answer(wine, args):
    s = app.Session(wine, args, "xcp_one_answer")
    try:
        s.play()
        master_session(s)
    finally:
        rc = s.close()
    assert rc == 0, rc


def case_one_answer_gateway(wine, args):
    s, gw, gwork = app.gateway_session(wine, args, "xcp_one_answer_gw", [])
    try:
        play_connected(s)
        master_session(s, gwork)
    finally:
        rc = s.close()
        app.end_gateway(gw, gwork)
    assert rc == 0, rc


REFUSE_FIRST_ANSWER = {"LINKS_CANLIB_REFUSE": "0x300:1"}  # the adapter's queue is full once


def refused_then_answered(s, gwork=None):
    """The adapter refuses the first write of 0x300, the CONNECT answer: it is offered
    again and reaches the adapter exactly once, and the gateway gets it once too; a
    GET_STATUS after it is answered once as usual."""
    wait_running(s)
    m = Master(s)
    r = exactly_one(m, [0xFF, 0x00], gwork)
    assert r[0] == 0xFF and len(r) == 8, "CONNECT: " + r.hex()
    refused = [line for line in app.read(s.calls).splitlines()
               if line.startswith("canWrite 0 0x300 ") and line.endswith(" refused")]
    assert len(refused) == 1, "the adapter refused %d writes of 0x300" % len(refused)
    r = exactly_one(m, [0xFD], gwork)
    assert r[0] == 0xFF and len(r) == 6, "GET_STATUS: " + r.hex()


def case_refused_answer(wine, args):
    s = app.Session(wine, args, "xcp_refused_answer", REFUSE_FIRST_ANSWER)
    try:
        s.play()
        refused_then_answered(s)
    finally:
        rc = s.close()
    assert rc == 0, rc


def case_refused_answer_gateway(wine, args):
    s, gw, gwork = app.gateway_session(wine, args, "xcp_refused_answer_gw", [], REFUSE_FIRST_ANSWER)
    try:
        play_connected(s)
        refused_then_answered(s, gwork)
    finally:
        rc = s.close()
        app.end_gateway(gw, gwork)
    assert rc == 0, rc


def port0_at_gateway(gwork):
    """(id, data) of every port 0 frame the test gateway received, in the order sent."""
    return [(struct.unpack_from("<I", p, 4)[0], p[11:11 + min(p[10], 8)])
            for _, p in app.gateway_messages(gwork, 0.0, CAN_FRAME_TYPE)
            if len(p) >= 19 and struct.unpack_from("<I", p, 0)[0] == 0]


def port0_at_adapter(s):
    """(id, data) of every frame written to adapter channel 0, in the order written."""
    with s.adapter.lock:
        return [(f[2], f[5][:min(f[3], 8)]) for f in s.adapter.frames if f[1] == 0]


def is_answer(frame):
    return frame[0] == 0x300 and frame[1] and frame[1][0] >= 0xFC


def from_first_to_last_answer(frames):
    at = [i for i, f in enumerate(frames) if is_answer(f)]
    return frames[at[0]:at[-1] + 1] if at else []


def keep_filled(gwork):
    """True once the gateway has the first answer and 31 frames of 0x64 after it: with the
    answer, as many frames as the keep holds."""
    frames = port0_at_gateway(gwork)
    at = [i for i, f in enumerate(frames) if is_answer(f)]
    return bool(at) and sum(1 for f in frames[at[0]:] if f[0] == 0x64) >= 31


def wait_for(condition, seconds):
    end = time.time() + seconds
    while time.time() < end and not condition():
        time.sleep(0.2)
    return condition()


def case_adapter_full_gateway(wine, args):
    """With the gateway connected, the adapter refuses every write of 0x300 until the test
    ends it: the CONNECT answer is kept and message 0x64 fills the rest of the keep (32
    frames) behind it at once. Then the adapter's queue stays full: no frame may reach
    the gateway that the adapter does not get in the end, and a GET_STATUS answered while
    the keep is full is answered once on both sides after the adapter takes again. From
    the first answer to the last, the gateway and the adapter get the same frames in the
    same order."""
    hold = os.path.join(args.work, "adapter_full.hold")
    os.makedirs(args.work, exist_ok=True)
    with open(hold, "w"):
        pass
    env = {"LINKS_CANLIB_REFUSE_WHILE": "0x300:Z:" + hold.replace("/", "\\")}
    s, gw, gwork = app.gateway_session(wine, args, "xcp_adapter_full_gw", ["--duration", "400"], env)
    try:
        play_connected(s)
        wait_running(s)
        m = Master(s)
        s.adapter.inject(0x200, [0xFF, 0x00])  # CONNECT
        assert wait_for(lambda: keep_filled(gwork), 60), "the CONNECT answer never reached the gateway"
        time.sleep(2)
        s.adapter.inject(0x200, [0xFD])  # GET_STATUS, answered while the keep is full
        time.sleep(3)
        assert not [f for f in port0_at_adapter(s) if is_answer(f)], "the adapter took 0x300 while refusing"
        os.remove(hold)
        # The adapter takes again: both answers reach it (the check below tells when not).
        wait_for(lambda: len([f for f in port0_at_adapter(s) if is_answer(f)]) >= 2, 60)
        time.sleep(SETTLE)
        r = exactly_one(m, [0xFE], gwork)  # DISCONNECT: the last answer on both sides
        assert r == b"\xff", "DISCONNECT: " + r.hex()
        at_gateway = from_first_to_last_answer(port0_at_gateway(gwork))
        at_adapter = from_first_to_last_answer(port0_at_adapter(s))

        def counts(frames):
            return "%d frames (%d of 0x64, answers %s)" % (
                len(frames), sum(1 for f in frames if f[0] == 0x64),
                [bytes(f[1]).hex() for f in frames if is_answer(f)])
        app.log("from the first answer to the last: gateway %s; adapter %s" % (counts(at_gateway),
                                                                               counts(at_adapter)))
        assert at_gateway == at_adapter, "the gateway got %s, the adapter %s" % (counts(at_gateway),
                                                                                 counts(at_adapter))
        answers = [f for f in at_adapter if is_answer(f)]
        assert len(answers) == 3 and answers[0][1][:1] == b"\xff" and len(answers[1][1]) == 6, \
            "answers to CONNECT, GET_STATUS, DISCONNECT: %s" % [bytes(f[1]).hex() for f in answers]
    finally:
        if os.path.exists(hold):
            os.remove(hold)
        rc = s.close()
        app.end_gateway(gw, gwork)
    assert rc == 0, rc


CASES = {"download_constant": case_download_constant, "one_answer": case_one_answer,
         "one_answer_gateway": case_one_answer_gateway, "refused_answer": case_refused_answer,
         "refused_answer_gateway": case_refused_answer_gateway,
         "adapter_full_gateway": case_adapter_full_gateway}


if __name__ == "__main__":
    app.main(CASES)
