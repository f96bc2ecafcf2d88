/* What the simulated platform and the runner call of the gateway link. The gateway link
 * answers these; when its own header lands it declares them and this file goes. */
#ifndef SIM_GATEWAY_CALLS_H
#define SIM_GATEWAY_CALLS_H
#include "kit_types.h"

/* Starts the socket library (first call only); 0, or -1 when it cannot be started. */
int net_init(void);
/* 1 while pConnection is an open connection of the link. */
int net_is_connection(void* pConnection);
/* Closes a connection and clears every driver link that refers to it. */
int net_close(void* pConnection);

/* Connection sequence: connects to the address (host or host:port), attaches the drivers
 * and sends the four function masks; the connection, or nullptr when none was made. */
void* sim_gateway_connect(const char* address, U32 functionMask);
/* The handler of the gateway status message (code 0 connected/heartbeat, 1 to 3 failures);
 * it runs on the thread that polls the link. */
typedef void (*SIMGATEWAYSTATUSFUNC_T)(U32 code);
void sim_gateway_set_status_handler(SIMGATEWAYSTATUSFUNC_T handler);
/* One buzzer message (16-bit value: 127 on, 0 off) over a connection; nothing without one. */
void sim_gateway_send_buzzer(void* pConnection, U16 value);

#endif /* SIM_GATEWAY_CALLS_H */
