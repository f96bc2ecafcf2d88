/* The application's images (library assets, converted from data/images/app at build
 * time): the backgrounds, buttons, gauge faces, slider and beep toggle of the Home and
 * Settings screens. Pixels of 0xFFFF are the transparent key. */
#ifndef APP_IMAGES_H
#define APP_IMAGES_H

#include "kit_types.h"

#include <stddef.h>

/* Home screen */
extern const BITMAPA* const image_O9UIV; /* background, 800 x 480 */
extern const BITMAPA* const image_eHLFZ; /* "Settings" button, 110 x 34 */
extern const BITMAPA* const image_bfl38; /* "Settings" button pressed */
extern const BITMAPA* const image_zr2Ee; /* large dial face, 200 x 200 */
extern const BITMAPA* const image_ZDxDP; /* small dial face, 120 x 120 */
extern const BITMAPA* const image_f4QFQ; /* slider track, 175 x 35, opaque */
extern const BITMAPA* const image_IKsE0; /* slider knob, 33 x 33 */

/* Settings screen */
extern const BITMAPA* const image_pC4zM; /* background, 800 x 480 */
extern const BITMAPA* const image_LVQ8g; /* back button "<<", 81 x 34 */
extern const BITMAPA* const image_ZE6yS; /* back button pressed */
extern const BITMAPA* const image_HMkp_; /* recalibrate button, 64 x 44 */
extern const BITMAPA* const image_HJ_1l; /* beep toggle "On", 70 x 35, opaque */
extern const BITMAPA* const image_cPv3F; /* beep toggle "Off", 70 x 35, opaque */

#endif /* APP_IMAGES_H */
