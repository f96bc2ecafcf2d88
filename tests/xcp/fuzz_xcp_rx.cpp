/* libFuzzer target: arbitrary CAN frames on 0x200 and 0x100 (any length 0-8) through
 * the receive stores, the transport and the command pass, mixed with 10 ms event
 * passes. The first input byte chooses whether the session is connected and unlocked
 * first (the fuzzer cannot compute keys), so the protected commands are reached too.
 * Every frame that goes out must be a valid CAN frame of at most 8 bytes. */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "XCP.h"
#include "can_driver.h"
#include "testplatform.h"
#include "xcp.h"

void FuzzToolKey(U8 resource, const U8* seed, U8* key);

namespace
{
void SendCommand(const U8* bytes, U8 len)
{
    rxFn_568__0001(0x200, len, bytes);
}

void UnlockAll()
{
    const U8 connect[2] = {0xFF, 0x00};
    SendCommand(connect, 2);
    for (U8 r : {0x01, 0x04, 0x08, 0x10})
    {
        tp_can_clear_sent();
        const U8 getSeed[3] = {0xF8, 0x00, r};
        SendCommand(getSeed, 3);
        std::vector<TpCanFrame> sent = tp_can_sent();
        if (sent.empty() || sent.back().msg.msg_length != 8) continue;
        U8 unlock[6] = {0xF7, 0x04};
        FuzzToolKey(r, &sent.back().msg.msg_content[2], &unlock[2]);
        SendCommand(unlock, 6);
    }
}

void CheckSent()
{
    for (const TpCanFrame& f : tp_can_sent())
    {
        if (f.msg.msg_length > 8) std::abort();
        if (f.msg.extend == 0 && f.msg.id > 0x7FF) std::abort();
        if (f.msg.id > 0x1FFFFFFF) std::abort();
    }
    tp_can_clear_sent();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    /* The whole test platform once (its display buffers are large); per input only
     * what the slave touches. */
    static const bool platformReady = []
    {
        tp_reset();
        return can_open(CAN_PORT1, 0) == 0;
    }();
    if (!platformReady) std::abort();
    tp_set_time_ms(1000);
    tp_can_set_transmit_fails(CAN_PORT1, false);
    tp_can_clear_sent();
    initRAMEditVariables(&RAMEditVariables);
    Xcp_Initialize();
    Timed_Trigger_XCP_Init();
    if (size == 0) return 0;
    if ((data[0] & 0x01) != 0) UnlockAll();
    tp_can_set_transmit_fails(CAN_PORT1, (data[0] & 0x02) != 0);
    tp_can_clear_sent();

    size_t i = 1;
    while (i < size)
    {
        const U8 head = data[i++];
        if ((head & 0xF0) == 0xF0)
        {
            /* A 10 ms tick, sometimes with the driver refusing frames. */
            tp_can_set_transmit_fails(CAN_PORT1, (head & 0x01) != 0);
            tp_advance_ms(10);
            Timed_Trigger_XCP();
        }
        else
        {
            U8 len = static_cast<U8>(head % 9);
            U8 frame[8] = {0};
            for (U8 k = 0; k < len && i < size; ++k)
                frame[k] = data[i++];
            const U32 id = (head & 0x10) != 0 ? 0x100 : 0x200;
            if (id == 0x100)
            {
                rxFn_558__0001(id, len, frame);
            }
            else
            {
                rxFn_568__0001(id, len, frame);
            }
        }
        CheckSent();
    }
    /* Calibration writes may land anywhere in the calibration record: defaults again. */
    initRAMEditVariables(&RAMEditVariables);
    return 0;
}
