/* The application frame (start-up chain, one main-loop pass, the CAN drain, the frame
 * clock) and the terminal platform layer's process services: exit code, shutdown
 * callbacks, fatal-signal handler, sysfs attributes. */
#ifndef PLATFORM_H
#define PLATFORM_H

#include "kit_types.h"

#define MAX_PLATFORM_SHUTDOWN_FUNCS 20

/* Application frame, shared by the terminal and the simulator. */
void PelmarMainInit(void);
void PelmarMain(void);
void PelmarMainLoop(void);
U32 ticks(void);
void CANProcessRx(void);
void sdk_init(void);
void platform_init(void);
void portable_init(void);
void load_eeprom_defaults(void);
U32 GetPlatformFreeMemory(void);
void trigger_ground(void);

/* Process services of the platform layer. */
void SetPlatformExitCode(S32 code);
BOOL IsPlatformExitSignaled(void);
S32 GetPlatformExitCode(void);
BOOL PlatformShutdownRegisterCallback(PLATFORMSHUTDOWNFUNC_T callback);
void DoPlatformShutdownCallbacks(void);
void StackTraceInstall(void);
BOOL file_exists(const char* path);
BOOL read_attribute(const char* path, char* buffer, U32 length);
BOOL write_attribute(const char* path, const char* text);

#endif /* PLATFORM_H */
