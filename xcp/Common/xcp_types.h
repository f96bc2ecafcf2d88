/* Base types of the XCP slave library: the library's own fixed-width names and the
 * address type of the slave's XCP address space. Free of any platform header. */
#ifndef XCP_TYPES_H
#define XCP_TYPES_H

#include <stdint.h>
#include <stddef.h>

typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef int32_t sint32;
typedef unsigned char uchar8;
typedef unsigned int uint;
typedef int sint;

/* An address of the slave's XCP address space (the packed space over the application's
 * records). XCP_ADDR_NONE marks "no address" apart from every real address, so that
 * address 0 stays reachable. */
typedef uint32 Xcp_Addr_t;
#define XCP_ADDR_NONE 0xFFFFFFFFu

/* One command, response, event or DTO: an overlay on an 8-byte transport slot. */
typedef struct
{
    uint8 pid;
    uint8 data[7];
} Xcp_Packet_t;

#define XCP_PACKET_BYTES(p) (reinterpret_cast<uint8*>(p))

#endif /* XCP_TYPES_H */
