/* Programming commands: a small state machine around the application's programming
 * callbacks (which refuse every request in this application). */
#include "xcp_cmd.h"
#include "xcp_callbacks.h"

namespace
{
#define ERR(code) Xcp_AnswerError(pTxPacket, pTxPacketSize, (code))

bool _Programming(uint sessionId)
{
    return (Xcp_Sessions[sessionId].sessionStatus & XCP_SESSION_STATE_PGM) != 0u;
}

void _LeaveProgramming(uint sessionId)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    s.sessionStatus = static_cast<uint8>(s.sessionStatus & ~XCP_SESSION_STATE_PGM);
}

/* A programming callback is asked once; while it answers busy the command comes back
 * as XCP_CMD_CURR_CMD and only the state of the running request is polled. */
template <typename Request> Xcp_ProgramState _Ask(uint8 prevCmd, Request request)
{
    return prevCmd == XCP_CMD_CURR_CMD ? XcpApp_ProgramGetRequestState() : request();
}

/* The answer to every state but finished: busy answers nothing yet (the command is
 * polled again), rejected is "command busy", anything else is failCode and, where
 * the failure ends programming, leaves the programming state. A refusal also ends an
 * open block: a PROGRAM_NEXT must not write on at an address whose part never landed. */
uint _AnswerUnfinished(Xcp_ProgramState state, uint8 failCode, bool leaveOnFailure, uint sessionId,
                       Xcp_Packet_t* pTxPacket, uint* pTxPacketSize)
{
    if (state == PROGRAM_BUSY) return 0u;
    Xcp_Sessions[sessionId].downloadRemainBytes = 0u;
    if (state == PROGRAM_REJECTED) return ERR(XCP_ERR_CMD_BUSY);
    if (leaveOnFailure) _LeaveProgramming(sessionId);
    return ERR(failCode);
}

/* PROGRAM and PROGRAM_NEXT: n is the count in the request, the data follow. */
uint _Program(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8 prevCmd,
              uint* pTxPacketSize)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const uint maxPart = Xcp_SessionConfigs[sessionId].maxCtoLen - 2u;
    const uint n = pRxPacket->data[0];
    const uint part = n > maxPart ? maxPart : n;
    if (!Xcp_CmdHasBytes(sessionId, 2u + part))
    {
        s.downloadRemainBytes = 0u;
        return ERR(XCP_ERR_CMD_SYNTAX);
    }
    s.downloadRemainBytes = static_cast<uint8>(n - part);
    return Xcp_WriteFlashData(&s, part, &pRxPacket->data[1], prevCmd, pTxPacket, pTxPacketSize);
}
} // namespace

uint Xcp_WriteFlashData(Xcp_Session_t* pSession, uint numBytesToWrite, uint8* pDataToWrite, uint8 prevCmd,
                        Xcp_Packet_t* pTxPacket, uint* pTxPacketSize)
{
    const uint sessionId = static_cast<uint>(pSession - Xcp_Sessions);
    if (!_Programming(sessionId)) return ERR(XCP_ERR_SEQUENCE);
    const Xcp_ProgramState state =
        _Ask(prevCmd, [&]
             { return XcpApp_Program(pSession->mta, static_cast<uint8>(numBytesToWrite), pDataToWrite); });
    if (state != PROGRAM_FINISHED)
        return _AnswerUnfinished(state, XCP_ERR_ACCESS_DENIED, true, sessionId, pTxPacket, pTxPacketSize);
    pSession->mta += numBytesToWrite;
    if (pSession->downloadRemainBytes != 0u)
    {
        *pTxPacketSize = 0u;
        return XCP_RX_READY;
    }
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdProgramStart)
{
    (void)pRxPacket;
    for (uint s = 0u; s < Xcp_NumSessions; ++s)
    {
        if (s != sessionId && _Programming(s)) return ERR(XCP_ERR_GENERIC);
    }
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const Xcp_ProgramState state = _Ask(prevCmd, [&] { return XcpApp_ProgramStart(s.mta); });
    if (state != PROGRAM_FINISHED)
        return _AnswerUnfinished(state, XCP_ERR_GENERIC, false, sessionId, pTxPacket, pTxPacketSize);
    s.sessionStatus = static_cast<uint8>(s.sessionStatus | XCP_SESSION_STATE_PGM);
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[0] = XCP_PID_RES;
    t[1] = 0x00u;
    t[2] = 0x41u; /* master and slave block mode */
    t[3] = Xcp_SessionConfigs[sessionId].maxCtoLen;
    t[4] = 0xFFu; /* MAX_BS_PGM */
    t[5] = 0x64u; /* MIN_ST_PGM */
    t[6] = 0x00u; /* QUEUE_SIZE_PGM */
    *pTxPacketSize = 7u;
    return XCP_RX_READY | XCP_TX_READY;
}

XCP_CMD_DECL(Xcp_CmdProgramClear)
{
    if (pRxPacket->data[0] == 1u)
    {
        _LeaveProgramming(sessionId);
        return ERR(XCP_ERR_OUT_OF_RANGE);
    }
    if (!_Programming(sessionId)) return ERR(XCP_ERR_SEQUENCE);
    const Xcp_ProgramState state = _Ask(
        prevCmd, [&] { return XcpApp_ProgramClear(Xcp_Sessions[sessionId].mta, Xcp_Get32(pRxPacket, 4u)); });
    if (state != PROGRAM_FINISHED)
        return _AnswerUnfinished(state, XCP_ERR_ACCESS_DENIED, true, sessionId, pTxPacket, pTxPacketSize);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdProgram)
{
    return _Program(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdProgramNext)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const uint n = pRxPacket->data[0];
    /* The count was checked on the first run; the re-run of a busy part finishes it. */
    if (prevCmd != XCP_CMD_CURR_CMD && (n == 0u || n != s.downloadRemainBytes))
    {
        _LeaveProgramming(sessionId);
        return Xcp_AnswerBlockSequence(pTxPacket, pTxPacketSize, s.downloadRemainBytes);
    }
    return _Program(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdProgramMax)
{
    const uint part = Xcp_SessionConfigs[sessionId].maxCtoLen - 1u;
    return Xcp_WriteFlashData(&Xcp_Sessions[sessionId], part, &pRxPacket->data[0], prevCmd, pTxPacket,
                              pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdProgramReset)
{
    (void)pRxPacket;
    const Xcp_ProgramState state = _Ask(prevCmd, [] { return XcpApp_ProgramReset(); });
    if (state != PROGRAM_FINISHED)
        return _AnswerUnfinished(state, XCP_ERR_GENERIC, true, sessionId, pTxPacket, pTxPacketSize);
    Xcp_DoDisconnect(sessionId);
    _LeaveProgramming(sessionId);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdProgramPrepare)
{
    const Xcp_ProgramState state =
        _Ask(prevCmd,
             [&] { return XcpApp_ProgramPrepare(Xcp_Sessions[sessionId].mta, Xcp_Get16(pRxPacket, 2u)); });
    if (state != PROGRAM_FINISHED)
        return _AnswerUnfinished(state, XCP_ERR_GENERIC, false, sessionId, pTxPacket, pTxPacketSize);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdProgramFormat)
{
    (void)sessionId;
    (void)prevCmd;
    const uint8* r = XCP_PACKET_BYTES(pRxPacket);
    if (r[1] == 0u && r[2] == 0u && r[3] == 0u && r[4] == 0u) return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
    return ERR(XCP_ERR_OUT_OF_RANGE);
}
