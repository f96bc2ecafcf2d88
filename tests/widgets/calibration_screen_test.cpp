/* The touch calibration screen over the test platform's scripted calibration driver:
 * five crosses at their places, each point taken after two passes of waiting, one beep
 * per accepted point, the fit and the file, then the screen below is built again; a
 * rejected fit is said on the screen and the five points start over. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "buttonbar.h"
#include "calibrate_touch.h"
#include "gfx_types.h"
#include "kit_images.h"
#include "lcd.h"
#include "lcd_buffer.h"
#include "mmi.h"
#include "testplatform.h"
#include "text_recorder.h"

namespace
{
constexpr U32 kHome = 1;
constexpr U32 kCalibration = 0;
int g_homeCreates = 0;
void home_create()
{
    ++g_homeCreates;
}

class CalibrationScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tp_reset();
        tp_set_product(256);
        ASSERT_TRUE(GfxSetScreenSize(800, 480));
        MMIInit(100, 100, 10);
        ButtonBarInit();
        MMIRegisterScreen(kHome, nullptr, home_create, nullptr, nullptr);
        MMIRegisterScreen(kCalibration, CalibrateTouchEnter, CalibrateTouchCreate, CalibrateTouchUpdate,
                          CalibrateTouchExit);
        g_homeCreates = 0;
        MMIScreenGoto(kHome);
        MMIProcess();
        MMIScreenGoto(kCalibration);
        clearTextCalls();
    }
    void TearDown() override { MMIDeInit(); }

    /* One main-loop pass as far as the screen is concerned. */
    static void pass() { MMIProcess(); }

    static bool cross_at(S32 x, S32 y)
    {
        // The cross is drawn overwriting: its top-left pixel is the image's own.
        return Layer2Buffer[y * 800 + x] == touch_cross->data[0] &&
               Layer2Buffer[(y + 19) * 800 + x + 19] == touch_cross->data[20 * 20 - 1];
    }
};
} // namespace

TEST_F(CalibrationScreen, FiveCrossesGiveTheDriverTheirCentres)
{
    pass(); // create and first update
    EXPECT_TRUE(tp_calibration_in_process());
    const auto texts = textCalls();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Calibrate Touch");
    EXPECT_EQ(texts[0].x, 400);
    EXPECT_EQ(texts[0].y, 30);
    EXPECT_EQ(texts[1].text, "Touch each of the crosses as they appear");
    EXPECT_EQ(texts[1].y, 80);

    const S32 crosses[5][2] = {{40, 40}, {750, 40}, {750, 430}, {40, 430}, {390, 230}};
    for (int p = 0; p < 5; ++p)
    {
        // Two passes of waiting with the cross shown, then the blocking sample.
        if (p > 0) pass();
        EXPECT_TRUE(cross_at(crosses[p][0], crosses[p][1])) << "point " << p;
        EXPECT_EQ(tp_calibration_sample_count(), static_cast<U32>(p)) << "point " << p;
        pass();
        pass();
        EXPECT_EQ(tp_calibration_sample_count(), static_cast<U32>(p + 1)) << "point " << p;
    }
    const std::vector<std::pair<S32, S32>> expected = {
        {50, 50}, {760, 50}, {760, 440}, {50, 440}, {400, 240}};
    EXPECT_EQ(tp_calibration_screen_points(), expected);
    EXPECT_EQ(tp_buzzer_timed_calls(), 5u);
    EXPECT_EQ(tp_buzzer_last_timed_ms(), 100u);

    EXPECT_EQ(g_homeCreates, 1);
    pass(); // fit, file, back to the previous screen
    EXPECT_EQ(tp_calibration_file_writes(), 1u);
    EXPECT_FALSE(tp_calibration_in_process());
    EXPECT_TRUE(touch_is_calibrated());
    pass(); // the previous screen is built again
    EXPECT_EQ(MMIGetScreenIdCurrent(), kHome);
    EXPECT_EQ(g_homeCreates, 2);
}

TEST_F(CalibrationScreen, RejectedFitSaysSoAndStartsOver)
{
    tp_set_touch_calibrated(FALSE);
    tp_set_calibration_result(FALSE);
    pass(); // create, and the first of the two waiting passes of point 0
    for (int i = 0; i < 5 * 3 - 1; ++i)
        pass();
    EXPECT_EQ(tp_calibration_sample_count(), 5u);
    clearTextCalls();
    pass(); // the fit is rejected
    EXPECT_EQ(MMIGetScreenIdCurrent(), kCalibration);
    EXPECT_TRUE(tp_calibration_in_process());
    bool said = false;
    for (const TextCall& t : textCalls())
        said = said || t.text.find("failed") != std::string::npos;
    EXPECT_TRUE(said);

    tp_set_calibration_result(TRUE);
    for (int i = 0; i < 5 * 3; ++i)
        pass();
    EXPECT_EQ(tp_calibration_sample_count(), 10u);
    pass();
    pass();
    EXPECT_EQ(MMIGetScreenIdCurrent(), kHome);
    EXPECT_TRUE(touch_is_calibrated());
}
