/* Image blits: placement and cutting at each edge, the pixel rule of opacity and alpha
 * control, source rectangles, and rotation at right angles and an odd angle. */
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include "gfx_fixture.h"
#include "lcd_graphics.h"

namespace
{
constexpr U32 kId = 91;

bool same(const GFX_RECT_T& a, const GFX_RECT_T& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

/* An image whose every pixel tells its own position (never 0xFFFF unless asked). */
struct Image
{
    // Owns the header and the pixels in one block. bmp points into it, so it is valid only as long
    // as this Image lives.
    std::unique_ptr<U8[]> storage;
    BITMAPA* bmp;
    Image(U32 w, U32 h, U8 layer = 0)
    {
        storage.reset(new U8[sizeof(BITMAPA) + w * h * sizeof(U16) + 8]());
        bmp = reinterpret_cast<BITMAPA*>(storage.get());
        bmp->nb_layer = layer;
        bmp->x = w;
        bmp->y = h;
        for (U32 j = 0; j < h; ++j)
            for (U32 i = 0; i < w; ++i)
                bmp->data[j * w + i] = pixel(i, j);
    }
    // Bits 8 to 13 hold the row and bits 0 to 7 the column, so positions are unique up to 256
    // columns by 64 rows. pixel(10, 5) is 0x450A. Bit 14 keeps every value away from 0, which
    // changed_box takes as untouched.
    static U16 pixel(U32 i, U32 j) { return static_cast<U16>(0x4000 | ((j & 0x3F) << 8) | (i & 0xFF)); }
};

/* Layer columns and rows that changed from 0. */
GFX_RECT_T changed_box(const U16* layer, S32* count)
{
    // Starts inside out so that the first changed pixel sets all four edges. With no change it
    // stays inside out, so callers look at the count first.
    GFX_RECT_T b = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    *count = 0;
    // A layer is two screens high, hence 2 * H() rows.
    for (S32 y = 0; y < 2 * H(); ++y)
        for (S32 x = 0; x < W(); ++x)
            if (layer[y * W() + x] != 0)
            {
                ++*count;
                b = {std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x), std::max(b.Bottom, y)};
            }
    return b;
}
} // namespace

TEST(Images, NullAndLayeredImagesAreIgnored)
{
    gfx_reset(kProduct800);
    Image layered(4, 4, 1);
    outimageExEle(kId, 0, 0, nullptr, 100, ALPHA_OVERWRITE, LAYER1);
    outimageExEle(kId, 0, 0, layered.bmp, 100, ALPHA_OVERWRITE, LAYER1);
    const S32 pivot[2] = {0, 0};
    outimagerotateExEle(kId, pivot, layered.bmp, 0, pivot, nullptr, ALPHA_OVERWRITE, LAYER1);
    S32 n = 0;
    changed_box(back(), &n);
    EXPECT_EQ(n, 0);
    GFX_RECT_T r{};
    // An ignored image must not leave an element record either, or a later erase would fill a box
    // where nothing was drawn.
    EXPECT_FALSE(reported_box(kId, &r));
}

