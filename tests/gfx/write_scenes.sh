#!/bin/sh
# Regenerates the reviewed scene images in tests/gfx/scenes/ from a debug build (run
# deliberately, never in CI), then recompresses them with python3's zlib.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/debug}
mkdir -p "$here/scenes"
GFX_WRITE_SCENES="$here/scenes" "$build/tests/gfx/gfx_tests" --gtest_filter='Scenes.*'
python3 - "$here/scenes" <<'PY'
import sys, glob, struct, zlib
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
for p in glob.glob(sys.argv[1] + "/*.png"):
    b = open(p, "rb").read()
    pos, out, idat = 8, [], b""
    while pos < len(b):
        n, = struct.unpack(">I", b[pos:pos + 4]); t = b[pos + 4:pos + 8]; d = b[pos + 8:pos + 8 + n]
        pos += 12 + n
        if t == b"IDAT": idat += d
        elif t != b"IEND": out.append(chunk(t, d))
    raw = zlib.decompress(idat)
    open(p, "wb").write(b[:8] + b"".join(out) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
PY
