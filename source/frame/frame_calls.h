/* Calls of the application frame into subsystems whose headers are not in include/ yet
 * (the application).
 * Each line goes when its subsystem's own header lands; the frame then includes that. */
#ifndef FRAME_CALLS_H
#define FRAME_CALLS_H

#include "kit_types.h"

void QuorinInit(void);
void QuorinStep(void);
void App_EE_Defaults(void);

#endif /* FRAME_CALLS_H */
