/* The application's non-volatile memory callbacks for the XCP resume image. The
 * terminal keeps no resume image: stores are dropped and reads find no data. */
#include "xcp_callbacks.h"

void XcpApp_NvMemWrite(uint32 offset, const uint8* pData, uint32 numBytes)
{
    (void)offset;
    (void)pData;
    (void)numBytes;
}
sint XcpApp_NvMemRead(uint32 offset, uint8* pData, uint32 numBytes)
{
    (void)offset;
    (void)pData;
    (void)numBytes;
    return 0;
}
void XcpApp_NvMemClear(uint32 offset, uint32 numBytes)
{
    (void)offset;
    (void)numBytes;
}
