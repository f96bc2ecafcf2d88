/* Conversion between the kit's CAN_MSG_T and the kernel's classic CAN frame. Pure
 * functions, so the bit layout and every check on outside input are testable without a
 * CAN interface. */
#ifndef CAN_FRAME_H
#define CAN_FRAME_H

#include <linux/can.h>
#include <sys/types.h>

#include "kit_types.h"

/* Identifier bits of the kit's message; the frame flags live above them. */
constexpr U32 CAN_MSG_ID_MASK = 0x1FFFFFFFu;

/* Builds the frame to send; 0 (nothing built) when the message is too long for a
 * classic frame. Identifier bits 29 to 31 of the caller never reach the flags. */
BOOL can_frame_from_msg(const CAN_MSG_T* pMsg, struct can_frame* pFrame);

enum class CanRxVerdict
{
    Deliver,    /* a data or remote frame, message filled */
    ErrorFrame, /* a controller error report: never handed to the application */
    Malformed   /* not a whole classic frame: dropped */
};

/* Fills the message (time stamp 0) from what one read of the socket returned:
 * bytesRead is the read's result. A short read or a foreign frame size is Malformed;
 * a length code above 8 carries 8 data bytes. */
CanRxVerdict can_msg_from_frame(const struct can_frame* pFrame, ssize_t bytesRead, CAN_MSG_T* pMsg);

#endif /* CAN_FRAME_H */
