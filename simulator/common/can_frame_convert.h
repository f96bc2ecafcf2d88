/* Conversions between the kit's CAN frame record and the CAN adapter library's read and
 * write arguments. Platform-free. */
#ifndef CAN_FRAME_CONVERT_H
#define CAN_FRAME_CONVERT_H

#include "kit_types.h"

#define CANLIB_FLAG_STANDARD 2u
#define CANLIB_FLAG_EXTENDED 4u
#define CANLIB_OPEN_FLAGS 0x70
#define CANLIB_BITRATE 250000

/* The adapter's write flags for the kit's extended flag: 4 extended, 2 standard. */
inline U32 can_adapter_write_flags(U8 extended)
{
    return extended ? CANLIB_FLAG_EXTENDED : CANLIB_FLAG_STANDARD;
}

/* Fills a received frame from what the adapter's read reported: extend is 1 only when
 * the flags are exactly 4; msg_length is the low byte of the length; at most 8 content
 * bytes are copied; the time word is the time stamp. request_remote is left as it was. */
void can_frame_from_adapter(U32 id, const U8 data[8], U32 length, U32 flags, U32 time, CAN_MSG_T* pMsg);

/* A frame the application sends: request_remote 0, content from the 8 bytes at data
 * (or zeros when data is null), time stamp 0. */
void can_frame_for_send(U32 id, U8 extended, U8 length, const U8* data, CAN_MSG_T* pMsg);

#endif /* CAN_FRAME_CONVERT_H */
