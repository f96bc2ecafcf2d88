/* An application for the XCP slave whose requests may take longer than one pass: this
 * unit answers the memory, request-state and programming callbacks (in place of the
 * terminal's) over a flat memory of XCP addresses 0-255 and a programming store that
 * accept everything. The next request can be made to answer busy, and its request state
 * to stay busy for a chosen number of polls; the request itself is carried out at once. */
#ifndef XCP_BUSY_APP_H
#define XCP_BUSY_APP_H

#include <array>
#include <vector>
#include "kit_types.h"
#include "xcp_callbacks.h"

struct BusyAppProgramCall
{
    Xcp_Addr_t mta;
    std::vector<U8> data;
};

struct BusyApp
{
    std::array<U8, 256> mem;
    bool nextBusy;
    int busyPolls;
    int memRequests;
    std::vector<BusyAppProgramCall> programmed;
};
extern BusyApp g_busyApp;

/* Memory filled with 0x80 + address, nothing busy, nothing programmed. */
void BusyAppReset(void);
/* The next request answers busy, and its request state `polls` times more. */
void BusyAppArm(int polls);
/* Nothing busy any more. */
void BusyAppDisarm(void);

#endif /* XCP_BUSY_APP_H */
