/* The application's I/O user wrappers: thin calls of the I/O board driver, which locks
 * its own data, so they may be called from the signal thread. */
#ifndef APP_IOUSER_H
#define APP_IOUSER_H

#include "kit_types.h"

float fGetANValue(ANALOG_CHANNEL_T channel);
float fGetIOSupplyVoltage(void);
BOOL bSetIODigOutputPWMDutyCycle(DIG_OUT_CHANNEL_T channel, U8 dutyCycle);
BOOL bSetIODigOutputPWMFrequency(U8 frequency);
BOOL bSetANVoltageLowGainMode(ANALOG_CHANNEL_T channel);
BOOL bSetANFilterRate(ANALOG_CHANNEL_T channel, float filter_rate);

#endif /* APP_IOUSER_H */
