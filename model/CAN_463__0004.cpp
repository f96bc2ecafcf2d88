/* CAN channel block 463__0004 on port 0: start, receive table, the gauge message's
 * one-frame store, the transmit stores of message 0x64 and message 0, the shared send
 * path and the bit-rate probes. The XCP stores are in CAN_463__0004_xcp.cpp. */
#include "CAN_463__0004.h"
#include "CAN_block_bus.h"
#include "CAN_channel_lock.h"
#include "app_refusal.h"
#include "can_driver.h"
#include <cstring>

// Sorts received standard frames by identifier and keeps the newest gauge frame in a one-frame
// store, from which readers copy data and age. Outgoing frames are recorded in a transmit slot,
// then sent through one shared path. The first start or send opens the port, and a flag makes
// later calls skip that step. One channel lock covers the flag, the gauge store and the sends.
#define RX_AGE_NONE 65535U

int started_463__0004 = 0;

/* ---- Gauge message store (0x63) ------------------------------------------------------ */
uint8_T rxBuf_405__0006[1][8];
uint8_T rxLen_405__0006[1];
uint32_T rxID_405__0006[1];
uint16_T rxAge_405__0006 = RX_AGE_NONE;
uint8_T rxQHead_405__0006;
uint8_T rxQTail_405__0006;

extern uint16_T rxAge_568__0001;
extern uint16_T rxAge_558__0001;

/* ---- Transmit stores ----------------------------------------------------------------- */
uint8_T txData_370__0005[1][8];
uint32_T txID_370__0005[1];
uint8_T txExt_370__0005[1];
uint8_T txLen_370__0005[1];
uint8_T txQHead_370__0005;
uint8_T txQTail_370__0005;
uint32_T canId_370__0005;

uint8_T txData_0[1][8];
uint32_T txID_0[1];
uint8_T txExt_0[1];
uint8_T txLen_0[1];
uint8_T txQHead_0;
uint8_T txQTail_0;
uint32_T canId_0;

MUTEXHANDLE_T* Can_ChannelMutex(void)
{
    // The initialiser of a static local runs once even when several threads arrive together, so
    // they all get the same mutex.
    static MUTEXHANDLE_T s_mutex = []
    {
        MUTEXHANDLE_T handle = nullptr;
        if (MutexCreate(&handle) != TRUE)
            App_RefuseToGoOn("CAN 0: Could not create the send lock, cannot go on!\n");
        return handle;
    }();
    return &s_mutex;
}

namespace
{
/* Called with the channel lock held. */
void _Start()
{
    if (started_463__0004 != 0) return;
    /* Set before the driver calls: a failed open is not retried. */
    started_463__0004 = 1;
    rxAge_405__0006 = RX_AGE_NONE;
    rxAge_568__0001 = RX_AGE_NONE;
    rxAge_558__0001 = RX_AGE_NONE;
    // Registered before the port opens, so the first frame to arrive already finds the receive
    // table.
    can_set_receive_callback(CAN_PORT1, rxTable_463__0004);
    CanBlock_OpenPort(CAN_PORT1);
}

void _Record(uint8_T* slotData, uint32_T* slotId, uint8_T* slotExt, uint8_T* slotLen, uint32_T* lastId,
             uint8_T maxLength, uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data)
{
    // A slot keeps at most maxLength bytes: length 8 with a limit of 2 stores 2 and sets the slot
    // length to 2. Bytes beyond n keep their earlier values, so readers must go by the slot
    // length. With a non-zero length, data must not be null.
    const uint8_T n = length > maxLength ? maxLength : length;
    *slotId = id;
    *slotExt = extended;
    *slotLen = n;
    if (n != 0U) std::memcpy(slotData, data, n);
    *lastId = id;
}
} // namespace

int CanProbeBitRate(CAN_PORTS_T ownPort, CAN_PORTS_T port, U32 bitrate)
{
    CAN_MSG_T frame;
    std::memset(&frame, 0, sizeof(frame));
    can_bitrate_set(port, bitrate);
    (void)can_open(port, CanBlock_Binding(ownPort));
    (void)can_transmit_message(ownPort, &frame);
    if (can_status_get(port) == CAN_STATUS_ERROR_WARNING) return 1;
    if (can_status_get(port) == CAN_STATUS_ERROR_PASSIVE) return 1;
    return -1;
}

void start_CAN_463__0004(void)
{
    CanChannelLock lock;
    _Start();
}

