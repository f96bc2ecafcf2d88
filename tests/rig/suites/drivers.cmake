# The device drivers' suite: the terminal's own driver code (tests/drivers, program
# drivers-probe) against the rig's real kernel drivers.
if(TARGET drivers-probe)
  add_dependencies(rig_probes drivers-probe)
  hmi_add_rig_suite(SCRIPT ${PROJECT_SOURCE_DIR}/tests/drivers/rig/drivers.py
    CASES fb_panning fb_refused watchdog_armed keypad buzzer can_rx can_tx can_bitrate
          touch_calibration touch_exit)
endif()
