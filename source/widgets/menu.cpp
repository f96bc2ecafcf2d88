/* List menus driven by the key bar: key 1 up, key 2 down, key 4 select, key 5 back.
 * A stack of up to 20 nested menus; every change invalidates the menu screen, which the
 * screen manager then builds again whole (the menu has no update callback). */
#include <cstring>
#include "buttonbar.h"
#include "gfx_types.h"
#include "kit_images.h"
#include "lcd_blan.h"
#include "lcd_graphics.h"
#include "menu.h"
#include "mmi.h"
#include "text_output.h"

namespace
{
// Keeps nested menus in a fixed array and shows the top one on LAYER1. A caller pushes a menu with
// MenuCreateNew, whose create function can fill it through the MenuSet calls, since those act on
// the top entry. Text and selection changes only alter that entry and call MMIInvalidate; the
// painting happens in MenuScreenCreate, which reads the entry back. Going back pops one entry and
// sets up the one beneath again, while leaving the screen empties the whole stack.
MENU_T m_menuStack[MENU_MAX_DEPTH];
// Index of the top menu, -1 when none is open. Popped entries keep their old content until
// MenuCreateNew clears them for reuse.
S32 m_menuStackIndex = -1;
S32 m_startY = 0;
MENUALLCALLBACKFUNC_T pItemSelectedCallback = nullptr;

constexpr U16 kSeparatorColour = 0xFFFE;
constexpr U16 kTitleUnderlineColour = 0x8410;

MENU_T* current()
{
    return m_menuStackIndex < 0 ? nullptr : &m_menuStack[m_menuStackIndex];
}

/* Copies at most the field's size less one and always terminates; null empties it. */
void copy_text(char (&dest)[MENU_ROW_TEXT_MAXLEN], const char* src)
{
    if (src == nullptr)
    {
        dest[0] = '\0';
        return;
    }
    std::strncpy(dest, src, MENU_ROW_TEXT_MAXLEN - 1);
    dest[MENU_ROW_TEXT_MAXLEN - 1] = '\0';
}

U32 shown_rows(const MENU_T& m)
{
    return m.rows < MENU_DISPLAY_ROWS ? m.rows : MENU_DISPLAY_ROWS;
}

// Sets the base y of the rows, shared by all menus. A short list moves up 13 for each row: three
// rows with a gScreenHeight of 480 give 240 - 39 + 26 = 227. A list that fills the display starts
// at 66 whatever the screen height.
void calc_layout(const MENU_T& m)
{
    if (m.rows == 0)
        m_startY = 0;
    else if (m.rows < MENU_DISPLAY_ROWS)
        m_startY = gScreenHeight / 2 - static_cast<S32>(m.rows) * 13 + 26;
    else
        m_startY = 66;
}

// Must run whenever a different menu comes to the top, because m_startY holds the layout of one
// menu only. The create function is called again each time, so it has to tolerate being repeated
// on an entry that is already filled.
void setup(MENU_T& m)
{
    calc_layout(m);
    if (m.pCreateFunc != nullptr) m.pCreateFunc();
    MMIInvalidate();
}

// Callers pass top + box equal to row, so that the highlighted box lies over the selected entry.
void select_all(MENU_T& m, U32 row, U32 box, U32 top)
{
    m.rowIndexSelection = row;
    m.selectionBoxIndex = box;
    m.drawRowIndex = top;
}

void selection_up()
{
    MENU_T* m = current();
    if (m == nullptr || m->rows == 0) return;
    const U32 n = m->rows;
    if (m->rowIndexSelection == 0 || m->rowIndexSelection > n)
    {
        m->rowIndexSelection = n - 1;
        if (n < 7)
        {
            m->selectionBoxIndex = n - 1;
        }
        else
        {
            m->drawRowIndex = n - MENU_DISPLAY_ROWS;
            m->selectionBoxIndex = MENU_DISPLAY_ROWS - 1;
        }
    }
    else
    {
        --m->rowIndexSelection;
        // The highlight climbs first; once it is in the top box the list scrolls by one instead.
        if (m->selectionBoxIndex != 0)
            --m->selectionBoxIndex;
        else
            --m->drawRowIndex;
    }
    MMIInvalidate();
}

void selection_down()
{
    MENU_T* m = current();
    if (m == nullptr || m->rows == 0) return;
    if (m->rowIndexSelection < m->rows - 1)
    {
        ++m->rowIndexSelection;
        if (m->selectionBoxIndex != MENU_DISPLAY_ROWS - 1)
            ++m->selectionBoxIndex;
        else
            ++m->drawRowIndex;
    }
    else
    {
        select_all(*m, 0, 0, 0);
    }
    MMIInvalidate();
}

void item_selected()
{
    MENU_T* m = current();
    if (m == nullptr || m->rowIndexSelection >= MENU_MAX_ROWS) return;
    const U32 row = m->rowIndexSelection;
    // Fetched before the shared callback runs, since that callback may open or change a menu and
    // so alter this entry.
    const MENUCALLBACKFUNC_T rowCallback = m->text[row].pFuncSelected;
    if (pItemSelectedCallback != nullptr) pItemSelectedCallback(row);
    if (rowCallback != nullptr) rowCallback();
}

void draw_title_bar(const MENU_T& m)
{
    const S32 w = gScreenWidth;
    blockfillEx(0, 0, w - 1, MENU_TITLE_HEIGHT, MENU_TITLE_COLOUR, 100, LAYER1);
    blockfillEx(0, MENU_TITLE_HEIGHT, w - 1, MENU_TITLE_HEIGHT + 2, kTitleUnderlineColour, 100, LAYER1);
    TextSetFont(FONT_INDEX_TTARIAL, MENU_TITLE_TEXT_SIZE, HORIZONTAL_ALIGNMENT_CENTRE, 2);
    outtextxyftExEle(ELEMENTID_INVALID, w / 2, 4, m.pTitleStr, MENU_TITLE_TEXT_COLOUR, 100, LAYER1);
}

// The font settings are shared, so the alignment is set anew before each text. With y at 66 the
// row's band spans 30 to 54 and the text starts at 34; the right text ends at its x.
void draw_row_texts(const MENUENTRY_T& e, S32 y, U16 leftColour, U16 rightColour)
{
    TextSetFont(FONT_INDEX_TTARIAL, MENU_TEXT_SIZE, HORIZONTAL_ALIGNMENT_LEFT, 1);
    outtextxyftExEle(ELEMENTID_INVALID, MENU_TEXT_LEFT_SPACE, y - 32, e.leftText, leftColour,
                     MENU_ITEM_OPACITY, LAYER1);
    TextSetFont(FONT_INDEX_TTARIAL, MENU_TEXT_SIZE, HORIZONTAL_ALIGNMENT_RIGHT, 1);
    outtextxyftExEle(ELEMENTID_INVALID, gScreenWidth - MENU_TEXT_RIGHT_SPACE, y - 32, e.rightText,
                     rightColour, MENU_ITEM_OPACITY, LAYER1);
}

void draw_items(const MENU_T& m)
{
    // The keys are set up before the test for an empty list, so a menu without rows can still be
    // left with key 5.
    ButtonBarSetMode(BUTTONBARMODE_VISIBLE_ALWAYS);
    ButtonBarSetHeight(48);
    ButtonBarSetKeyImages(KEYINDEX_1, up, up_s);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_1, selection_up);
    ButtonBarSetKeyImages(KEYINDEX_2, down, down_s);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_2, selection_down);
    ButtonBarSetKeyImages(KEYINDEX_3, blank, blank);
    ButtonBarSetKeyImages(KEYINDEX_4, right, right_s);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_4, item_selected);
    ButtonBarSetKeyImages(KEYINDEX_5, back, back_s);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_5, MenuBack);

    if (m.rows == 0) return;
    const S32 w = gScreenWidth;
    for (U32 r = 0; r < shown_rows(m); ++r)
    {
        const S32 y = static_cast<S32>(r) * LINE_HEIGHT + m_startY;
        const U32 entry = m.drawRowIndex + r;
        blockfillEx(0, y - 38, w - 1, y - 36, kSeparatorColour, 100, LAYER1);
        blockfillEx(0, y - 10, w - 1, y - 11, kSeparatorColour, 100, LAYER1);
        blockfillEx(0, y - 36, w - 1, y - 12, MENU_ITEM_COLOUR, 100, LAYER1);
        if (entry < MENU_MAX_ROWS)
            draw_row_texts(m.text[entry], y, MENU_ITEM_LEFT_TEXT_COLOUR, MENU_ITEM_RIGHT_TEXT_COLOUR);
    }
    // The selected row is painted a second time over its normal look, so this has to follow the
    // loop.
    const S32 ys = static_cast<S32>(m.selectionBoxIndex) * LINE_HEIGHT + m_startY;
    blockfillEx(0, ys - 36, w - 1, ys - 12, MENU_ITEM_SELECTED_COLOUR, 100, LAYER1);
    if (m.rowIndexSelection < MENU_MAX_ROWS)
        draw_row_texts(m.text[m.rowIndexSelection], ys, MENU_ITEM_SELECTED_TEXT_COLOUR,
                       MENU_ITEM_SELECTED_TEXT_COLOUR);
}
} // namespace

