/* Shared state of the test platform's modules; not for tests. */
#ifndef TP_INTERNAL_H
#define TP_INTERNAL_H

#include <mutex>
#include "kit_types.h"

namespace tp
{
/* One lock over all recorder and input state: tests are not about this platform's speed. */
std::recursive_mutex& lock();
void reset_display();
void reset_input();
void reset_can();
/* Count of timer ticks begun and ended: odd while a tick runs. Lets a caller make a
 * timer registration and a clock reading that no tick falls between. */
U32 tick_sequence();
U32 screen_width();
U32 screen_height();
} // namespace tp

#endif /* TP_INTERNAL_H */
