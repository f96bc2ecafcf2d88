/* Test seams of the CAN driver: a machine without CAN cannot open a port, so a test
 * hands the driver a descriptor of its own as the port's open socket; and the ports'
 * settings go back to their start values between tests. Only tests call these. */
#ifndef CAN_DRIVER_INTERNAL_H
#define CAN_DRIVER_INTERNAL_H

#include "kit_types.h"

/* The port counts as open on fd (which should be non-blocking, as the driver's own
 * sockets are); can_close closes it. */
void can_test_adopt_socket(U32 port, int fd);

/* Both ports closed, 250000 bit/s, 1000 ms restart delay, no bit timing, no callbacks. */
void can_test_reset(void);

#endif /* CAN_DRIVER_INTERNAL_H */
