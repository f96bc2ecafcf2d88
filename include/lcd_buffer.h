/* The two drawing layers: back layer (LAYER1) and front layer (LAYER2), each W columns
 * by 2H rows of RGB565 with a row stride of W. Rows 0..H-1 are the visible screen; rows
 * H..2H-1 of the front layer hold the key bar. */
#ifndef LCD_BUFFER_H
#define LCD_BUFFER_H

#include "gfx_types.h"

extern U16 Layer1Buffer[LAYER_SIZE_PIXELS];
extern U16 Layer2Buffer[LAYER_SIZE_PIXELS];

#define SCREEN_START_ADDRESS_LAYER1 (&Layer1Buffer[0])
#define SCREEN_START_ADDRESS_LAYER2 (&Layer2Buffer[0])

/* LAYER1 selects the back layer; any other value the front layer. */
#define GET_LAYER_BUFFER(layer)                                                                              \
    (((layer) == LAYER1) ? SCREEN_START_ADDRESS_LAYER1 : SCREEN_START_ADDRESS_LAYER2)

/* Plain pixel access, no clipping. */
#define _draw_pixel(x, y, colour, layer)                                                                     \
    (GET_LAYER_BUFFER(layer)[(S32)(y)*SCREEN_WIDTH + (S32)(x)] = (U16)(colour))
#define _read_pixel(x, y, layer) (GET_LAYER_BUFFER(layer)[(S32)(y)*SCREEN_WIDTH + (S32)(x)])

#endif /* LCD_BUFFER_H */
