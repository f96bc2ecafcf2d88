/* Test seam of the touch driver: the module back to its start values (device closed,
 * not calibrated, no calibration in process, state TOUCH_NONE, point index 0). Only
 * tests call it. */
#ifndef TOUCH_INTERNAL_H
#define TOUCH_INTERNAL_H

void touch_test_reset(void);

#endif /* TOUCH_INTERNAL_H */
