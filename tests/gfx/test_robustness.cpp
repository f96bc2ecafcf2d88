/* Every drawing operation takes any argument values: extreme coordinates, sizes,
 * opacities, angles and enumeration values never write outside the layers (the address
 * sanitiser guards the layer arrays) and never overflow (the undefined-behaviour
 * sanitiser). The layer bytes just past the drawable area of the small screen stay
 * untouched. */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "gfx_fixture.h"
#include "lcd_graphics.h"

namespace
{
// Throws randomly chosen arguments at the drawing operations and leaves most of the checking to
// the sanitisers. Args turns one seeded generator into coordinates, opacities, angles, layers and
// colours, weighted towards extremes. The test picks the small screen, paints a guard pattern over
// the unused end of both layer arrays, then cycles through fourteen kinds of call for 3000 rounds.
// tails_untouched() finally checks the guard, which catches writes that leave the small screen's
// area but stay inside the arrays, where the address sanitiser sees nothing.
struct Args
{
    Lcg rng;
    // Twenty of 24 draws take a listed value, the other four a number from -200 to 999. The
    // neighbouring pairs in the list, such as 319 and 320, put a value on both sides of a border.
    S32 coord()
    {
        const S32 picks[] = {INT32_MIN, -1000000, -700, -5,  -1,  0,   1,   2,   239,     240,
                             319,       320,      479,  480, 799, 800, 959, 960, 1000000, INT32_MAX};
        // The range must not be smaller than the 20 entries of picks, or the last ones would not
        // be reached.
        const U32 k = rng.next() % 24;
        return k < 20 ? picks[k] : static_cast<S32>(rng.next() % 1200) - 200;
    }
    // Includes values above 100 percent, up to the largest unsigned one, where a multiplication
    // before clamping would wrap.
    U32 opacity()
    {
        const U32 picks[] = {0, 1, 50, 99, 100, 250, 0xFFFFFFFFu};
        return picks[rng.next() % 7];
    }
    // Infinity, NaN and 1e20 do not fit an integer, and converting them unchecked is undefined
    // behaviour, which the sanitiser reports.
    float angle()
    {
        const float picks[] = {0.0f, 90.0f, -45.0f, 359.9f, 1e20f, -1e20f, INFINITY, NAN, 12345.6f};
        return picks[rng.next() % 9];
    }
    // Yields -1 to 3, so values outside the enumeration occur too.
    LAYER_T layer() { return static_cast<LAYER_T>(static_cast<S32>(rng.next() % 5) - 1); }
    U16 colour() { return static_cast<U16>(rng.next()); }
};

/* Whole-layer guard: the part of each layer array beyond 2H rows of the small screen. */
bool tails_untouched(S32 used)
{
    // Starts at the first pixel after the small screen's 2 * H() rows and looks at both arrays.
    for (S32 i = used; i < LAYER_SIZE_PIXELS; ++i)
        if (Layer1Buffer[i] != 0xA5A5 || Layer2Buffer[i] != 0xA5A5) return false;
    return true;
}
} // namespace

