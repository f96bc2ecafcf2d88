// Fuzz target: the gateway's receive parser and every payload decoder over arbitrary
// stream bytes delivered in arbitrary chunks. However the stream is cut into reads, the
// parser must hand on the same messages, in order, as a plain reading of the whole stream.
#include "gw_dispatch.h"
#include "gw_messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct Message
{
    U16 type;
    std::vector<U8> payload;
    bool operator==(const Message&) const = default;
};
using Messages = std::vector<Message>;

/* The messages of one connection's whole stream, read straight from its bytes: each header
 * judged once all six of its bytes are there, the first bad one ending the stream, and an
 * unfinished message at the end not handed on. */
void read_whole_stream(const std::vector<U8>& stream, Messages& out)
{
    size_t pos = 0;
    while (stream.size() - pos >= PELMARNET_HEADER_SIZE)
    {
        const U8* h = stream.data() + pos;
        const U32 magic = h[0] | (h[1] << 8);
        const U32 type = h[2] | (h[3] << 8);
        const U32 length = h[4] | (h[5] << 8);
        if (magic != PELMAR_NET_CHECK || type >= PELMARNET_TYPE_END || length > PELMARNET_MAX_PAYLOAD) return;
        if (stream.size() - pos - PELMARNET_HEADER_SIZE < length) return;
        out.push_back({static_cast<U16>(type),
                       std::vector<U8>(h + PELMARNET_HEADER_SIZE, h + PELMARNET_HEADER_SIZE + length)});
        pos += PELMARNET_HEADER_SIZE + length;
    }
}

void decode_all(void* pContext, U16 type, const U8* p, U32 length)
{
    static_cast<Messages*>(pContext)->push_back({type, std::vector<U8>(p, p + length)});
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
    // beyond the bytes held (ASan sees reads past the buffer). A framing error closes the
    // connection: the next chunk starts a new one with an empty buffer.
    U8 buffer[PELMARNET_BUFFER_SIZE];
    U32 held = 0;
    size_t pos = 0;
    Messages parsed;
    Messages expected;
    std::vector<U8> connection; // the bytes the current connection was given
    while (pos < size)
    {
        // The first byte of each step says how many stream bytes arrive in this read.
        size_t chunk = 1 + data[pos++] % 64;
        chunk = std::min(chunk, size - pos);
        chunk = std::min<size_t>(chunk, PELMARNET_BUFFER_SIZE - held);
        if (chunk == 0) break;
        std::memcpy(buffer + held, data + pos, chunk);
        connection.insert(connection.end(), data + pos, data + pos + chunk);
        pos += chunk;
        held += static_cast<U32>(chunk);
        U16 badType = 0;
        if (gw_parse_buffer(buffer, &held, decode_all, &parsed, &badType) != GW_PARSE_OK)
        {
            read_whole_stream(connection, expected);
            connection.clear();
            held = 0;
        }
        if (held > PELMARNET_BUFFER_SIZE) std::abort();
    }
    read_whole_stream(connection, expected);
    if (parsed != expected) std::abort();
    return 0;
}
