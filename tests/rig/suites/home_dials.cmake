# The Home screen's dial faces on the real frame buffer: round and whole on the
# background, no black corner of the box erased under each face.
hmi_add_rig_suite(SCRIPT home_dials.py CASES dials_round TIMEOUT 300)