void rxTable_463__0004(U32 canPort, CAN_MSG_T* pMsg)
{
    (void)canPort;
    if (pMsg == nullptr || pMsg->extend != 0U) return;
    // Keeps the 29 identifier bits, so a set top bit does not spoil the match: 0x80000063 becomes
    // 0x63.
    const uint32_T id = pMsg->id & 0x1FFFFFFFU;
    switch (id)
    {
        case 0x63U:
            rxFn_405__0006(id, pMsg->msg_length, pMsg->msg_content);
            break;
        case 0x200U:
            rxFn_568__0001(id, pMsg->msg_length, pMsg->msg_content);
            break;
        case 0x100U:
            rxFn_558__0001(id, pMsg->msg_length, pMsg->msg_content);
            break;
        default:
            break;
    }
}

void rxFn_405__0006(uint32_T id, uint8_T len, const uint8_T* data)
{
    // A gauge frame of another length is dropped before anything changes, so the last full frame
    // and its age stay as they were.
    if (len != 8U) return;
    CanChannelLock lock;
    std::memcpy(rxBuf_405__0006[0], data, 8U);
    rxLen_405__0006[0] = len;
    rxID_405__0006[0] = id;
    rxAge_405__0006 = 0U;
}

uint8_T can_get_405__0006(uint16_T* age, uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length)
{
    CanChannelLock lock;
    if (age != nullptr) *age = rxAge_405__0006;
    if (id != nullptr) *id = rxID_405__0006[0];
    if (extended != nullptr) *extended = 0U;
    // The smallest of the caller's room, 8 and the stored length wins: room for 4 with 8 stored
    // gives 4, and before the first frame the result is 0.
    uint8_T count = length < 8U ? length : 8U;
    if (rxLen_405__0006[0] < count) count = rxLen_405__0006[0];
    if (data != nullptr && count != 0U) std::memcpy(data, rxBuf_405__0006[0], count);
    // The age counts reads, not time: after a frame the first read reports 0, the next 1. It stops
    // at 65535, which also means that nothing has arrived, instead of wrapping to 0 and looking
    // fresh.
    if (rxAge_405__0006 < RX_AGE_NONE) ++rxAge_405__0006;
    return count;
}

int32_T can_transmit_463__0004(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data)
{
    CAN_MSG_T frame;
    std::memset(&frame, 0, sizeof(frame));
    frame.id = id;
    frame.extend = extended;
    frame.request_remote = 0U;
    frame.msg_length = length;
    // Copies the full content array whatever the length says, so a non-null data must have that
    // many readable bytes.
    if (data != nullptr) std::memcpy(frame.msg_content, data, sizeof(frame.msg_content));
    CanChannelLock lock;
    _Start();
    return CanBlock_Send(CAN_PORT1, &frame);
}

// Takes no lock itself; can_send_370__0005 calls it with the channel lock held.
void can_update_370__0005(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data)
{
    _Record(txData_370__0005[0], &txID_370__0005[0], &txExt_370__0005[0], &txLen_370__0005[0],
            &canId_370__0005, 8U, id, extended, length, data);
}

void can_send_370__0005(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data)
{
    {
        // The inner block releases the lock before the transmit call, which takes the same lock
        // itself.
        CanChannelLock lock;
        _Start();
        can_update_370__0005(id, extended, length, data);
    }
    (void)can_transmit_463__0004(id, extended, length, data);
}

uint32_T can_set_period_370__0005(uint32_T period)
{
    // Only limits the value to 16 bits and stores nothing: 70000 returns 65535.
    return period > 65535U ? 65535U : period;
}

void can_update_0(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data)
{
    _Record(txData_0[0], &txID_0[0], &txExt_0[0], &txLen_0[0], &canId_0, 2U, id, extended, length, data);
}

void can_send_0(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data)
{
    {
        CanChannelLock lock;
        _Start();
        can_update_0(id, extended, length, data);
    }
    (void)can_transmit_463__0004(id, extended, length, data);
}

uint32_T can_set_period_0(uint32_T period)
{
    return period > 65535U ? 65535U : period;
}

void UpdatePeriodicCanTx_463__0004(void) {}

int tryBaudRate_463__0004(CAN_PORTS_T port, U32 bitrate)
{
    return CanProbeBitRate(CAN_PORT1, port, bitrate);
}

long autoDetectBaudRate_463__0004(CAN_PORTS_T port)
{
    // Tried in this order until a probe returns 1; if none does, the result is -1 and 125000 was
    // the last rate set on the port.
    static const U32 rates[] = {250000U, 500000U, 1000000U, 125000U};
    for (const U32 rate : rates)
    {
        if (tryBaudRate_463__0004(port, rate) == 1) return static_cast<long>(rate);
    }
    return -1;
}
