# The warning screen of a too old kernel on a frame buffer with rows longer than its width.
hmi_add_rig_suite(SCRIPT warning_screen.py CASES long_rows TIMEOUT 300)
