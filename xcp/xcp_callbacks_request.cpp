/* The application's callbacks for memory requests that may take longer than one pass:
 * MODIFY_BITS and the state of a request that answered busy. In this application
 * MODIFY_BITS is refused and no request is ever busy. Kept apart from the other
 * callbacks so that a test can answer "busy" in their place. */
#include "xcp_callbacks.h"

Xcp_CalMemState XcpApp_CalMemModifyBits(Xcp_Addr_t mta, uchar8 numShiftBits, uint16 andMask, uint16 xorMask)
{
    (void)mta;
    (void)numShiftBits;
    (void)andMask;
    (void)xorMask;
    return CALMEM_REQUESTNOTVALID;
}

Xcp_CalMemState XcpApp_CalMemGetRequestState(void)
{
    return CALMEM_FINISHED;
}
