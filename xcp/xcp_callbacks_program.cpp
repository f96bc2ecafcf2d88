/* The application's programming callbacks: this terminal cannot be programmed over
 * XCP, so every request is refused as being in the wrong state. */
#include "xcp_callbacks.h"

Xcp_ProgramState XcpApp_ProgramStart(Xcp_Addr_t mta)
{
    (void)mta;
    return PROGRAM_INVALIDSTATE;
}
Xcp_ProgramState XcpApp_ProgramClear(Xcp_Addr_t mta, uint32 length)
{
    (void)mta;
    (void)length;
    return PROGRAM_INVALIDSTATE;
}
Xcp_ProgramState XcpApp_Program(Xcp_Addr_t mta, uint8 numBytes, uint8* pBytes)
{
    (void)mta;
    (void)numBytes;
    (void)pBytes;
    return PROGRAM_INVALIDSTATE;
}
Xcp_ProgramState XcpApp_ProgramReset(void)
{
    return PROGRAM_INVALIDSTATE;
}
Xcp_ProgramState XcpApp_ProgramPrepare(Xcp_Addr_t mta, uint16 codeSize)
{
    (void)mta;
    (void)codeSize;
    return PROGRAM_INVALIDSTATE;
}
Xcp_ProgramState XcpApp_ProgramGetRequestState(void)
{
    return PROGRAM_INVALIDSTATE;
}
