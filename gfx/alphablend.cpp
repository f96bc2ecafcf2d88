/* The blend table, spelt out at build time from its rule, and the blended span writer
 * with the front layer's colour-key rule. */
#include "gfx_internal.h"

/* Entry [a * 64 + c] = (c * a) >> 8: the macros below expand to the 16384 entries in
 * order, rows of 64 channel values for each alpha. */
#define AB_E(a, c) static_cast<U8>(((c) * (a)) >> 8)
#define AB_C4(a, c) AB_E(a, c), AB_E(a, (c) + 1), AB_E(a, (c) + 2), AB_E(a, (c) + 3)
#define AB_C16(a, c) AB_C4(a, c), AB_C4(a, (c) + 4), AB_C4(a, (c) + 8), AB_C4(a, (c) + 12)
#define AB_C64(a) AB_C16(a, 0), AB_C16(a, 16), AB_C16(a, 32), AB_C16(a, 48)
#define AB_A4(a) AB_C64(a), AB_C64((a) + 1), AB_C64((a) + 2), AB_C64((a) + 3)
#define AB_A16(a) AB_A4(a), AB_A4((a) + 4), AB_A4((a) + 8), AB_A4((a) + 12)

alignas(64) const U8 ALPHABLEND_LOOKUP_TABLE[ALPHABLEND_TABLE_SIZE] = {
    AB_A16(0),   AB_A16(16),  AB_A16(32),  AB_A16(48),  AB_A16(64),  AB_A16(80),  AB_A16(96),  AB_A16(112),
    AB_A16(128), AB_A16(144), AB_A16(160), AB_A16(176), AB_A16(192), AB_A16(208), AB_A16(224), AB_A16(240)};

void gfx::blend_span(LAYER_T layer, S32 index, S32 n, const ALPHABLEND_SOURCE_T& src)
{
    if (layer == LAYER1)
    {
        U16* p = &Layer1Buffer[index];
        for (S32 i = 0; i < n; ++i)
            p[i] = AlphaBlendPrepared(&src, p[i]);
    }
    else
    {
        U16* f = &Layer2Buffer[index];
        const U16* b = &Layer1Buffer[index];
        /* both pixels read, then selected: the key varies pixel by pixel, and a branch
         * on it would be mispredicted often */
        for (S32 i = 0; i < n; ++i)
        {
            const U16 d = f[i];
            const U16 under = b[i];
            f[i] = AlphaBlendPrepared(&src, (d == 0xFFFFu) ? under : d);
        }
    }
}

U16 GfxBlendLayerPixel(LAYER_T layer, S32 index, U16 colour, U32 alpha)
{
    U16* p = gfx::layer_buffer(layer);
    U16 d = p[index];
    if (layer != LAYER1 && d == 0xFFFFu) d = Layer1Buffer[index];
    p[index] = AlphaBlendColour(d, colour, alpha);
    return p[index];
}

void gfx::fill_span(U16* p, S32 n, U16 colour)
{
    /* The compiler turns this into wide stores; the result is the same as the word
     * stores with a single pixel before and after the aligned part. */
    for (S32 i = 0; i < n; ++i)
        p[i] = colour;
}
