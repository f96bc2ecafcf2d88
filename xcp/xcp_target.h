/* The terminal's target port of the XCP slave: byte copies and the CAN id check. */
#ifndef XCP_TARGET_H
#define XCP_TARGET_H

#include "xcp_types.h"

void* Xcp_MemCopy(void* pDest, const void* pSrc, uint32 numBytes);
void Xcp_MemZero(void* pMemory, uint32 numBytes);
/* Non-zero when the id is a valid 11-bit id, or a 29-bit id marked by bit 31. */
sint Xcp_CheckCanId(uint32 canMsgId);

#endif /* XCP_TARGET_H */
