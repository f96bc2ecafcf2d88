// Temporary body until the serial-port driver exists.
#include "uart.h"

BOOL uart_open(U32, U32, U32, U32, U32, UARTCALLBACKFUNC_T) { return FALSE; }
