# Files from the system around the program: FIFOs at the stick announcement and the
# command file, at "/etc/VERSION" and the EEPROM image, and stick names that must not show
# a stick; a FIFO and a link at the calibration file's temporary name when a calibration
# ends.
hmi_add_rig_suite(SCRIPT outside_files.py CASES usbinfo_fifo app_command_fifo stick_names
  version_fifo eeprom_fifo calibration_tmp_fifo calibration_tmp_link TIMEOUT 300)
