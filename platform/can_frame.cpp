/* CAN_MSG_T <-> struct can_frame: the only place that knows the frame's flag bits. */
#include "can_frame.h"

#include <cstring>

BOOL can_frame_from_msg(const CAN_MSG_T* pMsg, struct can_frame* pFrame)
{
    if (pMsg == nullptr || pFrame == nullptr) return 0;
    if (pMsg->msg_length > CAN_CONTENT_MAX_LENGTH) return 0;

    memset(pFrame, 0, sizeof(*pFrame));
    canid_t id = pMsg->id & CAN_MSG_ID_MASK;
    if (pMsg->extend) id |= CAN_EFF_FLAG;
    if (pMsg->request_remote) id |= CAN_RTR_FLAG;
    pFrame->can_id = id;
    pFrame->can_dlc = pMsg->msg_length;
    memcpy(pFrame->data, pMsg->msg_content, pMsg->msg_length);
    return 1;
}

CanRxVerdict can_msg_from_frame(const struct can_frame* pFrame, ssize_t bytesRead, CAN_MSG_T* pMsg)
{
    if (pFrame == nullptr || pMsg == nullptr) return CanRxVerdict::Malformed;
    /* A raw socket without FD frames enabled hands out whole 16-byte frames; anything
     * else is not a frame we can interpret. */
    if (bytesRead != static_cast<ssize_t>(sizeof(struct can_frame))) return CanRxVerdict::Malformed;
    if (pFrame->can_id & CAN_ERR_FLAG) return CanRxVerdict::ErrorFrame;

    U8 length = pFrame->can_dlc;
    if (length > CAN_CONTENT_MAX_LENGTH) length = CAN_CONTENT_MAX_LENGTH;

    memset(pMsg, 0, sizeof(*pMsg));
    pMsg->id = pFrame->can_id & CAN_MSG_ID_MASK;
    pMsg->extend = (pFrame->can_id & CAN_EFF_FLAG) ? 1 : 0;
    pMsg->request_remote = (pFrame->can_id & CAN_RTR_FLAG) ? 1 : 0;
    pMsg->msg_length = length;
    memcpy(pMsg->msg_content, pFrame->data, length);
    pMsg->timestampMicrosecs = 0;
    return CanRxVerdict::Deliver;
}
