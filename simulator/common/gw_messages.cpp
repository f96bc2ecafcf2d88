/* Payload builders and checked decoders of the gateway link. */
#include "gw_messages.h"

#include <algorithm>

// Like the other builders, returns the number of bytes written, which a caller can pass straight
// on as the send length. The caller provides a large enough buffer.
U32 gw_build_u32(U8* out, U32 value)
{
    gw_put_u32(out, value);
    return 4;
}

U32 gw_build_u32_pair(U8* out, U32 first, U32 second)
{
    gw_put_u32(out, first);
    gw_put_u32(out + 4, second);
    return 8;
}

// Writes the port in bytes 0 to 3, then a 24-byte frame record: id at 0, three single-byte fields
// at 4 to 6, content at 7, a zero filler at 15 and the time stamp at 16.
U32 gw_build_can_frame(U8* out, U32 port, const CAN_MSG_T* pMsg)
{
    gw_put_u32(out, port);
    U8* f = out + 4;
    gw_put_u32(f, pMsg->id);
    f[4] = pMsg->extend;
    f[5] = pMsg->request_remote;
    f[6] = pMsg->msg_length;
    // Copies the full content area whatever msg_length says, so the message size is constant.
    std::memcpy(f + 7, pMsg->msg_content, CAN_CONTENT_MAX_LENGTH);
    f[15] = 0;
    gw_put_u64(f + 16, pMsg->timestampMicrosecs);
    return GW_CAN_FRAME_OUT_SIZE;
}

U32 gw_build_analog_in_config(U8* out, U32 channel, U32 mode, U32 gain, float filterRate)
{
    gw_put_u32(out, channel);
    gw_put_u32(out + 4, mode);
    gw_put_u32(out + 8, gain);
    gw_put_f32(out + 12, filterRate);
    return 16;
}

U32 gw_build_bittiming(U8* out, const U32 words[8])
{
    for (U32 i = 0; i < 8; ++i)
        gw_put_u32(out + 4 * i, words[i]);
    return 32;
}

U32 gw_build_buzzer(U8* out, BOOL on)
{
    gw_put_u16(out, on ? 127 : 0);
    return 2;
}

U32 gw_build_uart_open(U8* out, U32 port, U32 baud, U32 size, U32 stop, U32 parity)
{
    const U32 words[5] = {port, baud, size, stop, parity};
    for (U32 i = 0; i < 5; ++i)
        gw_put_u32(out + 4 * i, words[i]);
    return 20;
}

U32 gw_build_uart_data(U8* out, U32 port, const U8* bytes, U32 count)
{
    // A longer block is cut to GW_UART_DATA_MAX, and the count field carries the cut value. The
    // return value shows the caller how much was taken.
    count = std::min(count, static_cast<U32>(GW_UART_DATA_MAX));
    gw_put_u32(out, port);
    gw_put_u32(out + 4, count);
    // With a count of 0, bytes is not touched and may be null.
    if (count) std::memcpy(out + GW_UART_DATA_HEADER, bytes, count);
    return GW_UART_DATA_HEADER + count;
}

BOOL gw_decode_u32(const U8* p, U32 length, U32* pValue)
{
    if (length < 4) return FALSE;
    *pValue = gw_get_u32(p);
    return TRUE;
}

// Readings are packed: only channels whose mask bit is set take up space. Mask 0x5 needs 4 + 2 * 4
// = 12 bytes, with readings[0] at offset 4 and readings[2] at offset 8. Channels whose bit is
// clear keep their old values, so the caller must consult *pMask.
BOOL gw_decode_analog_in_data(const U8* p, U32 length, U32* pMask, float readings[GW_ANALOG_CHANNELS])
{
    if (length < 4) return FALSE;
    // Bits above 13 are dropped before sizing, so they neither demand payload nor reach the
    // caller.
    const U32 mask = gw_get_u32(p) & 0x3FFFu;
    U32 needed = 4;
    for (U32 bit = 0; bit < GW_ANALOG_CHANNELS; ++bit)
        if (mask & (1u << bit)) needed += 4;
    if (length < needed) return FALSE; // a reading would be taken from beyond the message
    const U8* r = p + 4;
    for (U32 bit = 0; bit < GW_ANALOG_CHANNELS; ++bit)
        if (mask & (1u << bit))
        {
            readings[bit] = gw_get_f32(r);
            r += 4;
        }
    *pMask = mask;
    return TRUE;
}

