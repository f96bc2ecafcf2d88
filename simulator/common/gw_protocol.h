/* Wire format of the gateway link: the 6-byte message header, the message types and the
 * little-endian field access used by every builder and decoder. Platform-free. */
#ifndef GW_PROTOCOL_H
#define GW_PROTOCOL_H

#include "kit_types.h"

#include <cstring>

#define PELMAR_NET_CHECK 0x4767u
#define PELMARNET_DEFAULT_PORT 2750
#define PELMARNET_HEADER_SIZE 6u
#define PELMARNET_BUFFER_SIZE 1000u
#define PELMARNET_MAX_PAYLOAD (PELMARNET_BUFFER_SIZE - PELMARNET_HEADER_SIZE)

typedef enum
{
    PELMARNET_TYPE_ANALOG_IN_DATA = 10,
    PELMARNET_TYPE_ANALOG_IN_MASK = 11,
    PELMARNET_TYPE_CAN_MASK = 12,
    PELMARNET_TYPE_CAN_FRAME = 13,
    PELMARNET_TYPE_ANALOG_IN_CONFIG_REQUEST = 14,
    PELMARNET_TYPE_ANALOG_IN_CONFIG = 15,
    PELMARNET_TYPE_DIGITAL_OUT_CONFIG = 16,
    PELMARNET_TYPE_DIGITAL_OUT_PWM_FREQUENCY = 17,
    PELMARNET_TYPE_DIGITAL_OUT_DUTY_CYCLE = 18,
    PELMARNET_TYPE_DIGITAL_OUT_CONFIG_REQUEST = 19,
    PELMARNET_TYPE_DIGITAL_OUT_MASK = 20,
    PELMARNET_TYPE_SWITCH_IN_DATA = 22,
    PELMARNET_TYPE_DIGITAL_IN_MASK = 23,
    PELMARNET_TYPE_CAN_STATUS = 24,
    PELMARNET_TYPE_CAN_STATISTICS = 25,
    PELMARNET_TYPE_BUZZER = 26,
    PELMARNET_TYPE_STATUS = 29,
    PELMARNET_TYPE_CAN_AUTO_RESTART = 30,
    PELMARNET_TYPE_CAN_RESTART = 31,
    PELMARNET_TYPE_CAN_BITRATE = 32,
    PELMARNET_TYPE_CAN_BITTIMING = 33,
    PELMARNET_TYPE_RPM_IN_DATA = 34,
    PELMARNET_TYPE_UART_DATA = 35,
    PELMARNET_TYPE_UART_OPEN = 36,
    PELMARNET_TYPE_END = 100
} PELMARNET_TYPE_T;

/* Codes of PELMARNET_TYPE_STATUS; 0 doubles as the gateway's heartbeat. */
typedef enum
{
    PELMARNET_STATUS_CONNECTED = 0,
    PELMARNET_STATUS_CONNECT_FAILED = 1,
    PELMARNET_STATUS_DEVICE_IN_USE = 2,
    PELMARNET_STATUS_DEVICE_NOT_FOUND = 3
} PELMARNET_STATUS_T;

/* Byte-wise little-endian access: payloads sit at any alignment in the receive buffer. */
inline void gw_put_u16(U8* p, U16 v)
{
    p[0] = static_cast<U8>(v);
    p[1] = static_cast<U8>(v >> 8);
}
inline void gw_put_u32(U8* p, U32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<U8>(v >> (8 * i));
}
inline void gw_put_u64(U8* p, U64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<U8>(v >> (8 * i));
}
inline void gw_put_f32(U8* p, float v)
{
    U32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    gw_put_u32(p, bits);
}
inline U16 gw_get_u16(const U8* p)
{
    return static_cast<U16>(p[0] | (p[1] << 8));
}
inline U32 gw_get_u32(const U8* p)
{
    return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
           (static_cast<U32>(p[3]) << 24);
}
inline U64 gw_get_u64(const U8* p)
{
    return gw_get_u32(p) | (static_cast<U64>(gw_get_u32(p + 4)) << 32);
}
inline float gw_get_f32(const U8* p)
{
    U32 bits = gw_get_u32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

/* Writes magic, type and payload length into the 6 bytes of a header. */
inline void gw_write_header(U8* header, U16 type, U16 length)
{
    gw_put_u16(header, static_cast<U16>(PELMAR_NET_CHECK));
    gw_put_u16(header + 2, type);
    gw_put_u16(header + 4, length);
}

#endif /* GW_PROTOCOL_H */
