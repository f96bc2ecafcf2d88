# Figures of the terminal program on the Home screen: start to the first Home frame, and
# the resident memory after 60 s of passes with the gauges moving (under 12 MB).
hmi_add_rig_suite(SCRIPT home_figures.py CASES first_home_frame memory_after_60s TIMEOUT 400)
