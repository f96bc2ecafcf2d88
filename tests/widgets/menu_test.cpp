/* List menus on the 320 x 240 key terminal: row layout against the screen height, the
 * selection moving, wrapping and scrolling under keys 1 and 2, selection callbacks, row
 * setters, and going back out of the menu screen. Layout is read from the back layer's
 * pixels, row texts from the recorded text calls. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "buttonbar.h"
#include "gfx_types.h"
#include "lcd_buffer.h"
#include "menu.h"
#include "mmi.h"
#include "testplatform.h"
#include "text_recorder.h"

namespace
{
constexpr U32 kBase = 1;
constexpr U32 kMenu = 5;
constexpr S32 W = 320;

/* The selection callbacks in the order they ran: "menu <row>" and "row". */
std::vector<std::string> g_selections;
void on_selected(U32 row)
{
    g_selections.push_back("menu " + std::to_string(row));
}
void on_row()
{
    g_selections.push_back("row");
}

void fill_rows()
{
    MenuSetTitle("Settings");
    for (U32 r = 0; r < MENU_MAX_ROWS; ++r)
        MenuSetItem(r, ("row" + std::to_string(r)).c_str(), "v", r == 2 ? on_row : nullptr);
}

class Menus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The menu stack is the module's own and outlives the screen manager: close what
        // an earlier case left open (with the manager torn down, leaving goes nowhere).
        MenuQuit();
        tp_reset();
        tp_set_product(0);
        ASSERT_TRUE(GfxSetScreenSize(320, 240));
        MMIInit(100, 100, 10);
        ButtonBarInit();
        MMIRegisterScreen(kBase, nullptr, nullptr, nullptr, nullptr);
        MMIRegisterScreen(kMenu, MenuScreenEnter, MenuScreenCreate, nullptr, MenuScreenExit);
        MMIScreenGoto(kBase);
        MMIProcess();
        g_selections.clear();
    }
    void TearDown() override { MMIDeInit(); }

    static void open(U32 rows)
    {
        MenuCreateNew(rows, fill_rows);
        MMIScreenGoto(kMenu);
        clearTextCalls();
        MMIProcess();
    }

    /* Press and release one key over two passes (key 1 is bit 0). */
    static void key(int index)
    {
        tp_set_keys(1u << index);
        MMIProcess();
        tp_set_keys(0);
        clearTextCalls();
        MMIProcess(); // release callback, then the invalidated screen is built again
        MMIProcess();
    }

    static U16 back(S32 x, S32 y) { return Layer1Buffer[y * W + x]; }

    /* Rows of column 100 in the back layer holding the colour, as [first, last] runs. */
    static std::vector<std::pair<S32, S32>> runs_of(U16 colour)
    {
        std::vector<std::pair<S32, S32>> runs;
        for (S32 y = 0; y < 240; ++y)
        {
            if (back(100, y) != colour) continue;
            if (!runs.empty() && runs.back().second == y - 1)
                runs.back().second = y;
            else
                runs.push_back({y, y});
        }
        return runs;
    }

    /* Left texts drawn in the selected-text colour, and in the plain colour. */
    static std::vector<std::string> left_texts(U16 colour)
    {
        std::vector<std::string> out;
        for (const TextCall& t : textCalls())
            if (t.x == MENU_TEXT_LEFT_SPACE && t.colour == colour) out.push_back(t.text);
        return out;
    }
};
} // namespace

TEST_F(Menus, ThreeRowsAreCentredOnTheScreen)
{
    open(3);
    ASSERT_EQ(MMIGetScreenIdCurrent(), kMenu);
    // startY = 120 - 39 + 26 = 107: rows at 71-95 (selected), 98-122, 125-149.
    EXPECT_EQ(runs_of(MENU_ITEM_SELECTED_COLOUR), (std::vector<std::pair<S32, S32>>{{71, 95}}));
    EXPECT_EQ(runs_of(MENU_ITEM_COLOUR), (std::vector<std::pair<S32, S32>>{{98, 122}, {125, 149}}));
    EXPECT_EQ(back(100, 10), MENU_TITLE_COLOUR);
    EXPECT_EQ(back(100, 27), 0x8410);
    EXPECT_EQ(left_texts(MENU_ITEM_SELECTED_TEXT_COLOUR), std::vector<std::string>{"row0"});
}

TEST_F(Menus, TenRowsShowSixAboveTheKeyBar)
{
    open(10);
    const auto plain = runs_of(MENU_ITEM_COLOUR);
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(runs_of(MENU_ITEM_SELECTED_COLOUR).front(), (std::pair<S32, S32>{30, 54}));
    EXPECT_EQ(plain.back(), (std::pair<S32, S32>{165, 189}));
    EXPECT_EQ(left_texts(MENU_ITEM_LEFT_TEXT_COLOUR).size(), 6u);
}

