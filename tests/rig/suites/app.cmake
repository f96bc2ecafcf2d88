# The application on a real kernel: Home and calibration at start, CAN gauge, message
# 0x64, Settings by touch and the beep toggle, an XCP master on can2, the fake I/O board.
hmi_add_rig_suite(SCRIPT app.py CASES home calibration can_gauge message_64 settings xcp ioboard TIMEOUT 300)
# The XCP master computes its keys with the test secrets of this build.
if(TEST rig_app_xcp)
  set_property(TEST rig_app_xcp APPEND PROPERTY ENVIRONMENT "HMI_XCP_SECRET_CAL=${HMI_XCP_SECRET_CAL};HMI_XCP_SECRET_DAQ=${HMI_XCP_SECRET_DAQ}")
endif()
