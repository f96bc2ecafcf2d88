/* Seed and key: slot selection, the seed and expected key per resource, the buffer for
 * the received key and the comparison. The default routine's secrets are build
 * settings (compile definitions), never part of the source and never printed. */
#include "SeednKey.h"
#include "xcp_callbacks.h"
#include "xcp_def.h"
#include "xcp_target.h"
#include "platform_os.h"
#include <cstring>

#if !defined(QV_PROD_ID) || !defined(QV_SECRET_CAL) || !defined(QV_SECRET_DAQ) ||                            \
    !defined(QV_SECRET_STIM) || !defined(QV_SECRET_PGM)
#error "The seed-and-key settings come from the build (HMI_XCP_PRODUCT_ID and HMI_XCP_SECRET_*)"
#endif

XCPSecurityFn XcpCustSecurity = nullptr;

namespace
{
S_XcpSession xcpSessions[MAX_SESSIONS];
uint8 nextSession = 0u;
uint8 defaultSeed[MAX_SESSIONS][DEFAULT_SEED_LENGTH];
uint8 defaultKey[MAX_SESSIONS][DEFAULT_KEY_LENGTH];
uint8 defaultKeyBuf[MAX_SESSIONS][DEFAULT_KEY_LENGTH];
/* Received keys of another length than the expected one land here instead of on the
 * heap: they can never match, but the exchange must still run its course. */
uint8 otherKeyBuf[MAX_SESSIONS][MAX_KEY_LENGTH];

// These are the standard 32-bit FNV-1a parameters. Changing either one changes every computed key,
// and a tool using the old values could no longer unlock.
constexpr uint32 kFnvOffsetBasis = 0x811C9DC5u;
constexpr uint32 kFnvPrime = 0x01000193u;

uint32 _Fnv1a(uint32 hash, uint8 byte)
{
    // FNV-1a combines the byte before multiplying; the reverse order would be a different hash.
    // The product is meant to wrap at 32 bits.
    return (hash ^ byte) * kFnvPrime;
}

uint32 _Secret(uchar8 resource)
{
    // The build's secrets apply when the application carries the build's product id; any other
    // project id selects the secrets supplied with the application.
    const bool own = XcpProjectId == static_cast<uint16>(QV_PROD_ID);
    switch (resource)
    {
        case XCP_RESOURCE_CAL_PAG:
            return own ? static_cast<uint32>(QV_SECRET_CAL) : XcpCALSecret;
        case XCP_RESOURCE_DAQ:
            return own ? static_cast<uint32>(QV_SECRET_DAQ) : XcpDAQSecret;
        case XCP_RESOURCE_STIM:
            return own ? static_cast<uint32>(QV_SECRET_STIM) : XcpSTIMSecret;
        case XCP_RESOURCE_PGM:
            return own ? static_cast<uint32>(QV_SECRET_PGM) : XcpPGMSecret;
        default:
            return 0u;
    }
}

uint _SlotIndex(const S_XcpSession* p)
{
    // Pointer subtraction gives the slot number, which selects the matching row of the static
    // buffers. The pointer must therefore come from xcpSessions.
    return static_cast<uint>(p - xcpSessions);
}
} // namespace

uint32 flipEndian(uint32 in)
{
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return ((in & 0xFFu) << 24) | ((in & 0xFF00u) << 8) | ((in >> 8) & 0xFF00u) | (in >> 24);
}

S_XcpSession* XcpGetSession(unsigned int sessionId)
{
    S_XcpSession* pSlot = nullptr;
    for (S_XcpSession& slot : xcpSessions)
    {
        // XcpClearSession leaves sessionId in place, so a session finds its former slot again
        // after an unlock attempt.
        if (slot.sessionId == sessionId)
        {
            pSlot = &slot;
            break;
        }
    }
    if (pSlot == nullptr)
    {
        for (S_XcpSession& slot : xcpSessions)
        {
            // A key length of zero marks a slot as free. The defaults bound further down make it
            // non-zero, so the slot counts as taken from then on.
            if (slot.keyLen == 0u)
            {
                pSlot = &slot;
                break;
            }
        }
    }
    if (pSlot == nullptr)
    {
        // With all slots taken, they are reused in turn: 0, 1, 2, 3, then 0 again. The session
        // that held the slot loses its pending exchange.
        pSlot = &xcpSessions[nextSession];
        nextSession = static_cast<uint8>((nextSession + 1u) % MAX_SESSIONS);
    }
    uint i = _SlotIndex(pSlot);
    // Each pointer is filled in only when null, so buffers set by a custom routine or by
    // XcpApp_GetKeyBuffer survive later lookups. After this, callers can rely on all three
    // pointers.
    if (pSlot->seed == nullptr)
    {
        pSlot->seed = defaultSeed[i];
        pSlot->seedLen = DEFAULT_SEED_LENGTH;
    }
    if (pSlot->key == nullptr)
    {
        pSlot->key = defaultKey[i];
        pSlot->keyLen = DEFAULT_KEY_LENGTH;
    }
    if (pSlot->keyBuf == nullptr)
    {
        pSlot->keyBuf = defaultKeyBuf[i];
        pSlot->keyBufLen = DEFAULT_KEY_LENGTH;
    }
    return pSlot;
}

