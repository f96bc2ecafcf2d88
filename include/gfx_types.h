/* Screen geometry, RGB565 pixel format, named colours and the two rectangle operations
 * of the toolkit. The display driver sets the screen size once at start-up; every
 * drawing operation derives its bounds from it. */
#ifndef GFX_TYPES_H
#define GFX_TYPES_H

#include "kit_types.h"

/* Visible display size, set by the display driver through GfxSetScreenSize. Both stay
 * 0 until then; drawing on a 0 x 0 screen does nothing. */
extern S32 gScreenWidth;
extern S32 gScreenHeight;

/* Sets the screen size when it is one the toolkit can draw on: width and height above
 * 0, at most MAX_SCREEN_WIDTH x MAX_SCREEN_HEIGHT, even width (the composition works on
 * pairs of pixels). Returns FALSE and leaves the size unchanged otherwise; the caller
 * must then refuse to start. */
BOOL GfxSetScreenSize(S32 width, S32 height);
/* TRUE once a valid screen size is set. */
BOOL GfxScreenIsValid(void);

/* ---- Geometry -------------------------------------------------------------------- */
#define SCREEN_WIDTH gScreenWidth
#define SCREEN_HEIGHT gScreenHeight
#define MAX_SCREEN_WIDTH 800
#define MAX_SCREEN_HEIGHT 480
#define SCREEN_MIN_X 0
#define SCREEN_MIN_Y 0
#define SCREEN_MAX_X (SCREEN_WIDTH - 1)
#define SCREEN_MAX_Y (SCREEN_HEIGHT - 1)
#define MAX_BUTTON_BAR_HEIGHT SCREEN_HEIGHT
#define VIRTUAL_SCREEN_WIDTH SCREEN_WIDTH
#define VIRTUAL_SCREEN_HEIGHT (SCREEN_HEIGHT + MAX_BUTTON_BAR_HEIGHT)
#define VIRTUAL_SCREEN_MIN_X 0
#define VIRTUAL_SCREEN_MIN_Y 0
#define VIRTUAL_SCREEN_MAX_X (VIRTUAL_SCREEN_WIDTH - 1)
#define VIRTUAL_SCREEN_MAX_Y (VIRTUAL_SCREEN_HEIGHT - 1)
#define LAYER_SIZE_PIXELS (MAX_SCREEN_WIDTH * MAX_SCREEN_HEIGHT * 2)

/* ---- Pixel format ---------------------------------------------------------------- */
#define NB_PIXEL_PER_32BITS 2
#define NB_BYTES_PER_PIXEL 2
#define RGB_PIXEL_RED_SHIFT 11
#define RGB_PIXEL_GREEN_SHIFT 5
#define RGB_PIXEL_BLUE_SHIFT 0
#define RGB_PIXEL_RED_MASK 0xF800
#define RGB_PIXEL_GREEN_MASK 0x07E0
#define RGB_PIXEL_BLUE_MASK 0x001F

#define MAKERGB565(R, G, B)                                                                                  \
    ((U16)(((((U32)(R)) << 8) & RGB_PIXEL_RED_MASK) | ((((U32)(G)) << 3) & RGB_PIXEL_GREEN_MASK) |           \
           ((((U32)(B)) >> 3) & RGB_PIXEL_BLUE_MASK)))
#define RGB_GET_RED(c) ((U16)(((c)&RGB_PIXEL_RED_MASK) >> RGB_PIXEL_RED_SHIFT))
#define RGB_GET_GREEN(c) ((U16)(((c)&RGB_PIXEL_GREEN_MASK) >> RGB_PIXEL_GREEN_SHIFT))
#define RGB_GET_BLUE(c) ((U16)(((c)&RGB_PIXEL_BLUE_MASK) >> RGB_PIXEL_BLUE_SHIFT))
#define RGB_SET_RED(c, v)                                                                                    \
    ((c) = (U16)(((c) & ~RGB_PIXEL_RED_MASK) | ((((U32)(v)) << RGB_PIXEL_RED_SHIFT) & RGB_PIXEL_RED_MASK)))
#define RGB_SET_GREEN(c, v)                                                                                  \
    ((c) = (U16)(((c) & ~RGB_PIXEL_GREEN_MASK) |                                                             \
                 ((((U32)(v)) << RGB_PIXEL_GREEN_SHIFT) & RGB_PIXEL_GREEN_MASK)))
#define RGB_SET_BLUE(c, v)                                                                                   \
    ((c) = (U16)(((c) & ~RGB_PIXEL_BLUE_MASK) | ((((U32)(v)) << RGB_PIXEL_BLUE_SHIFT) & RGB_PIXEL_BLUE_MASK)))
#define CONVERT_BYTES_TO_PIXELS(n) ((n) / 2)
#define CONVERT_PIXELS_TO_BYTES(n) ((n)*2)

#define CLAMPMIN(val, minVal) (((val) < (minVal)) ? (minVal) : (val))
#define CLAMPMAX(val, maxVal) (((val) > (maxVal)) ? (maxVal) : (val))

/* ---- Named colours --------------------------------------------------------------- */
#define BLACK 0x0000
#define NAVY 0x0010
#define DARK_GREEN 0x0400
#define DARK_CYAN 0x0410
#define MAROON 0x8000
#define PURPLE 0x8010
#define OLIVE 0x8400
#define LIGHT_GRAY 0xC618
#define DARK_GRAY 0x8410
#define DARKER_GRAY 0x4208
#define BLUE 0x001F
#define GREEN 0x07E0
#define CYAN 0x07FF
#define RED 0xF800
#define MAGENTA 0xF81F
#define YELLOW 0xFFE0
#define WHITE 0xFFFF
#define WHITE_TEXT 0xFFFE
#define MENU_COLOR 0x02AC
#define MENU_COLOR_REVERSE YELLOW
#define MENU_GRAY 0x5B2C
#define MENU_LIGHT_BLUE 0xC6BB
#define MENU_DARK_BLUE BLUE
#define BACKLIGHT_BAR 0x001F
#define KEYLIGHT_BAR 0x07FF
/* The front layer's transparent colour key. */
#define ALPHA_COLOR WHITE

/* ---- Rectangles ------------------------------------------------------------------ */
/* Whether the two rectangles share a pixel (inclusive edges). */
BOOL GfxRectDoesIntersect(const GFX_RECT_T* a, const GFX_RECT_T* b);
/* Grows dst to the bounding box of dst and src; returns dst. */
GFX_RECT_T* GfxRectUnion(GFX_RECT_T* dst, const GFX_RECT_T* src);

#endif /* GFX_TYPES_H */
