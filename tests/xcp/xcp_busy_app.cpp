/* The busy-capable application for the XCP slave (see the header). */
#include "xcp_busy_app.h"
#include <algorithm>
#include "platform.h"

// Implements the XCP slave's application callbacks on a byte array in memory, so that a test can
// choose when a request finishes at once and when it reports busy. Memory and programming requests
// do their work immediately; being busy affects just the state they return. BusyAppArm sets this
// up in the shared g_busyApp: the next accepted request answers busy, and the request-state
// callbacks then count down the polls until finished.
BusyApp g_busyApp;

namespace
{
// Arming is one-shot: the first request to get here uses it up, whether memory or programming.
// Requests refused earlier leave it armed.
template <typename T> T _Answer(T finished, T busy)
{
    if (!g_busyApp.nextBusy) return finished;
    g_busyApp.nextBusy = false;
    return busy;
}
template <typename T> T _Poll(T finished, T busy)
{
    // With busyPolls at 2, two polls return busy and the third returns finished.
    return g_busyApp.busyPolls-- > 0 ? busy : finished;
}
bool _Mapped(Xcp_Addr_t mta, uint32 n)
{
    // The sum is taken in 64 bits so that a high 32-bit address plus n cannot wrap round and pass
    // as mapped.
    return static_cast<uint64_t>(mta) + n <= g_busyApp.mem.size();
}
} // namespace

void BusyAppReset(void)
{
    // Gives each offset a predictable value: 0 holds 0x80, and 0x80 wraps to 0x00.
    for (size_t i = 0; i < g_busyApp.mem.size(); ++i)
        g_busyApp.mem[i] = static_cast<U8>(0x80u + i);
    BusyAppDisarm();
    g_busyApp.memRequests = 0;
    g_busyApp.programmed.clear();
}

void BusyAppArm(int polls)
{
    g_busyApp.nextBusy = true;
    g_busyApp.busyPolls = polls;
}

void BusyAppDisarm(void)
{
    g_busyApp.nextBusy = false;
    g_busyApp.busyPolls = 0;
}

Xcp_Addr_t XcpApp_ConvertAddress(uint32 address, uchar8)
{
    return address;
}
Xcp_CalMemState XcpApp_CalMemRead(Xcp_Addr_t mta, uint32 numBytes, uint8* pBytes)
{
    if (!_Mapped(mta, numBytes)) return CALMEM_REQUESTNOTVALID;
    // Data is copied before the answer, so the buffer is already filled even when busy is
    // returned.
    std::copy_n(g_busyApp.mem.begin() + static_cast<long>(mta), numBytes, pBytes);
    ++g_busyApp.memRequests;
    return _Answer(CALMEM_FINISHED, CALMEM_BUSY);
}
Xcp_CalMemState XcpApp_CalMemWrite(Xcp_Addr_t mta, uint32 numBytes, uint8* pBytes)
{
    if (!_Mapped(mta, numBytes)) return CALMEM_REQUESTNOTVALID;
    std::copy_n(pBytes, numBytes, g_busyApp.mem.begin() + static_cast<long>(mta));
    ++g_busyApp.memRequests;
    return _Answer(CALMEM_FINISHED, CALMEM_BUSY);
}
Xcp_CalMemState XcpApp_CalMemGetChecksum(Xcp_Addr_t address, uint32 numBytes, uint8* pChecksumType,
                                         uint32* pChecksum)
{
    if (!_Mapped(address, numBytes)) return CALMEM_REQUESTNOTVALID;
    // The sum wraps at 8 bits: 0x80, 0x81, 0x82 and 0x83 give 0x06.
    U8 sum = 0;
    for (uint32 i = 0; i < numBytes; ++i)
        sum = static_cast<U8>(sum + g_busyApp.mem[address + i]);
    *pChecksumType = 1u;
    *pChecksum = sum;
    ++g_busyApp.memRequests;
    return _Answer(CALMEM_FINISHED, CALMEM_BUSY);
}
Xcp_CalMemState XcpApp_CalMemModifyBits(Xcp_Addr_t, uchar8, uint16, uint16)
{
    return CALMEM_REQUESTNOTVALID;
}
Xcp_CalMemState XcpApp_CalMemGetRequestState(void)
{
    return _Poll(CALMEM_FINISHED, CALMEM_BUSY);
}
sint XcpApp_IsRegionMeasurable(uint32, uchar8, uint32)
{
    return 1;
}
void XcpApp_OnNormalCxn(uint) {}
void XcpApp_OnUserDefinedCxn(uint) {}
void XcpApp_OnDisconnect(uint) {}
uint32 XcpApp_GetTimestamp(void)
{
    return ticks();
}

Xcp_ProgramState XcpApp_ProgramStart(Xcp_Addr_t)
{
    return _Answer(PROGRAM_FINISHED, PROGRAM_BUSY);
}
Xcp_ProgramState XcpApp_ProgramClear(Xcp_Addr_t, uint32)
{
    return _Answer(PROGRAM_FINISHED, PROGRAM_BUSY);
}
Xcp_ProgramState XcpApp_Program(Xcp_Addr_t mta, uint8 numBytes, uint8* pBytes)
{
    // Keeps its own copy of the bytes, one record per call; mem stays unchanged.
    g_busyApp.programmed.push_back({mta, std::vector<U8>(pBytes, pBytes + numBytes)});
    return _Answer(PROGRAM_FINISHED, PROGRAM_BUSY);
}
Xcp_ProgramState XcpApp_ProgramReset(void)
{
    return _Answer(PROGRAM_FINISHED, PROGRAM_BUSY);
}
Xcp_ProgramState XcpApp_ProgramPrepare(Xcp_Addr_t, uint16)
{
    return _Answer(PROGRAM_FINISHED, PROGRAM_BUSY);
}
Xcp_ProgramState XcpApp_ProgramGetRequestState(void)
{
    return _Poll(PROGRAM_FINISHED, PROGRAM_BUSY);
}
