/* Payload builders (simulator to gateway) and checked decoders (gateway to simulator) of
 * the gateway link. Builders write into a payload of at least the returned size; every
 * decoder is given the payload length and refuses a payload too short for its layout. */
#ifndef GW_MESSAGES_H
#define GW_MESSAGES_H

#include "gw_protocol.h"

#define GW_ANALOG_CHANNELS 14u
#define GW_DIGITAL_OUTPUTS 8u
#define GW_SWITCHES 3u
#define GW_CAN_PORTS 2u
#define GW_CAN_FRAME_OUT_SIZE 28u /* u32 port + the 24-byte frame record */
#define GW_CAN_FRAME_IN_SIZE 20u  /* u32 port + identifier to the byte after the content */
#define GW_CAN_STATISTICS_SIZE 56u
#define GW_UART_DATA_HEADER 8u
#define GW_UART_DATA_MAX (PELMARNET_MAX_PAYLOAD - GW_UART_DATA_HEADER)

/* The four function masks of the connect sequence, from the gateway function mask. */
inline U32 gw_analog_in_mask(U32 functionMask)
{
    return functionMask & 0x3FFFu;
}
inline U32 gw_digital_out_mask(U32 functionMask)
{
    return (functionMask >> 14) & 0xFFu;
}
inline U32 gw_digital_in_mask(U32 functionMask)
{
    return (functionMask >> 22) & 0x1Fu;
}
inline U32 gw_can_mask(U32 functionMask)
{
    return (functionMask >> 27) & 3u;
}

/* ---- Builders: each returns the payload size it wrote ---- */
U32 gw_build_u32(U8* out, U32 value);
U32 gw_build_u32_pair(U8* out, U32 first, U32 second);
U32 gw_build_can_frame(U8* out, U32 port, const CAN_MSG_T* pMsg);
U32 gw_build_analog_in_config(U8* out, U32 channel, U32 mode, U32 gain, float filterRate);
U32 gw_build_bittiming(U8* out, const U32 words[8]);
U32 gw_build_buzzer(U8* out, BOOL on);
U32 gw_build_uart_open(U8* out, U32 port, U32 baud, U32 size, U32 stop, U32 parity);
/* Count is cut to GW_UART_DATA_MAX so the message fits a receiver's buffer. */
U32 gw_build_uart_data(U8* out, U32 port, const U8* bytes, U32 count);

/* ---- Decoders: TRUE when the payload holds the whole layout ---- */
BOOL gw_decode_u32(const U8* p, U32 length, U32* pValue);
/* Stores the readings of the set bits 0-13 at readings[bit]; others untouched. */
BOOL gw_decode_analog_in_data(const U8* p, U32 length, U32* pMask, float readings[GW_ANALOG_CHANNELS]);
BOOL gw_decode_switch_in_data(const U8* p, U32 length, U32* pMask, U32 states[GW_SWITCHES],
                              U16 counts[GW_SWITCHES]);
/* Fills id, extend, request_remote, msg_length (at most 8) and the content. */
BOOL gw_decode_can_frame(const U8* p, U32 length, U32* pPort, CAN_MSG_T* pMsg);
BOOL gw_decode_can_status(const U8* p, U32 length, CAN_STATUS_T states[GW_CAN_PORTS]);
BOOL gw_decode_can_statistics(const U8* p, U32 length, CAN_STATISTICS_T stats[GW_CAN_PORTS]);
BOOL gw_decode_rpm(const U8* p, U32 length, float* pFrequency, float* pPeriod);
/* The count is cut to the data bytes the payload really holds. */
BOOL gw_decode_uart_data(const U8* p, U32 length, U32* pPort, const U8** ppBytes, U32* pCount);

#endif /* GW_MESSAGES_H */
