/* Start and invariants shared by the XCP fuzz targets (see the header). */
#include "xcp_fuzz_checks.h"
#include <cstdlib>
#include <cstring>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "XCP.h"
#include "can_driver.h"
#include "testplatform.h"
#include "xcp.h"
#include "xcp_can.h"

void FuzzToolKey(U8 resource, const U8* seed, U8* key);

namespace
{
constexpr U32 kResponseId = 0x300;

bool _KnownError(U8 code)
{
    static const U8 kCodes[] = {0x00, 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23,
                                0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30, 0x31};
    for (U8 c : kCodes)
    {
        if (c == code) return true;
    }
    return false;
}

/* A frame on the response id: a positive response, an error answer in one of its three
 * lengths, an event the slave sends, or a measurement frame (a DTO PID). */
bool _AnswerShapeValid(const U8* d, U8 len)
{
    if (len == 0) return false;
    switch (d[0])
    {
        case 0xFF:
            return true;
        case 0xFE:
            if (len < 2 || !_KnownError(d[1])) return false;
            if (len == 2) return true;
            if (len == 3) return d[1] == 0x29;
            return len == 8 && d[1] == 0x22 && d[2] == 0 && d[3] == 0 && d[4] == 0xFF && d[5] == 0xFF &&
                   d[6] == 0 && d[7] == 0;
        case 0xFD:
            if (len >= 2 && d[1] == 0x05) return len == 2;
            return len >= 4 && d[1] == 0x00;
        case 0xFC:
            return false; /* no service requests */
        default:
            return true;
    }
}

bool _CommandWaits(void)
{
    return Xcp_SessionConfigs[0].pGetRxBuf(0, XCP_RX_CMD_CHANNEL) != nullptr;
}
} // namespace

void FuzzStartSlave(void)
{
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
}

void FuzzSendFrame(U32 id, const U8* bytes, U8 len)
{
    if (id == 0x100)
    {
        rxFn_558__0001(id, len, bytes);
    }
    else
    {
        rxFn_568__0001(id, len, bytes);
    }
}

void FuzzConnectAndUnlock(U8 resources)
{
    const U8 connect[2] = {0xFF, 0x00};
    FuzzSendFrame(0x200, connect, 2);
    for (U8 r : {0x01, 0x04, 0x08, 0x10})
    {
        if ((resources & r) == 0) continue;
        tp_can_clear_sent();
        const U8 getSeed[3] = {0xF8, 0x00, r};
        FuzzSendFrame(0x200, getSeed, 3);
        std::vector<TpCanFrame> sent = tp_can_sent();
        if (sent.empty() || sent.back().msg.msg_length != 8) continue;
        U8 unlock[6] = {0xF7, 0x04};
        FuzzToolKey(r, &sent.back().msg.msg_content[2], &unlock[2]);
        FuzzSendFrame(0x200, unlock, 6);
    }
    tp_can_clear_sent();
}

void FuzzCheckSent(void)
{
    for (const TpCanFrame& f : tp_can_sent())
    {
        if (f.msg.msg_length > 8) std::abort();
        if (f.msg.extend == 0 && f.msg.id > 0x7FF) std::abort();
        if (f.msg.id > 0x1FFFFFFF) std::abort();
        if (f.port == CAN_PORT1 && f.msg.extend == 0 && f.msg.id == kResponseId &&
            !_AnswerShapeValid(f.msg.msg_content, static_cast<U8>(f.msg.msg_length)))
        {
            std::abort();
        }
    }
    tp_can_clear_sent();
}

void FuzzCheckLiveness(void)
{
    tp_can_set_transmit_fails(CAN_PORT1, false);
    /* Four waiting commands, each a slave block upload of at most 37 parts, or pending
     * for as long as a test application keeps a request busy. */
    for (int pass = 0; pass < 400 && _CommandWaits(); ++pass)
        Xcp_CmdProcessor();
    Xcp_CmdProcessor(); /* frames the driver refused earlier are offered again */
    FuzzCheckSent();
    if (_CommandWaits()) std::abort();
    if (Xcp_Sessions[0].prevCmd == XCP_CMD_CURR_CMD) std::abort();

    const auto* cfg = static_cast<const XcpCan_SessionCfg_t*>(Xcp_SessionConfigs[0].pTransportCfg);
    for (uint c = 1u; c <= cfg->lastTxChannel && c < cfg->numChannels; ++c)
    {
        const XcpCan_ChannelCfg_t& ch = cfg->pChannelCfgs[c];
        for (uint32 i = ch.idxStart; i <= ch.idxEnd; ++i)
        {
            const U8 state = cfg->pQueueBufferStates[i] & XCPCAN_STATE_MASK;
            if (state == XCPCAN_TXNOTSENT || state == XCPCAN_TXINPROGRESS) std::abort();
        }
    }
    for (uint o = 0u; o < XCP_CAN_NUM_TXMSGOBJ; ++o)
    {
        if (XcpCan_TxPendingOnMsgObj[o] != 0u) std::abort();
    }

    const U8 connect[2] = {0xFF, 0x00};
    FuzzSendFrame(0x200, connect, 2);
    static const U8 kAnswer[8] = {0xFF, 0x15, 0xC0, 0x08, 0x08, 0x00, 0x01, 0x01};
    bool answered = false;
    for (const TpCanFrame& f : tp_can_sent())
    {
        if (f.msg.id == kResponseId && f.msg.extend == 0 && f.msg.msg_length == 8 &&
            std::memcmp(f.msg.msg_content, kAnswer, 8) == 0)
        {
            answered = true;
        }
    }
    if (!answered) std::abort();
    FuzzCheckSent();
}
