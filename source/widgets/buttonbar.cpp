/* Key bar: the per-pass key state machine (press with its beep, hold, repeat, release),
 * chords, the band drawing below the visible screen and the show/hide animation of its
 * overlay; reset on every screen change through the screen manager's hooks. */
#include <array>
#include <atomic>
#include <cstring>
#include "buttonbar.h"
#include "saturate.h"
#include "buzzer.h"
#include "keypad.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "platform_os.h"
#include "text_output.h"

/* ---- Module state ------------------------------------------------------------------- */

namespace
{
constexpr U32 kDefaultFontSize = 10;
constexpr U16 kDefaultFontColour = 0xFFFE; /* opaque near-white */
constexpr U16 kDefaultBackground = 0xFFFF;
constexpr U32 kFullOpacity = 100;
constexpr U32 kTextSpacing = 1;

BUTTONBAR_T m_buttonBar{};
std::array<KEYPADKEYS_T, BUTTONBAR_NUM_KEYS> m_keypadKeys{};
std::array<KEYPADMASK_T, BUTTONBAR_MAX_KEYMASK_HOOKS> m_keypadMasks{};
/* Set by the enter hook on the thread that changes the screen (the signal thread for the
 * application's 10 ms task), cleared here on the main thread once all keys are up. */
std::atomic<BOOL> m_isKeyCallbacksDisabled{FALSE};
U8 m_prevKeypadCode = 0;
U32 m_prevKeypadCodeTimeMs = 0;
/* The last pass with a key down, or the last change of the code: the timed bar hides this
 * long after the keys went quiet, never under a held key. */
U32 m_lastKeyActivityTimeMs = 0;
/* Per key: its press woke the timed bar, which then was not shown; that press only shows
 * the bar, so neither its holds nor its release act. */
std::array<bool, BUTTONBAR_NUM_KEYS> m_isKeyWaking{};

// The unsigned cast also sends negative indexes to null, so callers need only the one null test.
KEYPADKEYS_T* key_of(KEYINDEX_T keyIndex)
{
    return static_cast<U32>(keyIndex) < BUTTONBAR_NUM_KEYS ? &m_keypadKeys[static_cast<size_t>(keyIndex)]
                                                           : nullptr;
}

BUTTONBARKEY_T* bar_key_of(KEYINDEX_T keyIndex)
{
    return static_cast<U32>(keyIndex) < BUTTONBAR_NUM_KEYS ? &m_buttonBar.keys[static_cast<size_t>(keyIndex)]
                                                           : nullptr;
}

void copy_text(char (&dst)[BUTTONBAR_TEXT_SIZE], const char* src)
{
    // Null keeps the old text; pass an empty string to remove it.
    if (src == nullptr) return;
    size_t n = 0;
    while (n < BUTTONBAR_TEXT_SIZE - 1 && src[n] != '\0')
        ++n;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

/* ---- Keys --------------------------------------------------------------------------- */

/* Key callbacks act only on a fully shown, enabled bar and not while a screen change is
 * still held back; the state machine and the beep go on regardless. */
void _ButtonBarDoKeyCallback(BUTTONBAR_CALLBACK_T func)
{
    // A key pressed on a hidden bar therefore only brings the bar up: its press callback is
    // skipped here, and the changed code makes _ButtonBarAnimate start showing the bar.
    if (func == nullptr || m_isKeyCallbacksDisabled.load() || m_buttonBar.state != BUTTONBARSTATE_ACTIVE)
        return;
    func();
}

/* A press that finds the timed bar not fully shown. */
bool wakes_the_bar()
{
    return m_buttonBar.mode == BUTTONBARMODE_VISIBLE_WITH_TIMEOUT &&
           m_buttonBar.state != BUTTONBARSTATE_ACTIVE && m_buttonBar.state != BUTTONBARSTATE_DISABLED;
}

void _ButtonBarCheckKeys(U8 code, U32 now)
{
    for (size_t i = 0; i < m_keypadKeys.size(); ++i)
    {
        KEYPADKEYS_T& key = m_keypadKeys[i];
        const bool down = (code & (1u << i)) != 0;
        /* A waking press's holds and release stay silent, also once the bar is shown. */
        const BUTTONBAR_CALLBACK_T pHold = m_isKeyWaking[i] ? nullptr : key.pKeyHoldFunc;
        const BUTTONBAR_CALLBACK_T pRelease = m_isKeyWaking[i] ? nullptr : key.pKeyReleaseFunc;
        if (down && key.state == KEYSTATE_UP)
        {
            key.state = KEYSTATE_DOWN;
            key.stateChangeTimeMs = now;
            m_isKeyWaking[i] = wakes_the_bar();
            buzzer_out_timed(BUTTONBAR_KEY_BEEP_MS);
            _ButtonBarDoKeyCallback(key.pKeyPressFunc);
        }
        else if (down && key.state == KEYSTATE_DOWN)
        {
            if (key.keyHoldTimeMs != 0 && now - key.stateChangeTimeMs >= key.keyHoldTimeMs)
            {
                key.state = KEYSTATE_HOLD;
                key.stateChangeTimeMs = now;
                _ButtonBarDoKeyCallback(pHold);
            }
        }
        else if (down && key.state == KEYSTATE_HOLD)
        {
            if (key.keyRepeatTimeMs != 0 && now - key.stateChangeTimeMs >= key.keyRepeatTimeMs)
            {
                key.stateChangeTimeMs = now;
                _ButtonBarDoKeyCallback(pHold);
            }
        }
        else if (!down && key.state != KEYSTATE_UP)
        {
            key.state = KEYSTATE_UP;
            key.stateChangeTimeMs = now;
            m_isKeyWaking[i] = false;
            _ButtonBarDoKeyCallback(pRelease);
        }
    }
}

/* A chord's mask must equal the whole code; chord callbacks are not held back by the
 * screen-change block or the bar's visibility. */
void _ButtonBarCheckKeyMasks(U8 code, U32 now)
{
    if (m_buttonBar.state == BUTTONBARSTATE_DISABLED || code == 0) return;
    const bool changed = code != m_prevKeypadCode;
    for (KEYPADMASK_T& chord : m_keypadMasks)
    {
        if (chord.pKeyMaskFunc == nullptr) continue;
        // A chord without a hold time fires only on the pass where the code becomes its mask.
        // Pressing key 0 and then key 1 gives 0x01 and then 0x03, so mask 0x03 fires at the second
        // key. Letting go of key 2 from 0x07 also gives 0x03 and fires it.
        if (changed)
        {
            if (chord.holdTimeMs == 0)
            {
                if (chord.mask == code) chord.pKeyMaskFunc();
            }
            else
            {
                // Any change to another non-zero code re-arms the chord, so it can fire again once
                // its keys have been held anew.
                chord.hasHoldTriggered = FALSE;
            }
        }
        else if (chord.holdTimeMs != 0 && !chord.hasHoldTriggered && chord.mask == code &&
                 now - m_prevKeypadCodeTimeMs >= chord.holdTimeMs)
        {
            // Set before the call, so that a callback which registers a new chord in this same
            // slot does not have its fresh flag overwritten.
            chord.hasHoldTriggered = TRUE;
            chord.pKeyMaskFunc();
        }
    }
}

/* ---- Band --------------------------------------------------------------------------- */

void draw_key(size_t i, U8 code)
{
    const BUTTONBARKEY_T& key = m_buttonBar.keys[i];
    const S32 w = gScreenWidth;
    const S32 h = gScreenHeight;
    const S32 x = static_cast<S32>(i) * (w / 5);
    const bool down = (code & (1u << i)) != 0;
    const BITMAPA* image = down && key.pKeyDownImage != nullptr ? key.pKeyDownImage : key.pKeyUpImage;
    if (image != nullptr) outimageEx(x, h, image, kFullOpacity, ALPHA_INVARIANT, LAYER2);

    if (key.textLine1[0] == '\0') return;
    TextSetFont(key.fontIndex, key.fontSize, HORIZONTAL_ALIGNMENT_CENTRE, kTextSpacing);
    const S32 cx = x + w / 10;
    const S64 cy = static_cast<S64>(h) + m_buttonBar.height / 2;
    const S64 size = key.fontSize;
    if (key.textLine2[0] != '\0')
    {
        outtextxyftExEle(ELEMENTID_INVALID, cx, saturate_s32(cy - size), key.textLine1, key.fontColour,
                         kFullOpacity, LAYER2);
        outtextxyftExEle(ELEMENTID_INVALID, cx, saturate_s32(cy), key.textLine2, key.fontColour, kFullOpacity,
                         LAYER2);
    }
    else
    {
        outtextxyftExEle(ELEMENTID_INVALID, cx, saturate_s32(cy - size / 2), key.textLine1, key.fontColour,
                         kFullOpacity, LAYER2);
    }
}

/* Drawn again only when a setting or the key code changed, not every pass. */
void _ButtonBarDraw(U8 code)
{
    if (m_buttonBar.state == BUTTONBARSTATE_DISABLED || m_buttonBar.mode == BUTTONBARMODE_INVISIBLE) return;
    const bool wasInvalidated = m_buttonBar.isInvalidated != FALSE;
    m_buttonBar.isInvalidated = FALSE;
    if (!wasInvalidated && code == m_prevKeypadCode) return;

    const S32 w = gScreenWidth;
    const S32 h = gScreenHeight;
    /* The band starts at the first row below the visible screen; the fill covers height + 1 rows. */
    blockfillEx(0, h, w - 1, saturate_s32(static_cast<S64>(h) + m_buttonBar.height),
                m_buttonBar.backgroundColour, kFullOpacity, LAYER2);
    if (m_buttonBar.pBackgroundBitmap != nullptr)
        outimageEx(0, h, m_buttonBar.pBackgroundBitmap, kFullOpacity, ALPHA_INVARIANT, LAYER2);
    for (size_t i = 0; i < BUTTONBAR_NUM_KEYS; ++i)
        draw_key(i, code);
}

void _ButtonBarAnimate(U8 code, U32 now)
{
    BUTTONBAR_T& bar = m_buttonBar;
    if (bar.state == BUTTONBARSTATE_DISABLED || bar.mode == BUTTONBARMODE_INVISIBLE)
    {
        SetButtonOverlayHeight(0);
        return;
    }
    if (bar.mode != BUTTONBARMODE_VISIBLE_WITH_TIMEOUT)
    {
        SetButtonOverlayHeight(bar.height);
        return;
    }

    const bool slide = bar.animation == BUTTONBARANIMATION_SLIDE;
    const U32 sinceKeyActivity = now - m_lastKeyActivityTimeMs;
    /* Signed: the shown height minus the step may go below zero. */
    const S64 shown = static_cast<S64>(GetButtonOverlayHeight());
    switch (bar.state)
    {
        case BUTTONBARSTATE_ACTIVE:
            SetButtonOverlayHeight(bar.height);
            /* A key down on this pass is activity before the time-out is judged: pressed on
             * the pass where the time-out runs out, it found the bar shown and acted, so
             * the bar stays for its holds and its release. */
            if (code == 0 && sinceKeyActivity >= BUTTONBAR_TIMEOUT_MS) bar.state = BUTTONBARSTATE_HIDING;
            break;
        case BUTTONBARSTATE_HIDING:
        {
            const S64 next = shown - BUTTONBAR_SLIDE_ANIMATION_INCREMENT;
            if (!slide || next < 1)
            {
                SetButtonOverlayHeight(0);
                bar.state = BUTTONBARSTATE_HIDDEN;
            }
            else
            {
                SetButtonOverlayHeight(static_cast<U32>(next));
            }
            break;
        }
        case BUTTONBARSTATE_HIDDEN:
            SetButtonOverlayHeight(0);
            if (sinceKeyActivity <= BUTTONBAR_TIMEOUT_MS - 1) bar.state = BUTTONBARSTATE_SHOWING;
            break;
        case BUTTONBARSTATE_SHOWING:
        {
            const S64 next = shown + BUTTONBAR_SLIDE_ANIMATION_INCREMENT;
            if (slide && next < static_cast<S64>(bar.height))
            {
                SetButtonOverlayHeight(static_cast<U32>(next));
            }
            else
            {
                SetButtonOverlayHeight(bar.height);
                bar.state = BUTTONBARSTATE_ACTIVE;
            }
            break;
        }
        default:
            break;
    }
}

/* ---- Screen manager hooks ----------------------------------------------------------- */

void _ButtonBarProcess(void)
{
    const U32 now = get_uptime_milliseconds();
    const U8 code = static_cast<U8>(keypad_read() & 0x1Fu);

    /* These still see the code and time of the previous pass. */
    _ButtonBarCheckKeys(code, now);
    _ButtonBarCheckKeyMasks(code, now);
    _ButtonBarDraw(code);
    _ButtonBarAnimate(code, now);

    if (code == 0)
    {
        BOOL blocked = TRUE;
        m_isKeyCallbacksDisabled.compare_exchange_strong(blocked, FALSE);
    }
    if (code != 0 || code != m_prevKeypadCode) m_lastKeyActivityTimeMs = now;
    if (code != m_prevKeypadCode)
    {
        m_prevKeypadCode = code;
        m_prevKeypadCodeTimeMs = now;
    }
}

/* Enter hook, on every screen change: the key that changed the screen must not act on the
 * new one, so key callbacks wait until all keys are up. */
void _ButtonBarKeyCallbackDisable(void)
{
    m_isKeyCallbacksDisabled.store(TRUE);
}
} // namespace

/* ---- Set-up ------------------------------------------------------------------------- */

void ButtonBarInit(void)
{
    m_isKeyCallbacksDisabled.store(FALSE);
    m_prevKeypadCode = 0;
    m_prevKeypadCodeTimeMs = get_uptime_milliseconds();
    m_lastKeyActivityTimeMs = m_prevKeypadCodeTimeMs;
    m_isKeyWaking.fill(false);
    ButtonBarReset();
    MMIRegisterCallback(MMICALLBACKTYPE_PREPROCESS, _ButtonBarProcess);
    MMIRegisterCallback(MMICALLBACKTYPE_PRECREATE, ButtonBarReset);
    MMIRegisterCallback(MMICALLBACKTYPE_ENTER, _ButtonBarKeyCallbackDisable);
}

// Also runs before each screen is created, so a screen has to set mode, images, texts and
// callbacks every time it is built.
void ButtonBarReset(void)
{
    /* The keys' states and times survive, so a key held across a screen change is
     * released normally. */
    for (KEYPADKEYS_T& key : m_keypadKeys)
    {
        key.keyHoldTimeMs = 0;
        key.keyRepeatTimeMs = 0;
        key.pKeyReleaseFunc = nullptr;
        key.pKeyPressFunc = nullptr;
        key.pKeyHoldFunc = nullptr;
    }
    for (KEYPADMASK_T& chord : m_keypadMasks)
    {
        // A mask of 0 marks the slot as free for ButtonBarRegisterKeyMaskCallback.
        chord.mask = 0;
        chord.holdTimeMs = 0;
        chord.pKeyMaskFunc = nullptr;
    }
    // The bar stays off until ButtonBarSetMode is called; the next pass takes the overlay height
    // to 0.
    m_buttonBar.state = BUTTONBARSTATE_DISABLED;
    m_buttonBar.mode = BUTTONBARMODE_DISABLED;
    m_buttonBar.isInvalidated = TRUE;
    m_buttonBar.animation = BUTTONBARANIMATION_NONE;
    m_buttonBar.height = 0;
    m_buttonBar.backgroundColour = kDefaultBackground;
    m_buttonBar.pBackgroundBitmap = nullptr;
    for (BUTTONBARKEY_T& key : m_buttonBar.keys)
    {
        key.pKeyUpImage = nullptr;
        key.pKeyDownImage = nullptr;
        key.fontIndex = FONT_INDEX_TTARIAL;
        key.fontSize = kDefaultFontSize;
        key.fontColour = kDefaultFontColour;
        key.textLine1[0] = '\0';
        key.textLine2[0] = '\0';
    }
}

/* ---- Appearance --------------------------------------------------------------------- */

void ButtonBarSetMode(BUTTONBARMODE_T mode)
{
    m_buttonBar.mode = mode;
    // Every mode except DISABLED starts as ACTIVE, so key callbacks also work on an invisible bar.
    // In the timeout mode the bar starts fully shown, but the time since the last key change still
    // counts, so it may begin to hide on the very next pass.
    m_buttonBar.state = mode == BUTTONBARMODE_DISABLED ? BUTTONBARSTATE_DISABLED : BUTTONBARSTATE_ACTIVE;
    m_buttonBar.isInvalidated = TRUE;
}

void ButtonBarSetHeight(U32 height)
{
    m_buttonBar.height = height;
    m_buttonBar.isInvalidated = TRUE;
}

void ButtonBarSetAnimation(BUTTONBARANIMATION_T animation)
{
    // No redraw is needed, as the animation affects the overlay height and not the band's picture.
    m_buttonBar.animation = animation;
}

void ButtonBarSetBackgroundColour(U16 colour)
{
    m_buttonBar.backgroundColour = colour;
    m_buttonBar.isInvalidated = TRUE;
}

void ButtonBarSetBackgroundImage(const BITMAPA* pBitmap)
{
    // Only the pointer is kept and it is read at each later redraw, so the bitmap must outlive its
    // use here. The same holds for the key images.
    m_buttonBar.pBackgroundBitmap = pBitmap;
    m_buttonBar.isInvalidated = TRUE;
}

void ButtonBarSetKeyImages(KEYINDEX_T keyIndex, const BITMAPA* pUpBitmap, const BITMAPA* pDownBitmap)
{
    BUTTONBARKEY_T* key = bar_key_of(keyIndex);
    if (key == nullptr) return;
    key->pKeyUpImage = pUpBitmap;
    key->pKeyDownImage = pDownBitmap;
    m_buttonBar.isInvalidated = TRUE;
}

void ButtonBarSetKeyText(KEYINDEX_T keyIndex, FONT_INDEX_T fontIndex, U32 fontSize, U16 fontColour,
                         const char* pTextLine1, const char* pTextLine2)
{
    BUTTONBARKEY_T* key = bar_key_of(keyIndex);
    if (key == nullptr) return;
    key->fontIndex = fontIndex;
    key->fontSize = fontSize;
    key->fontColour = fontColour;
    copy_text(key->textLine1, pTextLine1);
    copy_text(key->textLine2, pTextLine2);
    m_buttonBar.isInvalidated = TRUE;
}

/* ---- Keys and chords ---------------------------------------------------------------- */

BOOL ButtonBarIsKeyPressed(KEYINDEX_T keyIndex)
{
    // Answers from the state machine as of the last pass, whether or not callbacks are being held
    // back.
    const KEYPADKEYS_T* key = key_of(keyIndex);
    return key != nullptr && key->state != KEYSTATE_UP ? TRUE : FALSE;
}

void ButtonBarRegisterKeyReleaseCallback(KEYINDEX_T keyIndex, BUTTONBAR_CALLBACK_T pCallbackFunc)
{
    // An index out of range is silently ignored. Each key has room for one callback of a kind, so
    // a new one replaces the old.
    if (KEYPADKEYS_T* key = key_of(keyIndex)) key->pKeyReleaseFunc = pCallbackFunc;
}

void ButtonBarRegisterKeyPressCallback(KEYINDEX_T keyIndex, BUTTONBAR_CALLBACK_T pCallbackFunc)
{
    if (KEYPADKEYS_T* key = key_of(keyIndex)) key->pKeyPressFunc = pCallbackFunc;
}

void ButtonBarDeregisterKeyReleaseCallback(KEYINDEX_T keyIndex)
{
    if (KEYPADKEYS_T* key = key_of(keyIndex)) key->pKeyReleaseFunc = nullptr;
}

void ButtonBarDeregisterKeyPressCallback(KEYINDEX_T keyIndex)
{
    if (KEYPADKEYS_T* key = key_of(keyIndex)) key->pKeyPressFunc = nullptr;
}

void ButtonBarRegisterKeyHoldCallback(KEYINDEX_T keyIndex, BUTTONBAR_CALLBACK_T pCallbackFunc,
                                      U32 keyHoldTimeMs, U32 keyRepeatTimeMs)
{
    KEYPADKEYS_T* key = key_of(keyIndex);
    if (key == nullptr) return;
    key->pKeyHoldFunc = pCallbackFunc;
    // Measured from the press: if the key is already down when this is set, the time it has been
    // down counts.
    key->keyHoldTimeMs = keyHoldTimeMs;
    key->keyRepeatTimeMs = keyRepeatTimeMs;
}

void ButtonBarDeregisterKeyHoldCallback(KEYINDEX_T keyIndex)
{
    KEYPADKEYS_T* key = key_of(keyIndex);
    if (key == nullptr) return;
    key->pKeyHoldFunc = nullptr;
    // Zero times also stop the state machine from moving to, or repeating in, the hold state.
    key->keyHoldTimeMs = 0;
    key->keyRepeatTimeMs = 0;
}

// keyMask needs at least one bit set, since 0 is the mark of a free slot. Returns FALSE when every
// slot is taken.
BOOL ButtonBarRegisterKeyMaskCallback(U8 keyMask, U32 holdTimeMs, BUTTONBAR_CALLBACK_T pCallbackFunc)
{
    for (KEYPADMASK_T& chord : m_keypadMasks)
    {
        if (chord.mask != 0) continue;
        chord.mask = keyMask;
        chord.holdTimeMs = holdTimeMs;
        chord.pKeyMaskFunc = pCallbackFunc;
        // Clears what the slot's previous chord left behind, which would otherwise keep the new
        // one from firing.
        chord.hasHoldTriggered = FALSE;
        return TRUE;
    }
    return FALSE;
}

BOOL ButtonBarDeregisterKeyMaskCallback(BUTTONBAR_CALLBACK_T pCallbackFunc)
{
    if (pCallbackFunc == nullptr) return FALSE; /* free slots hold none; they are not "its" slot */
    // Frees the first match only; a callback registered for two chords has to be removed twice.
    for (KEYPADMASK_T& chord : m_keypadMasks)
    {
        if (chord.pKeyMaskFunc != pCallbackFunc) continue;
        chord.mask = 0;
        chord.holdTimeMs = 0;
        chord.pKeyMaskFunc = nullptr;
        return TRUE;
    }
    return FALSE;
}
