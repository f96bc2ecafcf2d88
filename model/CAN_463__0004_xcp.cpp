/* The XCP part of CAN channel block 463__0004: the one-frame receive stores of the
 * command (0x200) and broadcast (0x100) ids, which hand each frame straight to the XCP
 * binding, and the transmit store of the XCP frames. */
#include "CAN_463__0004.h"
#include "CAN_channel_lock.h"
#include "CANTrig_586__0004.h"
#include "CANTrig_587__0001.h"
#include <cstring>

// Each received frame overwrites the single stored one and resets its age, then the XCP trigger
// for that id runs within the same call, when the matching get already returns the new frame.
// Outgoing frames are recorded in a ring under the channel lock and then handed to the shared
// transmit, whose result goes back to the caller.
#define RX_AGE_NONE 65535U
#define TX_DEPTH_581__0001 20U

/* ---- Receive stores ----------------------------------------------------------------- */
uint8_T rxBuf_568__0001[1][8];
uint8_T rxLen_568__0001[1];
uint32_T rxID_568__0001[1];
uint16_T rxAge_568__0001 = RX_AGE_NONE;
uint8_T rxQHead_568__0001;
uint8_T rxQTail_568__0001;

uint8_T rxBuf_558__0001[1][8];
uint8_T rxLen_558__0001[1];
uint32_T rxID_558__0001[1];
uint16_T rxAge_558__0001 = RX_AGE_NONE;
uint8_T rxQHead_558__0001;
uint8_T rxQTail_558__0001;

/* ---- Transmit store ----------------------------------------------------------------- */
uint8_T txData_581__0001[TX_DEPTH_581__0001][8];
uint32_T txID_581__0001[TX_DEPTH_581__0001];
uint8_T txExt_581__0001[TX_DEPTH_581__0001];
uint8_T txLen_581__0001[TX_DEPTH_581__0001];
uint8_T txQHead_581__0001;
uint8_T txQTail_581__0001;
uint32_T canId_581__0001;

namespace
{
void _Store(uint8_T* buf, uint8_T* storedLen, uint32_T* storedId, uint16_T* age, uint32_T id, uint8_T len,
            const uint8_T* data)
{
    const uint8_T n = len > 8U ? 8U : len;
    // With a length of zero data is not read and the old bytes stay in buf; the stored length of 0
    // keeps _Get from returning them.
    if (n != 0U) std::memcpy(buf, data, n);
    *storedLen = n;
    *storedId = id;
    *age = 0U;
}

// Each output pointer may be null. The count is the smallest of length, 8 and the stored length: a
// 3-byte frame read with length 8 yields 3, and the rest of data stays unwritten.
uint8_T _Get(const uint8_T* buf, uint8_T storedLen, uint32_T storedId, uint16_T* storeAge, uint16_T* age,
             uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length)
{
    if (age != nullptr) *age = *storeAge;
    if (id != nullptr) *id = storedId;
    if (extended != nullptr) *extended = 0U;
    uint8_T count = length < 8U ? length : 8U;
    if (storedLen < count) count = storedLen;
    if (data != nullptr && count != 0U) std::memcpy(data, buf, count);
    // The age counts reads since the last frame: the first get after an arrival reports 0, the
    // next 1. It stops at RX_AGE_NONE, so a store that has had no frame keeps reporting 65535
    // instead of wrapping to 0.
    if (*storeAge < RX_AGE_NONE) ++*storeAge;
    return count;
}
} // namespace

void rxFn_568__0001(uint32_T id, uint8_T len, const uint8_T* data)
{
    _Store(rxBuf_568__0001[0], &rxLen_568__0001[0], &rxID_568__0001[0], &rxAge_568__0001, id, len, data);
    CANTrig_586__0004();
}

void rxFn_558__0001(uint32_T id, uint8_T len, const uint8_T* data)
{
    _Store(rxBuf_558__0001[0], &rxLen_558__0001[0], &rxID_558__0001[0], &rxAge_558__0001, id, len, data);
    CANTrig_587__0001();
}

uint8_T can_get_568__0001(uint16_T* age, uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length)
{
    return _Get(rxBuf_568__0001[0], rxLen_568__0001[0], rxID_568__0001[0], &rxAge_568__0001, age, id,
                extended, data, length);
}

uint8_T can_get_558__0001(uint16_T* age, uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length)
{
    return _Get(rxBuf_558__0001[0], rxLen_558__0001[0], rxID_558__0001[0], &rxAge_558__0001, age, id,
                extended, data, length);
}

void can_update_581__0001(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data)
{
    const uint8_T n = length > 8U ? 8U : length;
    const uint8_T slot = txQHead_581__0001;
    txID_581__0001[slot] = id;
    txExt_581__0001[slot] = extended;
    txLen_581__0001[slot] = n;
    if (n != 0U) std::memcpy(txData_581__0001[slot], data, n);
    txQHead_581__0001 = static_cast<uint8_T>((slot + 1U) % TX_DEPTH_581__0001);
    // Head meeting tail means the ring is full, so the oldest record is given up and at most 19
    // count as held. From slot 19 with tail 0, head wraps to 0 and tail moves to 1.
    if (txQHead_581__0001 == txQTail_581__0001)
    {
        txQTail_581__0001 = static_cast<uint8_T>((txQTail_581__0001 + 1U) % TX_DEPTH_581__0001);
    }
    canId_581__0001 = id;
}

int32_T can_send_581__0001(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data)
{
    {
        // The inner scope frees the channel lock before can_transmit_463__0004, which takes it
        // itself.
        CanChannelLock lock;
        can_update_581__0001(id, extended, length, data);
    }
    return can_transmit_463__0004(id, extended, length, data);
}

uint32_T can_set_period_581__0001(uint32_T period)
{
    // Limits the answer to 16 bits and stores nothing: 70000 comes back as 65535.
    return period > 65535U ? 65535U : period;
}
