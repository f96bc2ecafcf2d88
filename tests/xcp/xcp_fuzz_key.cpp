/* The calibration tool's key routine for the fuzz target (same as the tests'). */
#include "kit_types.h"

// Reads exactly six bytes from seed and writes exactly four to key, so the caller must supply
// buffers of at least those sizes.
void FuzzToolKey(U8 resource, const U8* seed, U8* key)
{
    U32 secret = 0;
    switch (resource)
    {
        case 0x01:
            secret = HMI_TEST_SECRET_CAL;
            break;
        case 0x04:
            secret = HMI_TEST_SECRET_DAQ;
            break;
        case 0x08:
            secret = HMI_TEST_SECRET_STIM;
            break;
        case 0x10:
            secret = HMI_TEST_SECRET_PGM;
            break;
        // An unlisted resource keeps the secret at 0 and still yields a key.
        default:
            break;
    }
    U32 h = 2166136261u;
    auto mix = [&h](U8 b) { h = (h ^ b) * 16777619u; };
    for (int shift = 24; shift >= 0; shift -= 8)
        mix(static_cast<U8>(secret >> shift));
    for (int i = 0; i < 6; ++i)
        mix(seed[i]);
    mix(resource);
    // For example, h = 0x11223344 gives 11 22 33 44.
    for (int i = 0; i < 4; ++i)
        key[i] = static_cast<U8>(h >> (24 - 8 * i));
}
