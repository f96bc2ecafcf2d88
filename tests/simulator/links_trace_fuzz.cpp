// Fuzz target: the CAN trace replay over arbitrary trace files. The input is the file.
// Checked on every input against a decoding of its own here: the file is refused exactly
// when its header is not "CTB\0" version 2; the frames given out are the received records
// in file order, each at its recorded distance from the first (at once when it lies below
// the first), with a length of at most 8; a trace with nothing to deliver answers -1 and
// stays open; after the last record the same frames come again from the start.
#include "fuzz_files.h"
#include "testplatform.h"
#include "trace_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Expected
{
    U64 ts;
    U32 id;
    U8 flags;
    U8 length;
    U8 data[8];
};

/* Playback time beyond which the replay is not followed: the simulated clock is a 32-bit
 * count of milliseconds. */
constexpr U64 kFollowLimitMs = 100000;
constexpr U64 kStartMs = 1000;

U64 le(const uint8_t* p, int n)
{
    U64 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void fail(const char* what, size_t index)
{
    std::fprintf(stderr, "trace replay: %s (frame %zu)\n", what, index);
    std::abort();
}

/* The next frame must be e, due at dueUs after t0Ms (the start of its pass). FALSE when its
 * time lies beyond what is followed. */
bool expect_frame(const Expected& e, U64 dueUs, U64 t0Ms, size_t index)
{
    CAN_MSG_T msg;
    std::memset(&msg, 0x5A, sizeof msg);
    const U64 dueMs = dueUs / 1000 + (dueUs % 1000 != 0 ? 1 : 0); /* no overflow near 2^64 */
    const U64 elapsedMs = tp_time_ms() - t0Ms;
    if (elapsedMs * 1000 < dueUs)
    {
        if (canfile_receive_message(0, &msg) != -1) fail("a frame before its time", index);
        if (dueMs > kFollowLimitMs) return false;
        tp_set_time_ms(t0Ms + dueMs);
    }
    if (canfile_receive_message(0, &msg) != 0) fail("no frame when it was due", index);
    if (msg.msg_length > CTLOGBIN_CAN_DATA_MAX_SIZE) fail("length above 8", index);
    if (msg.id != e.id || msg.timestampMicrosecs != e.ts) fail("another record than the next", index);
    if (msg.extend != ((e.flags & CTLOGBIN_FLAGS_EXTENDED) ? 1 : 0)) fail("extended flag", index);
    if (msg.msg_length != std::min<U8>(e.length, 8)) fail("length", index);
    if (std::memcmp(msg.msg_content, e.data, 8) != 0) fail("content", index);
    if (msg.request_remote != 0x5A) fail("request_remote changed", index);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_temp_folder("links_trace_fuzz") + "/trace.ctb";
    fuzz_write_file(path, std::string(reinterpret_cast<const char*>(data), size));
    tp_reset();
    tp_set_time_ms(kStartMs);
    canfile_init();

    const bool headerOk = size >= 8 && std::memcmp(data, "CTB", 4) == 0 && le(data + 4, 4) == 2;
    std::vector<Expected> recs;
    for (size_t at = 8; headerOk && at + CTLOGBIN_RECORD_SIZE <= size; at += CTLOGBIN_RECORD_SIZE)
    {
        const uint8_t* r = data + at;
        if (r[12] & CTLOGBIN_FLAGS_TRANSMIT) continue;
        Expected e{le(r, 8), static_cast<U32>(le(r + 8, 4)), r[12], r[15], {}};
        std::memcpy(e.data, r + 16, 8);
        recs.push_back(e);
    }

    CAN_MSG_T msg{};
    const S32 opened = canfile_open(0, path.c_str());
    if (!headerOk)
    {
        if (opened != -1 || canfile_is_open(0)) fail("a bad header was accepted", 0);
        if (canfile_receive_message(0, &msg) != -1) fail("a frame from a refused file", 0);
        return 0;
    }
    if (opened != 0 || !canfile_is_open(0)) fail("a good header was refused", 0);
    if (recs.empty())
    {
        for (int i = 0; i < 3; ++i)
            if (canfile_receive_message(0, &msg) != -1) fail("a frame from a trace without one", 0);
        if (!canfile_is_open(0)) fail("an empty trace closed the port", 0);
        canfile_close(0);
        return 0;
    }

    /* Two passes: the second, after the wrap, must give the same frames at the same pace. */
    bool followed = true;
    for (int pass = 0; pass < 2 && followed; ++pass)
    {
        const U64 t0 = tp_time_ms();
        const U64 base = recs.front().ts;
        for (size_t i = 0; i < recs.size() && followed; ++i)
        {
            const U64 due = recs[i].ts >= base ? recs[i].ts - base : 0;
            followed = expect_frame(recs[i], due, t0, i);
        }
        /* the wrap happens in the call after the last frame, at a later millisecond */
        tp_advance_ms(1);
    }
    canfile_close(0);
    if (canfile_is_open(0)) fail("still open after close", 0);
    return 0;
}
