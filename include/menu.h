/* List menus for key-operated terminals: a title bar and up to six visible rows with a
 * left and a right text, driven by the key bar; nested up to 20 deep. The module gives
 * the callbacks of one menu screen for the screen manager. */
#ifndef MENU_H
#define MENU_H

#include "gfx_types.h"

#define MENU_MAX_ROWS 20
#define MENU_TITLE_HEIGHT 26
#define MENU_TITLE_TEXT_SIZE 20
#define MENU_DISPLAY_ROWS 6
#define MENU_TEXT_SIZE 18
#define LINE_HEIGHT 27
#define MENU_ROW_TEXT_MAXLEN 255
#define MENU_TEXT_LEFT_SPACE 25
#define MENU_TEXT_RIGHT_SPACE 25
#define MENU_ITEM_OPACITY 100
#define MENU_MAX_DEPTH 20

#define MENU_BARBACKGROUND_COLOUR MAKERGB565(0, 84, 96)
#define MENU_TITLE_COLOUR MAKERGB565(88, 100, 96)
#define MENU_TITLE_TEXT_COLOUR MAKERGB565(250, 250, 250)
#define MENU_ITEM_COLOUR MAKERGB565(4, 7, 249)
#define MENU_ITEM_LEFT_TEXT_COLOUR MAKERGB565(254, 254, 254)
#define MENU_ITEM_RIGHT_TEXT_COLOUR MAKERGB565(255, 255, 0)
#define MENU_ITEM_SELECTED_COLOUR MAKERGB565(223, 231, 58)
#define MENU_ITEM_SELECTED_TEXT_COLOUR MAKERGB565(1, 1, 1)

typedef struct
{
    MENUCALLBACKFUNC_T pFuncSelected;
    char leftText[MENU_ROW_TEXT_MAXLEN];
    char rightText[MENU_ROW_TEXT_MAXLEN];
} MENUENTRY_T;

typedef struct
{
    U32 rows;
    char pTitleStr[MENU_ROW_TEXT_MAXLEN];
    MENUENTRY_T text[MENU_MAX_ROWS];
    U32 rowIndexSelection;
    U32 drawRowIndex;
    U32 selectionBoxIndex;
    MENUCALLBACKFUNC_T pCreateFunc;
} MENU_T;

void MenuCreateNew(U32 rows, MENUCALLBACKFUNC_T pCreateFunc);
void MenuSetTitle(const char* pTitleStr);
void MenuSetItem(U32 row, const char* pLeftText, const char* pRightText, MENUCALLBACKFUNC_T pSelectedCB);
void MenuSetLeftText(U32 row, const char* pStr);
void MenuSetRightText(U32 row, const char* pStr);
void MenuSetSelectionItem(U32 row);
void MenuSetSelectionCallback(MENUALLCALLBACKFUNC_T pSelectedCB);
void MenuBack(void);
void MenuQuit(void);
void MenuScreenEnter(void);
void MenuScreenCreate(void);
void MenuScreenExit(void);

#endif /* MENU_H */
