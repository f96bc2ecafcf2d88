# The terminal program's touch and display: taps shorter than one pass, a pen-up glitch
# under a held finger, taps read at one pass, pen-up glitches and close taps sent at
# their own times, a drag on the slider read at one pass, calibration files without a
# fit or that are no file, the calibration wait under a watchdog that cannot be switched
# off, a calibration saved through a link, the 320 x 240 variant on a wider frame
# buffer, a frame buffer too small for three large screens.
#
# The timed sender of the cases that need touches at given times, not when the host
# gets to them.
_rig_probe(rig-touchpad rig_touchpad.c)

hmi_add_rig_suite(SCRIPT touch_display.py
  CASES short_taps held_glitch taps_at_once glitches_while_held close_taps drag_follows
        unusable_calibration_file calibration_file_fifo calibration_watchdog_nowayout
        calibration_saved_through_link
        keypad_variant_wide_panel larger_panel
  TIMEOUT 400)
