// Temporary body until the serial-port driver exists.
#include "uart.h"

BOOL uart_close(U32) { return FALSE; }