// Packed like the analog readings, but with 6 bytes per switch: a 32-bit state, then a 16-bit
// count. Mask 0x6 needs 16 bytes, with switch 1 at offset 4 and switch 2 at offset 10. Nothing is
// written to the outputs when the message is too short.
BOOL gw_decode_switch_in_data(const U8* p, U32 length, U32* pMask, U32 states[GW_SWITCHES],
                              U16 counts[GW_SWITCHES])
{
    if (length < 4) return FALSE;
    const U32 mask = gw_get_u32(p) & 0x7u;
    U32 needed = 4;
    for (U32 bit = 0; bit < GW_SWITCHES; ++bit)
        if (mask & (1u << bit)) needed += 6;
    if (length < needed) return FALSE;
    const U8* r = p + 4;
    for (U32 bit = 0; bit < GW_SWITCHES; ++bit)
        if (mask & (1u << bit))
        {
            states[bit] = gw_get_u32(r);
            counts[bit] = gw_get_u16(r + 4);
            r += 6;
        }
    *pMask = mask;
    return TRUE;
}

// Leaves timestampMicrosecs untouched, so a caller that reads it must set it beforehand.
BOOL gw_decode_can_frame(const U8* p, U32 length, U32* pPort, CAN_MSG_T* pMsg)
{
    if (length < GW_CAN_FRAME_IN_SIZE) return FALSE;
    *pPort = gw_get_u32(p);
    const U8* f = p + 4;
    pMsg->id = gw_get_u32(f);
    pMsg->extend = f[4];
    pMsg->request_remote = f[5];
    // A received length of 200 becomes 8, keeping later indexing by msg_length inside the content
    // array.
    pMsg->msg_length = std::min<U8>(f[6], CAN_CONTENT_MAX_LENGTH);
    std::memcpy(pMsg->msg_content, f + 7, CAN_CONTENT_MAX_LENGTH);
    return TRUE;
}

BOOL gw_decode_can_status(const U8* p, U32 length, CAN_STATUS_T states[GW_CAN_PORTS])
{
    if (length < 8) return FALSE;
    states[0] = static_cast<CAN_STATUS_T>(gw_get_u32(p));
    states[1] = static_cast<CAN_STATUS_T>(gw_get_u32(p + 4));
    return TRUE;
}

BOOL gw_decode_can_statistics(const U8* p, U32 length, CAN_STATISTICS_T stats[GW_CAN_PORTS])
{
    // Both ports' records must be present before the first is decoded, so stats is never half
    // filled.
    if (length < 2 * GW_CAN_STATISTICS_SIZE) return FALSE;
    for (U32 port = 0; port < GW_CAN_PORTS; ++port)
    {
        const U8* s = p + port * GW_CAN_STATISTICS_SIZE;
        stats[port].rx_bytes = gw_get_u64(s);
        stats[port].rx_packets = gw_get_u64(s + 8);
        stats[port].rx_errors = gw_get_u64(s + 16);
        stats[port].tx_bytes = gw_get_u64(s + 24);
        stats[port].tx_packets = gw_get_u64(s + 32);
        stats[port].tx_errors = gw_get_u64(s + 40);
        stats[port].reserved = gw_get_u64(s + 48);
    }
    return TRUE;
}

BOOL gw_decode_rpm(const U8* p, U32 length, float* pFrequency, float* pPeriod)
{
    if (length < 8) return FALSE;
    *pFrequency = gw_get_f32(p);
    *pPeriod = gw_get_f32(p + 4);
    return TRUE;
}

// Hands out a pointer into the message instead of a copy, so the bytes are valid only as long as
// p's buffer is unchanged.
BOOL gw_decode_uart_data(const U8* p, U32 length, U32* pPort, const U8** ppBytes, U32* pCount)
{
    // Also keeps the subtraction below from wrapping. If 12 bytes follow the header and the count
    // field says 50, *pCount becomes 12.
    if (length < GW_UART_DATA_HEADER) return FALSE;
    *pPort = gw_get_u32(p);
    *pCount = std::min(gw_get_u32(p + 4), length - GW_UART_DATA_HEADER);
    *ppBytes = p + GW_UART_DATA_HEADER;
    return TRUE;
}
