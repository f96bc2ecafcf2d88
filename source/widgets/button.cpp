/* Touch buttons: the table of 200 buttons, their hot-area handlers (press, release,
 * click with its beep, hold) and the per-pass erase and redraw on the front layer. */
#include <array>
#include <cstring>
#include "button.h"
#include "saturate.h"
#include "buzzer.h"
#include "elements.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "text_output.h"

/* ---- Module state ------------------------------------------------------------------- */

namespace
{
constexpr U32 kDefaultOpacity = 100;
constexpr U16 kDefaultPressedTextColour = 0x07E0; /* green */
constexpr U32 kTextSpacing = 1;

// The index of a slot is the button's handle and also the callback data of its hot area. Clearing
// isValid frees a slot but keeps its elementId, so what it drew can still be erased until the slot
// is reused.
std::array<BUTTON_T, MAX_BUTTONS> m_buttons{};

BUTTON_T* valid_button(BUTTONHANDLE_T handle)
{
    // The cast turns a negative handle into a huge number, so the -1 of a failed create is refused
    // by the same comparison as a handle that is too large.
    if (static_cast<U32>(handle) >= MAX_BUTTONS) return nullptr;
    BUTTON_T& b = m_buttons[static_cast<size_t>(handle)];
    return b.isValid ? &b : nullptr;
}

BUTTON_T* button_of(uintptr_t callbackData)
{
    // The range is checked at full pointer width before the cast, so a large value cannot be
    // narrowed into a valid handle.
    return callbackData < MAX_BUTTONS ? valid_button(static_cast<BUTTONHANDLE_T>(callbackData)) : nullptr;
}

void call(BUTTONCALLBACKFUNC_T func)
{
    if (func != nullptr) func();
}

/* Copies at most 254 characters and always terminates. */
void copy_text(char (&dst)[BUTTON_TEXT_SIZE], const char* src)
{
    // A null source keeps the old text; an empty string clears it.
    if (src == nullptr) return;
    size_t n = 0;
    while (n < BUTTON_TEXT_SIZE - 1 && src[n] != '\0')
        ++n;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

/* A slot has held a button once ElementGetNewId gave it an id; never-used slots keep 0,
 * which is an application's element id and must not be erased. */
bool has_been_used(const BUTTON_T& b)
{
    return b.elementId >= ELEMENTID_DYNAMIC_BEGIN;
}

/* ---- Hot-area handlers: the callback data is the button handle ---------------------- */

void _ButtonHandlerPress(uintptr_t data)
{
    BUTTON_T* b = button_of(data);
    if (b == nullptr) return;
    // The state is set before the callback runs, and the slot is not touched after it, so a
    // callback may destroy its own button without upsetting this handler.
    b->state = BUTTONSTATE_PRESSED;
    call(b->pPressFunc);
}

void _ButtonHandlerRelease(uintptr_t data)
{
    BUTTON_T* b = button_of(data);
    if (b == nullptr) return;
    b->state = BUTTONSTATE_RELEASED;
    call(b->pReleaseFunc);
}

void _ButtonHandlerClicked(uintptr_t data)
{
    BUTTON_T* b = button_of(data);
    if (b == nullptr) return;
    // The beep comes first and does not depend on a click function being set.
    buzzer_out_timed(BUTTON_CLICK_BEEP_MS);
    call(b->pClickFunc);
}

void _ButtonHandlerHold(uintptr_t data)
{
    BUTTON_T* b = button_of(data);
    if (b == nullptr) return;
    call(b->pHoldFunc);
}

/* ---- Per-pass hooks ----------------------------------------------------------------- */

void _ButtonClear(void)
{
    // Runs ahead of _ButtonDraw in a pass: the old boxes must be wiped before anything new is
    // drawn, or the wipe would take the fresh image with it.
    for (const BUTTON_T& b : m_buttons)
        if (b.isValid) ElementFillPrevRect(b.elementId, ALPHA_COLOR, LAYER2);
}

void draw_text(const BUTTON_T& b, const char* text, U32 size, S32 x, S32 y, U16 colour)
{
    // Centre alignment makes x the middle of the text, which is why draw_button passes the centre
    // column and not the left edge.
    TextSetFont(b.textFontIndex, size, HORIZONTAL_ALIGNMENT_CENTRE, kTextSpacing);
    outtextxyftExEle(b.elementId, x, y, text, colour, b.opacity, LAYER2);
}

void draw_button(const BUTTON_T& b)
{
    if (b.handleHotArea < 0) return; /* created without a hot area: not shown */
    // Starts as an empty rectangle, so if HotAreaGet leaves it unwritten the check below ends the
    // drawing.
    GFX_RECT_T r{0, 0, -1, -1};
    HotAreaGet(b.handleHotArea, &r);
    if (r.Right < r.Left) return;

    const bool pressed = b.state == BUTTONSTATE_PRESSED;
    const BITMAPA* image = pressed ? b.pPressBMP : b.pNormalBMP;
    const U16 colour = pressed ? b.pressedTextColour : b.textColour;
    if (pressed && image == nullptr) return; /* no pressed image: nothing at all this pass */

    // The sums are done in 64 bits and saturated at the end, so extreme coordinates cannot
    // overflow. With Left 100 and Right 179 the centre is 100 + 79 / 2 = 139.
    const S64 left = r.Left;
    const S64 top = r.Top;
    const S32 cx = saturate_s32(left + (r.Right - left) / 2);
    const S64 h = r.Bottom - top;
    if (image != nullptr)
        outimageExEle(b.elementId, r.Left, r.Top, image, b.opacity, ALPHA_INVARIANT, LAYER2);

    // The second line is drawn only together with the first; set alone, it stays invisible.
    if (b.textLine1[0] != '\0')
    {
        const S64 size1 = b.text1Size;
        if (b.textLine2[0] != '\0')
        {
            // Two lines are centred on one third and two thirds of the height. With top 20, height
            // 60 and both sizes 16 they start at 20 + 20 - 8 = 32 and 20 + 40 - 8 = 52; a single
            // line would start at 20 + 30 - 8 = 42.
            const S64 size2 = b.text2Size;
            draw_text(b, b.textLine1, b.text1Size, cx, saturate_s32(top + h / 3 - size1 / 2), colour);
            draw_text(b, b.textLine2, b.text2Size, cx, saturate_s32(top + (h / 3) * 2 - size2 / 2), colour);
        }
        else
        {
            draw_text(b, b.textLine1, b.text1Size, cx, saturate_s32(top + h / 2 - size1 / 2), colour);
        }
    }
    // The caption starts half its size below the area: Bottom 80 and size 16 give 88.
    if (b.textUnder[0] != '\0')
        draw_text(b, b.textUnder, b.underTextSize, cx,
                  saturate_s32(static_cast<S64>(r.Bottom) + b.underTextSize / 2), colour);
}

void _ButtonDraw(void)
{
    for (const BUTTON_T& b : m_buttons)
        if (b.isValid) draw_button(b);
}

/* What every button that was made drew in the last composed frame, destroyed ones too;
 * at a screen change the screen manager runs this before it forgets the element boxes. */
void _ButtonEraseAll(void)
{
    for (const BUTTON_T& b : m_buttons)
        if (has_been_used(b)) ElementFillPrevRect(b.elementId, ALPHA_COLOR, LAYER2);
}
} // namespace

/* ---- Table -------------------------------------------------------------------------- */

void ButtonInit(void)
{
    // On the first call no slot has a dynamic element id yet, so the reset erases nothing.
    ButtonResetAll();
    MMISetScreenEraseCallback(_ButtonEraseAll);
    MMIRegisterCallback(MMICALLBACKTYPE_PRECREATE, ButtonResetAll);
    MMIRegisterCallback(MMICALLBACKTYPE_PREUPDATE, _ButtonClear);
    MMIRegisterCallback(MMICALLBACKTYPE_POSTUPDATE, _ButtonDraw);
}

void ButtonResetAll(void)
{
    _ButtonEraseAll();
    for (BUTTON_T& b : m_buttons)
        b.isValid = FALSE;
    // The hot areas must go along with the buttons, since their callback data is only a slot
    // number that a new button may take.
    HotAreaResetAll();
}

BUTTONHANDLE_T ButtonCreate(S32 x, S32 y, const BITMAPA* pBitmap, BUTTONCALLBACKFUNC_T pClickedFunc)
{
    // The bitmap is needed here already, because its size sets the hot area.
    if (pBitmap == nullptr) return -1;
    for (size_t i = 0; i < m_buttons.size(); ++i)
    {
        BUTTON_T& b = m_buttons[i];
        if (b.isValid) continue;
        // Wipes the texts, images and callbacks of the slot's previous button; the new element id
        // must therefore be fetched after this.
        b = BUTTON_T{};
        b.isValid = TRUE;
        b.state = BUTTONSTATE_RELEASED;
        b.elementId = ElementGetNewId();
        b.pNormalBMP = pBitmap;
        b.opacity = kDefaultOpacity;
        b.textFontIndex = FONT_INDEX_TTARIAL;
        b.pressedTextColour = kDefaultPressedTextColour;
        b.pClickFunc = pClickedFunc;

        /* One row taller than the image: the drawing takes Bottom - Top as its height. */
        const GFX_RECT_T area{x, y, saturate_s32(static_cast<S64>(x) + pBitmap->x - 1),
                              saturate_s32(static_cast<S64>(y) + pBitmap->y)};
        // A negative result is kept: the button still occupies its slot and its handle works, but
        // draw_button skips it.
        b.handleHotArea = HotAreaCreate(&area, _ButtonHandlerPress, _ButtonHandlerRelease, i);
        HotAreaSetClickedCallback(b.handleHotArea, _ButtonHandlerClicked);
        return static_cast<BUTTONHANDLE_T>(i);
    }
    // The table is full. The setters ignore this handle, so a caller that goes on with it does no
    // harm.
    return -1;
}

void ButtonDestory(BUTTONHANDLE_T handle)
{
    // Destroying twice does nothing, but a handle must not be kept after this: the next
    // ButtonCreate may give the same number to another button.
    BUTTON_T* b = valid_button(handle);
    if (b == nullptr) return;
    /* The hot area stays until the screen is built again; its handlers see an invalid slot. */
    b->isValid = FALSE;
    MMIInvalidate();
}

/* ---- Setters ------------------------------------------------------------------------ */

void ButtonSetOpacity(BUTTONHANDLE_T handle, U32 opacity)
{
    // Like the other appearance setters this only stores the value; _ButtonDraw reads the slot
    // afresh in each pass.
    if (BUTTON_T* b = valid_button(handle)) b->opacity = opacity;
}

void ButtonSetTextFont(BUTTONHANDLE_T handle, FONT_INDEX_T fontIndex)
{
    if (BUTTON_T* b = valid_button(handle)) b->textFontIndex = fontIndex;
}

void ButtonSetTextLine1(BUTTONHANDLE_T handle, const char* pText1, U32 text1Size)
{
    BUTTON_T* b = valid_button(handle);
    if (b == nullptr) return;
    // With null text the old line stays but still takes the new size.
    copy_text(b->textLine1, pText1);
    b->text1Size = text1Size;
}

void ButtonSetTextLine2(BUTTONHANDLE_T handle, const char* pText2, U32 text2Size)
{
    BUTTON_T* b = valid_button(handle);
    if (b == nullptr) return;
    copy_text(b->textLine2, pText2);
    b->text2Size = text2Size;
}

void ButtonSetUnderText(BUTTONHANDLE_T handle, const char* pUnderText, U32 underTextSize)
{
    BUTTON_T* b = valid_button(handle);
    if (b == nullptr) return;
    copy_text(b->textUnder, pUnderText);
    b->underTextSize = underTextSize;
}

void ButtonSetTextColours(BUTTONHANDLE_T handle, U16 textColour, U16 pressedTextColour)
{
    BUTTON_T* b = valid_button(handle);
    if (b == nullptr) return;
    b->textColour = textColour;
    b->pressedTextColour = pressedTextColour;
}

void ButtonSetPressImage(BUTTONHANDLE_T handle, const BITMAPA* pBitmap)
{
    // While this image is null the button disappears for as long as it is pressed, texts included.
    if (BUTTON_T* b = valid_button(handle)) b->pPressBMP = pBitmap;
}

void ButtonSetImage(BUTTONHANDLE_T handle, const BITMAPA* pBitmap)
{
    // The hot area keeps the size of the bitmap given to ButtonCreate. An image of another size is
    // drawn from the same top left corner, but the touch area and the text positions do not follow
    // it.
    if (BUTTON_T* b = valid_button(handle)) b->pNormalBMP = pBitmap;
}

void ButtonSetPressCallback(BUTTONHANDLE_T handle, BUTTONCALLBACKFUNC_T pPressFunc)
{
    if (BUTTON_T* b = valid_button(handle)) b->pPressFunc = pPressFunc;
}

void ButtonSetReleaseCallback(BUTTONHANDLE_T handle, BUTTONCALLBACKFUNC_T pReleaseFunc)
{
    if (BUTTON_T* b = valid_button(handle)) b->pReleaseFunc = pReleaseFunc;
}

void ButtonSetClickedCallback(BUTTONHANDLE_T handle, BUTTONCALLBACKFUNC_T pClickedFunc)
{
    if (BUTTON_T* b = valid_button(handle)) b->pClickFunc = pClickedFunc;
}

void ButtonSetHoldCallback(BUTTONHANDLE_T handle, BUTTONCALLBACKFUNC_T pHoldFunc, U32 holdDelayMs)
{
    BUTTON_T* b = valid_button(handle);
    if (b == nullptr) return;
    b->pHoldFunc = pHoldFunc;
    // The hot area gets the module's handler, not pHoldFunc itself, so a destroyed button or a
    // null function is caught there.
    HotAreaSetHoldCallback(b->handleHotArea, _ButtonHandlerHold, holdDelayMs);
}
