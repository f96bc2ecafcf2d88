# The unmodified terminal program seen from outside: frame-buffer panning, watchdog,
# backlights and key beep, the screen after the SIGTERM shutdown.
hmi_add_rig_suite(SCRIPT terminal.py
  CASES three_buffers watchdog_refreshed watchdog_stuck_pass backlights_and_beep sigterm_order)
