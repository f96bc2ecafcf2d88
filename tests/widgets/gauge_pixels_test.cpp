/* Dial gauge needles as drawn by the real graphics library: the needle colour lies along
 * the ray of the value's angle, nothing is drawn off it, and the element box reported for
 * the gauge covers the needle from pivot to tip. */
#include <gtest/gtest.h>
#include <cmath>
#include "elements.h"
#include "gauge.h"
#include "gauge_fixture.h"
#include "gfx_types.h"
#include "lcd_buffer.h"
#include "testplatform.h"

namespace
{
constexpr U16 kNeedle = 0xF800;

class GaugePixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tp_reset();
        ASSERT_TRUE(GfxSetScreenSize(800, 480));
        ElementResetAll();
        for (U32 i = 0; i < LAYER_SIZE_PIXELS; ++i)
            Layer2Buffer[i] = ALPHA_COLOR;
    }

    static GAUGE_T gauge() { return make_test_gauge(42, kNeedle); }

    static U16 front(double x, double y)
    {
        return Layer2Buffer[static_cast<int>(std::lround(y)) * 800 + static_cast<int>(std::lround(x))];
    }
};
} // namespace

TEST_F(GaugePixels, NeedleLiesAlongTheValuesRay)
{
    struct Case
    {
        float value;
        double deg;
    };
    for (const Case c : {Case{50, 0}, Case{100, 135}, Case{0, -135}, Case{25, -67.5}, Case{-20, -135}})
    {
        SetUp();
        GAUGE_T g = gauge();
        vGaugeUpdate(&g, c.value);
        const double a = c.deg * M_PI / 180.0;
        // Where the needle is wider than three pixels the ray's pixels are fully covered.
        for (double r = 10; r <= 60; r += 5)
            EXPECT_EQ(front(400 + r * std::sin(a), 240 - r * std::cos(a)), kNeedle)
                << "value " << c.value << " radius " << r;
        // Eight pixels to the side of the ray, the front layer stays transparent.
        const double side = a + M_PI / 2;
        for (double r = 20; r <= 90; r += 10)
            EXPECT_EQ(
                front(400 + r * std::sin(a) + 8 * std::sin(side), 240 - r * std::cos(a) - 8 * std::cos(side)),
                ALPHA_COLOR)
                << "value " << c.value << " radius " << r;
    }
}

TEST_F(GaugePixels, ElementBoxCoversPivotAndTip)
{
    GAUGE_T g = gauge();
    vGaugeUpdate(&g, 50); // straight up: tip at (400, 140)
    ElementFlip();
    GFX_RECT_T box{};
    ASSERT_TRUE(ElementGetPrevRect(42, &box));
    // The needle spans x 395..405 and y 140..240; a polygon reports its box widened by 2
    // to the left and top and by 4 to the right and bottom.
    EXPECT_EQ(box.Left, 393);
    EXPECT_EQ(box.Top, 138);
    EXPECT_EQ(box.Right, 409);
    EXPECT_EQ(box.Bottom, 244);
}
