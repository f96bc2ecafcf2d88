/* Target port of the XCP slave: byte copies for the library and the CAN id check of
 * SET_DAQ_ID. */
#include "xcp_target.h"
#include <cstring>

void* Xcp_MemCopy(void* pDest, const void* pSrc, uint32 numBytes)
{
    if (numBytes != 0u) std::memmove(pDest, pSrc, numBytes);
    return pDest;
}

void Xcp_MemZero(void* pMemory, uint32 numBytes)
{
    if (numBytes != 0u) std::memset(pMemory, 0, numBytes);
}

sint Xcp_CheckCanId(uint32 canMsgId)
{
    constexpr uint32 kExtendedMarker = 0x80000000u;
    constexpr uint32 kReservedBits = 0x60000000u;
    constexpr uint32 kStandardMax = 0x7FFu;
    if ((canMsgId & kExtendedMarker) != 0u) return (canMsgId & kReservedBits) == 0u ? 1 : 0;
    return canMsgId <= kStandardMax ? 1 : 0;
}
