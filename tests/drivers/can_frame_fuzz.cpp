/* Fuzzer of the CAN receive conversion: any bytes a socket read can hand over, with any
 * read length, must give a defined verdict, at most eight data bytes, a 29-bit id, and
 * a message that converts back into the same frame head. */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "can_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    struct can_frame frame;
    memset(&frame, 0, sizeof(frame));
    memcpy(&frame, data + 1, size - 1 < sizeof(frame) ? size - 1 : sizeof(frame));
    /* The read length: mostly whole frames, sometimes anything from -1 to 254. */
    const ssize_t bytesRead =
        (data[0] & 0x80) ? static_cast<ssize_t>(data[0] & 0x7F) * 2 - 1 : static_cast<ssize_t>(sizeof(frame));

    CAN_MSG_T msg;
    memset(&msg, 0xA5, sizeof(msg));
    const CanRxVerdict verdict = can_msg_from_frame(&frame, bytesRead, &msg);
    if (verdict != CanRxVerdict::Deliver) return 0;
    if (msg.msg_length > CAN_CONTENT_MAX_LENGTH || msg.id > CAN_MSG_ID_MASK) __builtin_trap();
    if (msg.extend > 1 || msg.request_remote > 1 || msg.timestampMicrosecs != 0) __builtin_trap();

    struct can_frame back;
    if (!can_frame_from_msg(&msg, &back)) __builtin_trap();
    if (back.can_id != (frame.can_id & (CAN_EFF_FLAG | CAN_RTR_FLAG | CAN_MSG_ID_MASK))) __builtin_trap();
    if (memcmp(back.data, frame.data, msg.msg_length) != 0) __builtin_trap();
    return 0;
}
