# The XCP slave in the terminal program: a DAQ list on the 10 ms event keeps pace with
# message 0x64 from the same task.
hmi_add_rig_suite(SCRIPT xcp_daq.py CASES daq_rate TIMEOUT 300)
# The XCP master computes its keys with the test secrets of this build.
if(TEST rig_xcp_daq_daq_rate)
  set_property(TEST rig_xcp_daq_daq_rate APPEND PROPERTY ENVIRONMENT "HMI_XCP_SECRET_DAQ=${HMI_XCP_SECRET_DAQ}")
endif()
