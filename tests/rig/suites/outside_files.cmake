# Files from the system around the program: FIFOs at the stick announcement and the
# command file, and stick names that must not show a stick.
hmi_add_rig_suite(SCRIPT outside_files.py CASES usbinfo_fifo app_command_fifo stick_names TIMEOUT 300)