TEST(Robustness, AnyArgumentsStayInsideTheLayers)
{
    gfx_reset(kProduct320);
    // The guard area begins here. It depends on the small product being selected first, since W()
    // and H() supply the size.
    const S32 used = W() * 2 * H();
    // Painted after the reset and before the first drawing call, so a later difference comes from
    // one of the calls below.
    std::fill(Layer1Buffer + used, Layer1Buffer + LAYER_SIZE_PIXELS, 0xA5A5);
    std::fill(Layer2Buffer + used, Layer2Buffer + LAYER_SIZE_PIXELS, 0xA5A5);
    // The inner braces seed the generator. One sequence serves all rounds, so adding or removing a
    // draw changes every value after it.
    Args a{{2024}};
    // Header, 16 by 9 pixels of two bytes, and eight spare bytes.
    std::vector<U8> storage(sizeof(BITMAPA) + 16 * 9 * 2 + 8);
    BITMAPA* img = reinterpret_cast<BITMAPA*>(storage.data());
    img->nb_layer = 0;
    img->x = 16;
    img->y = 9;
    // The product outgrows 16 bits and the cast keeps the low part: i = 68 gives 66436, stored as
    // 900.
    for (int i = 0; i < 16 * 9; ++i)
        img->data[i] = static_cast<U16>(i * 977);
    for (int round = 0; round < 3000; ++round)
    {
        // About a third of the rounds use the invalid id. The rest share 50 ids, so boxes of
        // different operations meet in the same element.
        const U32 id = a.rng.next() % 3 == 0 ? ELEMENTID_INVALID : a.rng.next() % 50;
        // Thickness runs from -1 to 5, line style and alpha control from -1 to 2, to reach
        // unlisted values on both sides.
        const THICKNESS_T th = static_cast<THICKNESS_T>(static_cast<S32>(a.rng.next() % 7) - 1);
        const LINESTYLE_T st = static_cast<LINESTYLE_T>(static_cast<S32>(a.rng.next() % 4) - 1);
        const ALPHACONTROL_T ac = static_cast<ALPHACONTROL_T>(static_cast<S32>(a.rng.next() % 4) - 1);
        // Going by the round number rather than a random pick gives each of the fourteen cases at
        // least 214 turns.
        switch (round % 14)
        {
            case 0:
                hlineExEle(id, a.coord(), a.coord(), a.coord(), th, st, a.colour(), a.opacity(), a.layer());
                break;
            case 1:
                vlineExEle(id, a.coord(), a.coord(), a.coord(), th, st, a.colour(), a.opacity(), a.layer());
                break;
            case 2:
                rectangleExEle(id, a.coord(), a.coord(), a.coord(), a.coord(), th, st, a.colour(),
                               a.opacity(), a.layer());
                break;
            case 3:
                blockfillExEle(id, a.coord(), a.coord(), a.coord(), a.coord(), a.colour(), a.opacity(),
                               a.layer());
                break;
            case 4:
                blockclearExEle(id, a.coord(), a.coord(), a.coord(), a.coord(), a.colour(), a.layer());
                break;
            case 5:
                drawrectangleEle(id, a.coord(), a.coord(), a.coord(), a.coord(), a.colour(), a.layer());
                break;
            case 6:
                draw_windowEle(id, a.coord(), a.coord(), a.coord(), a.coord(), a.coord(), a.colour(),
                               a.layer());
                break;
            case 7:
                draw_line_horizontalEle(id, a.coord(), a.coord(), a.coord(), a.colour(), a.layer());
                draw_line_verticalEle(id, a.coord(), a.coord(), a.coord(), a.colour(), a.layer());
                break;
            case 8:
                outimageareaEle(id, a.coord(), a.coord(), img, a.coord(), a.coord(), a.coord(), a.coord(),
                                a.opacity(), ac, a.layer());
                break;
            case 9:
            {
                const S32 pivot[2] = {a.coord(), a.coord()};
                const S32 dest[2] = {a.coord(), a.coord()};
                GFX_RECT_T out;
                outimagerotateExEle(id, pivot, img, a.coord(), dest, &out, ac, a.layer());
                break;
            }
            case 10:
                LineAAEle(id, a.coord(), a.coord(), a.coord(), a.coord(), a.colour(), a.opacity(), a.layer());
                break;
            case 11:
            {
                VERTEX_T v[5];
                for (VERTEX_T& p : v)
                {
                    const U32 k = a.rng.next() % 6;
                    // One vertex in six has a NaN, one in six lies far outside the
                    // float-to-integer range of a screen, and the rest stay within -1999 to 1999.
                    p = k == 0   ? VERTEX_T{NAN, 1e30f}
                        : k == 1 ? VERTEX_T{-1e9f, 5.0f}
                                 : VERTEX_T{static_cast<float>(a.coord() % 2000),
                                            static_cast<float>(a.coord() % 2000)};
                }
                // From -1 to 5, so negative, empty and too short lists occur while the count stays
                // within the five elements of v.
                const S32 count = static_cast<S32>(a.rng.next() % 7) - 1;
                PolyFillAAEle(id, count, v, a.colour(), a.opacity(), a.layer());
                PolyStrokeAAEle(id, count, v, a.colour(), a.opacity(), a.layer());
                VertexFillEle(id, count, v, a.colour(), a.opacity(), a.layer());
                // Input and output are the same array. It comes last because it changes v, which
                // the three drawing calls share.
                VertexRotateDeg(a.coord(), a.coord(), a.angle(), count, v, v);
                break;
            }
            case 12:
                // The remainders bound the amount of work, not the sign: centres may be negative.
                // The casts turn a negative radius into a large positive one first, so -1 becomes
                // 4294967295 and then 1295.
                gfDrawArcExEle(id, a.coord() % 5000, a.coord() % 5000, static_cast<U32>(a.coord()) % 2000,
                               a.angle(), a.angle(), static_cast<U32>(a.coord()) % 400, a.colour(),
                               a.layer());
                break;
            default:
                ElementFillPrevRect(id, a.colour(), a.layer());
                if (a.rng.next() % 8 == 0) merge_layers();
                break;
        }
    }
    // Checked once at the end, so a failure tells that some round wrote too far but not which one.
    EXPECT_TRUE(tails_untouched(used));
}
