/* Composition of the front layer over the back layer into the display, once per
 * main-loop pass, with the key bar band and the 180-degree flip. */
#ifndef LAYER_MERGER_H
#define LAYER_MERGER_H

#include "gfx_types.h"

/* Composes the dirty rectangles (or the whole frame) and the key bar band into the
 * display's back buffer, advances the dirty lists and element records by one frame and
 * shows the buffer (lcd_swap). */
void merge_layers(void);

BOOL isLcdFlipped(void);
/* Turns the display by 180 degrees from the next frame on; a change marks the whole
 * screen dirty so that every display buffer is recomposed. */
void vSetLcdFlipped(BOOL flipped);

/* Number of display rows, from the bottom, that show the key bar band; clamped to H. */
void SetButtonOverlayHeight(U32 rows);
U32 GetButtonOverlayHeight(void);

/* Debug overlays (the simulator turns them on once at start; the terminal leaves them
 * off): dirty-rectangle outlines in RED while DirtyRectIsDebugEnabled, the hot areas in
 * use outlined in GREEN while HotAreaIsDebugEnabled, then whatever a registered hook
 * draws, before the frame is shown. */
void LayerMergerEnableDebugOverlays(BOOL enabled);
typedef void (*LAYERMERGER_OVERLAY_HOOK_T)(U16* pFrame);
void LayerMergerSetOverlayHook(LAYERMERGER_OVERLAY_HOOK_T hook);
/* Outlines a rectangle's four edges in a W x H display frame, clipped to the frame. */
void GfxFrameOutlineRect(U16* pFrame, const GFX_RECT_T* pRect, U16 colour);

#endif /* LAYER_MERGER_H */
