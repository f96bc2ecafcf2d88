/* The Home screen's passes on the program's own drawing path, for the Home-pass
 * benchmark and its test: the program's start-up as far as Home needs it, and new inputs
 * for each pass (all four gauges move, the USB stick comes and goes). The text goes
 * through the real text output and renderer over FreeType with the compiled-in fonts;
 * below the application are the test platform and, in home_pass.cpp, stand-ins for the
 * I/O board driver's calls and the USB-stick state. */
#ifndef MODEL_TEST_HOME_PASS_H
#define MODEL_TEST_HOME_PASS_H

/* Start-up and the first pass (screen manager and composition): Home is shown. */
void HomePassStart(void);
/* The I/O board readings, a CAN gauge frame, the 10 ms task and the finger on the slider
 * for pass i; the pass itself is MMIProcess and merge_layers. */
void HomePassChangeInputs(int i);

#endif /* MODEL_TEST_HOME_PASS_H */
