/* The merge of a dirty list against the merge as defined: the same rectangles in the
 * same order for hand-made lists, shaped random lists and the Home screen's real lists,
 * entries returned to the pool, and frames composed from merged lists pixel by pixel,
 * with and without the debug outlines. */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <span>
#include <vector>
#include "gfx_fixture.h"
#include "lcd_graphics.h"
#include "testplatform.h"

namespace
{
#include "home_dirty_lists.inc"

/* Puts the rectangles on the lists so that the current list reads them in this order:
 * the head is the newest, so the last of them goes first. */
void load_list(std::span<const GFX_RECT_T> newestFirst)
{
    for (size_t i = newestFirst.size(); i-- > 0;)
        DirtyRectAddFromRect(&newestFirst[i]);
}

bool inside(const GFX_RECT_T& in, const GFX_RECT_T& out)
{
    return out.Left <= in.Left && in.Right <= out.Right && out.Top <= in.Top && in.Bottom <= out.Bottom;
}

/* What a merged list must be whatever the order of merging: on the screen, no two
 * entries sharing a pixel, every added rectangle inside one entry, and every entry the
 * bounding box of the added rectangles inside it (nothing composed beyond that). */
void expect_merged(const std::vector<GFX_RECT_T>& added, const std::vector<GFX_RECT_T>& merged,
                   const char* what)
{
    for (size_t i = 0; i < merged.size(); ++i)
    {
        const GFX_RECT_T& m = merged[i];
        EXPECT_TRUE(m.Left >= 0 && m.Top >= 0 && m.Right < W() && m.Bottom < H() && m.Left <= m.Right &&
                    m.Top <= m.Bottom)
            << what << " entry " << i;
        for (size_t j = i + 1; j < merged.size(); ++j)
            EXPECT_FALSE(GfxRectDoesIntersect(&m, &merged[j])) << what << " entries " << i << ", " << j;
        GFX_RECT_T box = {W(), H(), -1, -1};
        for (const GFX_RECT_T& a : added)
            if (inside(a, m)) GfxRectUnion(&box, &a);
        EXPECT_TRUE(same_rect(box, m)) << what << " entry " << i << " is not the box of its rectangles";
    }
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(std::count_if(merged.begin(), merged.end(),
                                [&](const GFX_RECT_T& m) { return inside(added[i], m); }),
                  1)
            << what << " added " << i;
}

/* Loads the list, merges it and compares with the merge as defined, entry by entry. */
void expect_defined_merge(std::span<const GFX_RECT_T> newestFirst, const char* what)
{
    load_list(newestFirst);
    const std::vector<GFX_RECT_T> before = dirty_list();
    DirtyRectFixup();
    const std::vector<GFX_RECT_T> got = dirty_list();
    const std::vector<GFX_RECT_T> want = ref_dirty_fixup(before);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(same_rect(got[i], want[i]))
            << what << " entry " << i << ": " << got[i].Left << "," << got[i].Top << "," << got[i].Right
            << "," << got[i].Bottom << " instead of " << want[i].Left << "," << want[i].Top << ","
            << want[i].Right << "," << want[i].Bottom;
    expect_merged(before, got, what);
    for (int i = 0; i < 3; ++i)
        DirtyRectFlip();
}

/* Every pool entry is free again: exactly a third of the pool fits on the three lists,
 * one rectangle more makes the current list give up. */
void expect_whole_pool_free()
{
    for (S32 i = 0; i < DIRTYRECT_POOL_SIZE / 3; ++i)
        DirtyRectAdd(i % W(), i / W(), i % W(), i / W());
    EXPECT_FALSE(DirtyRectIsCurrentOverflowed());
    DirtyRectAdd(1, 1, 1, 1);
    EXPECT_TRUE(DirtyRectIsCurrentOverflowed());
    for (int i = 0; i < 3; ++i)
        DirtyRectFlip();
}

struct HandCase
{
    const char* name;
    std::vector<GFX_RECT_T> newestFirst;
    std::vector<GFX_RECT_T> merged;
};
} // namespace

/* Expected lists worked out by hand from the rule: a merged entry stands where the
 * first (newest) rectangle of its group stood. */
