/* The kit's shared fixed-width types, enumerations and records: the vocabulary every
 * subsystem (platform layers, toolkit, XCP slave, application) speaks. Kept free of any
 * operating-system header so the toolkit and the application build for every target. */
#ifndef KIT_TYPES_H
#define KIT_TYPES_H

#include <stdint.h>
#include <stddef.h>

/* ---- The kit's fixed-width integers -------------------------------------------- */
typedef uint8_t U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef int32_t S32;
typedef uint64_t U64;
typedef int64_t S64;
typedef int16_t S16;
typedef int8_t S8;

typedef S32 BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* ---- The generated application's fixed-width types ------------------------------ */
typedef uint8_t uint8_T;
typedef int8_t int8_T;
typedef uint16_t uint16_T;
typedef int16_t int16_T;
typedef uint32_t uint32_T;
typedef int32_t int32_T;
typedef float real32_T;
typedef double real_T;
typedef uint8_t boolean_T;

/* ---- CAN ----------------------------------------------------------------------- */
#define CAN_CONTENT_MAX_LENGTH 8

typedef struct
{
    U32 id; /* 29 bits */
    U8 extend;
    U8 request_remote;
    U8 msg_length; /* at most CAN_CONTENT_MAX_LENGTH */
    U8 msg_content[CAN_CONTENT_MAX_LENGTH];
    U64 timestampMicrosecs;
} CAN_MSG_T;

typedef enum
{
    CAN_PORT1 = 0,
    CAN_PORT2 = 1,
    CAN_MAX_PORTS = 2
} CAN_PORTS_T;

typedef enum
{
    CAN_STATUS_ERROR_ACTIVE = 0,
    CAN_STATUS_ERROR_WARNING = 1,
    CAN_STATUS_ERROR_PASSIVE = 2,
    CAN_STATUS_BUS_OFF = 3,
    CAN_STATUS_STOPPED = 4,
    CAN_STATUS_SLEEPING = 5
} CAN_STATUS_T;

/* Interface statistics of one port: six counters and a word that stays 0 (56 bytes). */
typedef struct
{
    U64 rx_bytes;
    U64 rx_packets;
    U64 rx_errors;
    U64 tx_bytes;
    U64 tx_packets;
    U64 tx_errors;
    U64 reserved;
} CAN_STATISTICS_T;

/* ---- Colours and layers ---------------------------------------------------------- */
/* The drawing enumerations have a fixed underlying type: callers may pass any value
 * (a layer of 0 or 7 selects the front layer, an unknown alpha control overwrites), and
 * such values must be well defined. */
/* RGB565: red in bits 11-15, green 5-10, blue 0-4. In the front layer 0xFFFF is the
 * transparent colour key and 0xFFFE the opaque near-white used for text. */
typedef enum : S32
{
    LAYER1 = 1,
    LAYER_BACK = LAYER1,
    LAYER2 = 2,
    LAYER_FRONT = LAYER2
} LAYER_T;

/* Inclusive edges; Right < Left or Bottom < Top is empty. */
typedef struct
{
    S32 Left;
    S32 Top;
    S32 Right;
    S32 Bottom;
} GFX_RECT_T;

/* Image record: nb_layer (only 0 is drawn), width x, height y, then x*y RGB565 pixels
 * row by row. The pixels follow the header directly. */
typedef struct
{
    U8 nb_layer;
    U32 x;
    U32 y;
    U16 data[];
} BITMAPA;

typedef enum : S32
{
    ALPHA_INVARIANT = 0, /* image pixels of 0xFFFF leave the destination unchanged */
    ALPHA_OVERWRITE = 1  /* every pixel is written (any value other than 0 acts so) */
} ALPHACONTROL_T;

typedef enum : S32
{
    NOCHANGE = 0,
    NORMAL = 1,
    THICK = 3,
    VERY_THICK = 4
} THICKNESS_T;

typedef enum : S32
{
    SOLID = 0,
    DOTTED = 1
} LINESTYLE_T;

typedef enum : S32
{
    HORIZONTAL_ALIGNMENT_LEFT = 0,
    HORIZONTAL_ALIGNMENT_CENTRE = 1,
    HORIZONTAL_ALIGNMENT_RIGHT = 2
} FTF_HORIZONTAL_ALIGNMENT_T;

typedef enum : S32
{
    VERTICAL_ALIGNMENT_TOP = 0,
    VERTICAL_ALIGNMENT_CENTRE = 1,
    VERTICAL_ALIGNMENT_BOTTOM = 2
} FTF_VERTICAL_ALIGNMENT_T;

typedef struct
{
    float x;
    float y;
} VERTEX_T;

/* ---- Elements ------------------------------------------------------------------- */
#define ELEMENTID_INVALID 0xFFFFFFFFu
#define ELEMENTID_STATIC_BEGIN 0u
#define ELEMENTID_STATIC_END 9999u

/* ---- Fonts ---------------------------------------------------------------------- */
typedef enum : S32
{
    FONT_INDEX_TTARIAL = 0,
    FONT_INDEX_TTCOURIER = 1,
    FONT_INDEX_TTCOURIERBDNUM = 2,
    FONT_INDEX_TTFUTURE = 3,
    FONT_INDEX_TTCOMIC = 4,
    FONT_INDEX_TTMICRO = 5,
    FONT_INDEX_END = 6
} FONT_INDEX_T;

#define FTF_RENDER_TYPE_ALPHABLEND 0

/* One row of the font table: the TrueType file in memory, the address of its length,
 * the render mode (not read). */
