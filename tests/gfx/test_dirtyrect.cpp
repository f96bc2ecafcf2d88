/* Dirty rectangles: clamping, the three lists, merging, tracking off, pool limits. */
#include <gtest/gtest.h>
#include <vector>
#include "gfx_fixture.h"
#include "lcd_graphics.h"

namespace
{
/* Entries of each of the three lists, read by flipping through them. */
std::array<std::vector<GFX_RECT_T>, 3> all_lists()
{
    std::array<std::vector<GFX_RECT_T>, 3> out;
    for (int i = 0; i < 3; ++i)
    {
        out[static_cast<size_t>(i)] = dirty_list();
        DirtyRectFlip();
    }
    return out;
}
} // namespace

TEST(DirtyRect, AddClampsToTheVisibleScreenOnAllThreeLists)
{
    gfx_reset(kProduct800);
    DirtyRectAdd(-5, -5, 10, 10);
    DirtyRectAdd(0, H(), W() - 1, 2 * H() - 1); /* key bar rows: nothing */
    DirtyRectAdd(700, 400, 5000, 5000);
    const GFX_RECT_T r = {900, 0, 1000, 5}; /* wholly right of the screen */
    DirtyRectAddFromRect(&r);
    for (const auto& list : all_lists())
    {
        ASSERT_EQ(list.size(), 2u);
        EXPECT_TRUE(same_rect(list[0], {700, 400, W() - 1, H() - 1}));
        EXPECT_TRUE(same_rect(list[1], {0, 0, 10, 10}));
    }
}

TEST(DirtyRect, FixupMergesTouchingButNotAdjacentRectangles)
{
    gfx_reset(kProduct800);
    DirtyRectAdd(0, 0, 10, 10);
    DirtyRectAdd(10, 10, 20, 20);
    DirtyRectFixup();
    auto list = dirty_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(same_rect(list[0], {0, 0, 20, 20}));
    for (int i = 0; i < 3; ++i)
        DirtyRectFlip();

    DirtyRectAdd(0, 0, 10, 10);
    DirtyRectAdd(11, 0, 20, 10);
    DirtyRectFixup();
    EXPECT_EQ(dirty_list().size(), 2u);
}

TEST(DirtyRect, FixupLeavesNoTwoIntersectingEntries)
{
    gfx_reset(kProduct800);
    Lcg rng{5};
    std::vector<GFX_RECT_T> added;
    for (int i = 0; i < 200; ++i)
    {
        const S32 x = static_cast<S32>(rng.next() % 780), y = static_cast<S32>(rng.next() % 460);
        const GFX_RECT_T r = {x, y, x + static_cast<S32>(rng.next() % 20),
                              y + static_cast<S32>(rng.next() % 20)};
        added.push_back(r);
        DirtyRectAddFromRect(&r);
    }
    DirtyRectFixup();
    const auto list = dirty_list();
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            EXPECT_FALSE(GfxRectDoesIntersect(&list[i], &list[j]));
    /* every added pixel is still covered */
    for (const GFX_RECT_T& a : added)
    {
        bool covered = false;
        for (const GFX_RECT_T& b : list)
            covered =
                covered || (b.Left <= a.Left && a.Right <= b.Right && b.Top <= a.Top && a.Bottom <= b.Bottom);
        EXPECT_TRUE(covered);
    }
}

TEST(DirtyRect, ThreeFlipsFreeARectangleFromAllLists)
{
    gfx_reset(kProduct800);
    DirtyRectAdd(1, 2, 3, 4);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(dirty_list().size(), 1u) << i;
        DirtyRectFlip();
    }
    EXPECT_TRUE(dirty_list().empty());
    /* all entries are back: the pool takes 6000 rectangles again */
    for (S32 i = 0; i < 6000; ++i)
        DirtyRectAdd(i % 800, 0, i % 800, 0);
    EXPECT_FALSE(DirtyRectIsCurrentOverflowed());
    for (int i = 0; i < 3; ++i)
        DirtyRectFlip();
}

