/* Screen-buffer layout of the display driver and the copy into rows of the device's
 * stride. */
#include "lcd_layout.h"

#include <cstring>

bool lcd_layout_of(const struct fb_var_screeninfo& info, U32 lineLength, U32 width, U32 height,
                   LcdLayout* pLayout)
{
    const U64 bytesPerPixel = info.bits_per_pixel / 8;
    const U64 rowBytes = lineLength != 0 ? lineLength : info.xres_virtual * bytesPerPixel;
    // Checked before the first write, so a refused device leaves *pLayout untouched.
    if (rowBytes < info.xres * bytesPerPixel || rowBytes < static_cast<U64>(width) * sizeof(U16) ||
        info.yres < height)
        return false;
    pLayout->rowBytes = static_cast<U32>(rowBytes);
    pLayout->screenBytes = static_cast<size_t>(rowBytes * info.yres);
    pLayout->mapBytes = static_cast<size_t>(rowBytes * info.yres_virtual);
    // A 320-pixel picture has 640-byte rows; on a 1600-byte stride this is false, and frames need
    // lcd_copy_frame.
    pLayout->direct = rowBytes == static_cast<U64>(width) * sizeof(U16);
    return true;
}

void lcd_copy_frame(const U16* pFrame, U32 width, U32 height, U8* pScreen, U32 rowBytes)
{
    const size_t rowLength = static_cast<size_t>(width) * sizeof(U16);
    // Row by row, because the source advances by width pixels and the target by rowBytes bytes;
    // one block copy would shear the picture wherever the two differ.
    for (U32 y = 0; y < height; ++y)
        memcpy(pScreen + static_cast<size_t>(y) * rowBytes, pFrame + static_cast<size_t>(y) * width,
               rowLength);
}