void XcpClearSession(S_XcpSession* pSession)
{
    /* The static buffers keep their bytes: a later UNLOCK without a new seed is
     * compared with the same expected key. */
    pSession->key = nullptr;
    pSession->keyLen = 0u;
    pSession->keyBuf = nullptr;
    pSession->keyBufLen = 0u;
    pSession->seed = nullptr;
    pSession->seedLen = 0u;
}

void XcpApp_InitSeedKey(void)
{
    for (S_XcpSession& slot : xcpSessions)
    {
        slot.seedLen = 0u;
        slot.seed = nullptr;
        slot.keyLen = 0u;
        slot.key = nullptr;
        slot.keyBufLen = 0u;
        slot.keyBuf = nullptr;
    }
    // A routine installed before initialisation is kept; the default only fills an empty hook.
    if (XcpCustSecurity == nullptr) XcpCustSecurity = XcpQuorinSecurity;
}

void XcpQuorinSecurity(uchar8 resource, uchar8* pSeedLen, uchar8** ppSeed, uchar8* pKeyLen, uchar8** ppKey)
{
    (void)pKeyLen;
    uint8* seed = *ppSeed;
    seed[0] = static_cast<uint8>(XcpProjectId >> 8);
    seed[1] = static_cast<uint8>(XcpProjectId);
    /* The drawn bytes come from the system's random source: a generator seeded from the
     * clock gives the same seed again at the same uptime after a restart, and a recorded
     * key with it. Without random bytes there is no seed (length 0), never a guessable one. */
    if (get_random_bytes(&seed[2], DEFAULT_SEED_LENGTH - 2u) != TRUE)
    {
        Xcp_MemZero(seed, DEFAULT_SEED_LENGTH);
        *pSeedLen = 0u;
        return;
    }
    *pSeedLen = DEFAULT_SEED_LENGTH;

    const uint32 secret = _Secret(resource);
    uint32 hash = kFnvOffsetBasis;
    for (int shift = 24; shift >= 0; shift -= 8)
        hash = _Fnv1a(hash, static_cast<uint8>(secret >> shift));
    for (uint i = 0u; i < DEFAULT_SEED_LENGTH; ++i)
        hash = _Fnv1a(hash, seed[i]);
    hash = _Fnv1a(hash, resource);

    uint8* key = *ppKey;
    for (uint i = 0u; i < DEFAULT_KEY_LENGTH; ++i)
        key[i] = static_cast<uint8>(hash >> (24u - 8u * i));
}

void XcpApp_GetSeed(uint sessionId, uchar8 resource, Xcp_Seed_t** ppSeed, uint8* pSeedLen)
{
    S_XcpSession* pSlot = XcpGetSession(sessionId);
    // XcpGetSession does not record the owner itself. Storing the id here lets the later key and
    // unlock calls of this session find the same slot.
    pSlot->sessionId = sessionId;
    pSlot->resource = resource;
    XCPSecurityFn fn = XcpCustSecurity != nullptr ? XcpCustSecurity : XcpQuorinSecurity;
    // The routine receives the addresses of the slot's own fields, so it can fill the default
    // buffers or point the slot at others with other lengths. The results are read back from the
    // slot afterwards for that reason.
    fn(resource, &pSlot->seedLen, &pSlot->seed, &pSlot->keyLen, &pSlot->key);
    *ppSeed = pSlot->seed;
    *pSeedLen = pSlot->seedLen;
}

void XcpApp_GetKeyBuffer(uint sessionId, uchar8 resource, Xcp_Key_t** ppKey, uchar8 keyLen)
{
    (void)resource;
    S_XcpSession* pSlot = XcpGetSession(sessionId);
    // Repeated calls with the same length return the same buffer, so bytes already stored in it
    // are kept. A changed length selects the buffer anew; keyLen is one byte, so it always fits
    // MAX_KEY_LENGTH.
    if (pSlot->keyBuf == nullptr || pSlot->keyBufLen != keyLen)
    {
        uint i = _SlotIndex(pSlot);
        pSlot->keyBuf = keyLen == DEFAULT_KEY_LENGTH ? defaultKeyBuf[i] : otherKeyBuf[i];
        pSlot->keyBufLen = keyLen;
    }
    *ppKey = pSlot->keyBuf;
}

sint XcpApp_UnlockResource(uint sessionId, uchar8 resource)
{
    (void)resource;
    S_XcpSession* pSlot = XcpGetSession(sessionId);
    // The lengths are compared before the bytes, so memcmp stays within both buffers.
    bool valid = pSlot->key != nullptr && pSlot->keyBuf != nullptr && pSlot->keyLen == pSlot->keyBufLen &&
                 std::memcmp(pSlot->key, pSlot->keyBuf, pSlot->keyLen) == 0;
    // The slot is released after failure as well as success. The result has to be computed first,
    // since clearing drops both key pointers.
    XcpClearSession(pSlot);
    return valid ? 1 : 0;
}
