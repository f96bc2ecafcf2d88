/* The application's calibration page and freeze callbacks. This application has one
 * fixed page per segment: every page change, copy and freeze is refused. Kept apart from
 * the other callbacks so that a test can answer in their place. */
#include "xcp_callbacks.h"

Xcp_CalPageErr XcpApp_SetEcuCalPage(uint8 dataSegment, uint8 calPage)
{
    (void)dataSegment;
    (void)calPage;
    return CALPAGE_REQUESTINVALID;
}
Xcp_CalPageErr XcpApp_SetEcuCalPageAllSegs(uint8 calPage)
{
    (void)calPage;
    return CALPAGE_REQUESTINVALID;
}
Xcp_CalPageErr XcpApp_SetToolCalPage(uint8 dataSegment, uint8 calPage)
{
    (void)dataSegment;
    (void)calPage;
    return CALPAGE_REQUESTINVALID;
}
Xcp_CalPageErr XcpApp_SetToolCalPageAllSegs(uint8 calPage)
{
    (void)calPage;
    return CALPAGE_REQUESTINVALID;
}
uint8 XcpApp_GetEcuCalPage(uint8 dataSegment)
{
    (void)dataSegment;
    return 0u;
}
Xcp_CalMemState XcpApp_CalPageCopy(uint8 destSegmentId, uint8 destPageId, uint8 sourceSegmentId,
                                   uint8 sourcePageId)
{
    (void)destSegmentId;
    (void)destPageId;
    (void)sourceSegmentId;
    (void)sourcePageId;
    return CALMEM_REQUESTNOTVALID;
}
Xcp_CalMemState XcpApp_CalSegFreeze(uint8 segmentId, uint8 initSegmentId)
{
    (void)segmentId;
    (void)initSegmentId;
    return CALMEM_REQUESTNOTVALID;
}
