/* The pass boundary between the display and touch drivers. Everything that reads the
 * touch state in one main-loop pass (the hot areas first, then screens' update
 * callbacks) sees the same state; the next state is taken at the first read after the
 * display showed the pass's frame. So a caller that reads the state in the middle of a
 * pass cannot take a press away from the hot areas of the next one. */
#ifndef TOUCH_FRAME_H
#define TOUCH_FRAME_H

/* Called by lcd_swap once the frame is shown. */
void touch_frame_shown(void);

#endif /* TOUCH_FRAME_H */
