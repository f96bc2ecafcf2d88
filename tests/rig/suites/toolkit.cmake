# The toolkit's screens in the real terminal program: the touch calibration screen
# whose calibration file cannot be written.
hmi_add_rig_suite(SCRIPT toolkit.py CASES calibration_not_saved TIMEOUT 300)
