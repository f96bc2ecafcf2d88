// Temporary body until the serial-port driver exists.
#include "uart.h"

BOOL uart_read_buffer_wait(U32, U8*, U32, U32, U32* pCount)
{
    if (pCount != nullptr) *pCount = 0;
    return FALSE;
}
