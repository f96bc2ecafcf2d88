/* Test seam of the simulated CAN driver: tests that share one process start each case
 * from the driver's start values, as a fresh program does. */
#ifndef SIM_CAN_TEST_H
#define SIM_CAN_TEST_H

/* Destroys the ports' bindings and forgets their callbacks and the reported states and
 * statistics. Not for use while other threads use the driver. */
void can_sim_test_reset(void);

#endif /* SIM_CAN_TEST_H */
