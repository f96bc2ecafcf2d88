/* The gateway link's message library over Winsock: a table of TCP connections, framed
 * sends, receiving and dispatching by type, and the thread that polls the link. */
#ifndef PELMAR_NET_H
#define PELMAR_NET_H

#include "gw_dispatch.h"

#define PELMARNET_MAX_CONNECTIONS 100

int net_init(void);
/* "host", "host:port" (default port 2750); the connection or nullptr. */
NetConnection* net_connect(const char* address);
U8* net_alloc_payload(U32 size);
void net_free_payload(U8* pPayload);
/* Takes ownership of the payload (from net_alloc_payload) and releases it. */
S32 net_send(NetConnection* pConn, U32 type, U8* pPayload, U32 length);
int net_close(void* pConnection);
int net_is_connection(void* pConnection);
S32 net_receive(NetConnection* pConn);
S32 net_poll(U32 timeoutMs);
S32 net_listen(U16 port);
S32 net_accept(void);
/* Starts the thread that runs net_poll every 100 ms at most (once; later calls do nothing). */
void net_start_poll_thread(void);

/* Builds a message of one or two u32 words and sends it. */
S32 net_send_u32(NetConnection* pConn, U32 type, U32 value);
S32 net_send_u32_pair(NetConnection* pConn, U32 type, U32 first, U32 second);

#endif /* PELMAR_NET_H */
