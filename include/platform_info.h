/* What the program knows about its board: identity record, product variant, versions
 * for the version gate, memory figures, MAC address and the program's short name. */
#ifndef PLATFORM_INFO_H
#define PLATFORM_INFO_H

#include "kit_types.h"

#define PLATFORM_PELMARA 0x00000000u  /* 320 x 240, five keys, no touch */
#define PLATFORM_PELMARB 0x00000100u  /* 800 x 480 with touch screen */
#define PLATFORM_PELMARAL 0x00000200u /* a third variant GetPlatformInfo does not know */
#define PLATFORM_UNKNOWN 0xFFFFFFFFu

#define ETHERNETMACADDR_LEN 6

/* The board's one-time-programmable identity record, "/sys/uid/otp/id.bin". */
typedef struct
{
    U32 serial;
    U32 productId;
    U32 user1;
    U32 user2;
} PLATFORMOTPID_T;

U32 GetPlatformProductId(void);
U32 GetPlatformProductSerial(void);
U32 GetPlatformOTPUser1(void);
U32 GetPlatformOTPUser2(void);
BOOL PlatformHasTouch(void);
void GetPlatformInfo(PLATFORMINFO_T* pInfo);
void GetPlatformEthernetMACAddress(U8 mac[ETHERNETMACADDR_LEN]);
U32 GetPlatformBootloaderVersion(void);
S32 GetPlatformOSVersion(void);
U32 GetPlatformRootFSVersion(void);
BOOL GetPlatformMemoryUsage(U32* pTotal, U32* pFree);
/* The same figures in 64 bits, for machines with 4 GiB or more (the banner uses them). */
BOOL GetPlatformMemoryUsageBytes(U64* pTotal, U64* pFree);
const char* GetPlatformAppName(void);

#endif /* PLATFORM_INFO_H */
