/* Frame conversion, screenshot headers and the pixel grid of the simulator's window. */
#include "frame_convert.h"
#include <cstring>

namespace
{
// Stores the low byte first by shifting, so the result does not depend on the host's byte order
// and p needs no alignment.
void put16(U8* p, U32 v)
{
    p[0] = static_cast<U8>(v);
    p[1] = static_cast<U8>(v >> 8);
}

void put32(U8* p, U32 v)
{
    put16(p, v & 0xFFFFu);
    put16(p + 2, v >> 16);
}
} // namespace

void sim_convert_frame(const U16* pSource, U32* pDest, U32 width, U32 height)
{
    if (pSource == nullptr || pDest == nullptr)
    {
        return;
    }
    for (U32 y = 0; y < height; ++y)
    {
        const U16* pRow = pSource + static_cast<size_t>(y) * width;
        // Source row 0 of a 480-row frame lands in row 479. The whole frame is rewritten, so pDest
        // needs room for width * height pixels.
        U32* pOut = pDest + static_cast<size_t>(height - 1 - y) * width;
        for (U32 x = 0; x < width; ++x)
        {
            pOut[x] = sim_rgb565_to_argb(pRow[x]);
        }
    }
}

void sim_bmp_headers(U8 (&header)[SIM_BMP_HEADER_SIZE], U32 width, U32 height)
{
    std::memset(header, 0, sizeof header);
    header[0] = 'B';
    header[1] = 'M';
    // At 800 x 480 the file size is 54 + 1,536,000 = 1,536,054 bytes. Rows of 4-byte pixels need
    // no padding.
    put32(header + 2, static_cast<U32>(SIM_BMP_HEADER_SIZE) + width * height * 4u);
    put32(header + 10, static_cast<U32>(SIM_BMP_HEADER_SIZE));
    put32(header + 14, 40);
    put32(header + 18, width);
    put32(header + 22, height);
    put16(header + 26, 1);
    put16(header + 28, 32);
    /* compression, image size, resolutions and colour counts stay 0 */
}

void sim_build_grid(U32* pPixels, U32 width, U32 height, U32 gridOn, U32 gridWidth)
{
    if (pPixels == nullptr)
    {
        return;
    }
    // Cleared before the gridOn check, so a grid that is switched off leaves an all-zero overlay.
    std::memset(pPixels, 0, static_cast<size_t>(width) * height * sizeof(U32));
    if (gridOn == 0 || width == 0 || height == 0)
    {
        return;
    }
    /* A stored width of 0 would make every row a grid row and divide by zero. */
    const U32 g = gridWidth == 0 ? 1 : gridWidth;
    for (U32 y = 0; y + 1 < height; ++y)
    {
        U32* pRow = pPixels + static_cast<size_t>(y) * width;
        // With g = 10, rows 0, 10 and 20 get every second pixel, while rows 2, 4, 6 and 8 get only
        // x = 0, 10, 20 and so on. Other odd rows stay blank, which dots the vertical lines.
        if (y % g == 0)
        {
            for (U32 x = 0; x + 1 < width; x += 2)
            {
                pRow[x] = SIM_GRID_PIXEL;
            }
        }
        else if (y % 2 == 0)
        {
            for (U32 x = 0; x + 1 < width; x += g)
            {
                pRow[x] = SIM_GRID_PIXEL;
            }
        }
    }
}
