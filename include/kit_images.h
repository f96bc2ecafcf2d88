/* The kit's own images (library assets, converted from data/images/kit at build time):
 * the key-bar keys, 64 x 48 each, released and pressed (_s), the gauge hub and the
 * touch-calibration cross, 20 x 20 each. Pixels of 0xFFFF are the transparent key. */
#ifndef KIT_IMAGES_H
#define KIT_IMAGES_H

#include "kit_types.h"

#include <stddef.h>

#define KIT_KEY_IMAGE_WIDTH 64
#define KIT_KEY_IMAGE_HEIGHT 48

extern const BITMAPA* const up;
extern const BITMAPA* const up_s;
extern const BITMAPA* const down;
extern const BITMAPA* const down_s;
extern const BITMAPA* const left;
extern const BITMAPA* const left_s;
extern const BITMAPA* const right;
extern const BITMAPA* const right_s;
extern const BITMAPA* const back;
extern const BITMAPA* const back_s;
extern const BITMAPA* const blank;
extern const BITMAPA* const blank_s;

extern const BITMAPA* const needle_boss;
extern const BITMAPA* const touch_cross;

#endif /* KIT_IMAGES_H */