TEST(DirtyRect, TrackingOffFreezesEverything)
{
    gfx_reset(kProduct800);
    DirtyRectAdd(1, 1, 2, 2);
    DirtyRectEnable(FALSE);
    EXPECT_FALSE(DirtyRectIsEnabled());
    EXPECT_EQ(DirtyRectGetFirst(), nullptr);
    DirtyRectAdd(5, 5, 6, 6);
    DirtyRectFlip();
    DirtyRectDebugEnable(TRUE);
    EXPECT_FALSE(DirtyRectIsDebugEnabled());
    DirtyRectInit(); /* does not switch tracking back on */
    EXPECT_FALSE(DirtyRectIsEnabled());
    DirtyRectEnable(TRUE);
    const auto list = dirty_list();
    ASSERT_EQ(list.size(), 1u); /* the entry from before is still there, not flipped */
    EXPECT_TRUE(same_rect(list[0], {1, 1, 2, 2}));
}

TEST(DirtyRect, SwitchingDebugOffMarksTheScreen)
{
    gfx_reset(kProduct320);
    DirtyRectDebugEnable(TRUE);
    EXPECT_TRUE(DirtyRectIsDebugEnabled());
    EXPECT_TRUE(dirty_list().empty());
    DirtyRectDebugEnable(FALSE);
    const auto list = dirty_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(same_rect(list[0], {0, 0, W() - 1, H() - 1}));
}

/* With k free entries left, one more rectangle reaches lists 0..k-1; the lists it
 * misses are given up and marked for a whole frame. */
TEST(DirtyRect, ExhaustedPoolMarksTheListsItCannotReach)
{
    for (S32 freeLeft : {3, 2, 1, 0})
    {
        gfx_reset(kProduct800);
        /* 6000 rectangles take the whole pool; the first freeLeft pairs are equal, so
         * merging the current list gives exactly freeLeft entries back */
        for (S32 i = 0; i < DIRTYRECT_POOL_SIZE / 3; ++i)
        {
            const S32 j = (i < 2 * freeLeft) ? i / 2 : i;
            DirtyRectAdd((j % 400) * 2, (j / 400) * 2, (j % 400) * 2, (j / 400) * 2);
        }
        EXPECT_FALSE(DirtyRectIsCurrentOverflowed());
        DirtyRectFixup();
        DirtyRectAdd(10, 10, 20, 20);
        std::array<bool, 3> overflowed{};
        std::array<bool, 3> hasLast{};
        for (int list = 0; list < 3; ++list)
        {
            overflowed[static_cast<size_t>(list)] = DirtyRectIsCurrentOverflowed() != FALSE;
            DIRTYRECT_T* e = DirtyRectGetFirst();
            hasLast[static_cast<size_t>(list)] = e != nullptr && same_rect(e->rect, {10, 10, 20, 20});
            DirtyRectFlip();
        }
        for (S32 list = 0; list < 3; ++list)
        {
            /* list k is reached while entries are free; a list given up frees its own
             * entries, so the lists after it are reached again */
            const bool reached = list < freeLeft || (freeLeft < 3 && list > freeLeft);
            EXPECT_EQ(hasLast[static_cast<size_t>(list)], reached) << freeLeft << " list " << list;
            EXPECT_EQ(overflowed[static_cast<size_t>(list)], list == freeLeft)
                << freeLeft << " list " << list;
        }
        for (int k = 0; k < 3; ++k)
            DirtyRectFlip();
    }
}

TEST(DirtyRect, FixupMergesInTheDefinedOrder)
{
    for (U32 seed = 1; seed <= 40; ++seed)
    {
        gfx_reset(kProduct800);
        Lcg rng{seed};
        const int n = 5 + static_cast<int>(rng.next() % 120);
        const S32 spread = 40 + static_cast<S32>(rng.next() % 700);
        for (int i = 0; i < n; ++i)
        {
            const S32 x = static_cast<S32>(rng.next() % static_cast<U32>(spread));
            const S32 y = static_cast<S32>(rng.next() % static_cast<U32>(std::min(spread, 470)));
            DirtyRectAdd(x, y, x + static_cast<S32>(rng.next() % 30), y + static_cast<S32>(rng.next() % 12));
        }
        const std::vector<GFX_RECT_T> before = dirty_list();
        DirtyRectFixup();
        const std::vector<GFX_RECT_T> got = dirty_list();
        const std::vector<GFX_RECT_T> want = ref_dirty_fixup(before);
        ASSERT_EQ(got.size(), want.size()) << seed;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(same_rect(got[i], want[i])) << seed << " entry " << i;
    }
}
