/* Serial line settings of the terminal's ports as pure functions: the speed code table,
 * the termios record for raw 8N1-style framing, and the custom divisor for arbitrary
 * bit rates. */
#ifndef UART_SETTINGS_H
#define UART_SETTINGS_H

#include <termios.h>

#include "kit_types.h"

/* Bit rate of a speed code; codes past the table give 1200 bit/s. */
U32 uart_bitrate_from_code(U32 speedCode);
speed_t uart_speed_from_code(U32 speedCode);

/* Raw mode: receiver on, data bits code 0 -> 7 else 8, stop bits code 1 -> 2 else 1,
 * parity code 0 none, 1 odd, other even; no CLOCAL; no input, output or local
 * processing; VMIN and VTIME 0. */
void uart_build_termios(struct termios* pTio, speed_t speed, U32 dataBitsCode, U32 stopBitsCode,
                        U32 parityCode);

enum class UartCustomRate
{
    Close,     /* within 2 % of the wanted rate */
    Off,       /* reachable only more than 2 % away: reported, used anyway */
    Impossible /* rate 0, or above twice the baud base: no divisor */
};

/* Nearest divisor of the baud base for the wanted rate, and the rate it gives. */
UartCustomRate uart_custom_divisor(U32 baudBase, U32 rate, U32* pDivisor, U32* pActualRate);

#endif /* UART_SETTINGS_H */
