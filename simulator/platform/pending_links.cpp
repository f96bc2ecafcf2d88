/* Temporary bodies until the gateway link exists: no gateway is ever reached, so every
 * driver message is dropped and no connection is made. The gateway link deletes this file. */
#include "sim_gateway_calls.h"

int net_init(void)
{
    return 0;
}

int net_is_connection(void* /*pConnection*/)
{
    return 0;
}

int net_close(void* /*pConnection*/)
{
    return 0;
}

void* sim_gateway_connect(const char* /*address*/, U32 /*functionMask*/)
{
    return nullptr;
}

void sim_gateway_set_status_handler(SIMGATEWAYSTATUSFUNC_T /*handler*/) {}

void sim_gateway_send_buzzer(void* /*pConnection*/, U16 /*value*/) {}

/* Temporary bodies until the simulated CAN driver exists: no port is open. */
#include "can_driver.h"

BOOL can_is_open(U32 /*port*/)
{
    return 0;
}

S32 can_receive_message(U32 /*port*/, CAN_MSG_T* /*pMsg*/)
{
    return -1;
}
