/* Drawn scenes compared, pixel for pixel, with the reviewed images committed in
 * tests/gfx/scenes. GFX_WRITE_SCENES names a folder to write the drawn frames into as
 * PNG images (write_scenes.sh regenerates the committed ones; look at them before
 * committing). */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "gfx_fixture.h"
#include "lcd_graphics.h"
#include "png_reader.h"
#include "png_writer.h"
#include "testplatform.h"

namespace
{
/* Composes the whole frame, writes it when asked, and compares it with the committed
 * scene: every pixel, as RGB565 (the PNG holds each channel widened to 8 bits). */
void finish(const char* name)
{
    // Fetched before merge_layers, so buf is the buffer that was current when the merge began.
    U16* buf = tp_display_buffer(tp_current_buffer());
    // With dirty rectangles on, the merge could be confined to reported areas. They are switched
    // on again at once so that later drawing finds the usual setting.
    DirtyRectEnable(FALSE);
    merge_layers();
    DirtyRectEnable(TRUE);
    const char* dir = std::getenv("GFX_WRITE_SCENES");
    // An empty variable counts as not set.
    if (dir != nullptr && *dir != '\0')
    {
        const std::string path = std::string(dir) + "/" + name + ".png";
        // Written before the comparison, so the frame is saved even when it differs or when no
        // committed image exists yet.
        ASSERT_TRUE(write_png_rgb565(path.c_str(), buf, W(), H()));
    }
    const std::string golden = std::string(HMI_GFX_SCENES_DIR) + "/" + name + ".png";
    PngImage img;
    std::string error;
    ASSERT_TRUE(read_png_rgb(golden.c_str(), &img, &error)) << error;
    // Both sizes must match before the loop, which indexes the image with the screen's W() and
    // H().
    ASSERT_EQ(img.width, W());
    ASSERT_EQ(img.height, H());
    S64 differing = 0;
    S32 firstX = -1, firstY = -1;
    for (S32 y = 0; y < H(); ++y)
        for (S32 x = 0; x < W(); ++x)
        {
            const U8* p = &img.rgb[static_cast<size_t>(y * W() + x) * 3];
            // Keeps the top 5, 6 and 5 bits of the three bytes, so 255 becomes 31, 63 and 31.
            // Comparing at this depth ignores how the low bits were filled when widening.
            const U16 want = static_cast<U16>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
            if (buf[y * W() + x] == want) continue;
            // True for the first difference alone. The scan goes row by row, so that is the
            // topmost one, and leftmost within its row.
            if (differing++ == 0)
            {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << "scene " << name << " differs from " << golden << ", first at (" << firstX
                            << ", " << firstY
                            << "); look at it (GFX_WRITE_SCENES=dir) and regenerate the image only if"
                               " the change is intended";
}

/* A needle as a vertex list, pointing up from its hub at (0, 0). */
void needle(VERTEX_T* v)
{
    // Screen rows grow downwards, so the tip at -150 points up. The caller's array must have room
    // for four vertices.
    const VERTEX_T n[4] = {{-6, 10}, {0, -150}, {6, 10}, {0, 20}};
    std::copy(n, n + 4, v);
}
} // namespace

TEST(Scenes, PrimitivesAndBlending)
{
    gfx_reset(kProduct800);
    vLcdBlankerEx(MAKERGB565(20, 30, 60), ALPHA_COLOR);
    // Blocks 81 pixels wide stand 95 apart. With i up to 7 red reaches 252 and green falls to 45,
    // so no channel leaves its range.
    for (S32 i = 0; i < 8; ++i)
        blockfillEx(20 + i * 95, 20, 100 + i * 95, 120, MAKERGB565(i * 36, 255 - i * 30, 128), 100, LAYER1);
    // Has to follow the blocks: where the front layer is transparent, the blend takes the colour
    // from the layer below at the moment of drawing.
    blockfillEx(40, 60, 760, 100, WHITE, 50, LAYER2);
    rectangleEx(20, 140, 380, 300, THICK, SOLID, YELLOW, 100, LAYER2);
    rectangleEx(40, 160, 360, 280, VERY_THICK, DOTTED, CYAN, 100, LAYER2);
    // Opacities run from 0 to 99 in steps of 11: the first line is invisible and none is fully
    // opaque.
    for (S32 i = 0; i < 10; ++i)
        hlineExEle(ELEMENTID_INVALID, 420, 150 + i * 14, 780, NORMAL, SOLID, RED, i * 11, LAYER1);
    draw_windowEle(ELEMENTID_INVALID, 420, 320, 340, 140, 6, GREEN, LAYER2);
    blockfillEx(20, 320, 400, 460, MAGENTA, 25, LAYER1);
    finish("primitives");
}

TEST(Scenes, GaugeWithNeedlesAndArcs)
{
    gfx_reset(kProduct800);
    vLcdBlankerEx(BLACK, ALPHA_COLOR);
    gfDrawArcEx(400, 260, 200, -45.0f, 225.0f, 8, DARK_GRAY, LAYER1);
    // Drawn over the start of the grey arc, so the order decides which colour shows from -45 to 30
    // degrees.
    gfDrawArcEx(400, 260, 200, -45.0f, 30.0f, 8, RED, LAYER1);
    for (S32 k = 0; k <= 10; ++k)
    {
        // A fresh mark for each step, since the calls below change it in place. It points up,
        // between 165 and 190 pixels from the hub.
        VERTEX_T m[4] = {{-2, -190}, {2, -190}, {2, -165}, {-2, -165}};
        // Eleven marks from -135 to 135 degrees. The turn is about (0, 0) and therefore must come
        // before the move to the hub.
        VertexRotateDeg(0, 0, -135.0f + 27.0f * k, 4, m, m);
        VertexTranslate(400, 260, 4, m, m);
        PolyFillAA(4, m, WHITE_TEXT, 100, LAYER1);
    }
    VERTEX_T v[4];
    needle(v);
    VertexRotateDeg(0, 0, 60.0f, 4, v, v);
    VertexTranslate(400, 260, 4, v, v);
    PolyFillAAEle(ELEMENTID_INVALID, 4, v, MAKERGB565(255, 140, 0), 100, LAYER2);
    // Loads the shape anew, because v still holds the first needle, turned and moved.
    needle(v);
    VertexRotateDeg(0, 0, -100.0f, 4, v, v);
    VertexTranslate(400, 260, 4, v, v);
    // Half opaque on the same layer as the first needle: it mixes with that needle where they
    // overlap and with the dial below elsewhere.
    PolyFillAA(4, v, CYAN, 50, LAYER2);
    for (S32 i = 0; i < 12; ++i)
        LineAAEle(ELEMENTID_INVALID, 20, 460, 20 + i * 30, 300, YELLOW, 100, LAYER1);
    finish("gauge");
}

TEST(Scenes, ImagesRotatedAndKeyBar)
{
    gfx_reset(kProduct320);
    vLcdBlankerEx(NAVY, ALPHA_COLOR);
    static U8 storage[sizeof(BITMAPA) + 48 * 32 * 2 + 8];
    BITMAPA* img = reinterpret_cast<BITMAPA*>(storage);
    img->nb_layer = 0;
    img->x = 48;
    img->y = 32;
    for (U32 j = 0; j < 32; ++j)
        for (U32 i = 0; i < 48; ++i)
        {
            /* an L with a diagonal, so that its turn shows */
            const S32 d = static_cast<S32>(i) - static_cast<S32>(j) * 3 / 2;
            const bool opaque = j < 7 || i < 9 || (d > -3 && d < 3);
            // Pixels outside the shape get the transparent key.
            img->data[j * 48 + i] = opaque ? MAKERGB565(i * 5, j * 8, 200) : 0xFFFF;
        }
    outimageEx(10, 10, img, 100, ALPHA_INVARIANT, LAYER2);
    outimageEx(70, 10, img, 100, ALPHA_OVERWRITE, LAYER1);
    outimageEx(130, 10, img, 50, ALPHA_INVARIANT, LAYER2);
    // Begins 20 columns left of the screen, so just the right part of the image can show.
    outimageEx(-20, 60, img, 100, ALPHA_INVARIANT, LAYER2);
    // The centre of the image. It lands on the point given by at.
    const S32 pivot[2] = {24, 16};
    for (S32 k = 0; k < 4; ++k)
    {
        const S32 at[2] = {40 + k * 75, 150};
        // Angles of 15, 45, 75 and 105 degrees. The null pointer stands where a caller could
        // receive the drawn box.
        outimagerotateExEle(ELEMENTID_INVALID, pivot, img, k * 30 + 15, at, nullptr, ALPHA_INVARIANT, LAYER2);
    }
    /* key bar: drawn below the visible rows, shown through the band */
    blockfillEx(0, H(), W() - 1, H() + 30, DARKER_GRAY, 100, LAYER2);
    // Five keys of 57 columns, 64 apart, the last one ending at column 316.
    for (S32 k = 0; k < 5; ++k)
        blockfillEx(4 + k * 64, H() + 4, 60 + k * 64, H() + 26, MENU_COLOR, 100, LAYER2);
    // Must precede finish, which composes the frame.
    SetButtonOverlayHeight(30);
    finish("images_keybar");
}
