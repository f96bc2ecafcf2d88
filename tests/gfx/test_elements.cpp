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
