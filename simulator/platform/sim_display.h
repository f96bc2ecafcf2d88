/* The simulated display's size and the finished frame that the window paints. */
#ifndef SIM_DISPLAY_H
#define SIM_DISPLAY_H
#include "kit_types.h"

constexpr U32 SIM_DISPLAY_WIDTH = 800;
constexpr U32 SIM_DISPLAY_HEIGHT = 480;

/* The buffer that the last lcd_swap finished (the one before lcd_buffer in the rotation
 * of three); nullptr before lcd_init. */
const U16* sim_display_finished_frame(void);
/* Frees the three buffers; only after the frame thread has ended. */
void sim_display_release(void);

#endif /* SIM_DISPLAY_H */
