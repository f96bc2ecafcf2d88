/* The connections that the simulated drivers send on. Each driver keeps one link; closing
 * a connection clears every link that refers to it, so no driver sends on it afterwards. */
#ifndef GW_LINKS_H
#define GW_LINKS_H

#include "gw_dispatch.h"

typedef enum
{
    GW_LINK_RUNNER = 0, /* the connection the runner made */
    GW_LINK_CAN,
    GW_LINK_IO, /* set by the first configuration request */
    GW_LINK_UART,
    GW_LINK_BUZZER,
    GW_LINK_COUNT
} GW_LINK_T;

NetConnection* gw_link_get(GW_LINK_T link);
void gw_link_set(GW_LINK_T link, NetConnection* pConn);
/* Sets the link to pConn only when it has none. */
void gw_link_adopt(GW_LINK_T link, NetConnection* pConn);
/* Clears every link that refers to pConn. */
void gw_links_clear(NetConnection* pConn);

#endif /* GW_LINKS_H */
