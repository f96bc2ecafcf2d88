/* Test doubles for the I/O board tests: the serial port over a device path of the
 * test's choosing (a pseudo-terminal), the clock and the product id, and a recorder
 * of the driver's lines. */
#ifndef IOBOARD_TEST_DOUBLES_H
#define IOBOARD_TEST_DOUBLES_H

#include <string>
#include <vector>
#include "kit_types.h"

/* The device for uart_open(port): the path with "%d" replaced by the port. */
void test_uart_set_device(const std::string& pathFormat);
/* False over the terminal's real serial driver: failures cannot be injected there. */
bool test_uart_can_fail(void);
void test_uart_fail_open(bool fail);
void test_uart_fail_writes(bool fail);
int test_uart_open_count(void);

void test_os_set_product_id(U32 id);
void test_os_advance_seconds(S32 s); /* moves get_uptime_seconds() ahead */
void test_os_reset(void);

/* Driver lines since the last clear. */
void test_log_install(void);
void test_log_clear(void);
std::vector<std::string> test_log_lines(void);
int test_log_count(const std::string& line);

#endif
