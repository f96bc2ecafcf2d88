/* Fuzzer of the I/O board's sentence reader and parsers: arbitrary bytes go through
 * the reader in chunks as the port would deliver them, and every accepted sentence is
 * applied as the streaming pass does (settings pushes go to a closed port). */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ioboard_private.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        g_ioboardLogSink = nullptr;
        return true;
    }();
    (void)once;
    ioboard_reset_for_test();
    ioboard_set_data_defaults();
    m_data.linkState = 1;
    m_data.linkSubState = 1;
    m_data.streamSet = size > 0 && (data[0] & 1) ? 2 : 1;
    if (size > 0 && (data[0] & 2)) m_data.stream.resistiveMask = 0x3FFF;
    if (size > 0 && (data[0] & 4)) m_data.stream.working.calFunction = 1;
    if (size > 0 && (data[0] & 8)) m_data.stream.working.isCustCalTableSet = 1;

    IOBOARDREADER_T* r = &m_data.reader;
    size_t pos = 0;
    while (pos < size)
    {
        /* Chunk sizes vary with the data so sentences straddle reads. */
        size_t chunk = 1 + (data[pos] % 97);
        if (chunk > size - pos) chunk = size - pos;
        std::memcpy(r->rxBuffer, data + pos, chunk);
        r->rxCount = static_cast<U32>(chunk);
        r->rxIndex = 0;
        pos += chunk;
        while (ioboard_scan_sentence(r))
        {
            if (std::strlen(r->sentence) >= IOBOARD_SENTENCE_SIZE) __builtin_trap();
            IoBoardLock lock;
            ioboard_handle_sentence(r->sentence);
        }
    }
    IOBOARDWORKINGDATA_T w;
    ioboard_get_working_data(&w);
    float v;
    for (int ch = 0; ch <= 15; ++ch)
        ioboard_get_adc_mux_data(static_cast<ANALOG_CHANNEL_T>(ch), &v);
    return 0;
}
