/* Shared set-up of the graphics tests: a fresh screen of either size over the test
 * platform, and plain references of the composition, the blend and the dirty-list merge,
 * written from the rules and independent of the code under test. */
#ifndef GFX_FIXTURE_H
#define GFX_FIXTURE_H

#include <vector>
#include "kit_types.h"

/* Product ids of the test platform's two screen variants. */
constexpr U32 kProduct320 = 0x000u;
constexpr U32 kProduct800 = 0x100u;

/* Resets the test platform to the product, sets the screen size, and brings every
 * module of the graphics core back to its start state: empty dirty lists (tracking on),
 * no element records, zeroed layers, no flip, no overlay, no debug drawing. */
void gfx_reset(U32 product);

U16* front();
U16* back();
S32 W();
S32 H();

/* Element box reported since the last frame: flips the element records and reads the
 * previous box of the id (FALSE when nothing was reported). */
bool reported_box(U32 id, GFX_RECT_T* out);

/* Per-pixel reference of the blend: channel = (s * a) >> 8 + (d * (255 - a)) >> 8. */
U16 ref_blend(U16 dest, U16 src, U32 alpha);
/* Opacity to alpha by the rule. */
U32 ref_alpha(U32 opacity);
/* Displayed pixel of the composition at display (x, y) for overlay h and flip. */
U16 ref_display_pixel(S32 x, S32 y, U32 overlay, bool flipped);

/* Entries of the current dirty list in list order (newest first). */
std::vector<GFX_RECT_T> dirty_list();
/* The four edges are equal. */
bool same_rect(const GFX_RECT_T& a, const GFX_RECT_T& b);

/* The dirty-list merge exactly as defined, on a plain vector in list order (newest
 * first): at the first later entry that intersects the current one, grow it, remove
 * that entry and start again at the head. */
std::vector<GFX_RECT_T> ref_dirty_fixup(std::vector<GFX_RECT_T> v);

/* Deterministic pseudo-random generator for patterns. */
struct Lcg
{
    U32 state;
    U32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

/* Fills both layers (all 2H rows) with a pattern in which the front layer holds the key
 * 0xFFFF at odd and even columns, single and paired, and 0xFFFE. */
void fill_patterned_layers(U32 seed);

#endif /* GFX_FIXTURE_H */
