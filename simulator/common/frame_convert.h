/* Conversion of the display's RGB565 frame into the window's 32-bit bottom-up bitmap, and
 * the screenshot file's headers. Platform-free. */
#ifndef FRAME_CONVERT_H
#define FRAME_CONVERT_H
#include <cstddef>
#include "kit_types.h"

/* One pixel: alpha 255, each channel shifted up to 8 bits with its low bits 0; 0x8000 is
 * taken as 0x8001 (a value the display reserves). */
constexpr U32 sim_rgb565_to_argb(U16 v)
{
    const U32 p = v == 0x8000u ? 0x8001u : v;
    const U32 r5 = p >> 11;
    const U32 g6 = (p >> 5) & 63u;
    const U32 b5 = p & 31u;
    return 0xFF000000u | r5 << 19 | g6 << 10 | b5 << 3;
}

/* The whole frame: source row y (0 = top) lands at destination row height - 1 - y. */
void sim_convert_frame(const U16* pSource, U32* pDest, U32 width, U32 height);

/* File and bitmap headers of a 32-bit bottom-up .bmp of width x height pixels. */
constexpr size_t SIM_BMP_HEADER_SIZE = 54;
void sim_bmp_headers(U8 (&header)[SIM_BMP_HEADER_SIZE], U32 width, U32 height);

/* The pixel grid overlay (premultiplied grey at half coverage): dotted lines every
 * gridWidth pixels; a width of 0 is taken as 1. */
constexpr U32 SIM_GRID_PIXEL = 0x7F7F7F7Fu;
void sim_build_grid(U32* pPixels, U32 width, U32 height, U32 gridOn, U32 gridWidth);

#endif /* FRAME_CONVERT_H */
