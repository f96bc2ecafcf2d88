/* Outside events (SIGUSR1, SIGUSR2 on the terminal; menu items in the simulator) and the
 * application frame's event handler with the USB-stick handshake. */
#ifndef EVENTS_H
#define EVENTS_H

#include "kit_types.h"

typedef enum
{
    USBSTICKSTATUS_NOTPRESENT = 0,
    USBSTICKSTATUS_INSERTED = 1,
    USBSTICKSTATUS_EJECTING = 2,
    USBSTICKSTATUS_EJECTED = 3
} USBSTICKSTATUS_T;

#define USBINFOFILENAME "usbinfo.txt"
#define EVENT_SCRIPT_COMMAND_FILENAME "script_command"
#define EVENT_APP_COMMAND_FILENAME "app_command"
#define EVENT_COMMAND_USBSTICK_EJECT "USBSTICK_EJECT"
#define EVENT_COMMAND_USBSTICK_EJECTREADY "USBSTICK_EJECTREADY"

void event_register(EVENTCALLBACKFUNC_T callback);
void event_trigger(EVENTID_T eventId);

void EventHandlerInit(void);
void EventHandlerProcess(void);
BOOL EventHandlerIsUSBStickInserted(void);
BOOL EventHandlerIsUSBStickRemoved(void);
BOOL EventHandlerIsUSBStickEjected(void);
void EventHandlerUSBStickEject(void);
const char* EventHandlerGetUSBStickPath(void);

#endif /* EVENTS_H */
