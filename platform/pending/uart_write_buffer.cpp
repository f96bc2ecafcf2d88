// Temporary body until the serial-port driver exists.
#include "uart.h"

BOOL uart_write_buffer(U32, const U8*, U32) { return FALSE; }
