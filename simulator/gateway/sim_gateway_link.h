/* What the runner and the simulated platform call of the gateway link: the connection
 * sequence, the status handler and the buzzer message. */
#ifndef SIM_GATEWAY_LINK_H
#define SIM_GATEWAY_LINK_H

#include "kit_types.h"

int net_init(void);
int net_is_connection(void* pConnection);
int net_close(void* pConnection);

/* Connects to "host" or "host:port", attaches the drivers (I/O board, CAN, buzzer, serial
 * ports, in that order), sends the four function masks and starts the poll thread; the
 * connection, or nullptr when none was made. */
void* sim_gateway_connect(const char* address, U32 functionMask);
/* Called on the poll thread with the code of each gateway status message. */
typedef void (*SIMGATEWAYSTATUSFUNC_T)(U32 code);
void sim_gateway_set_status_handler(SIMGATEWAYSTATUSFUNC_T handler);
/* One buzzer message (127 on, 0 off) over the connection; nothing without one. */
void sim_gateway_send_buzzer(void* pConnection, U16 value);

/* Attachment of each driver to a new connection. */
void ioboard_gateway_attach(struct NetConnection* pConn);
void can_gateway_attach(struct NetConnection* pConn);
void uart_gateway_attach(struct NetConnection* pConn);

#endif /* SIM_GATEWAY_LINK_H */