TEST(Images, CutAtEachEdge)
{
    struct Case
    {
        const char* name;
        S32 dx, dy;
        // Tells a cut from a shift: at dx -10 the image must start with its column 10 at layer
        // column 0, not with its column 0.
        S32 srcCol0, srcRow0; /* image pixel shown at the box's top-left */
        GFX_RECT_T box;       /* drawn */
    };
    // W() and H() are read while the table is built, so the product has to be set first.
    gfx_reset(kProduct800);
    const S32 w = W(), rows = 2 * H();
    // The image is 64 by 48. At dx -10, columns 10 to 63 land on 0 to 53; at dx w - 20, only 20
    // columns fit. The two far cases pin an edge rule: an image wholly left of or above the layer
    // still leaves its last column (63) or last row (47) on the layer's edge.
    const Case cases[] = {
        {"left", -10, 5, 10, 0, {0, 5, 53, 52}},
        {"right", w - 20, 5, 0, 0, {w - 20, 5, w - 1, 52}},
        {"far left", -100, 5, 63, 0, {0, 5, 0, 52}},
        {"top", 7, -20, 0, 20, {7, 0, 70, 27}},
        {"bottom", 7, rows - 8, 0, 0, {7, rows - 8, 70, rows - 1}},
        {"far above", 7, -1000, 0, 47, {7, 0, 70, 0}},
    };
    Image img(64, 48);
    for (const Case& k : cases)
    {
        gfx_reset(kProduct800);
        outimageExEle(kId, k.dx, k.dy, img.bmp, 100, ALPHA_OVERWRITE, LAYER1);
        S32 n = 0;
        const GFX_RECT_T b = changed_box(back(), &n);
        ASSERT_TRUE(same(b, k.box)) << k.name << " " << b.Left << "," << b.Top << "," << b.Right << ","
                                    << b.Bottom;
        // The count must equal the area of the box, so the box has no holes. For "left" that is 54
        // * 48 = 2592 pixels.
        EXPECT_EQ(n, (k.box.Right - k.box.Left + 1) * (k.box.Bottom - k.box.Top + 1)) << k.name;
        for (S32 y = b.Top; y <= b.Bottom; ++y)
            for (S32 x = b.Left; x <= b.Right; ++x)
                ASSERT_EQ(back()[y * w + x], Image::pixel(static_cast<U32>(k.srcCol0 + x - b.Left),
                                                          static_cast<U32>(k.srcRow0 + y - b.Top)))
                    << k.name;
        GFX_RECT_T r{};
        ASSERT_TRUE(reported_box(kId, &r)) << k.name;
        // The element record holds the cut box, not the one asked for.
        EXPECT_TRUE(same(r, k.box)) << k.name;
    }
}

// The right and bottom edges behave unlike the left and top: an image that starts at or past them
// leaves no row or column behind.
TEST(Images, BeyondRightOrBottomDrawsNothingButReports)
{
    Image img(64, 48);
    for (auto [dx, dy] : {std::pair{800, 0}, std::pair{0, 960}})
    {
        gfx_reset(kProduct800);
        outimageExEle(kId, dx, dy, img.bmp, 100, ALPHA_OVERWRITE, LAYER1);
        S32 n = 0;
        changed_box(back(), &n);
        EXPECT_EQ(n, 0);
        // The box just recorded becomes readable through ElementGetPrevRect only after the flip.
        ElementFlip();
        GFX_RECT_T r{};
        /* the box is empty: at dx = W its left edge is W */
        if (dx == 800)
            EXPECT_FALSE(ElementGetPrevRect(kId, &r));
        else
        {
            ASSERT_TRUE(ElementGetPrevRect(kId, &r));
            // Here the record exists, and its emptiness shows only as Bottom above Top, so a
            // reader of the box has to allow for inverted edges.
            EXPECT_LT(r.Bottom, r.Top);
        }
    }
    gfx_reset(kProduct800);
    // Opacity 0 draws nothing, yet the full box is recorded: 5 + 63 = 68 and 5 + 47 = 52.
    outimageExEle(kId, 5, 5, img.bmp, 0, ALPHA_OVERWRITE, LAYER1);
    S32 n = 0;
    changed_box(back(), &n);
    EXPECT_EQ(n, 0);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {5, 5, 68, 52}));
}

/* The pixel rule for an image pixel of 0xFFFF and another one, by opacity, alpha
 * control and layer; the front layer's pixel is transparent over a known back pixel. */
