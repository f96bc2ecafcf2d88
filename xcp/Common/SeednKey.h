/* Seed-and-key module: four slots that hold a seed, the key the slave expects and the
 * key the tool sent, the routine hook that computes seed and key, and the default
 * routine of this application. */
#ifndef SEEDNKEY_H
#define SEEDNKEY_H

#include "xcp_types.h"

#define MAX_SESSIONS 4u
#define DEFAULT_SEED_LENGTH 6u
#define DEFAULT_KEY_LENGTH 4u
/* A key part count is one byte: no key is longer. */
#define MAX_KEY_LENGTH 255u

typedef struct
{
    unsigned int sessionId;
    uint8 resource;
    uint8 seedLen;
    uint8* seed;
    uint8 keyLen;
    uint8* key; /* the key the slave expects */
    uint8 keyBufLen;
    uint8* keyBuf; /* the key the tool sent */
} S_XcpSession;

typedef void (*XCPSecurityFn)(uchar8 resource, uchar8* pSeedLen, uchar8** ppSeed, uchar8* pKeyLen,
                              uchar8** ppKey);

/* The routine hook; the application may set it before start, empty = default routine. */
extern XCPSecurityFn XcpCustSecurity;

void XcpQuorinSecurity(uchar8 resource, uchar8* pSeedLen, uchar8** ppSeed, uchar8* pKeyLen, uchar8** ppKey);
S_XcpSession* XcpGetSession(unsigned int sessionId);
void XcpClearSession(S_XcpSession* pSession);
uint32 flipEndian(uint32 in);

/* The application's settings (generated with the application). */
extern const uint16 XcpProjectId;
extern const uint32 XcpCALSecret;
extern const uint32 XcpDAQSecret;
extern const uint32 XcpSTIMSecret;
extern const uint32 XcpPGMSecret;

#endif /* SEEDNKEY_H */
