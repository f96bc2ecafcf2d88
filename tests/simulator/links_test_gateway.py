#!/usr/bin/env python3
"""Test I/O gateway for the simulator, on 127.0.0.1 only (standard library only).

Accepts one connection, checks the four connect messages (analogue-input, digital-output,
digital-input and CAN masks, in that order), then sends status 0 as heartbeat, asks for
the I/O configuration, sends analogue readings and, on request, injects faults. Every
message received is written as one JSON line to --log (type, payload as hex).

Faults (--fault): bad-magic, type100, split (a status split across two writes),
two-in-one (two statuses in one write), short (an analogue message shorter than its
mask announces), nocallback (type 21). --stop-heartbeat-after S stops the heartbeat
after S seconds (the simulator then shows "GW: Lost connection!"). --stop-reading reads
nothing after the connect sequence (with a small receive buffer), as a gateway that hangs,
and keeps asking for the I/O configuration so that the simulator's answers fill every
buffer on the way within seconds: the simulator must drop it rather than wait.
Exit status: 0 when the connect sequence was right, 2 when it was not, 3 on no client.
"""
import argparse
import json
import select
import socket
import struct
import sys
import time

MAGIC = 0x4767
T_ANALOG_IN_DATA, T_ANALOG_IN_MASK, T_CAN_MASK = 10, 11, 12
T_ANALOG_IN_CONFIG_REQUEST, T_DIGITAL_OUT_CONFIG_REQUEST = 14, 19
T_DIGITAL_OUT_MASK, T_DIGITAL_IN_MASK, T_STATUS = 20, 23, 29


def message(mtype, payload=b"", magic=MAGIC):
    return struct.pack("<HHH", magic, mtype, len(payload)) + payload


def analog(readings):
    """readings: {channel 1-14: volts}"""
    mask = 0
    values = b""
    for ch in sorted(readings):
        mask |= 1 << (ch - 1)
        values += struct.pack("<f", readings[ch])
    return struct.pack("<I", mask) + values


class Reader:
    def __init__(self, sock, log):
        self.sock, self.log, self.buf = sock, log, b""
        self.closed = False

    def poll(self, timeout):
        """Reads what is there; returns the whole messages received."""
        out = []
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if ready:
            data = self.sock.recv(65536)
            if not data:
                self.closed = True
            self.buf += data
        while len(self.buf) >= 6:
            magic, mtype, length = struct.unpack_from("<HHH", self.buf)
            if len(self.buf) < 6 + length:
                break
            payload = self.buf[6:6 + length]
            self.buf = self.buf[6 + length:]
            out.append((magic, mtype, payload))
            if self.log:
                self.log.write(json.dumps({"t": time.time(), "magic": magic, "type": mtype,
                                           "payload": payload.hex()}) + "\n")
                self.log.flush()
        return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=2750)
    ap.add_argument("--port-file", help="write the port actually listened on here")
    ap.add_argument("--mask", type=lambda s: int(s, 0), default=0x1FFFFFFF,
                    help="function mask the simulator is expected to announce")
    ap.add_argument("--analog", action="append", default=[],
                    help="CHANNEL=VOLTS, sent every 100 ms")
    ap.add_argument("--fault", action="append", default=[])
    ap.add_argument("--heartbeat-ms", type=int, default=500)
    ap.add_argument("--stop-heartbeat-after", type=float, default=None)
    ap.add_argument("--duration", type=float, default=30.0)
    ap.add_argument("--accept-timeout", type=float, default=60.0)
    ap.add_argument("--stop-reading", action="store_true")
    ap.add_argument("--log")
    args = ap.parse_args()

    log = open(args.log, "a") if args.log else None
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if args.stop_reading:
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)  # inherited by the accepted one
    srv.bind(("127.0.0.1", args.port))
    srv.listen(1)
    if args.port_file:
        with open(args.port_file, "w") as f:
            f.write(str(srv.getsockname()[1]))
    srv.settimeout(args.accept_timeout)
    try:
        conn, _ = srv.accept()
    except socket.timeout:
        print("no client", flush=True)
        return 3
    reader = Reader(conn, log)

    # The connect sequence: four masks, in order.
    expected = [(T_ANALOG_IN_MASK, args.mask & 0x3FFF), (T_DIGITAL_OUT_MASK, (args.mask >> 14) & 0xFF),
                (T_DIGITAL_IN_MASK, (args.mask >> 22) & 0x1F), (T_CAN_MASK, (args.mask >> 27) & 3)]
    got = []
    deadline = time.time() + 10
    while len(got) < 4 and time.time() < deadline and not reader.closed:
        got += reader.poll(0.2)
    seq_ok = [(m[1], struct.unpack("<I", m[2])[0]) for m in got[:4] if len(m[2]) == 4] == expected
    print("connect sequence " + ("ok" if seq_ok else "WRONG: %r" % (got[:4],)), flush=True)

    readings = {}
    for a in args.analog:
        ch, volts = a.split("=")
        readings[int(ch)] = float(volts)

    conn.sendall(message(T_STATUS, struct.pack("<I", 0)))
    conn.sendall(message(T_ANALOG_IN_CONFIG_REQUEST, struct.pack("<I", 0x3FFF)))
    conn.sendall(message(T_DIGITAL_OUT_CONFIG_REQUEST, struct.pack("<I", 0xFF)))
    status = message(T_STATUS, struct.pack("<I", 0))
    for fault in args.fault:
        if fault == "split":
            conn.sendall(status[:3])
            time.sleep(0.05)
            conn.sendall(status[3:])
        elif fault == "two-in-one":
            conn.sendall(status + status)
        elif fault == "short":
            conn.sendall(message(T_ANALOG_IN_DATA, struct.pack("<I", 0x3) + struct.pack("<f", 1.0)))
        elif fault == "nocallback":
            conn.sendall(message(21, b"\0\0\0\0"))
        elif fault == "bad-magic":
            conn.sendall(message(T_STATUS, struct.pack("<I", 0), magic=0x4768))
        elif fault == "type100":
            conn.sendall(message(100, b""))
        else:
            print("unknown fault " + fault, file=sys.stderr)

    if args.stop_reading:
        conn.settimeout(0.5)  # a simulator that reads nothing must not hang the gateway
    ask = (message(T_ANALOG_IN_CONFIG_REQUEST, struct.pack("<I", 0x3FFF)) +
           message(T_DIGITAL_OUT_CONFIG_REQUEST, struct.pack("<I", 0xFF))) * 50
    start = time.time()
    next_beat = next_data = 0.0
    while time.time() - start < args.duration and not reader.closed:
        now = time.time()
        beating = args.stop_heartbeat_after is None or now - start < args.stop_heartbeat_after
        try:
            if beating and now >= next_beat:
                conn.sendall(status)
                next_beat = now + args.heartbeat_ms / 1000.0
            if readings and now >= next_data:
                conn.sendall(message(T_ANALOG_IN_DATA, analog(readings)))
                next_data = now + 0.1
            if args.stop_reading:
                conn.sendall(ask)
        except socket.timeout:
            pass
        except OSError:
            break
        if args.stop_reading:
            time.sleep(0.02)
        else:
            reader.poll(0.02)
    conn.close()
    print("closed by peer" if reader.closed else "done", flush=True)
    return 0 if seq_ok else 2


if __name__ == "__main__":
    sys.exit(main())
