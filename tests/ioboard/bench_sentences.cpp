/* Cost of the streaming pass's work per sentence: scanning the bytes of one stream
 * frame of set 2 (thirteen sentences) and applying each under the driver's mutex. */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fake_board.h"
#include "ioboard_private.h"

namespace
{
// Joins thirteen sentences, completed with checksum and CR by the fake board's own helper, into
// one buffer of received bytes. The benchmark copies them into the driver's reader, scans out one
// sentence after another and applies each under the lock, as its timed work.
std::string frame_bytes()
{
    const char* texts[] = {
        "$k,0000,03E8,0000,0000,03E8",
        "$I,0000,04B6,0100,0200,0300,0400,0500,0600,0000",
        "$L,00,00",
        "$e,00,00,00,00,FF",
        "$S,0100,0200,0300,0400,0462,1000",
        "$G,0001,C,0002,c,0003,C",
        "$P,0001",
        "$n,0000,03E8,0000,0000,03E8",
        "$J,0000,04B6,0100,0200,0300,0400,0500,0600,0000",
        "$O,00,00",
        "$d,00,00,00,00",
        "$R,0100,0200,0300,0400",
        "$H,0303,C",
    };
    std::string out;
    for (const char* t : texts)
        out += fakeio::FakeBoard::sentence(t);
    return out;
}

void BM_StreamFrameScanAndApply(benchmark::State& state)
{
    ioboard_reset_for_test();
    ioboard_set_data_defaults();
    m_data.linkState = 1;
    m_data.streamSet = 2;
    m_data.stream.resistiveMask = 0x0F0F; /* some channels through the resistance path */
    const std::string bytes = frame_bytes();
    IOBOARDREADER_T* r = &m_data.reader;
    for (auto _ : state)
    {
        // Scanning uses up the input, so bytes, count and index are set again for each iteration.
        // The copy is part of the measured time.
        std::memcpy(r->rxBuffer, bytes.data(), bytes.size());
        r->rxCount = static_cast<U32>(bytes.size());
        r->rxIndex = 0;
        while (ioboard_scan_sentence(r))
        {
            // Taken anew for each sentence, so the time includes thirteen lock and unlock pairs
            // per frame.
            IoBoardLock lock;
            ioboard_handle_sentence(r->sentence);
        }
        benchmark::DoNotOptimize(m_data.stream.adcValue[0]);
    }
    // Has to equal the number of entries in texts.
    state.SetItemsProcessed(state.iterations() * 13);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StreamFrameScanAndApply);
} // namespace

BENCHMARK_MAIN();
