/* Transport-layer commands of XCP on CAN (TRANSPORT_LAYER_CMD sub-commands):
 * GET_SLAVE_ID with its echo check, GET_DAQ_ID and SET_DAQ_ID. */
#include "xcp_can.h"
#include "xcp_cmd.h"
#include "xcp_target.h"

namespace
{
/* "XCP" and its bitwise complement: the echo of GET_SLAVE_ID modes 0 and 1. */
constexpr uint8 kEcho[2][3] = {{0x58u, 0x43u, 0x50u}, {0xA7u, 0xBCu, 0xAFu}};

// Valid only for sessions on the CAN transport, as the configuration pointer is cast without a
// check.
const XcpCan_SessionCfg_t* _CanCfg(uint sessionId)
{
    return static_cast<const XcpCan_SessionCfg_t*>(Xcp_SessionConfigs[sessionId].pTransportCfg);
}
} // namespace

uint XcpCan_CmdProc(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8 prevCmd,
                    uint* pTxPacketSize)
{
    // The sub-command is data[0], the second byte of the frame, so a one-byte command has none to
    // dispatch on.
    if (Xcp_Sessions[sessionId].rxCmdLen < 2u)
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_SYNTAX);
    switch (pRxPacket->data[0])
    {
        case XCPCAN_CMD_GET_SLAVE_ID:
            return XcpCan_CmdGetSlaveId(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
        case XCPCAN_CMD_GET_DAQ_ID:
            return XcpCan_CmdGetDaqId(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
        case XCPCAN_CMD_SET_DAQ_ID:
            return XcpCan_CmdSetDaqId(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
        default:
            return Xcp_CmdUnknown(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
    }
}

uint XcpCan_CmdGetSlaveId(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8,
                          uint* pTxPacketSize)
{
    XcpCan_Session_t* pCan = static_cast<XcpCan_Session_t*>(Xcp_SessionConfigs[sessionId].pTransport);
    /* A broadcast goes to every node: anything but a well-formed request stays silent. */
    *pTxPacketSize = 0u;
    // Mode is byte 5, so six bytes are the least that can be judged. Returning XCP_RX_READY alone
    // marks the command as done without sending a response.
    if (Xcp_Sessions[sessionId].rxCmdLen < 6u) return XCP_RX_READY;
    const uint8* b = XCP_PACKET_BYTES(pRxPacket);
    const uint8 mode = b[5];
    const bool isXcp = b[2] == kEcho[0][0] && b[3] == kEcho[0][1] && b[4] == kEcho[0][2];
    // The exchange has two steps. Mode 0 must carry the three characters and is answered with
    // them; mode 1 is accepted only after that and is answered with the complement. This check
    // also limits mode to 0 or 1 before it indexes kEcho.
    if (!((isXcp && mode == 0u) || (mode == 1u && pCan->echoRequested != 0u))) return XCP_RX_READY;

    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[0] = XCP_PID_RES;
    t[1] = kEcho[mode][0];
    t[2] = kEcho[mode][1];
    t[3] = kEcho[mode][2];
    // The id reported is the one this slave listens on for commands, not the one it responds with.
    Xcp_Put32(pTxPacket, 4u, _CanCfg(sessionId)->pChannelCfgs[XCP_RX_CMD_CHANNEL].msgId);
    *pTxPacketSize = 8u;
    // Mode 0 sets the flag (0 ^ 1 = 1) and mode 1 clears it (1 ^ 1 = 0), so each confirmation
    // needs a new mode 0 request before it.
    pCan->echoRequested = static_cast<uint8>(mode ^ 1u);
    return XCP_RX_READY | XCP_TX_READY;
}

uint XcpCan_CmdGetDaqId(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8,
                        uint* pTxPacketSize)
{
    // The list number occupies bytes 2 and 3, so the request must be four bytes long.
    if (!Xcp_CmdHasBytes(sessionId, 4u)) return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_SYNTAX);
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    uint list = Xcp_Get16(pRxPacket, 2u);
    uint channelId = XCP_FIRST_DAQ_CHANNEL + list;
    /* A stimulating list's channel lies beyond the transmit channels: any channel of
     * the table answers. */
    if (list >= Xcp_NumDaqListsInUse(sessionId) || channelId >= cfg->numChannels)
    {
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_OUT_OF_RANGE);
    }
    uint32 chId = cfg->pChannelCfgs[channelId].msgId;
    uint8 fixed = 1u;
    uint32 id = chId;
    // A list without a configured id uses a shared one, chosen by direction: stimulation arrives
    // on the command id, acquisition leaves on the response id. It is reported as fixed, in line
    // with _EffectiveTxId and _MatchesStim, which ignore the dynamic table in this case.
    if (chId == XCPCAN_INVALID_MSGID)
    {
        bool stim = (sc.pDaqStates[list].daqListMode & XCP_DAQLISTMODE_DIRECTION) != 0u;
        id = cfg->pChannelCfgs[stim ? XCP_RX_CMD_CHANNEL : XCP_TX_CRM_CHANNEL].msgId;
    }
    else if (sc.maxDynDaqLists != 0u)
    {
        // The id counts as changeable even while no dynamic one is set; the configured id is then
        // reported as the current value.
        fixed = 0u;
        if (cfg->pDynDaqMsgIds[list] != XCPCAN_INVALID_MSGID) id = cfg->pDynDaqMsgIds[list];
    }
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[0] = XCP_PID_RES;
    t[1] = fixed;
    t[2] = 0u;
    t[3] = 0u;
    Xcp_Put32(pTxPacket, 4u, id);
    *pTxPacketSize = 8u;
    return XCP_RX_READY | XCP_TX_READY;
}

uint XcpCan_CmdSetDaqId(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8,
                        uint* pTxPacketSize)
{
    if (!Xcp_CmdHasBytes(sessionId, 8u)) return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_SYNTAX);
    uint list = Xcp_Get16(pRxPacket, 2u);
    uint32 id = Xcp_Get32(pRxPacket, 4u);
    // The limit is the number of lists allocated dynamically in this session, not the size of the
    // table. Both checks come before the store, so a rejected request leaves the previous id in
    // force.
    if (list >= Xcp_Sessions[sessionId].numDynDaqLists || Xcp_CheckCanId(id) == 0)
    {
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_OUT_OF_RANGE);
    }
    // Transmission and stimulation matching look the id up per frame, so the new one applies from
    // the next frame on, including frames already waiting in the ring.
    _CanCfg(sessionId)->pDynDaqMsgIds[list] = id;
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}
