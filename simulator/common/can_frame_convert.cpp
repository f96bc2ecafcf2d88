/* Conversions between the kit's CAN frame record and the CAN adapter library. */
#include "can_frame_convert.h"

#include <algorithm>
#include <cstring>

void can_frame_from_adapter(U32 id, const U8 data[8], U32 length, U32 flags, U32 time, CAN_MSG_T* pMsg)
{
    pMsg->id = id;
    // A consumer indexes the 8 content bytes with the length: never above 8.
    pMsg->msg_length = static_cast<U8>(std::min<U32>(length & 0xFFu, CAN_CONTENT_MAX_LENGTH));
    pMsg->extend = flags == CANLIB_FLAG_EXTENDED ? 1 : 0;
    const U32 copy = std::min<U32>(length, CAN_CONTENT_MAX_LENGTH);
    std::memcpy(pMsg->msg_content, data, copy);
    pMsg->timestampMicrosecs = time;
}

void can_frame_for_send(U32 id, U8 extended, U8 length, const U8* data, CAN_MSG_T* pMsg)
{
    std::memset(pMsg, 0, sizeof *pMsg);
    pMsg->id = id;
    pMsg->extend = extended;
    pMsg->request_remote = 0;
    pMsg->msg_length = length;
    if (data) std::memcpy(pMsg->msg_content, data, CAN_CONTENT_MAX_LENGTH);
    pMsg->timestampMicrosecs = 0;
}