// A call on a full stack is ignored, and later MenuSet calls then still act on the old top menu. A
// row count above MENU_MAX_ROWS is cut to it, which keeps the row checks of the setters inside the
// text array.
void MenuCreateNew(U32 rows, MENUCALLBACKFUNC_T pCreateFunc)
{
    if (m_menuStackIndex >= MENU_MAX_DEPTH - 1) return;
    ++m_menuStackIndex;
    MENU_T& m = m_menuStack[m_menuStackIndex];
    // Clears texts, callbacks and selection left by an earlier menu in this slot; it must precede
    // setup, whose create function may already fill them.
    std::memset(&m, 0, sizeof m);
    m.rows = rows > MENU_MAX_ROWS ? MENU_MAX_ROWS : rows;
    m.pCreateFunc = pCreateFunc;
    setup(m);
}

// Null keeps the present title, whereas a null row text empties its field.
void MenuSetTitle(const char* pTitleStr)
{
    MENU_T* m = current();
    if (m == nullptr) return;
    if (pTitleStr != nullptr) copy_text(m->pTitleStr, pTitleStr);
    MMIInvalidate();
}

void MenuSetItem(U32 row, const char* pLeftText, const char* pRightText, MENUCALLBACKFUNC_T pSelectedCB)
{
    MENU_T* m = current();
    if (m == nullptr || row >= m->rows) return;
    copy_text(m->text[row].leftText, pLeftText);
    copy_text(m->text[row].rightText, pRightText);
    m->text[row].pFuncSelected = pSelectedCB;
    MMIInvalidate();
}

