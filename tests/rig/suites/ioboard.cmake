# The I/O board driver in the VM against the fake board on the serial socket's host end.
hmi_add_rig_suite(SCRIPT ../ioboard/ioboard.py CASES streaming update absent hangup TIMEOUT 280)