TEST_F(Menus, UpFromTheFirstRowWrapsToTheLastAndScrolls)
{
    open(10);
    key(0);
    EXPECT_EQ(left_texts(MENU_ITEM_SELECTED_TEXT_COLOUR), std::vector<std::string>{"row9"});
    EXPECT_EQ(left_texts(MENU_ITEM_LEFT_TEXT_COLOUR),
              (std::vector<std::string>{"row4", "row5", "row6", "row7", "row8", "row9"}));
    // The selection box is the sixth position: startY 66 + 5 * 27 gives rows 165-189.
    EXPECT_EQ(runs_of(MENU_ITEM_SELECTED_COLOUR).front(), (std::pair<S32, S32>{165, 189}));
    key(1); // down on the last row returns to the top
    EXPECT_EQ(left_texts(MENU_ITEM_SELECTED_TEXT_COLOUR), std::vector<std::string>{"row0"});
    EXPECT_EQ(left_texts(MENU_ITEM_LEFT_TEXT_COLOUR).front(), "row0");
}

TEST_F(Menus, DownScrollsOnceTheBoxReachesTheBottom)
{
    open(10);
    for (int i = 0; i < 6; ++i)
        key(1);
    EXPECT_EQ(left_texts(MENU_ITEM_SELECTED_TEXT_COLOUR), std::vector<std::string>{"row6"});
    EXPECT_EQ(left_texts(MENU_ITEM_LEFT_TEXT_COLOUR).front(), "row1");
}

TEST_F(Menus, SelectRunsTheMenuCallbackThenTheRows)
{
    open(3);
    MenuSetSelectionCallback(on_selected);
    key(1);
    key(1);
    key(3);
    EXPECT_EQ(g_selections, (std::vector<std::string>{"menu 2", "row"}));
    key(3); // once more: the same two, in the same order
    EXPECT_EQ(g_selections, (std::vector<std::string>{"menu 2", "row", "menu 2", "row"}));
}

TEST_F(Menus, SetItemWithNullLeftTextEmptiesIt)
{
    open(3);
    MenuSetItem(1, nullptr, "x", nullptr);
    clearTextCalls();
    MMIProcess();
    bool emptyLeft = false, rightX = false;
    for (const TextCall& t : textCalls())
    {
        if (t.x == MENU_TEXT_LEFT_SPACE && t.y == 134 - 32) emptyLeft = t.text.empty();
        if (t.x == W - MENU_TEXT_RIGHT_SPACE && t.y == 134 - 32) rightX = t.text == "x";
    }
    EXPECT_TRUE(emptyLeft);
    EXPECT_TRUE(rightX);
}

TEST_F(Menus, SelectionItemSetterPlacesTheBox)
{
    open(10);
    MenuSetSelectionItem(8);
    clearTextCalls();
    MMIProcess();
    EXPECT_EQ(left_texts(MENU_ITEM_SELECTED_TEXT_COLOUR), std::vector<std::string>{"row8"});
    EXPECT_EQ(left_texts(MENU_ITEM_LEFT_TEXT_COLOUR).front(), "row3");
    MenuSetSelectionItem(10); // beyond the rows: the first row
    clearTextCalls();
    MMIProcess();
    EXPECT_EQ(left_texts(MENU_ITEM_SELECTED_TEXT_COLOUR), std::vector<std::string>{"row0"});
}

TEST_F(Menus, BackFromTheOnlyMenuLeavesTheMenuScreen)
{
    open(3);
    key(4);
    MMIProcess();
    EXPECT_EQ(MMIGetScreenIdCurrent(), kBase);
}

TEST_F(Menus, NestedMenuBackReturnsToTheParent)
{
    open(3);
    MenuCreateNew(2, nullptr);
    MenuSetTitle("Sub");
    MMIProcess();
    key(4);
    EXPECT_EQ(MMIGetScreenIdCurrent(), kMenu);
    EXPECT_EQ(runs_of(MENU_ITEM_SELECTED_COLOUR), (std::vector<std::pair<S32, S32>>{{71, 95}}));
}

TEST_F(Menus, TwentyFirstMenuIsNotOpened)
{
    open(1);
    for (int i = 0; i < 20; ++i)
        MenuCreateNew(1, nullptr); // only 19 more fit
    for (int i = 0; i < 19; ++i)
        MenuBack();
    MMIProcess();
    EXPECT_EQ(MMIGetScreenIdCurrent(), kMenu); // the first menu is still open
    MenuBack();
    MMIProcess();
    EXPECT_EQ(MMIGetScreenIdCurrent(), kBase);
}
