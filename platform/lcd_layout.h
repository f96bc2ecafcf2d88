/* Where the display driver's three screen buffers lie in the frame buffer's mapping,
 * and how a frame of the variant's size reaches a device whose rows are longer (a
 * larger panel, padded rows, or the 320 x 240 variant on an 800 x 480 panel). The
 * toolkit composes rows of the variant's width one after the other; the device shows
 * rows of its own stride. Pure functions, no device access. */
#ifndef LCD_LAYOUT_H
#define LCD_LAYOUT_H

#include <cstddef>

#include <linux/fb.h>

#include "kit_types.h"

struct LcdLayout
{
    U32 rowBytes;       /* the device's stride: bytes from one row to the next */
    size_t screenBytes; /* from one screen buffer to the next: yres rows */
    size_t mapBytes;    /* the whole virtual screen */
    bool direct;        /* the device's rows are the toolkit's: it composes in place */
};

/* The layout for a width x height picture on the device, given its fixed line length
 * (0 when the driver gives none: the virtual width then sets the stride). False when
 * the stride cannot hold a visible row, which no sound driver reports. */
bool lcd_layout_of(const struct fb_var_screeninfo& info, U32 lineLength, U32 width, U32 height,
                   LcdLayout* pLayout);

/* Copies a composed width x height frame (rows one after the other) into a screen
 * buffer of the given stride, leaving the rest of each device row as it is. */
void lcd_copy_frame(const U16* pFrame, U32 width, U32 height, U8* pScreen, U32 rowBytes);

#endif /* LCD_LAYOUT_H */
