/* Key bar: gives the five hardware keys under the screen their meaning on each screen and
 * shows it as a band of five key images with captions below the visible screen, shown
 * by the composition as an overlay at the bottom of the display. It runs as a pre-process
 * hook of the screen manager: key states with hold and repeat, chords, drawing and the
 * show/hide animation. Every key press beeps. Each screen change resets it to disabled and
 * blocks the key callbacks until all keys are up. */
#ifndef BUTTONBAR_H
#define BUTTONBAR_H

#include "kit_types.h"

#define KEYMASK_1 0x01u
#define KEYMASK_2 0x02u
#define KEYMASK_3 0x04u
#define KEYMASK_4 0x08u
#define KEYMASK_5 0x10u

#define BUTTONBAR_NUM_KEYS 5
#define BUTTONBAR_MAX_KEYMASK_HOOKS 5
#define BUTTONBAR_TIMEOUT_MS 5000u
#define BUTTONBAR_SLIDE_ANIMATION_INCREMENT 2u
#define BUTTONBAR_TEXT_SIZE 255 /* at most 254 characters and the terminating zero */
#define BUTTONBAR_KEY_BEEP_MS 100u

typedef enum
{
    BUTTONBARMODE_DISABLED = 0,
    BUTTONBARMODE_INVISIBLE = 1,            /* keys work, nothing shown */
    BUTTONBARMODE_VISIBLE_WITH_TIMEOUT = 2, /* shown on key activity, hidden 5000 ms after */
    BUTTONBARMODE_VISIBLE_ALWAYS = 3
} BUTTONBARMODE_T;

typedef enum
{
    BUTTONBARSTATE_DISABLED = 0,
    BUTTONBARSTATE_ACTIVE = 1,
    BUTTONBARSTATE_HIDDEN = 2,
    BUTTONBARSTATE_SHOWING = 3,
    BUTTONBARSTATE_HIDING = 4
} BUTTONBARSTATE_T;

typedef enum
{
    BUTTONBARANIMATION_NONE = 0,
    BUTTONBARANIMATION_SLIDE = 1
} BUTTONBARANIMATION_T;

typedef struct
{
    const BITMAPA* pKeyUpImage;
    const BITMAPA* pKeyDownImage;
    FONT_INDEX_T fontIndex;
    U32 fontSize;
    U16 fontColour;
    char textLine1[BUTTONBAR_TEXT_SIZE];
    char textLine2[BUTTONBAR_TEXT_SIZE];
} BUTTONBARKEY_T;

typedef struct
{
    BUTTONBARSTATE_T state;
    BUTTONBARMODE_T mode;
    BOOL isInvalidated;
    BUTTONBARANIMATION_T animation;
    U32 height;
    U16 backgroundColour;
    const BITMAPA* pBackgroundBitmap;
    BUTTONBARKEY_T keys[BUTTONBAR_NUM_KEYS];
} BUTTONBAR_T;

typedef struct
{
    KEYSTATE_T state;
    U32 stateChangeTimeMs; /* time of the last state change or repeat */
    U32 keyHoldTimeMs;     /* 0: no hold */
    U32 keyRepeatTimeMs;   /* 0: no repeat */
    BUTTONBAR_CALLBACK_T pKeyReleaseFunc;
    BUTTONBAR_CALLBACK_T pKeyPressFunc;
    BUTTONBAR_CALLBACK_T pKeyHoldFunc;
} KEYPADKEYS_T;

typedef struct
{
    U8 mask;        /* 0: free slot */
    U32 holdTimeMs; /* 0: fire at once */
    BUTTONBAR_CALLBACK_T pKeyMaskFunc;
    BOOL hasHoldTriggered;
} KEYPADMASK_T;

void ButtonBarInit(void);
void ButtonBarReset(void);
void ButtonBarSetMode(BUTTONBARMODE_T mode);
void ButtonBarSetHeight(U32 height);
void ButtonBarSetAnimation(BUTTONBARANIMATION_T animation);
void ButtonBarSetBackgroundColour(U16 colour);
void ButtonBarSetBackgroundImage(const BITMAPA* pBitmap);
void ButtonBarSetKeyImages(KEYINDEX_T keyIndex, const BITMAPA* pUpBitmap, const BITMAPA* pDownBitmap);
void ButtonBarSetKeyText(KEYINDEX_T keyIndex, FONT_INDEX_T fontIndex, U32 fontSize, U16 fontColour,
                         const char* pTextLine1, const char* pTextLine2);
BOOL ButtonBarIsKeyPressed(KEYINDEX_T keyIndex);
void ButtonBarRegisterKeyReleaseCallback(KEYINDEX_T keyIndex, BUTTONBAR_CALLBACK_T pCallbackFunc);
void ButtonBarRegisterKeyPressCallback(KEYINDEX_T keyIndex, BUTTONBAR_CALLBACK_T pCallbackFunc);
void ButtonBarDeregisterKeyReleaseCallback(KEYINDEX_T keyIndex);
void ButtonBarDeregisterKeyPressCallback(KEYINDEX_T keyIndex);
void ButtonBarRegisterKeyHoldCallback(KEYINDEX_T keyIndex, BUTTONBAR_CALLBACK_T pCallbackFunc,
                                      U32 keyHoldTimeMs, U32 keyRepeatTimeMs);
void ButtonBarDeregisterKeyHoldCallback(KEYINDEX_T keyIndex);
BOOL ButtonBarRegisterKeyMaskCallback(U8 keyMask, U32 holdTimeMs, BUTTONBAR_CALLBACK_T pCallbackFunc);
BOOL ButtonBarDeregisterKeyMaskCallback(BUTTONBAR_CALLBACK_T pCallbackFunc);

#endif /* BUTTONBAR_H */
