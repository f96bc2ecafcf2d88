/* Stand-ins for what the touch driver asks of the rest of the platform: the product
 * variant (touch flag, screen size), the exit flag and the watchdog switch. */
#ifndef FAKE_PLATFORM_H
#define FAKE_PLATFORM_H

#include <vector>

#include "kit_types.h"

void fake_platform_reset(void); /* touch variant 800 x 480, no exit, watchdog off */
void fake_platform_set_touch(BOOL hasTouch, U32 width, U32 height);
void fake_platform_signal_exit(void);
void fake_watchdog_set_enabled(BOOL enabled);
std::vector<BOOL> fake_watchdog_enable_calls(void);
/* Like a driver loaded with nowayout: a switch-off is refused, the card stays on. */
void fake_watchdog_refuse_disable(BOOL refuse);
int fake_watchdog_refreshes(void); /* keep-alives while the card was on */

#endif /* FAKE_PLATFORM_H */
