# What the platform says about devices that refuse it: watchdog requests a driver
# refuses, a key GPIO that disappears while the program runs.
if(TARGET drivers-probe)
  hmi_add_rig_suite(SCRIPT platform_notices.py CASES watchdog_refusals missing_key_gpio)
endif()
