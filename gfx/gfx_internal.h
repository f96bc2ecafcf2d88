/* Helpers shared by the toolkit's drawing units: screen bounds, layer choice, clamping
 * and the span writers. Not part of the public interface. */
#ifndef GFX_INTERNAL_H
#define GFX_INTERNAL_H

#include <algorithm>
#include <cmath>
#include "alphablend.h"
#include "lcd_buffer.h"

namespace gfx
{
/* A screen the layers can hold; anything else (an unknown product gives 0 x 0) draws
 * nothing instead of writing outside the layers. */
inline bool screen_ok()
{
    return gScreenWidth > 0 && gScreenHeight > 0 && gScreenWidth <= MAX_SCREEN_WIDTH &&
           gScreenHeight <= MAX_SCREEN_HEIGHT;
}

inline S32 width()
{
    return gScreenWidth;
}
inline S32 height()
{
    return gScreenHeight;
}
inline S32 layer_rows()
{
    return 2 * gScreenHeight;
}

inline U16* layer_buffer(LAYER_T layer)
{
    return (layer == LAYER1) ? Layer1Buffer : Layer2Buffer;
}
inline bool is_front(LAYER_T layer)
{
    return layer != LAYER1;
}

/* Rows (or columns) a line of this thickness adds on each side of its centre. */
inline S32 half_thickness(THICKNESS_T thickness)
{
    if (thickness == THICK) return 1;
    if (thickness == VERY_THICK) return 2;
    return 0;
}

inline S32 clamp(S32 v, S32 lo, S32 hi)
{
    return (v < lo) ? lo : ((v > hi) ? hi : v);
}
inline S64 clamp64(S64 v, S64 lo, S64 hi)
{
    return (v < lo) ? lo : ((v > hi) ? hi : v);
}

/* A float coordinate as an integer, truncated toward zero; values beyond what the
 * layers could ever use (and NaN) are pulled in first so the conversion is defined. */
inline S32 float_to_s32(float v)
{
    if (!(v == v)) return 0;
    v = std::clamp(v, -1000000.0f, 1000000.0f);
    return static_cast<S32>(v);
}

/* Opaque store of one colour into n pixels. */
void fill_span(U16* p, S32 n, U16 colour);
/* Blended write of one colour into n pixels from layer index i, colour-key rule in the
 * front layer. */
void blend_span(LAYER_T layer, S32 index, S32 n, const ALPHABLEND_SOURCE_T& src);
/* Blended write of one pixel with the colour-key rule. */
inline void blend_pixel(LAYER_T layer, S32 index, const ALPHABLEND_SOURCE_T& src)
{
    if (layer == LAYER1)
    {
        Layer1Buffer[index] = AlphaBlendPrepared(&src, Layer1Buffer[index]);
    }
    else
    {
        const U16 f = Layer2Buffer[index];
        Layer2Buffer[index] = AlphaBlendPrepared(&src, (f == 0xFFFFu) ? Layer1Buffer[index] : f);
    }
}
} // namespace gfx

#endif /* GFX_INTERNAL_H */
