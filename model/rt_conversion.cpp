/* The one conversion of real signals to integer types that every generated unit uses:
 * floor, NaN or infinity 0, then the integer modulo 2^N read in the type's range. */
#include "KorvexOneCustomerDemo.h"
#include <cmath>

namespace
{
/* floor(value) modulo `modulus`, in 0..modulus-1; 0 for a non-finite value. */
double _FloorModulo(double value, double modulus)
{
    if (!std::isfinite(value)) return 0.0;
    double r = std::fmod(std::floor(value), modulus);
    if (r < 0.0) r += modulus;
    return r;
}
} // namespace

int32_T rt_real_to_int32(real_T value)
{
    return static_cast<int32_T>(static_cast<uint32_T>(_FloorModulo(value, 4294967296.0)));
}

uint16_T rt_real_to_uint16(real_T value)
{
    return static_cast<uint16_T>(_FloorModulo(value, 65536.0));
}
