/* Touch buttons drawn from images: a fixed table of 200 slots, each tying an image, an
 * optional pressed image, up to two text lines on the button and one under it, a hot area
 * of the image's size and four callbacks. Buttons live for one screen: the screen
 * manager's pre-create hook frees them all, and the screen's create callback makes its
 * buttons again. Used on the main thread only. */
#ifndef BUTTON_H
#define BUTTON_H

#include "kit_types.h"
#include "hotareas.h"

#define MAX_BUTTONS HOTAREA_MAX
#define BUTTON_TEXT_SIZE 255 /* at most 254 characters and the terminating zero */
#define BUTTON_CLICK_BEEP_MS 100

typedef enum
{
    BUTTONSTATE_PRESSED = 0,
    BUTTONSTATE_RELEASED = 1
} BUTTONSTATE_T;

typedef struct
{
    BOOL isValid;
    BUTTONSTATE_T state;
    HOTAREAHANDLE_T handleHotArea;
    U32 elementId;
    const BITMAPA* pNormalBMP;
    const BITMAPA* pPressBMP;
    U32 opacity;
    FONT_INDEX_T textFontIndex;
    char textLine1[BUTTON_TEXT_SIZE];
    U32 text1Size;
    char textLine2[BUTTON_TEXT_SIZE];
    U32 text2Size;
    char textUnder[BUTTON_TEXT_SIZE];
    U32 underTextSize;
    U16 textColour;
    U16 pressedTextColour;
    BUTTONCALLBACKFUNC_T pPressFunc;
    BUTTONCALLBACKFUNC_T pReleaseFunc;
    BUTTONCALLBACKFUNC_T pClickFunc;
    BUTTONCALLBACKFUNC_T pHoldFunc;
} BUTTON_T;

void ButtonInit(void);
void ButtonResetAll(void);
BUTTONHANDLE_T ButtonCreate(S32 x, S32 y, const BITMAPA* pBitmap, BUTTONCALLBACKFUNC_T pClickedFunc);
void ButtonDestory(BUTTONHANDLE_T handle);
void ButtonSetOpacity(BUTTONHANDLE_T handle, U32 opacity);
void ButtonSetTextFont(BUTTONHANDLE_T handle, FONT_INDEX_T fontIndex);
void ButtonSetTextLine1(BUTTONHANDLE_T handle, const char* pText1, U32 text1Size);
void ButtonSetTextLine2(BUTTONHANDLE_T handle, const char* pText2, U32 text2Size);
void ButtonSetUnderText(BUTTONHANDLE_T handle, const char* pUnderText, U32 underTextSize);
void ButtonSetTextColours(BUTTONHANDLE_T handle, U16 textColour, U16 pressedTextColour);
void ButtonSetPressImage(BUTTONHANDLE_T handle, const BITMAPA* pBitmap);
void ButtonSetImage(BUTTONHANDLE_T handle, const BITMAPA* pBitmap);
void ButtonSetPressCallback(BUTTONHANDLE_T handle, BUTTONCALLBACKFUNC_T pPressFunc);
void ButtonSetReleaseCallback(BUTTONHANDLE_T handle, BUTTONCALLBACKFUNC_T pReleaseFunc);
void ButtonSetClickedCallback(BUTTONHANDLE_T handle, BUTTONCALLBACKFUNC_T pClickedFunc);
void ButtonSetHoldCallback(BUTTONHANDLE_T handle, BUTTONCALLBACKFUNC_T pHoldFunc, U32 holdDelayMs);

#endif /* BUTTON_H */
