/* The kit's I/O user layer: opens the I/O board driver at start-up, copies every
 * board input once per main-loop pass into tables of its own (keeping the last good
 * value of each) and drives the alarm output. */
#ifndef IOUSER_H
#define IOUSER_H

#include "kit_types.h"

#define ALARM_OUPUT_CHANNEL DIG_OUT_CHANNEL_1

BOOL IOUserInit(void);
BOOL bSetIODigOutput(DIG_OUT_CHANNEL_T channel, BOOL isHigh);
void IOUserActivateAlarm(BOOL isActive);
void IOUserActivateAlarmTimed(U32 timeMs);

/* What the layer last copied from the board (for diagnostics and tests). */
typedef struct
{
    float analogueReadings[14];
    float supplyVoltage;
    float tachInputFrequency;
    float tachInputPeriod;
    BOOL switchStates[3];
    U16 switchCounts[3];
    float voltageReadingOutputPins[8];
} IOUSERSNAPSHOT_T;
void IOUserGetSnapshot(IOUSERSNAPSHOT_T* snapshot);

/* The main-loop pre-process hook and its helpers (registered by IOUserInit). */
void _IOUserReadInputs(void);
void _ClearIOUserData(void);
void _IOUserDeactivateAlarm(void);

#endif /* IOUSER_H */
