# The harness's own end-to-end check with the real terminal program.
hmi_add_rig_suite(SCRIPT harness.py CASES hmiapp)
