/* Element records: ids, box growth, the frame flip, the erase and the pool limit. */
#include <gtest/gtest.h>
#include "gfx_fixture.h"
#include "lcd_graphics.h"

namespace
{
bool same(const GFX_RECT_T& a, const GFX_RECT_T& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
} // namespace

TEST(Elements, IdsCountUpFromTenThousand)
{
    gfx_reset(kProduct800);
    const U32 first = ElementGetNewId();
    EXPECT_GE(first, 10001u);
    EXPECT_EQ(ElementGetNewId(), first + 1);
    ElementResetAll(); /* does not restart the ids */
    EXPECT_EQ(ElementGetNewId(), first + 2);
}

TEST(Elements, UpdateGrowsTheCurrentBoxAndFlipMakesItPrevious)
{
    gfx_reset(kProduct800);
    ElementUpdate(7, 10, 10, 20, 20);
    ElementUpdate(7, 30, 5, 40, 15);
    GFX_RECT_T r{};
    EXPECT_FALSE(ElementGetPrevRect(7, &r)); /* nothing composed yet */
    ElementFlip();
    ASSERT_TRUE(ElementGetPrevRect(7, &r));
    EXPECT_TRUE(same(r, {10, 5, 40, 20}));
    /* not drawn in the next frame: keeps its previous box */
    ElementFlip();
    ASSERT_TRUE(ElementGetPrevRect(7, &r));
    EXPECT_TRUE(same(r, {10, 5, 40, 20}));
    /* drawn again: the new box replaces it */
    ElementUpdate(7, 1, 2, 3, 4);
    ElementFlip();
    ASSERT_TRUE(ElementGetPrevRect(7, &r));
    EXPECT_TRUE(same(r, {1, 2, 3, 4}));
    EXPECT_FALSE(ElementGetPrevRect(7, nullptr));
    EXPECT_FALSE(ElementGetPrevRect(8, &r));
}

TEST(Elements, InvalidIdMakesNoRecord)
{
    gfx_reset(kProduct800);
    ElementUpdate(ELEMENTID_INVALID, 1, 1, 5, 5);
    ElementFlip();
    GFX_RECT_T r{};
    EXPECT_FALSE(ElementGetPrevRect(ELEMENTID_INVALID, &r));
}

TEST(Elements, FillPrevRectClipsToTheLayerAndMarksTheVisiblePart)
{
    gfx_reset(kProduct800);
    std::fill_n(back(), W() * 2 * H(), 0x1111);
    ElementUpdate(42, -10, 470, 900, 1000);
    ElementFlip();
    ElementFillPrevRect(42, 0x2222, LAYER1);
    for (S32 y = 0; y < 2 * H(); ++y)
        for (S32 x : {0, 400, 799})
            ASSERT_EQ(back()[y * W() + x], y >= 470 ? 0x2222 : 0x1111) << x << "," << y;
    DIRTYRECT_T* e = DirtyRectGetFirst();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(same(e->rect, {0, 470, 799, 479}));
    /* the previous box stays: a second erase is harmless */
    GFX_RECT_T r{};
    ASSERT_TRUE(ElementGetPrevRect(42, &r));
    EXPECT_TRUE(same(r, {-10, 470, 900, 1000}));
}

TEST(Elements, FillPrevRectIgnoresMissingAndEmptyBoxes)
{
    gfx_reset(kProduct800);
    std::fill_n(front(), W() * 2 * H(), 0x1111);
    ElementFillPrevRect(5, 0xFFFF, LAYER2); /* no record */
    ElementUpdate(6, W(), 0, W() + 5, 5);   /* a box left at W counts as empty */
    ElementFlip();
    ElementFillPrevRect(6, 0xFFFF, LAYER2);
    EXPECT_EQ(std::count(front(), front() + W() * 2 * H(), 0xFFFF), 0);
    EXPECT_EQ(DirtyRectGetFirst(), nullptr);
}

TEST(Elements, ResetForgetsEveryRecord)
{
    gfx_reset(kProduct800);
    ElementUpdate(3, 0, 0, 1, 1);
    ElementFlip();
    ElementResetAll();
    GFX_RECT_T r{};
    EXPECT_FALSE(ElementGetPrevRect(3, &r));
}

/* The 2001st id finds no record of its own; its drawing is still erased (through the
 * spill box), so no needle is left standing. */
TEST(Elements, FullPoolStillErasesEveryDrawing)
{
    gfx_reset(kProduct800);
    for (U32 id = 0; id < ELEMENT_POOL_SIZE; ++id)
        ElementUpdate(id, 0, 0, 1, 1);
    ElementUpdate(5000, 100, 100, 110, 120);
    ElementFlip();
    GFX_RECT_T r{};
    ASSERT_TRUE(ElementGetPrevRect(5000, &r));
    EXPECT_LE(r.Left, 100);
    EXPECT_LE(r.Top, 100);
    EXPECT_GE(r.Right, 110);
    EXPECT_GE(r.Bottom, 120);
    std::fill_n(front(), W() * 2 * H(), 0x1111);
    ElementFillPrevRect(5000, 0xFFFF, LAYER2);
    EXPECT_EQ(front()[110 * W() + 105], 0xFFFF);
    /* the ids that have records keep their own boxes */
    ASSERT_TRUE(ElementGetPrevRect(7, &r));
    EXPECT_TRUE(same(r, {0, 0, 1, 1}));
}

/* Past the full pool, an id that was never drawn has nothing to erase: it must leave
 * every pixel alone (it used to fill the whole box of the ids that spilled). A spilled
 * id still erases its drawing, and nothing outside the boxes of the spilled ids. */
TEST(Elements, FullPoolIdNeverDrawnErasesNothing)
{
    gfx_reset(kProduct800);
    for (U32 id = 0; id < ELEMENT_POOL_SIZE; ++id)
        ElementUpdate(id, 0, 0, 1, 1);
    ElementUpdate(5000, 100, 100, 110, 120); /* spills */
    ElementUpdate(5001, 600, 400, 610, 420); /* spills */
    ElementFlip();
    std::fill_n(back(), W() * 2 * H(), 0x1111);
    DirtyRectFlip(); /* the reports of the drawing above are not what is checked */
    DirtyRectFlip();
    DirtyRectFlip();

    const U32 neverDrawn[] = {6000, 5002, 10000 + ELEMENT_POOL_SIZE, ELEMENT_POOL_SIZE};
    for (U32 id : neverDrawn)
    {
        GFX_RECT_T r{};
        EXPECT_FALSE(ElementGetPrevRect(id, &r)) << id;
        ElementFillPrevRect(id, 0x2222, LAYER1);
        EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), 0x2222), 0) << id;
        EXPECT_EQ(DirtyRectGetFirst(), nullptr) << id;
    }

    ElementFillPrevRect(5000, 0x2222, LAYER1);
    const GFX_RECT_T spilled = {100, 100, 610, 420};
    for (S32 y = 0; y < 2 * H(); ++y)
        for (S32 x = 0; x < W(); ++x)
        {
            const bool inOwnBox = x >= 100 && x <= 110 && y >= 100 && y <= 120;
            const bool inSpill =
                x >= spilled.Left && x <= spilled.Right && y >= spilled.Top && y <= spilled.Bottom;
            const U16 p = back()[y * W() + x];
            if (inOwnBox)
            {
                ASSERT_EQ(p, 0x2222) << x << "," << y;
            }
            if (!inSpill)
            {
                ASSERT_EQ(p, 0x1111) << x << "," << y;
            }
        }

    /* A reset forgets the spilled ids too. */
    ElementResetAll();
    GFX_RECT_T r{};
    EXPECT_FALSE(ElementGetPrevRect(5000, &r));
}

/* The set of spilled ids is fixed too: an id that finds neither a record nor room there
 * is lost like an update without a spill (not erased later), and erases nothing. */
TEST(Elements, SpilledIdsBeyondTheirSetAreLostNotGuessed)
{
    gfx_reset(kProduct800);
    constexpr U32 kSpillIds = 2048;
    for (U32 id = 0; id < ELEMENT_POOL_SIZE + kSpillIds; ++id)
        ElementUpdate(id, 0, 0, 1, 1);
    ElementUpdate(900000, 300, 300, 310, 310);
    ElementFlip();
    GFX_RECT_T r{};
    ASSERT_TRUE(ElementGetPrevRect(ELEMENT_POOL_SIZE + kSpillIds - 1, &r)); /* the last one remembered */
    EXPECT_TRUE(same(r, {0, 0, 1, 1}));
    EXPECT_FALSE(ElementGetPrevRect(900000, &r));
    std::fill_n(back(), W() * 2 * H(), 0x1111);
    ElementFillPrevRect(900000, 0x2222, LAYER1);
    EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), 0x2222), 0);
}
