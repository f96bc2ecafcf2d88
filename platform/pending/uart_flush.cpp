// Temporary body until the serial-port driver exists.
#include "uart.h"

BOOL uart_flush(U32, BOOL, BOOL) { return FALSE; }
