# The harness's screenshot while the frame buffer pans as fast as the guest can: never a
# picture from between two screens (qemu's plain screendump shows some).
hmi_add_rig_suite(SCRIPT screen_capture.py CASES never_torn TIMEOUT 400)
