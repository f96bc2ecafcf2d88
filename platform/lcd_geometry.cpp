/* Frame-buffer checks and frame pacing of the display driver. */
#include "lcd_geometry.h"

namespace
{
constexpr U32 DEFAULT_RATE_HZ = 60;
constexpr U32 MIN_RATE_HZ = 20;
constexpr U32 MAX_RATE_HZ = 200;
constexpr U64 PICOSECONDS_PER_SECOND = 1000000000000ull;
} // namespace

bool lcd_geometry_fits(const struct fb_var_screeninfo& info, U32 width, U32 height)
{
    return info.bits_per_pixel == LCD_BITS_PER_PIXEL && info.xres >= width && info.yres >= height &&
           info.xres_virtual >= info.xres &&
           static_cast<U64>(info.yres_virtual) >= static_cast<U64>(info.yres) * LCD_BUFFER_COUNT;
}

struct fb_var_screeninfo lcd_geometry_request(const struct fb_var_screeninfo& info)
{
    // The copy carries the mode's timings and visible size over unchanged; only depth, virtual
    // size and pan offset are replaced.
    struct fb_var_screeninfo want = info;
    want.bits_per_pixel = LCD_BITS_PER_PIXEL;
    want.xres_virtual = info.xres;
    want.yres_virtual = info.yres * LCD_BUFFER_COUNT;
    want.xoffset = 0;
    want.yoffset = 0;
    return want;
}

U32 lcd_frame_rate_hz(const struct fb_var_screeninfo& info)
{
    // Pixclock is picoseconds per pixel, and margins and sync take that time too, so they count
    // towards the frame.
    const U64 htotal = static_cast<U64>(info.left_margin) + info.xres + info.right_margin + info.hsync_len;
    const U64 vtotal = static_cast<U64>(info.upper_margin) + info.yres + info.lower_margin + info.vsync_len;
    const U64 picosPerFrame = static_cast<U64>(info.pixclock) * htotal * vtotal;
    if (picosPerFrame == 0) return DEFAULT_RATE_HZ;
    // Half the divisor rounds to nearest: 16,700,000,000 ps per frame gives 60, where plain
    // division gives 59.
    const U64 rate = (PICOSECONDS_PER_SECOND + picosPerFrame / 2) / picosPerFrame;
    if (rate < MIN_RATE_HZ || rate > MAX_RATE_HZ) return DEFAULT_RATE_HZ;
    return static_cast<U32>(rate);
}

U64 lcd_next_frame_deadline(U64 previousNs, U64 nowNs, U64 periodNs)
{
    U64 next = previousNs + periodNs;
    // Previous 100, period 16 and now 130 give 116, already past, so 130 is returned.
    if (next < nowNs) next = nowNs;
    // A previous time ahead of now cannot stretch the wait past one period: 200 with now 100 and
    // period 16 gives 116.
    if (next > nowNs + periodNs) next = nowNs + periodNs;
    return next;
}
