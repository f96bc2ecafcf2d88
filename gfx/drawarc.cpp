/* Circular arcs: rings from the outer radius inward, each walked by the midpoint rule
 * on a doubled grid, each point kept or dropped by its octant's mode and its progress
 * against the arc's end points. */
#include <array>
#include "dirtyrect.h"
#include "drawarc.h"
#include "elements.h"
#include "fixed_math.h"
#include "gfx_internal.h"

namespace
{
/* An angle in degrees brought into [0, 360); non-finite angles count as 0. */
float reduce_degrees(float a)
{
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    if (a >= 360.0f) a = 0.0f; /* a tiny negative angle rounds up to 360 */
    return a;
}

/* Screen angle (clockwise from +x) of an arc angle, in [0, 360): angle 0 is screen
 * angle 0, so an arc ending or starting at 0 compares as it should. */
float screen_angle(float a)
{
    float phi = 360.0f - a;
    if (phi >= 360.0f) phi -= 360.0f;
    return phi;
}

S32 octant_of(float phi)
{
    const S32 o = static_cast<S32>(static_cast<double>(phi) / 45.0);
    return ((o % 8) + 8) % 8;
}

/* 64-bit rounding on every target (long is 32 bits on some), then held to a range
 * whose negation is an S32 too (the progress values negate end points). */
S32 round_half_away(float v)
{
    if (!std::isfinite(v)) return 0;
    return static_cast<S32>(std::clamp<long long>(std::llround(v), -INT32_MAX, INT32_MAX));
}

bool passes(S32 mode, S32 p, S32 pE, S32 pS)
{
    switch (mode)
    {
        case 1:
            return p >= pE;
        case 2:
            return true;
        case 3:
            return p <= pS;
        case 4:
            return pE <= p && p <= pS;
        case 5:
            return p <= pS || p >= pE;
        default:
            return false;
    }
}
} // namespace

void gfDrawArcExEle(U32 elementId, S32 xc, S32 yc, U32 radius, float start_angle, float end_angle,
                    U32 ucLineWidth, U16 rgbColour, LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    const float phiS = screen_angle(reduce_degrees(start_angle));
    const float phiE = screen_angle(reduce_degrees(end_angle));
    const S32 oS = octant_of(phiS);
    const S32 oE = octant_of(phiE);

    GFX_RECT_T box = {w - 1, rows - 1, 0, 0};
    bool wrote = false;
    /* The width is held to the largest radius, so the rings stay on the layer's scale. */
    const U32 lineWidth = std::min<U32>(ucLineWidth, static_cast<U32>(w - 1));
    if (lineWidth > 0)
    {
        std::array<S32, 8> mode = {};
        if (oE != oS)
        {
            mode[static_cast<size_t>(oE)] = 1;
            mode[static_cast<size_t>(oS)] = 3;
            for (S32 o = (oE + 1) % 8; o != oS; o = (o + 1) % 8)
                mode[static_cast<size_t>(o)] = 2;
        }
        else if (phiS < phiE)
        {
            mode.fill(2);
            mode[static_cast<size_t>(oE)] = 5;
        }
        else
        {
            mode[static_cast<size_t>(oE)] = 4;
        }

        const U32 outer = std::max(lineWidth, std::min(radius, static_cast<U32>(w - 1)));
        const float tS = phiS * DEG2RADFACTOR;
        const float tE = phiE * DEG2RADFACTOR;
        const float cosS = static_cast<float>(std::cos(static_cast<double>(tS)));
        const float sinS = static_cast<float>(std::sin(static_cast<double>(tS)));
        const float cosE = static_cast<float>(std::cos(static_cast<double>(tE)));
        const float sinE = static_cast<float>(std::sin(static_cast<double>(tE)));
        U16* buf = gfx::layer_buffer(layer);

        for (U32 k = 0; k < lineWidth; ++k)
        {
            const S32 r = static_cast<S32>(outer - k);
            const float rf = static_cast<float>(r);
            const S32 xE = round_half_away(static_cast<float>(xc) + rf * cosE);
            const S32 yE = round_half_away(static_cast<float>(yc) + rf * sinE);
            const S32 xS = round_half_away(static_cast<float>(xc) + rf * cosS);
            const S32 yS = round_half_away(static_cast<float>(yc) + rf * sinS);
            /* Progress value and end values of each octant (p grows with the screen
             * angle inside the octant). */
            const std::array<S32, 8> endE = {yE, -xE, -xE, -yE, -yE, xE, xE, yE};
            const std::array<S32, 8> endS = {yS, -xS, -xS, -yS, -yS, xS, xS, yS};

            auto offer = [&](S32 octant, S64 px, S64 py)
            {
                if (px < 0 || px >= w || py < 0 || py >= rows) return;
                const S32 x = static_cast<S32>(px);
                const S32 y = static_cast<S32>(py);
                S32 p;
                switch (octant)
                {
                    case 0:
                    case 7:
                        p = y;
                        break;
                    case 1:
                    case 2:
                        p = -x;
                        break;
                    case 3:
                    case 4:
                        p = -y;
                        break;
                    default:
                        p = x;
                        break;
                }
                const size_t o = static_cast<size_t>(octant);
                if (!passes(mode[o], p, endE[o], endS[o])) return;
                buf[y * w + x] = rgbColour;
                wrote = true;
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x);
                box.Bottom = std::max(box.Bottom, y);
            };

            S64 X = 0, Y = 2 * static_cast<S64>(r), D = -2 * static_cast<S64>(r);
            while (Y >= X)
            {
                const S64 x = X / 2, y = Y / 2;
                offer(0, xc + y, yc + x);
                offer(1, xc + x, yc + y);
                offer(2, xc - x, yc + y);
                offer(3, xc - y, yc + x);
                offer(4, xc - y, yc - x);
                offer(5, xc - x, yc - y);
                offer(6, xc + x, yc - y);
                offer(7, xc + y, yc - x);
                D += 2 * X + 1;
                ++X;
                if (D > 0)
                {
                    D -= 2 * Y - 1;
                    --Y;
                }
            }
        }
    }
    (void)wrote;
    DirtyRectAddFromRect(&box);
    ElementUpdateFromRect(elementId, &box);
}