TEST(Images, PixelRuleTable)
{
    struct Case
    {
        U32 opacity;
        ALPHACONTROL_T control;
        LAYER_T layer;
    };
    const U16 other = 0x39E7, backPx = 0x8410, frontPx = 0x0841;
    const Case cases[] = {
        {100, ALPHA_INVARIANT, LAYER1},
        {100, ALPHA_INVARIANT, LAYER2},
        {100, ALPHA_OVERWRITE, LAYER1},
        {100, ALPHA_OVERWRITE, LAYER2},
        {50, ALPHA_INVARIANT, LAYER1},
        {50, ALPHA_INVARIANT, LAYER2},
        {50, ALPHA_OVERWRITE, LAYER1},
        {50, ALPHA_OVERWRITE, LAYER2},
        {1, static_cast<ALPHACONTROL_T>(5), LAYER2},
        {99, ALPHA_OVERWRITE, LAYER1},
    };
    Image img(4, 1);
    // With the front layer set up below, the four pixels cover each pairing: key or plain source,
    // over a transparent or an opaque front pixel.
    img.bmp->data[0] = 0xFFFF;
    img.bmp->data[1] = other;
    img.bmp->data[2] = 0xFFFF;
    img.bmp->data[3] = other;
    for (const Case& k : cases)
    {
        gfx_reset(kProduct800);
        // The back pixels matter for LAYER2 too, since a blend over a transparent front pixel
        // takes its colour from the back layer.
        back()[0] = back()[1] = back()[2] = back()[3] = backPx;
        /* front: transparent under pixels 0 and 1, opaque under 2 and 3 */
        front()[0] = front()[1] = 0xFFFF;
        front()[2] = front()[3] = frontPx;
        outimageExEle(kId, 0, 0, img.bmp, k.opacity, k.control, k.layer);
        const bool invariant = k.control == ALPHA_INVARIANT;
        const U32 a = ref_alpha(k.opacity);
        const U16* dst = k.layer == LAYER1 ? back() : front();
        for (int i = 0; i < 4; ++i)
        {
            // "before" is the value stored in the target layer, which a skipped pixel must keep.
            // "seen" is the colour visible at that spot, which a blend starts from. For front
            // pixel 0 they differ: 0xFFFF is stored, 0x8410 is seen.
            const U16 before = k.layer == LAYER1 ? backPx : (i < 2 ? 0xFFFF : frontPx);
            const U16 seen = k.layer == LAYER1 ? backPx : (i < 2 ? backPx : frontPx);
            const U16 src = img.bmp->data[i];
            U16 want;
            // The order of the branches is the rule. A key pixel under ALPHA_INVARIANT is skipped
            // at any opacity; full opacity then copies the source as it is, even 0xFFFF; below
            // 100, a key pixel stays the key on the front layer but blends as a plain colour on
            // LAYER1.
            if (src == 0xFFFF && invariant)
                want = before;
            else if (k.opacity >= 100)
                want = src;
            else if (src == 0xFFFF && k.layer != LAYER1)
                want = 0xFFFF;
            else
                want = ref_blend(seen, src, a);
            EXPECT_EQ(dst[i], want) << "opacity " << k.opacity << " control " << k.control << " layer "
                                    << k.layer << " pixel " << i;
        }
    }
}

TEST(Images, SourceAreaEdgesAreClampedNotOrdered)
{
    Image img(64, 48);
    gfx_reset(kProduct800);
    /* right below left at dx > 0: nothing drawn, empty box reported */
    outimageareaEle(kId, 10, 10, img.bmp, 20, 0, 5, 3, 100, ALPHA_OVERWRITE, LAYER1);
    S32 n = 0;
    changed_box(back(), &n);
    EXPECT_EQ(n, 0);
    /* at dx 0 the clamp keeps one column: the source left column at column 0 */
    gfx_reset(kProduct800);
    outimageareaEle(kId, 0, 10, img.bmp, 20, 0, 5, 3, 100, ALPHA_OVERWRITE, LAYER1);
    GFX_RECT_T b = changed_box(back(), &n);
    // Source rows 0 to 3 land on layer rows 10 to 13, and the single column kept is column 0.
    EXPECT_TRUE(same(b, {0, 10, 0, 13}));
    EXPECT_EQ(back()[10 * W()], Image::pixel(20, 0));
    /* edges beyond the image are pulled onto its last column and row */
    gfx_reset(kProduct800);
    outimageareaEle(kId, 100, 100, img.bmp, 60, 40, 1000, 1000, 100, ALPHA_OVERWRITE, LAYER1);
    b = changed_box(back(), &n);
    // The right edge 1000 becomes 63 and the bottom edge becomes 47, which leaves 4 columns (60 to
    // 63) and 8 rows (40 to 47).
    EXPECT_TRUE(same(b, {100, 100, 103, 107}));
    EXPECT_EQ(back()[107 * W() + 103], Image::pixel(63, 47));
}

