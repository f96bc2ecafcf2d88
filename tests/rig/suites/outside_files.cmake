# Files from the system around the program: FIFOs at the stick announcement and the
# command file, at "/etc/VERSION" and the EEPROM image, and stick names that must not show
# a stick.
hmi_add_rig_suite(SCRIPT outside_files.py CASES usbinfo_fifo app_command_fifo stick_names
  version_fifo eeprom_fifo TIMEOUT 300)