TEST(DirtyRectMerge, HandMadeListsMergeAsDefined)
{
    const std::vector<HandCase> cases = {
        {"bridge", {{0, 0, 9, 9}, {30, 0, 39, 9}, {8, 0, 31, 9}}, {{0, 0, 39, 9}}},
        {"later pair stays apart from the head",
         {{0, 0, 9, 9}, {20, 20, 29, 29}, {25, 0, 40, 22}},
         {{0, 0, 9, 9}, {20, 0, 40, 29}}},
        {"last rectangle joins three",
         {{0, 0, 5, 5}, {20, 0, 25, 5}, {40, 0, 45, 5}, {0, 0, 45, 0}},
         {{0, 0, 45, 5}}},
        {"contained, newest first",
         {{10, 10, 20, 20}, {200, 0, 210, 10}, {0, 0, 99, 99}},
         {{0, 0, 99, 99}, {200, 0, 210, 10}}},
        {"contained, oldest first",
         {{200, 0, 210, 10}, {0, 0, 99, 99}, {10, 10, 20, 20}},
         {{200, 0, 210, 10}, {0, 0, 99, 99}}},
        {"adjacent stay apart",
         {{0, 0, 9, 9}, {10, 0, 19, 9}, {0, 10, 9, 19}},
         {{0, 0, 9, 9}, {10, 0, 19, 9}, {0, 10, 9, 19}}},
        {"corners touch", {{0, 0, 9, 9}, {9, 9, 19, 19}}, {{0, 0, 19, 19}}},
        {"grown box reaches an earlier one",
         {{100, 0, 109, 9}, {0, 0, 9, 9}, {0, 50, 9, 59}, {5, 5, 5, 52}, {0, 55, 100, 56}},
         {{0, 0, 109, 59}}},
        {"equal rectangles", {{3, 4, 5, 6}, {3, 4, 5, 6}, {3, 4, 5, 6}}, {{3, 4, 5, 6}}},
    };
    for (const HandCase& c : cases)
    {
        gfx_reset(kProduct800);
        load_list(c.newestFirst);
        DirtyRectFixup();
        const std::vector<GFX_RECT_T> got = dirty_list();
        ASSERT_EQ(got.size(), c.merged.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same_rect(got[i], c.merged[i])) << c.name << " entry " << i;
        EXPECT_EQ(ref_dirty_fixup(c.newestFirst).size(), c.merged.size()) << c.name;
    }
}

TEST(DirtyRectMerge, HomeScreenListsMergeAsDefined)
{
    gfx_reset(kProduct800);
    expect_defined_merge(kHomeListFirstPass, "first pass");
    expect_defined_merge(kHomeListSecondPass, "second pass");
    expect_defined_merge(kHomeListThirdPass, "third pass");
    expect_defined_merge(kHomeListSteadyA, "steady A");
    expect_defined_merge(kHomeListSteadyB, "steady B");
    expect_whole_pool_free();
}

namespace
{
using Generator = std::function<std::vector<GFX_RECT_T>(Lcg&)>;

S32 below(Lcg& rng, S32 n)
{
    return static_cast<S32>(rng.next() % static_cast<U32>(n));
}

GFX_RECT_T box(Lcg& rng, S32 x0, S32 y0, S32 spreadX, S32 spreadY, S32 maxW, S32 maxH)
{
    const S32 x = x0 + below(rng, spreadX), y = y0 + below(rng, spreadY);
    return {x, y, x + below(rng, maxW), y + below(rng, maxH)};
}

struct Shape
{
    const char* name;
    Generator make;
};

/* Lists shaped like the screens' own: scattered and crowded small boxes, big ones, the
 * same boxes from three passes, boxes inside boxes, staircases that merge from the far
 * end, grids of adjacent cells, boxes past the screen edges, single pixels. */
std::vector<Shape> shapes()
{
    return {
        {"scattered",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> v;
             for (int i = 0; i < 200; ++i)
                 v.push_back(box(r, 0, 0, W(), H(), 20, 20));
             return v;
         }},
        {"crowded",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> v;
             for (int i = 0; i < 300; ++i)
                 v.push_back(box(r, 40, 30, 200, 120, 12, 8));
             return v;
         }},
        {"large",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> v;
             for (int i = 0; i < 40; ++i)
                 v.push_back(box(r, 0, 0, W(), H(), W() / 2, H() / 2));
             return v;
         }},
        {"three passes",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> pass;
             for (int i = 0; i < 100; ++i)
                 pass.push_back(box(r, 0, 0, W() - 60, H() - 40, 60, 40));
             std::vector<GFX_RECT_T> v;
             for (int p = 0; p < 3; ++p)
                 for (const GFX_RECT_T& b : pass)
                 {
                     const S32 d = below(r, 3) - 1; /* a needle moved by a pixel */
                     v.push_back({b.Left + d, b.Top, b.Right + d, b.Bottom});
                 }
             return v;
         }},
        {"nested",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> v;
             for (int i = 0; i < 30; ++i)
             {
                 const GFX_RECT_T outer = box(r, 0, 0, W() - 100, H() - 80, 100, 80);
                 const S32 w = outer.Right - outer.Left + 1, h = outer.Bottom - outer.Top + 1;
                 for (int k = 0; k < 4; ++k)
                 {
                     const S32 x = outer.Left + below(r, w), y = outer.Top + below(r, h);
                     v.push_back(
                         {x, y, x + below(r, outer.Right - x + 1), y + below(r, outer.Bottom - y + 1)});
                 }
                 v.insert(v.begin() + below(r, static_cast<S32>(v.size()) + 1), outer);
             }
             return v;
         }},
        {"staircase",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> v;
             const S32 steps = 20 + below(r, 20);
             for (S32 i = 0; i < steps; ++i)
                 v.push_back({i * 10, i * 10, i * 10 + 10, i * 10 + 10});
             for (size_t i = v.size(); i > 1; --i)
                 std::swap(v[i - 1], v[static_cast<size_t>(below(r, static_cast<S32>(i)))]);
             return v;
         }},
        {"adjacent grid",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> v;
             for (S32 y = 0; y + 10 <= H(); y += 10)
                 for (S32 x = 0; x + 16 <= W(); x += 16)
                     if (below(r, 3) == 0) v.push_back({x, y, x + 15, y + 9});
             std::reverse(v.begin(), v.end());
             return v;
         }},
        {"past the edges",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> v;
             for (int i = 0; i < 80; ++i)
                 v.push_back(box(r, -60, -60, W() + 60, H() + 60, 90, 90));
             return v;
         }},
        {"single pixels",
         [](Lcg& r)
         {
             std::vector<GFX_RECT_T> v;
             for (int i = 0; i < 400; ++i)
             {
                 const S32 x = 100 + below(r, 40), y = 100 + below(r, 30);
                 v.push_back({x, y, x, y});
             }
             return v;
         }},
    };
}
} // namespace