void MenuSetLeftText(U32 row, const char* pStr)
{
    MENU_T* m = current();
    if (m == nullptr || row >= m->rows) return;
    copy_text(m->text[row].leftText, pStr);
    MMIInvalidate();
}

void MenuSetRightText(U32 row, const char* pStr)
{
    MENU_T* m = current();
    if (m == nullptr || row >= m->rows) return;
    copy_text(m->text[row].rightText, pStr);
    MMIInvalidate();
}

// A row past the first page is put in the last box: if seven rows were displayed, row 9 would give
// box 6 and top row 3. A row out of range selects the first.
void MenuSetSelectionItem(U32 row)
{
    MENU_T* m = current();
    if (m == nullptr) return;
    if (row >= m->rows)
        select_all(*m, 0, 0, 0);
    else if (row < MENU_DISPLAY_ROWS)
        select_all(*m, row, row, 0);
    else
        select_all(*m, row, MENU_DISPLAY_ROWS - 1, row - (MENU_DISPLAY_ROWS - 1));
    MMIInvalidate();
}

// Holds for every menu on the stack, not just the top one; null leaves the present callback in
// place.
void MenuSetSelectionCallback(MENUALLCALLBACKFUNC_T pSelectedCB)
{
    if (pSelectedCB != nullptr) pItemSelectedCallback = pSelectedCB;
}

// The uncovered menu keeps its selection, because its entry is not cleared. Popping the last menu
// leaves the screen.
void MenuBack(void)
{
    if (m_menuStackIndex < 0) return;
    --m_menuStackIndex;
    if (m_menuStackIndex < 0)
    {
        MenuQuit();
        return;
    }
    setup(m_menuStack[m_menuStackIndex]);
}

void MenuQuit(void)
{
    m_menuStackIndex = -1;
    MMIScreenGotoPrev();
}

void MenuScreenEnter(void)
{
    if (MENU_T* m = current()) setup(*m);
}

// With no menu open there is nothing to paint, so it returns to the previous screen.
void MenuScreenCreate(void)
{
    MENU_T* m = current();
    if (m == nullptr)
    {
        MenuQuit();
        return;
    }
    vLcdBlankerEx(MENU_BARBACKGROUND_COLOUR, 0xFFFF);
    draw_title_bar(*m);
    draw_items(*m);
}

void MenuScreenExit(void)
{
    m_menuStackIndex = -1;
}
