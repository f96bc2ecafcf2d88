/* Anti-aliased lines, closed outlines and filled polygons in 16.16 fixed point. A line
 * is a band two pixels wide across its major axis, each pixel mixed by its overlap; a
 * polygon's edge walks record the leftmost and rightmost column of every row, and each
 * row is then filled as one span. */
#include <array>
#include "antialias.h"
#include "dirtyrect.h"
#include "elements.h"
#include "fixed_math.h"
#include "gfx_internal.h"

namespace
{
constexpr S32 kEdgeRows = 2 * MAX_SCREEN_HEIGHT;
constexpr S16 kNoLeft = 10000;
constexpr S16 kNoRight = -1;

struct EdgeRow
{
    S16 left;
    S16 right;
};
std::array<EdgeRow, kEdgeRows> edgearray;

/* Channels of the colour being drawn: blue, green, red. */
U16 d1 = 0;
U16 d2 = 0;
U16 d3 = 0;

void set_colour(U16 colour)
{
    d1 = colour & 0x1Fu;
    d2 = (colour >> 5) & 0x3Fu;
    d3 = (colour >> 11) & 0x1Fu;
}

/* c - floor(w * (c - d) / 65536) per channel: weight 0 is the colour, 65536 the
 * destination. */
inline S32 mix_channel(S32 c, S32 d, S64 w)
{
    return c - static_cast<S32>((w * (static_cast<S64>(c - d) << 16)) >> 32);
}

inline U16 mix(U16 dest, S64 w)
{
    const S32 b = mix_channel(d1, dest & 0x1F, w);
    const S32 g = mix_channel(d2, (dest >> 5) & 0x3F, w);
    const S32 r = mix_channel(d3, (dest >> 11) & 0x1F, w);
    return static_cast<U16>(((r & 0x1F) << 11) | ((g & 0x3F) << 5) | (b & 0x1F));
}

inline U16 half_mix(U16 dest)
{
    const S32 b = d1 - ((d1 - (dest & 0x1F)) >> 1);
    const S32 g = d2 - ((d2 - ((dest >> 5) & 0x3F)) >> 1);
    const S32 r = d3 - ((d3 - ((dest >> 11) & 0x1F)) >> 1);
    return static_cast<U16>(((r & 0x1F) << 11) | ((g & 0x3F) << 5) | (b & 0x1F));
}

inline bool in_layer(S64 x, S64 y)
{
    return x >= 0 && x < gfx::width() && y >= 0 && y < gfx::layer_rows();
}

/* Destination of lines and outlines: the colour-key rule in the front layer. */
inline U16 line_dest(LAYER_T layer, S32 i)
{
    if (layer == LAYER1) return Layer1Buffer[i];
    const U16 f = Layer2Buffer[i];
    return (f == 0xFFFFu) ? Layer1Buffer[i] : f;
}

enum class Dest
{
    KeyRule, /* lines and outlines */
    Back     /* polygon fills and their edges */
};

/* Mixes the colour into pixel (x, y) at destination weight w; skipped outside. */
inline void plot(S64 x, S64 y, S64 w, LAYER_T layer, Dest dest)
{
    if (!in_layer(x, y)) return;
    const S32 i = static_cast<S32>(y) * gfx::width() + static_cast<S32>(x);
    const U16 d = (dest == Dest::Back) ? Layer1Buffer[i] : line_dest(layer, i);
    gfx::layer_buffer(layer)[i] = mix(d, w);
}

/* Coordinates of a vertex in 16.16, truncated toward zero; pulled into a range whose
 * walks stay bounded and whose conversion is defined. */
inline fixed vertex_fx(float v)
{
    if (!(v == v)) return 0;
    v = std::clamp(v, -30000.0f, 30000.0f);
    return ftofx(v);
}

struct Walk
{
    bool steep;
    S64 majorFrom;
    S64 majorTo;
    S64 minor;
    S64 gradient;
};

Walk setup_walk(fixed x1, fixed y1, fixed x2, fixed y2)
{
    const S64 dx = static_cast<S64>(x2) - x1;
    const S64 dy = static_cast<S64>(y2) - y1;
    const bool steep = std::llabs(dx) < std::llabs(dy);
    S64 ma = steep ? y1 : x1, na = steep ? x1 : y1;
    S64 mb = steep ? y2 : x2, nb = steep ? x2 : y2;
    if (mb < ma)
    {
        std::swap(ma, mb);
        std::swap(na, nb);
    }
    const S64 majorDelta = mb - ma;
    const S64 gradient = (majorDelta == 0) ? 0 : static_cast<fixed>(((nb - na) * 65536) / majorDelta);
    return {steep, ma >> 16, mb >> 16, na, gradient};
}

/* One smoothed segment of an outline. */
void alineF(fixed x1, fixed y1, fixed x2, fixed y2, U16 colour, LAYER_T layer)
{
    set_colour(colour);
    Walk wk = setup_walk(x1, y1, x2, y2);
    for (S64 m = wk.majorFrom; m <= wk.majorTo; ++m, wk.minor += wk.gradient)
    {
        const S64 n = wk.minor >> 16;
        const S64 f = wk.minor & 0xFFFF;
        const S64 weights[3] = {f, 0, 65536 - f};
        for (int k = 0; k < 3; ++k)
        {
            if (wk.steep)
                plot(n - 1 + k, m, weights[k], layer, Dest::KeyRule);
            else
                plot(m, n - 1 + k, weights[k], layer, Dest::KeyRule);
        }
    }
}

void record_edge(S64 row, S64 column)
{
    EdgeRow& e = edgearray[static_cast<size_t>(row)];
    const S16 c = static_cast<S16>(column);
    if (c < e.left) e.left = c;
    if (c > e.right) e.right = c;
}

/* One polygon edge: its outer fringe (mixed into the back layer's pixel) and the
 * columns it meets on each row. */
void alineFy(fixed x1, fixed y1, fixed x2, fixed y2, U16 colour, LAYER_T layer)
{
    set_colour(colour);
    const S64 rows = gfx::layer_rows();
    Walk wk = setup_walk(x1, y1, x2, y2);
    for (S64 m = wk.majorFrom; m <= wk.majorTo; ++m, wk.minor += wk.gradient)
    {
        const S64 n = wk.minor >> 16;
        const S64 f = wk.minor & 0xFFFF;
        if (wk.steep)
        {
            if (m < 0 || m >= rows) continue;
            record_edge(m, n);
            plot(n - 1, m, f, layer, Dest::Back);
            plot(n + 1, m, 65536 - f, layer, Dest::Back);
        }
        else
        {
            if (n < 0 || n >= rows) continue;
            record_edge(n, m);
            plot(m, n - 1, f, layer, Dest::Back);
            plot(m, n + 1, 65536 - f, layer, Dest::Back);
        }
    }
}

/* The reported box of a vertex list, (left - 2, top - 2, right + 4, bottom + 4). */
GFX_RECT_T report_vertex_box(U32 elementId, S32 count, const VERTEX_T* v, GFX_RECT_T* pInner)
{
    S32 left = 10000, right = -10000, top = 10000, bottom = -10000;
    for (S32 i = 0; i < count; ++i)
    {
        const S32 x = gfx::float_to_s32(v[i].x);
        const S32 y = gfx::float_to_s32(v[i].y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    left = std::min(std::max(left, 0), w - 1);
    right = std::min(std::max(right, 0), w - 1);
    top = std::min(std::max(top, 0), rows - 1);
    bottom = std::min(std::max(bottom, 0), rows - 1);
    DirtyRectAdd(left - 2, top - 2, right + 4, bottom + 4);
    ElementUpdate(elementId, left - 2, top - 2, right + 4, bottom + 4);
    if (pInner != nullptr) *pInner = {left, top, right, bottom};
    return {left - 2, top - 2, right + 4, bottom + 4};
}
} // namespace

void LineAAEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, U16 rgbColour, U32 opacity, LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const bool steep = std::llabs(static_cast<S64>(y2) - y1) > std::llabs(static_cast<S64>(x2) - x1);
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    x1 = gfx::clamp(x1, 0, w - 1);
    x2 = gfx::clamp(x2, 0, w - 1);
    y1 = gfx::clamp(y1, 0, rows - 1);
    y2 = gfx::clamp(y2, 0, rows - 1);
    const S32 l = std::min(x1, x2) - 1, t = std::min(y1, y2) - 1;
    const S32 r = std::max(x1, x2) + 2, b = std::max(y1, y2) + 2;
    DirtyRectAdd(l, t, r, b);
    ElementUpdate(elementId, l, t, r, b);
    if (opacity == 0) return;

    set_colour(rgbColour);
    S64 mA = steep ? y1 : x1, nA = steep ? x1 : y1;
    S64 mB = steep ? y2 : x2, nB = steep ? x2 : y2;
    if (mB < mA)
    {
        std::swap(mA, mB);
        std::swap(nA, nB);
    }
    const S64 majorDelta = mB - mA;
    const S64 gradient = (majorDelta == 0) ? 0 : ((nB - nA) * 65536) / majorDelta;

    /* Pixel at (major m, minor n) in layer coordinates. */
    auto at = [&](S64 m, S64 n, auto&& op)
    {
        const S64 x = steep ? n : m;
        const S64 y = steep ? m : n;
        if (!in_layer(x, y)) return;
        const S32 i = static_cast<S32>(y) * w + static_cast<S32>(x);
        gfx::layer_buffer(layer)[i] = op(line_dest(layer, i));
    };
    auto halfOp = [](U16 d) { return half_mix(d); };
    auto keepOp = [](U16 d) { return d; };
    auto colourOp = [](U16 d) { return mix(d, 0); };

    at(mA, nA, halfOp);
    at(mA, nA + 1, keepOp);
    S64 minor = (nA << 16) + gradient;
    for (S64 m = mA + 1; m < mB; ++m, minor += gradient)
    {
        const S64 n = minor >> 16;
        const S64 f = minor & 0xFFFF;
        at(m, n - 1, [f](U16 d) { return mix(d, f); });
        at(m, n, colourOp);
        at(m, n + 1, [f](U16 d) { return mix(d, 65536 - f); });
    }
    at(mB, nB - 1, halfOp);
    at(mB, nB, colourOp);
    at(mB, nB + 1, keepOp);
}

void PolyStrokeAAEle(U32 elementId, S32 vertexCount, const VERTEX_T* pVertexArray, U16 rgbColour, U32 opacity,
                     LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 count = (pVertexArray == nullptr) ? 0 : vertexCount;
    report_vertex_box(elementId, count, pVertexArray, nullptr);
    /* No vertex, no closing edge: nothing is read before the list. */
    if (opacity == 0 || count <= 0) return;
    for (S32 i = 0; i < count; ++i)
    {
        const VERTEX_T& p = pVertexArray[i];
        const VERTEX_T& q = pVertexArray[(i + 1 < count) ? i + 1 : 0];
        alineF(vertex_fx(p.x), vertex_fx(p.y), vertex_fx(q.x), vertex_fx(q.y), rgbColour, layer);
    }
}

void PolyFillAAEle(U32 elementId, S32 vertexCount, const VERTEX_T* pVertexArray, U16 rgbColour, U32 opacity,
                   LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 count = (pVertexArray == nullptr) ? 0 : vertexCount;
    GFX_RECT_T box;
    report_vertex_box(elementId, count, pVertexArray, &box);
    if (opacity == 0 || count <= 0) return;

    for (S32 y = box.Top; y <= box.Bottom; ++y)
        edgearray[static_cast<size_t>(y)] = {kNoLeft, kNoRight};
    for (S32 i = 0; i < count; ++i)
    {
        const VERTEX_T& p = pVertexArray[i];
        const VERTEX_T& q = pVertexArray[(i + 1 < count) ? i + 1 : 0];
        alineFy(vertex_fx(p.x), vertex_fx(p.y), vertex_fx(q.x), vertex_fx(q.y), rgbColour, layer);
    }

    const S32 w = gfx::width();
    const bool opaque = opacity >= 100;
    const S64 k = static_cast<S64>(static_cast<double>(static_cast<float>(opacity)) / 100.0 * 65536.0);
    set_colour(rgbColour);
    U16* dst = gfx::layer_buffer(layer);
    for (S32 y = box.Top; y <= box.Bottom; ++y)
    {
        const EdgeRow e = edgearray[static_cast<size_t>(y)];
        if (e.left == kNoLeft && e.right == kNoRight) continue;
        /* A span wholly beside the layer fills nothing; pulling both of its ends onto
         * the edge would paint a column the polygon never reaches. */
        if (e.right < 0 || e.left > w - 1) continue;
        const S32 l = std::max<S32>(e.left, 0);
        const S32 r = std::min<S32>(e.right, w - 1);
        if (l > r) continue;
        const S32 base = y * w;
        if (opaque)
        {
            gfx::fill_span(&dst[base + l], r - l + 1, rgbColour);
            continue;
        }
        for (S32 x = l; x <= r; ++x)
            dst[base + x] = mix(Layer1Buffer[base + x], 65536 - k);
    }
}