TEST(DirtyRectMerge, ShapedRandomListsMergeAsDefined)
{
    for (U32 product : {kProduct800, kProduct320})
        for (const Shape& s : shapes())
            for (U32 seed = 1; seed <= 8; ++seed)
            {
                gfx_reset(product);
                Lcg rng{seed * 7919u + product};
                const std::vector<GFX_RECT_T> list = s.make(rng);
                expect_defined_merge(list, s.name);
                if (::testing::Test::HasFatalFailure()) return;
            }
    expect_whole_pool_free();
}

/* A Home list composed into a poisoned display buffer: the buffer shows exactly the
 * defined merged rectangles, widened to pixel pairs, and nothing else; with the debug
 * outlines the rest is black and every widened rectangle is outlined in the order of
 * the defined list (a later rectangle's pixels may cover an earlier outline where two
 * widened rectangles share a column). */
TEST(DirtyRectMerge, FrameShowsExactlyTheDefinedMergedArea)
{
    constexpr U16 kSentinel = 0x1234;
    for (bool debug : {false, true})
    {
        gfx_reset(kProduct800);
        fill_patterned_layers(debug ? 31 : 30);
        if (debug)
        {
            LayerMergerEnableDebugOverlays(TRUE);
            DirtyRectDebugEnable(TRUE);
        }
        /* the steady list with a few odd edges added, so that widening matters */
        std::vector<GFX_RECT_T> list(std::begin(kHomeListSteadyA), std::end(kHomeListSteadyA));
        list.insert(list.begin(), {{3, 3, 4, 9}, {5, 3, 8, 9}, {611, 451, 611, 452}, {799, 0, 799, 0}});
        load_list(list);
        const std::vector<GFX_RECT_T> merged = ref_dirty_fixup(dirty_list());

        std::vector<U16> want(static_cast<size_t>(W() * H()), debug ? 0 : kSentinel);
        for (GFX_RECT_T r : merged)
        {
            r.Left &= ~1;
            r.Right |= 1;
            for (S32 y = r.Top; y <= r.Bottom; ++y)
                for (S32 x = r.Left; x <= r.Right; ++x)
                {
                    const bool edge = x == r.Left || x == r.Right || y == r.Top || y == r.Bottom;
                    want[static_cast<size_t>(y * W() + x)] =
                        debug && edge ? RED : ref_display_pixel(x, y, 0, false);
                }
        }
        U16* buf = tp_display_buffer(tp_current_buffer());
        std::fill_n(buf, W() * H(), kSentinel);
        merge_layers();
        int bad = 0;
        for (S32 i = 0; i < W() * H(); ++i)
            if (buf[i] != want[static_cast<size_t>(i)] && ++bad <= 5)
                ADD_FAILURE() << "debug " << debug << " pixel " << i % W() << "," << i / W();
        EXPECT_EQ(bad, 0) << "debug " << debug;
        DirtyRectDebugEnable(FALSE);
        LayerMergerEnableDebugOverlays(FALSE);
    }
}
