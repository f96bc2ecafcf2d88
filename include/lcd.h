/* Display and touch drivers: three RGB565 screen buffers shown in turn after the
 * vertical-sync wait, the LCD backlight, and the touch screen with its five-point
 * calibration. The composition draws into lcd_buffer() and calls lcd_swap(). */
#ifndef LCD_H
#define LCD_H

#include "kit_types.h"

void lcd_init(void);
void lcd_deinit(void);
U16* lcd_buffer(void);
void lcd_swap(void);
U8 lcd_get_backlight_level(void);
void lcd_set_backlight_level(U8 level);

void touch_init(void);
void touch_deinit(void);
void touch_get_state(TOUCHSTATE_T* pState);
BOOL touch_is_calibrated(void);
void touch_start_calibration(void);
BOOL touch_calibration_sample(TOUCHCALIBRATION_T* pCal, S32 screenX, S32 screenY);
BOOL touch_calibrate(TOUCHCALIBRATION_T* pCal);
void touch_end_calibration(void);

#endif /* LCD_H */
