/* Alpha blending of RGB565 pixels through a constant table of channel products, and the
 * front layer's colour-key rule for blended writes. */
#ifndef ALPHABLEND_H
#define ALPHABLEND_H

#include "gfx_types.h"

/* Entry [a * 64 + c] = (c * a) >> 8 for alpha a 0..255 and channel c 0..63. */
#define ALPHABLEND_TABLE_SIZE (256 * 64)
extern const U8 ALPHABLEND_LOOKUP_TABLE[ALPHABLEND_TABLE_SIZE];

/* Opacity in percent to alpha: 0 draws nothing, 1..99 blend with (opacity*255)/100,
 * 100 and more are opaque (alpha 255, written without the table). */
static inline U32 GfxOpacityToAlpha(U32 opacity)
{
    return (opacity >= 100u) ? 255u : (opacity * 255u) / 100u;
}

/* Blend of a source given as channels (red 0..31, green 0..63, blue 0..31) over a
 * destination pixel at alpha 0..255. */
static inline U16 AlphaBlendComponents(U16 dest, U32 srcRed, U32 srcGreen, U32 srcBlue, U32 alpha)
{
    const U8* ta = &ALPHABLEND_LOOKUP_TABLE[alpha * 64u];
    const U8* td = &ALPHABLEND_LOOKUP_TABLE[(255u - alpha) * 64u];
    const U32 r = (U32)ta[srcRed] + td[(dest >> 11) & 0x1Fu];
    const U32 g = (U32)ta[srcGreen] + td[(dest >> 5) & 0x3Fu];
    const U32 b = (U32)ta[srcBlue] + td[dest & 0x1Fu];
    return (U16)(((r << 11) & 0xF800u) | ((g << 5) & 0x07E0u) | (b & 0x001Fu));
}

static inline U16 AlphaBlendColour(U16 dest, U16 src, U32 alpha)
{
    return AlphaBlendComponents(dest, (src >> 11) & 0x1Fu, (src >> 5) & 0x3Fu, src & 0x1Fu, alpha);
}

/* A source colour whose table entries are looked up once, for primitives that blend
 * one colour into many pixels: each pixel then costs three look-ups and additions. */
typedef struct
{
    U32 red;         /* T[a*64 + sr] */
    U32 green;       /* T[a*64 + sg] */
    U32 blue;        /* T[a*64 + sb] */
    const U8* pDest; /* &T[(255-a)*64] */
} ALPHABLEND_SOURCE_T;

static inline ALPHABLEND_SOURCE_T AlphaBlendPrepare(U16 src, U32 alpha)
{
    const U8* ta = &ALPHABLEND_LOOKUP_TABLE[alpha * 64u];
    ALPHABLEND_SOURCE_T s;
    s.red = ta[(src >> 11) & 0x1Fu];
    s.green = ta[(src >> 5) & 0x3Fu];
    s.blue = ta[src & 0x1Fu];
    s.pDest = &ALPHABLEND_LOOKUP_TABLE[(255u - alpha) * 64u];
    return s;
}

static inline U16 AlphaBlendPrepared(const ALPHABLEND_SOURCE_T* s, U16 dest)
{
    const U32 r = s->red + s->pDest[(dest >> 11) & 0x1Fu];
    const U32 g = s->green + s->pDest[(dest >> 5) & 0x3Fu];
    const U32 b = s->blue + s->pDest[dest & 0x1Fu];
    return (U16)(((r << 11) & 0xF800u) | ((g << 5) & 0x07E0u) | (b & 0x001Fu));
}

/* Replace *pDest by the blend of *pSrc (or of the given channels) over it. */
#define ALPHABLEND_PIXEL(pDest, pSrc, alphaVal)                                                              \
    (*(pDest) = AlphaBlendColour(*(pDest), *(pSrc), (U32)(alphaVal)))
#define ALPHABLEND_COMPONENTS(pDest, srcRed, srcGreen, srcBlue, alphaVal)                                    \
    (*(pDest) =                                                                                              \
         AlphaBlendComponents(*(pDest), (U32)(srcRed), (U32)(srcGreen), (U32)(srcBlue), (U32)(alphaVal)))

/* Blended write of one pixel at layer index i with the colour-key rule: in the front
 * layer a transparent pixel (0xFFFF) blends against the back layer's pixel instead. */
U16 GfxBlendLayerPixel(LAYER_T layer, S32 index, U16 colour, U32 alpha);

#endif /* ALPHABLEND_H */
