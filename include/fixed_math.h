/* The toolkit's signed 16.16 fixed-point number, its conversions and arithmetic, and
 * the angle constants. All shifts of negative values are arithmetic. */
#ifndef FIXED_MATH_H
#define FIXED_MATH_H

#include "kit_types.h"

typedef S32 fixed;

#define itofx(x) ((fixed)((U32)(S32)(x) << 16))
#define ftofx(x) ((fixed)((float)(x)*65536.0f))
#define dtofx(x) ((fixed)((double)(x)*65536.0))
#define fxtoi(x) ((S32)((fixed)(x) >> 16))
#define fxtof(x) ((float)(fixed)(x) / 65536.0f)
#define fxtod(x) ((double)(fixed)(x) / 65536.0)
#define fxmul(x, y) ((fixed)(((S64)(fixed)(x) * (S64)(fixed)(y)) >> 16))
#define fxdiv(x, y) ((fixed)(((S64)(fixed)(x)*65536) / (S64)(fixed)(y)))

#define DEG2RADFACTOR 0.0174532925f
#define DEG2RAD(x) ((x)*DEG2RADFACTOR)
#define RAD2DEG(x) ((x) / DEG2RADFACTOR)
#ifndef PI
#define PI 3.1415926535898f
#endif

#endif /* FIXED_MATH_H */
