/* The five-key keypad read through GPIOs, its backlight, and the GPIO access. */
#ifndef KEYPAD_H
#define KEYPAD_H

#include "kit_types.h"

#define KEYPAD_MAX_KEYS 5

void keypad_init(void);
U32 keypad_read(void); /* bit n set: key n pressed */
U8 keypad_get_backlight_level(void);
void keypad_set_backlight_level(U8 level);

void gpio_init(void);
BOOL gpio_set(U32 gpio, U32 direction); /* 1 out, anything else in */
BOOL gpio_in(U32 gpio);
BOOL gpio_out(U32 gpio, BOOL value);

#endif /* KEYPAD_H */
