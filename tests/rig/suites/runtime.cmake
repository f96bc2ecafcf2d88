# The terminal program's process spine: warning screen, outside events, shutdown.
hmi_add_rig_suite(SCRIPT runtime.py CASES warning_screen outside_event)