namespace
{
/* Rotation reference: the inverse map of each destination pixel, formed directly with
 * rounded cosine and sine (no stepping). */
void ref_rotate(std::vector<U16>& layer, const BITMAPA* bmp, S32 px, S32 py, S32 angle, S32 qx, S32 qy)
{
    // The remainder is taken twice because % keeps the sign in C++: -10 becomes 350. The product
    // is formed in float before it is widened; another precision can change the rounded c or s and
    // with them single pixels.
    const double t = static_cast<double>(static_cast<float>(((angle % 360) + 360) % 360) * 0.0174532925f);
    // Cosine and sine are scaled by 65536. The rounding makes right angles exact: at 90 degrees c
    // is 0 and s is 65536.
    const S64 c = std::llround(std::cos(t) * 65536.0), s = std::llround(std::sin(t) * 65536.0);
    /* the drawn box: the four corner pixels mapped forward */
    S64 x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (auto [i, j] :
         {std::pair<S64, S64>{0, 0}, {bmp->x - 1, 0}, {bmp->x - 1, bmp->y - 1}, {0, bmp->y - 1}})
    {
        // Forward map: the offset from the pivot is turned, then moved to the destination. At 90
        // degrees it gives X = qx - (j - py) and Y = qy + (i - px), a clockwise turn on a screen
        // whose rows run downwards. The shift by 16 rounds down, for negative values too.
        const S64 X = (S64(qx) << 16) + c * (i - px) - s * (j - py);
        const S64 Y = (S64(qy) << 16) + c * (j - py) + s * (i - px);
        x0 = std::min(x0, X >> 16);
        x1 = std::max(x1, X >> 16);
        y0 = std::min(y0, Y >> 16);
        y1 = std::max(y1, Y >> 16);
    }
    for (S32 Y = 0; Y < 2 * H(); ++Y)
        for (S32 X = 0; X < W(); ++X)
        {
            // The inverse map alone could also hit the image from pixels just outside the corner
            // box, so the box limits the drawing as well.
            if (X < x0 || X > x1 || Y < y0 || Y > y1) continue;
            // The inverse turn has the signs of s swapped. Walking over destination pixels and
            // looking up the source leaves no gaps, which a forward walk would do at odd angles.
            const S64 sx = (S64(px) << 16) + c * (X - qx) + s * (Y - qy);
            const S64 sy = (S64(py) << 16) - s * (X - qx) + c * (Y - qy);
            const S64 i = sx >> 16, j = sy >> 16;
            if (i < 0 || j < 0 || i >= S64(bmp->x) || j >= S64(bmp->y)) continue;
            // Copies 0xFFFF like any other pixel, so this reference stands for ALPHA_OVERWRITE
            // only.
            layer[static_cast<size_t>(Y * W() + X)] = bmp->data[j * bmp->x + i];
        }
}
} // namespace

TEST(Rotation, RightAnglesAreExact)
{
    Image img(30, 20);
    const S32 pivot[2] = {0, 0};
    const S32 dest[2] = {100, 100};
    struct Case
    {
        S32 angle;
        /* destination of image pixel (i, j) */
        S32 (*x)(S32 i, S32 j);
        S32 (*y)(S32 i, S32 j);
    };
    const Case cases[] = {
        {0, [](S32 i, S32) { return 100 + i; }, [](S32, S32 j) { return 100 + j; }},
        {360, [](S32 i, S32) { return 100 + i; }, [](S32, S32 j) { return 100 + j; }},
        {-360, [](S32 i, S32) { return 100 + i; }, [](S32, S32 j) { return 100 + j; }},
        {90, [](S32, S32 j) { return 100 - j; }, [](S32 i, S32) { return 100 + i; }},
        {450, [](S32, S32 j) { return 100 - j; }, [](S32 i, S32) { return 100 + i; }},
        {180, [](S32 i, S32) { return 100 - i; }, [](S32, S32 j) { return 100 - j; }},
        {270, [](S32, S32 j) { return 100 + j; }, [](S32 i, S32) { return 100 - i; }},
        {-90, [](S32, S32 j) { return 100 + j; }, [](S32 i, S32) { return 100 - i; }},
    };
    for (const Case& k : cases)
    {
        gfx_reset(kProduct800);
        GFX_RECT_T out{};
        outimagerotateExEle(kId, pivot, img.bmp, k.angle, dest, &out, ALPHA_OVERWRITE, LAYER1);
        S32 n = 0;
        changed_box(back(), &n);
        // 30 * 20 = 600. Together with the check of each pixel's place below, this shows that
        // nothing else was drawn.
        EXPECT_EQ(n, 600) << k.angle;
        for (S32 j = 0; j < 20; ++j)
            for (S32 i = 0; i < 30; ++i)
                ASSERT_EQ(back()[k.y(i, j) * W() + k.x(i, j)],
                          Image::pixel(static_cast<U32>(i), static_cast<U32>(j)))
                    << k.angle << " " << i << "," << j;
        // The reported box must span the four mapped corners. At 90 degrees that is columns 81 to
        // 100 and rows 100 to 129.
        const S32 xs[4] = {k.x(0, 0), k.x(29, 0), k.x(29, 19), k.x(0, 19)};
        const S32 ys[4] = {k.y(0, 0), k.y(29, 0), k.y(29, 19), k.y(0, 19)};
        EXPECT_TRUE(same(out, {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                               *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)}))
            << k.angle;
    }
}

