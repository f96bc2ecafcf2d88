/* Serial ports "/dev/ttySP0" to "/dev/ttySP3", polled or with a receive thread. */
#ifndef UART_H
#define UART_H

#include "kit_types.h"

/* Works by port number, 0 to 3: a port is opened with either a coded speed or a plain bit rate,
   then read and written by single bytes or buffers, with success in the BOOL result and the byte
   count in pCount. */
#define UART_MAX_PORTS 4

BOOL uart_open(U32 port, U32 speedCode, U32 dataBitsCode, U32 stopBitsCode, U32 parityCode,
               UARTCALLBACKFUNC_T callback);
BOOL uart_open_custom(U32 port, U32 bitRate, U32 dataBitsCode, U32 stopBitsCode, U32 parityCode,
                      UARTCALLBACKFUNC_T callback);
BOOL uart_close(U32 port);
BOOL uart_flush(U32 port, BOOL input, BOOL output);
BOOL uart_read_byte(U32 port, U8* pByte);
BOOL uart_read_buffer(U32 port, U8* pBuffer, U32 length, U32* pCount);
BOOL uart_read_buffer_wait(U32 port, U8* pBuffer, U32 length, U32 ms, U32* pCount);
BOOL uart_write_byte(U32 port, U8 byte);
BOOL uart_write_buffer(U32 port, const U8* pBuffer, U32 length);
int uart_get_porthandle(U32 port);

#endif /* UART_H */