typedef struct
{
    const U8* pFontData;
    const U32* pFontDataLength;
    U32 RenderMode;
} FTF_FONT_DATA_T;

/* ---- Touch ---------------------------------------------------------------------- */
typedef enum
{
    TOUCH_NONE = 0,
    TOUCH_RELEASED = 1,
    TOUCH_PRESSED = 2,
    TOUCH_UNKNOWN = 3
} TOUCHSTATUS_T;

typedef struct
{
    S32 x;
    S32 y;
    TOUCHSTATUS_T state;
} TOUCHSTATE_T;

/* Five-point calibration record, owned by the calibration screen: raw and screen
 * positions of the five points and the coefficients scaled by 65536. */
typedef struct
{
    S32 x[5];
    S32 xs[5];
    S32 y[5];
    S32 ys[5];
    S32 a[7];
} TOUCHCALIBRATION_T;

/* ---- Screen manager ------------------------------------------------------------- */
typedef enum
{
    MMICALLBACKTYPE_ENTER = 0,
    MMICALLBACKTYPE_EXIT = 1,
    MMICALLBACKTYPE_PREPROCESS = 2,
    MMICALLBACKTYPE_POSTPROCESS = 3,
    MMICALLBACKTYPE_PRECREATE = 4,
    MMICALLBACKTYPE_POSTCREATE = 5,
    MMICALLBACKTYPE_PREUPDATE = 6,
    MMICALLBACKTYPE_POSTUPDATE = 7
} MMICALLBACKTYPE_T;

#define SCREENID_INVALID 0xFFFFFFFFu

/* ---- Widgets -------------------------------------------------------------------- */
typedef S32 BUTTONHANDLE_T;  /* index into a table of 200; -1 none */
typedef S32 HOTAREAHANDLE_T; /* index into a table of 200; -1 none */

typedef enum
{
    KEYINDEX_1 = 0,
    KEYINDEX_2 = 1,
    KEYINDEX_3 = 2,
    KEYINDEX_4 = 3,
    KEYINDEX_5 = 4
} KEYINDEX_T;

typedef enum
{
    KEYSTATE_UP = 0,
    KEYSTATE_DOWN = 1,
    KEYSTATE_HOLD = 2
} KEYSTATE_T;

typedef enum
{
    DIRECTION_ClockWise = 0,
    DIRECTION_CounterClockWise = 1
} DIRECTION_T;

/* ---- I/O board channels (counted from 1) ---------------------------------------- */
typedef enum
{
    ANALOG_CHANNEL_1 = 1,
    ANALOG_CHANNEL_2,
    ANALOG_CHANNEL_3,
    ANALOG_CHANNEL_4,
    ANALOG_CHANNEL_5,
    ANALOG_CHANNEL_6,
    ANALOG_CHANNEL_7,
    ANALOG_CHANNEL_8,
    ANALOG_CHANNEL_9,
    ANALOG_CHANNEL_10,
    ANALOG_CHANNEL_11,
    ANALOG_CHANNEL_12,
    ANALOG_CHANNEL_13,
    ANALOG_CHANNEL_14
} ANALOG_CHANNEL_T;

typedef enum
{
    DIG_OUT_CHANNEL_1 = 1,
    DIG_OUT_CHANNEL_2,
    DIG_OUT_CHANNEL_3,
    DIG_OUT_CHANNEL_4,
    DIG_OUT_CHANNEL_5,
    DIG_OUT_CHANNEL_6,
    DIG_OUT_CHANNEL_7,
    DIG_OUT_CHANNEL_8
} DIG_OUT_CHANNEL_T;

typedef enum
{
    DIG_IN_CHANNEL_1 = 1,
    DIG_IN_CHANNEL_2,
    DIG_IN_CHANNEL_3
} DIG_IN_CHANNEL_T;

/* ---- Folders and events --------------------------------------------------------- */
typedef enum
{
    FOLDERLOC_APP = 0,
    FOLDERLOC_BIN = 1,
    FOLDERLOC_DATA = 2,
    FOLDERLOC_CONFIG = 3,
    FOLDERLOC_LOG = 4,
    FOLDERLOC_EVENT = 5,
    FOLDERLOC_MEDIA = 6,
    FOLDERLOC_TMP = 7,
    FOLDERLOC_MAX = 8
} FOLDERLOC_T;

typedef enum
{
    EVENTID_EVENT1 = 0,
    EVENTID_EVENT2 = 1,
    EVENTID_MAX_EVENTS = 2
} EVENTID_T;

/* ---- Platform information ------------------------------------------------------- */
typedef struct
{
    U32 productId;
    BOOL hasTouch;
    U32 screenWidth;
    U32 screenHeight;
    U32 reserved; /* four byte fields, fixed per variant; nothing reads them */
} PLATFORMINFO_T;

/* ---- Callback types ------------------------------------------------------------- */
typedef void (*TIMERCALLBACKFUNC_T)(void);
typedef void (*PLATFORMSHUTDOWNFUNC_T)(void);
typedef void (*CANCALLBACKFUNC_T)(U32 port, CAN_MSG_T* pMsg);
typedef void (*EVENTCALLBACKFUNC_T)(EVENTID_T eventId);
typedef void (*UARTCALLBACKFUNC_T)(U8* pBytes, U32 count);
typedef void (*BUTTONCALLBACKFUNC_T)(void);
typedef void (*BUTTONBAR_CALLBACK_T)(void);
typedef void (*MENUCALLBACKFUNC_T)(void);
typedef void (*MENUALLCALLBACKFUNC_T)(U32 row);

#endif /* KIT_TYPES_H */
