# The terminal program's touch and display: taps shorter than one pass, the 320 x 240
# variant on a wider frame buffer, a frame buffer too small for three large screens.
hmi_add_rig_suite(SCRIPT touch_display.py CASES short_taps keypad_variant_wide_panel larger_panel TIMEOUT 400)
