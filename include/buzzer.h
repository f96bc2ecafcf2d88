/* The buzzer: on, off, a timed beep with a one-shot off timer, and mute. */
#ifndef BUZZER_H
#define BUZZER_H

#include "kit_types.h"

void buzzer_init(void);
void buzzer_out(U32 on);
void buzzer_out_timed(U32 ms);
void buzzer_mute(BOOL mute);
BOOL buzzer_is_muted(void);

#endif /* BUZZER_H */
