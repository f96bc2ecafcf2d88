/* The hardware watchdog: armed with 3 s at start-up unless "WATCHDOG_OFF" is set. */
#ifndef WATCHDOG_H
#define WATCHDOG_H

#include "kit_types.h"

void watchdog_init(void);
void watchdog_deinit(void);
void watchdog_set_timeout_seconds(U32 seconds);
U32 watchdog_get_timeout_seconds(void);
BOOL watchdog_caused_last_reset(void);
BOOL watchdog_is_enabled(void);
void watchdog_enable(BOOL on);
void watchdog_refresh(void);

#endif /* WATCHDOG_H */
