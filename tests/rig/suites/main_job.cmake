# The main job's rig run (scripts/rig/view.py) as its user meets it: its exit follows the
# program's, both phases of the warning screen are saved, Ctrl-C stops the program
# before the VM, a watchdog firing is said.
hmi_add_rig_suite(SCRIPT ${PROJECT_SOURCE_DIR}/tests/scripts/main_job.py
  CASES program_fails program_crashes stopped_at_the_end warning_screen_phases shot_per_change
        ctrl_c watchdog_fired_said watchdog_vm_runs_on
  TIMEOUT 300)
