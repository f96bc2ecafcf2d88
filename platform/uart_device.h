/* Where the serial ports live. The program always uses "/dev/ttySP%d"; the tests point
 * the driver at pseudo-terminals instead. */
#ifndef UART_DEVICE_H
#define UART_DEVICE_H

/* A printf pattern with one %d for the port number; null restores the default. The
 * text must outlive every later uart_open. For tests only. */
void uart_set_device_pattern(const char* pattern);

#endif /* UART_DEVICE_H */
