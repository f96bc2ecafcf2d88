/* The touch calibration screen over the test platform's scripted calibration driver:
 * five crosses at their places, each point taken after two passes of waiting, the last
 * cross erased when the next is drawn, one beep per accepted point, the fit and the file
 * written once, one black frame, then the screen below is built again; a rejected fit is
 * said on the screen and the five points start over; a fit that cannot be saved is said
 * on the screen, kept for the run, and the screen below follows; with nothing below the
 * screen ends finished instead of calibrating again. */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "buttonbar.h"
#include "calibrate_touch.h"
#include "gfx_types.h"
#include "kit_images.h"
#include "lcd.h"
#include "layer_merger.h"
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

    /* One main-loop pass: the screen manager, then the composition, which also turns each
     * element's box into the previous box that the next erase uses. */
    static void pass()
    {
        MMIProcess();
        merge_layers();
    }

    static bool cross_at(S32 x, S32 y)
    {
        // The cross is drawn overwriting: its top-left pixel is the image's own.
        return Layer2Buffer[y * 800 + x] == touch_cross->data[0] &&
               Layer2Buffer[(y + 19) * 800 + x + 19] == touch_cross->data[20 * 20 - 1];
    }

    /* Every pixel of the cross's 20 x 20 box in the front layer is transparent. */
    static bool cross_erased(S32 x, S32 y)
    {
        for (S32 row = y; row < y + 20; ++row)
            for (S32 col = x; col < x + 20; ++col)
                if (Layer2Buffer[row * 800 + col] != 0xFFFF) return false;
        return true;
    }

    /* The frame that the last pass showed is black all over. */
    static bool shown_frame_black()
    {
        const U16* frame = tp_display_buffer(tp_shown_buffer());
        return std::all_of(frame, frame + 800 * 480, [](U16 p) { return p == 0x0000; });
    }

    static bool said(const char* words)
    {
        for (const TextCall& t : textCalls())
            if (t.text.find(words) != std::string::npos) return true;
        return false;
    }

    /* Passes until the driver has taken five more points (a generous bound of passes). */
    static void take_five_points()
    {
        const U32 target = tp_calibration_sample_count() + 5;
        for (int i = 0; i < 40 && tp_calibration_sample_count() < target; ++i)
            pass();
        ASSERT_EQ(tp_calibration_sample_count(), target);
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
        if (p > 0)
        {
            EXPECT_TRUE(cross_erased(crosses[p - 1][0], crosses[p - 1][1])) << "point " << p - 1;
        }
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
    EXPECT_TRUE(shown_frame_black()) << "one black frame: the last cross erased, the titles gone";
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

TEST_F(CalibrationScreen, FitThatCannotBeSavedIsSaidKeptAndTheScreenBelowFollows)
{
    tp_set_touch_calibrated(FALSE);
    tp_set_calibration_file_writable(false);
    take_five_points();
    clearTextCalls();
    pass(); // the fit is made, the file cannot be written
    EXPECT_EQ(tp_calibration_file_writes(), 0u);
    EXPECT_TRUE(said("could not be saved"));
    EXPECT_FALSE(said("failed")) << "not the message of a rejected fit";
    EXPECT_FALSE(tp_calibration_in_process()) << "the calibration ended";
    EXPECT_TRUE(touch_is_calibrated()) << "the new fit is used for this run";

    // The message stays readable for a while, without a new calibration or another write.
    for (int i = 0; i < 5; ++i)
    {
        tp_advance_ms(500);
        pass();
    }
    EXPECT_EQ(MMIGetScreenIdCurrent(), kCalibration);
    EXPECT_EQ(tp_calibration_sample_count(), 5u);
    EXPECT_EQ(g_homeCreates, 1);

    tp_advance_ms(10000); // well past any notice time
    pass();
    pass();
    EXPECT_EQ(MMIGetScreenIdCurrent(), kHome);
    EXPECT_EQ(g_homeCreates, 2) << "the previous screen is built again";
    EXPECT_EQ(tp_calibration_sample_count(), 5u);
    EXPECT_EQ(tp_calibration_file_writes(), 0u);
}

TEST_F(CalibrationScreen, WithNothingBelowTheFileIsWrittenOnceAndTheScreenEndsFinished)
{
    // The calibration screen as the first screen of the ring: nothing to go back to.
    MMIInit(100, 100, 10);
    ButtonBarInit();
    MMIRegisterScreen(kCalibration, CalibrateTouchEnter, CalibrateTouchCreate, CalibrateTouchUpdate,
                      CalibrateTouchExit);
    MMIScreenGoto(kCalibration);
    take_five_points();
    for (int i = 0; i < 25; ++i)
    {
        tp_advance_ms(500);
        pass();
    }
    EXPECT_EQ(tp_calibration_file_writes(), 1u);
    EXPECT_EQ(tp_calibration_sample_count(), 5u) << "no second calibration started";
    EXPECT_FALSE(tp_calibration_in_process());
    EXPECT_EQ(tp_buzzer_timed_calls(), 5u);
    EXPECT_EQ(MMIGetScreenIdCurrent(), kCalibration);
    EXPECT_TRUE(said("Calibration saved")) << "the finished screen says so";
}
