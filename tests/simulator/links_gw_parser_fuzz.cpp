// Fuzz target: the gateway's receive parser and every payload decoder over arbitrary
// stream bytes delivered in arbitrary chunks.
#include "gw_dispatch.h"
#include "gw_messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
void decode_all(void*, U16 type, const U8* p, U32 length)
{
    if (length > PELMARNET_MAX_PAYLOAD) std::abort();
    U32 u = 0, port = 0, count = 0;
    float readings[GW_ANALOG_CHANNELS] = {};
    U32 states[GW_SWITCHES] = {};
    U16 counts[GW_SWITCHES] = {};
    CAN_MSG_T msg{};
    CAN_STATUS_T cs[GW_CAN_PORTS];
    CAN_STATISTICS_T st[GW_CAN_PORTS];
    float f1, f2;
    const U8* bytes = nullptr;
    switch (type)
    {
        case PELMARNET_TYPE_ANALOG_IN_DATA:
            gw_decode_analog_in_data(p, length, &u, readings);
            break;
        case PELMARNET_TYPE_SWITCH_IN_DATA:
            gw_decode_switch_in_data(p, length, &u, states, counts);
            break;
        case PELMARNET_TYPE_CAN_FRAME:
            if (gw_decode_can_frame(p, length, &port, &msg) && msg.msg_length > CAN_CONTENT_MAX_LENGTH)
                std::abort();
            break;
        case PELMARNET_TYPE_CAN_STATUS:
            gw_decode_can_status(p, length, cs);
            break;
        case PELMARNET_TYPE_CAN_STATISTICS:
            gw_decode_can_statistics(p, length, st);
            break;
        case PELMARNET_TYPE_RPM_IN_DATA:
            gw_decode_rpm(p, length, &f1, &f2);
            break;
        case PELMARNET_TYPE_UART_DATA:
            if (gw_decode_uart_data(p, length, &port, &bytes, &count))
            {
                volatile U8 sum = 0;
                for (U32 i = 0; i < count; ++i)
                    sum = sum + bytes[i];
            }
            break;
        default:
            gw_decode_u32(p, length, &u);
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The stream is fed in chunks as a socket would deliver it; the parser must never read
    // beyond the bytes held (ASan sees reads past the buffer).
    U8 buffer[PELMARNET_BUFFER_SIZE];
    U32 held = 0;
    size_t pos = 0;
    while (pos < size)
    {
        // The first byte of each step says how many stream bytes arrive in this read.
        size_t chunk = 1 + data[pos++] % 64;
        chunk = std::min(chunk, size - pos);
        chunk = std::min<size_t>(chunk, PELMARNET_BUFFER_SIZE - held);
        if (chunk == 0) break;
        std::memcpy(buffer + held, data + pos, chunk);
        pos += chunk;
        held += static_cast<U32>(chunk);
        U16 badType = 0;
        if (gw_parse_buffer(buffer, &held, decode_all, nullptr, &badType) != GW_PARSE_OK) held = 0;
        if (held > PELMARNET_BUFFER_SIZE) std::abort();
    }
    return 0;
}
