/* Entry points that only the simulator has: the window feeds touch, keys and frame time
 * into the simulated drivers through them, and the gateway link attaches the buzzer. */
#ifndef SIM_PLATFORM_H
#define SIM_PLATFORM_H
#include "kit_types.h"

void touch_sim_press(S32 x, S32 y);
void touch_sim_release(S32 x, S32 y);
void touch_sim_move(S32 x, S32 y);

void keypad_sim_set_code(U8 code);

void watchdog_sim_advance(U32 ms);
BOOL watchdog_sim_has_expired(void);

/* The buzzer's gateway link: a connection of the gateway link, or nullptr for none. */
void buzzer_gateway_attach(void* pConnection);

#endif /* SIM_PLATFORM_H */
