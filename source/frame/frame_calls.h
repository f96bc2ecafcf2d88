/* The application's entry points that the frame calls. The frame is shared by every
 * program built on the kit, so it names them here instead of including one
 * application's headers; a program whose application lacks one of them fails to link. */
#ifndef FRAME_CALLS_H
#define FRAME_CALLS_H

#include "kit_types.h"

void QuorinInit(void);
void QuorinStep(void);
void App_EE_Defaults(void);

#endif /* FRAME_CALLS_H */
