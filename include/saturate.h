/* A coordinate computed in 64 bits, held at the ends of the 32-bit range: placing and
 * sizing at extreme values saturates instead of overflowing. */
#ifndef SATURATE_H
#define SATURATE_H

#include <algorithm>
#include <limits>

#include "kit_types.h"

inline S32 saturate_s32(S64 v)
{
    return static_cast<S32>(
        std::clamp<S64>(v, std::numeric_limits<S32>::min(), std::numeric_limits<S32>::max()));
}

#endif /* SATURATE_H */
