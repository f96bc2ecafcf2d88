/* What the display driver demands of the frame buffer, and its frame pacing when the
 * device cannot wait for vertical sync. Pure functions over the kernel's screen record. */
#ifndef LCD_GEOMETRY_H
#define LCD_GEOMETRY_H

#include <linux/fb.h>

#include "kit_types.h"

constexpr U32 LCD_BUFFER_COUNT = 3;
constexpr U32 LCD_BITS_PER_PIXEL = 16;

/* True when three width x height RGB565 screens fit one below the other: 16 bits per
 * pixel, a visible area of at least width x height, a virtual screen at least as wide
 * as the visible one and three visible screens high. */
bool lcd_geometry_fits(const struct fb_var_screeninfo& info, U32 width, U32 height);

/* The request that asks the driver for such a virtual screen. */
struct fb_var_screeninfo lcd_geometry_request(const struct fb_var_screeninfo& info);

/* Refresh rate from the mode's timings; 60 Hz when they are missing or implausible. */
U32 lcd_frame_rate_hz(const struct fb_var_screeninfo& info);

/* The time to wait for before showing the next frame, in ns of the monotonic clock:
 * one period after the previous one; a late frame is shown at once and does not make
 * the following frames hurry. */
U64 lcd_next_frame_deadline(U64 previousNs, U64 nowNs, U64 periodNs);

#endif /* LCD_GEOMETRY_H */
