/* The gateway link's receive side without sockets: the handler table (one entry per
 * message type) and the parser that splits a connection's receive buffer into messages
 * and dispatches them. Handlers get the payload length and must check it. */
#ifndef GW_DISPATCH_H
#define GW_DISPATCH_H

#include "gw_protocol.h"

struct NetConnection; /* the socket side's connection record */

typedef S32 (*NETCALLBACKFUNC_T)(NetConnection* pConn, const U8* pPayload, U32 length);

/* Types above 99 give -1; otherwise the handler replaces the type's entry, 0. */
S32 net_set_callback(U32 type, NETCALLBACKFUNC_T handler);
NETCALLBACKFUNC_T net_get_callback(U32 type);
void net_clear_callbacks(void); /* for tests */

typedef enum
{
    GW_PARSE_OK = 0,        /* every whole message taken; a partial tail kept */
    GW_PARSE_BAD_MAGIC = 1, /* framing lost: the connection must close */
    GW_PARSE_BAD_TYPE = 2,  /* type 100 or more: the connection must close */
    GW_PARSE_OVERSIZE = 3   /* a message longer than the buffer can ever hold */
} GW_PARSE_RESULT_T;

typedef void (*GW_MESSAGE_SINK_T)(void* pContext, U16 type, const U8* pPayload, U32 length);

/* Parses *pHeld bytes of buffer (capacity PELMARNET_BUFFER_SIZE): each whole message goes
 * to sink in order; on GW_PARSE_OK the bytes of an incomplete message are moved to the
 * start and *pHeld is their count. On an error *pBadType is the offending type (bad type)
 * and the buffer's content is undefined. */
GW_PARSE_RESULT_T gw_parse_buffer(U8* buffer, U32* pHeld, GW_MESSAGE_SINK_T sink, void* pContext,
                                  U16* pBadType);

/* Parses with the handler table as sink, printing the link's error lines; returns the
 * parse result. A type without a handler prints "NET NO CALLBACK ERROR\n" and is skipped. */
GW_PARSE_RESULT_T gw_dispatch_buffer(NetConnection* pConn, U8* buffer, U32* pHeld);

#endif /* GW_DISPATCH_H */