TEST(Rotation, OddAngleMatchesTheInverseMapAndEquivalentAngles)
{
    Image img(40, 25);
    const S32 pivot[2] = {20, 12};
    const S32 dest[2] = {300, 200};
    for (S32 angle : {10, 37, 350})
    {
        gfx_reset(kProduct800);
        outimagerotateExEle(kId, pivot, img.bmp, angle, dest, nullptr, ALPHA_OVERWRITE, LAYER1);
        std::vector<U16> want(static_cast<size_t>(W() * 2 * H()), 0);
        ref_rotate(want, img.bmp, pivot[0], pivot[1], angle, dest[0], dest[1]);
        // Compares the whole layer, so a stray pixel outside the image fails as well as a wrong
        // one inside.
        ASSERT_TRUE(std::equal(want.begin(), want.end(), back())) << angle;
    }
    /* 370 is 10, -10 is 350 */
    for (auto [a, b] : {std::pair{370, 10}, std::pair{-10, 350}})
    {
        gfx_reset(kProduct800);
        outimagerotateExEle(kId, pivot, img.bmp, a, dest, nullptr, ALPHA_OVERWRITE, LAYER1);
        // A copy is needed because the next reset clears the back layer.
        std::vector<U16> first(back(), back() + W() * 2 * H());
        gfx_reset(kProduct800);
        outimagerotateExEle(kId, pivot, img.bmp, b, dest, nullptr, ALPHA_OVERWRITE, LAYER1);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), back())) << a;
    }
}

TEST(Rotation, CutToTheLayerAndKeyedPixelsUnderInvariant)
{
    Image img(30, 20);
    img.bmp->data[0] = 0xFFFF;
    const S32 pivot[2] = {0, 0};
    gfx_reset(kProduct800);
    // A fill that is neither the key nor an image pixel, so a skipped pixel can be told from a
    // drawn one.
    std::fill_n(front(), W() * 2 * H(), 0x0001);
    const S32 corner[2] = {-10, -5};
    GFX_RECT_T out{};
    outimagerotateExEle(kId, pivot, img.bmp, 0, corner, &out, ALPHA_INVARIANT, LAYER2);
    // Image columns 10 to 29 and rows 5 to 19 remain. The key pixel at (0, 0) is cut off here and
    // plays its part only in the last call.
    EXPECT_TRUE(same(out, {0, 0, 19, 14}));
    EXPECT_EQ(front()[0], Image::pixel(10, 5));
    /* wholly outside: an empty box */
    const S32 far[2] = {-500, -500};
    outimagerotateExEle(kId, pivot, img.bmp, 0, far, &out, ALPHA_INVARIANT, LAYER2);
    // Unlike the plain blit, a rotated image beyond the left or top edge leaves no column or row
    // behind.
    EXPECT_LT(out.Right, out.Left);
    /* the key pixel under ALPHA_INVARIANT leaves the destination */
    const S32 at[2] = {200, 200};
    outimagerotateExEle(kId, pivot, img.bmp, 0, at, nullptr, ALPHA_INVARIANT, LAYER2);
    EXPECT_EQ(front()[200 * W() + 200], 0x0001);
    EXPECT_EQ(front()[200 * W() + 201], Image::pixel(1, 0));
}

TEST(Rotation, AbsurdPivotAndDestinationStayDefined)
{
    Image img(8, 8);
    gfx_reset(kProduct320);
    // The distance from pivot to destination needs more than 32 bits. At angle 0, image pixel (i,
    // j) belongs at column 4294967295 + i and row j - 4294967295. Cut to 32 bits these would
    // become i - 1 and j + 1, which puts the image on the visible layer.
    const S32 pivot[2] = {INT32_MIN, INT32_MAX};
    const S32 dest[2] = {INT32_MAX, INT32_MIN};
    GFX_RECT_T out{};
    // There is no reset between the angles, so the single count below covers all four.
    for (S32 angle : {0, 45, 90, 200})
        outimagerotateExEle(kId, pivot, img.bmp, angle, dest, &out, ALPHA_OVERWRITE, LAYER1);
    S32 n = 0;
    changed_box(back(), &n);
    EXPECT_EQ(n, 0);
}
