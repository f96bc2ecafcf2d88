/* libFuzzer target: arbitrary CAN frames on 0x200 and 0x100 (any length 0-8) through
 * the receive stores, the transport and the command pass, mixed with 10 ms event
 * passes. The first input byte chooses whether the session is connected and unlocked
 * first (the fuzzer cannot compute keys), so the protected commands are reached too.
 * Every frame that goes out must be a valid CAN frame of at most 8 bytes, and every
 * answer one of the shapes the slave sends; after the input the slave must be live
 * (nothing stuck or pending, CONNECT answered). Seeds: corpus/xcp_rx. */
#include <cstddef>
#include <cstdint>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "XCP.h"
#include "can_driver.h"
#include "testplatform.h"
#include "xcp.h"
#include "xcp_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartSlave();
    if (size == 0) return 0;
    if ((data[0] & 0x01) != 0) FuzzConnectAndUnlock(0x1D);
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
            FuzzSendFrame((head & 0x10) != 0 ? 0x100 : 0x200, frame, len);
        }
        FuzzCheckSent();
    }
    FuzzCheckLiveness();
    /* Calibration writes may land anywhere in the calibration record: defaults again. */
    initRAMEditVariables(&RAMEditVariables);
    return 0;
}
