/* The two layers, static for the whole run and zeroed (black) at start. Aligned so the
 * composition and the fills can work on whole words and vectors. */
#include "lcd_buffer.h"

alignas(64) U16 Layer1Buffer[LAYER_SIZE_PIXELS];
alignas(64) U16 Layer2Buffer[LAYER_SIZE_PIXELS];
