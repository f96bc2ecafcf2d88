/* The Home and Settings screens over the real screen manager, buttons, gauges and
 * drawing: the slider's one-pass lag and its track area, the gauges' needles probed on
 * composed frames, the USB box, and the beep toggle's three-pass delay. */
#include "app_images.h"
#include "app_screens.h"
#include "buzzer.h"
#include "lcd_buffer.h"
#include "model_fixture.h"

namespace
{
class Screens : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The tests probe fixed Home positions, so they stop here if another screen is current.
        ASSERT_EQ(MMIGetScreenIdCurrent(), 1u);
    }
    /* One pass with the finger at (x, y), or lifted. */
    static void touch_pass(S32 x, S32 y)
    {
        // The press stays in force for later passes until lifted_pass() or a press elsewhere
        // replaces it.
        tp_touch_press(x, y);
        pass();
    }
    static void lifted_pass()
    {
        tp_touch_release();
        pass();
    }
    // Compares the image with layer 1 before composition, at 800 pixels a row. Image pixels of
    // 0xFFFF are skipped as transparent, so whatever shows through there does not matter. The
    // whole image must lie inside the layer.
    static bool image_at(const BITMAPA* img, S32 x0, S32 y0)
    {
        for (U32 y = 0; y < img->y; ++y)
            for (U32 x = 0; x < img->x; ++x)
                if (img->data[y * img->x + x] != 0xFFFF &&
                    Layer1Buffer[(y0 + y) * 800 + x0 + x] != img->data[y * img->x + x])
                    return false;
        return true;
    }
};
} // namespace

TEST_F(Screens, HomeLabelsAndNoUsbBox)
{
    pass();
    // Each flag is collected over all recorded texts, so neither the drawing order nor extra texts
    // affect the result.
    bool battery = false, knob = false, can = false, slider = false, noUsb = false;
    for (const FakeText& t : fake_texts())
    {
        battery |= t.text == "Battery Voltage" && t.x == 100 && t.y == 180 && t.size == 14;
        knob |= t.text == "Knob Position" && t.x == 285 && t.y == 100;
        can |= t.text == "CAN Guage" && t.x == 440 && t.y == 100;
        slider |= t.text == "On-screen Slider Position" && t.x == 565 && t.y == 180;
        noUsb |= t.text == "No USB" && t.x == 400 && t.y == 380 && t.size == 30 &&
                 t.hAlign == HORIZONTAL_ALIGNMENT_CENTRE;
    }
    EXPECT_TRUE(battery && knob && can && slider && noUsb);
    // A probe inside the USB box: this colour without a stick, 0xBEF8 with one.
    EXPECT_EQ(Layer1Buffer[370 * 800 + 300], 0xD678);
}

TEST_F(Screens, SliderLagsOnePassBehindTheFinger)
{
    // The pass draws the position stored before it, here the starting 50, and only then stores the
    // finger's. The knob's left edge runs 140 pixels from 566, so 50 puts it at 566 + 70 = 636.
    touch_pass(600, 420); // first pass is armed at start: knob to 50, stores 12.14
    EXPECT_EQ(KorvexOneCustomerDemo_B.Add1, 636);
    EXPECT_EQ(KorvexOneCustomerDemo_B.DataTypeConversion2, 50);
    EXPECT_NEAR(KorvexOneCustomerDemo_DWork.UnitDelay1_DSTATE, 17.0 / 140.0 * 100.0, 1e-9);
    // The same touch again now draws the stored 12.14: 17 of 140 pixels, so the knob is at 566 +
    // 17 = 583 and the whole-number value is 12.
    touch_pass(600, 420);
    EXPECT_EQ(KorvexOneCustomerDemo_B.Add1, 583);
    EXPECT_EQ(KorvexOneCustomerDemo_B.DataTypeConversion2, 12);
    EXPECT_FLOAT_EQ(KorvexOneCustomerDemo_B.DataTypeConversion, 12.0F);
    EXPECT_TRUE(image_at(image_IKsE0, 583, 411));
}

TEST_F(Screens, FarRightGivesOneHundredAndTheKnobStopsAt706)
{
    touch_pass(740, 420);
    // The first pass only stores 100; this one draws it, with the knob at 566 + 140 = 706.
    touch_pass(740, 420);
    EXPECT_DOUBLE_EQ(KorvexOneCustomerDemo_DWork.UnitDelay1_DSTATE, 100.0);
    EXPECT_EQ(KorvexOneCustomerDemo_B.Add1, 706);
    EXPECT_EQ(KorvexOneCustomerDemo_B.DataTypeConversion2, 100);
}

TEST_F(Screens, TrackAreaArmsTheNextPass)
{
    struct Case
    {
        S32 x, y;
        bool pressed;
        bool arms;
    };
    // The edges belong to the track: x from 565 to 740 and y from 410 to 445 arm, one pixel beyond
    // does not.
    const Case cases[] = {
        {565, 420, true, true},  {564, 420, true, false}, {740, 420, true, true},
        {741, 420, true, false}, {600, 445, true, true},  {600, 446, true, false},
        {600, 410, true, true},  {600, 409, true, false}, {600, 420, false, false},
    };
    for (const Case& c : cases)
    {
        // Each case needs a fresh start, because the flag stored by one pass would carry over into
        // the next case.
        start(true);
        if (c.pressed)
            touch_pass(c.x, c.y);
        else
        {
            // Pressed and lifted before the pass, which therefore finds no finger although the
            // point lies on the track.
            tp_touch_press(c.x, c.y);
            tp_touch_release();
            pass();
        }
        EXPECT_EQ(KorvexOneCustomerDemo_DWork.UnitDelay_DSTATE_d != 0, c.arms) << c.x << "," << c.y;
    }
}

TEST_F(Screens, CanGaugeNeedleFollowsTheFrameValue)
{
    pass();
    const U16* f = frame();
    EXPECT_EQ(red_on_ray(f, 470, 175, 0.0, 15, 40), 0); // at 0 the needle points to -135 degrees
    EXPECT_GT(red_on_ray(f, 470, 175, -135.0, 15, 40), 10);

    CAN_MSG_T msg = tp_can_frame(0x63, {0x88, 0x13, 0, 0, 0, 0, 0, 0}); // 5000 = 50.00
    // The receive call only stores the frame. The task run turns it into the gauge value and the
    // pass draws it, so the three steps must keep this order.
    rxTable_463__0004(CAN_PORT1, &msg);
    Timer_7Je7r();
    pass();
    // Composed again, since the earlier pointer belongs to the frame from before the change. At 50
    // of 100 the needle is halfway between -135 and 135 degrees, which is straight up.
    f = frame();
    EXPECT_GT(red_on_ray(f, 470, 175, 0.0, 15, 40), 10);
    EXPECT_EQ(red_on_ray(f, 470, 175, -135.0, 15, 40), 0);
}

TEST_F(Screens, BatteryNeedleRestsAtMinimumWithoutData)
{
    Timer_7Je7r();
    pass();
    const U16* f = frame();
    // The no-data marker of -1.0 lies below the scale, and the needle is held at its lower end
    // instead of turning past it.
    EXPECT_GT(red_on_ray(f, 150, 300, -135.0, 20, 60), 15);
    fake_board().supply = 16.0F;
    Timer_7Je7r();
    pass();
    f = frame();
    EXPECT_GT(red_on_ray(f, 150, 300, 135.0, 20, 60), 15);
    EXPECT_EQ(red_on_ray(f, 150, 300, -135.0, 20, 60), 0);
}

TEST_F(Screens, UsbTextBlinksWithTheTickCounter)
{
    fake_board().usbInserted = true;
    Timer_7Je7r();
    auto usbTexts = []
    {
        int n = 0;
        for (const FakeText& t : fake_texts())
            n += t.text == "USB Inserted" ? 1 : 0;
        return n;
    };
    // Set after the task run, because the task counts this tick itself. The text shows while
    // sin(tick x 0.02) is positive.
    KorvexOneCustomerDemo_M->Timing.clockTick0 = 10; // sin(0.2) > 0
    // Drops the texts of earlier passes, so the count covers the next pass alone.
    fake_texts_clear();
    pass();
    EXPECT_EQ(usbTexts(), 1);
    EXPECT_EQ(Layer1Buffer[370 * 800 + 300], 0xBEF8);
    // 4.0 radians lies between pi and 2 pi, where the sine is negative.
    KorvexOneCustomerDemo_M->Timing.clockTick0 = 200; // sin(4.0) < 0
    fake_texts_clear();
    pass();
    EXPECT_EQ(usbTexts(), 0);
}

/* ---- Settings ------------------------------------------------------------------------ */
namespace
{
class Settings : public Screens
{
protected:
    void SetUp() override
    {
        Screens::SetUp();
        // Only selects the screen. It is not drawn until the test makes its first pass, which the
        // toggle's first-visit behaviour depends on.
        MMIScreenGoto(2);
    }
    // Both pictures are probed at the same place, and each check needs a full match of its own
    // picture.
    static bool on() { return image_at(image_HJ_1l, 25, 280); }
    static bool off() { return image_at(image_cPv3F, 25, 280); }
};
} // namespace

TEST_F(Settings, FirstVisitShowsOffThenOn)
{
    EXPECT_EQ(RAMVariables.volume, 1); // until the screen is first shown
    // The first pass shows Off and writes volume 0, and the second turns it On. Tests that need
    // the toggle On therefore begin with two passes.
    pass();
    EXPECT_TRUE(off());
    EXPECT_EQ(RAMVariables.volume, 0);
    pass();
    EXPECT_TRUE(on());
    EXPECT_EQ(RAMVariables.volume, 1);
    pass();
    EXPECT_TRUE(on());
}

TEST_F(Settings, ATapFlipsThreePassesLaterOncePerTouch)
{
    pass();
    pass();              // now On
    touch_pass(30, 290); // seen
    lifted_pass();
    lifted_pass();
    EXPECT_TRUE(on());
    lifted_pass(); // third pass after the first that saw it
    EXPECT_TRUE(off());
    EXPECT_EQ(RAMVariables.volume, 0);
    // The touch seen on the first of these passes flips the toggle on the fourth, while the finger
    // is still down.
    for (int i = 0; i < 5; ++i)
        touch_pass(30, 290); // held: one flip only
    // A flip asked for on the last held pass would arrive on the third of these, so a late one is
    // not missed.
    for (int i = 0; i < 3; ++i)
        lifted_pass();
    EXPECT_TRUE(on());
}

TEST_F(Settings, ToggleBoxEdges)
{
    // The box includes its edges: (25, 280) and (95, 315) flip the toggle, while x 24, x 96 and y
    // 279 fall outside.
    const std::pair<std::pair<S32, S32>, bool> cases[] = {
        {{96, 290}, false}, {{30, 279}, false}, {{95, 315}, true}, {{25, 280}, true}, {{24, 290}, false}};
    for (const auto& [pt, flips] : cases)
    {
        // Every case starts afresh and is brought to On, so that Off at the end means exactly that
        // the touch was taken.
        start(true);
        MMIScreenGoto(2);
        pass();
        pass(); // On
        touch_pass(pt.first, pt.second);
        for (int i = 0; i < 4; ++i)
            lifted_pass();
        EXPECT_EQ(off(), flips) << pt.first << "," << pt.second;
    }
}

TEST_F(Settings, BeepOffMutesTheClicksOfTheButtons)
{
    pass();
    pass();
    touch_pass(30, 290);
    for (int i = 0; i < 3; ++i)
        lifted_pass();
    ASSERT_EQ(RAMVariables.volume, 0);
    // Carries the new volume to the buzzer; until this run the mute still has its old state.
    Timer_7Je7r();
    EXPECT_TRUE(buzzer_is_muted());
    // The back button still works, silently.
    const auto before = tp_buzzer_events().size();
    touch_pass(200, 45);
    lifted_pass();
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
    // Only events added since the mute are looked at, and none of them may switch the buzzer on.
    for (size_t i = before; i < tp_buzzer_events().size(); ++i)
        EXPECT_FALSE(tp_buzzer_events()[i].on);
}

TEST_F(Screens, SettingsButtonPressAndSlideOffStillOpensSettings)
{
    pass();
    touch_pass(230, 50); // on the button
    EXPECT_EQ(btn_status_settings_home_btn, 1);
    // This run must see the flag at 1 while the button is held; the run after the finger is lifted
    // then sees it fall and opens Settings.
    Timer_7Je7r();
    touch_pass(500, 300); // slid off
    lifted_pass();
    EXPECT_EQ(btn_status_settings_home_btn, 0);
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 2u);
}

/* The dial faces on the composed Home frame: each face box is erased to black on every
 * pass, so the face must cover its whole box: a round dial inside, the Home background
 * in the box's corners (no black square around the bezel), and outside the box the
 * background as it was. */
TEST_F(Screens, DialFacesAreRoundOnTheBackground)
{
    struct Dial
    {
        S32 cx, cy, half;
    };
    // A half width of 89 gives a box of 179 x 179 pixels, one of 54 a box of 109 x 109, both
    // centred on the dial.
    const Dial dials[] = {{150, 300, 89}, {330, 175, 54}, {470, 175, 54}, {650, 300, 89}};
    pass();
    // The second pass erases and redraws the faces over the first pass's result, so the probes see
    // a repeated redraw.
    pass();
    const U16* f = frame();
    auto background = [](S32 x, S32 y) { return image_O9UIV->data[y * 800 + x]; };
    for (const Dial& d : dials)
    {
        const S32 l = d.cx - d.half, t = d.cy - d.half, r = d.cx + d.half, b = d.cy + d.half;
        /* the four corners of the box, the pixel probes */
        for (const auto& [x, y] : {std::pair{l, t}, std::pair{r, t}, std::pair{l, b}, std::pair{r, b}})
            EXPECT_EQ(f[y * 800 + x], background(x, y)) << "corner " << x << "," << y;
        int black = 0, background_outside = 0, outside = 0, face_inside = 0, inside = 0;
        for (S32 y = t; y <= b; ++y)
            for (S32 x = l; x <= r; ++x)
            {
                // Pixels within 1.5 of the rim count as neither inside nor outside, because
                // rounding can put them on either side. The check for black still covers them.
                const double dist = std::hypot(x - d.cx, y - d.cy);
                const U16 p = f[y * 800 + x];
                black += p == 0x0000;
                if (dist >= d.half + 1.5)
                {
                    ++outside;
                    background_outside += p == background(x, y);
                }
                else if (dist <= d.half - 1.5)
                {
                    ++inside;
                    // Every inner pixel must differ from the background at the same place, so a
                    // hole in the face is noticed even where it is not black.
                    face_inside += p != background(x, y);
                }
            }
        // Totals are compared instead of single pixels, so a broken dial gives three failures at
        // most here and not thousands.
        EXPECT_EQ(black, 0) << "dial at " << d.cx << "," << d.cy;
        EXPECT_EQ(background_outside, outside) << "dial at " << d.cx << "," << d.cy;
        EXPECT_EQ(face_inside, inside) << "dial at " << d.cx << "," << d.cy;
        /* just outside the box the background is untouched */
        for (S32 x = l - 3; x <= r + 3; ++x)
        {
            // Rows two pixels above and below the box, reaching three pixels past its sides, show
            // drawing that spills over the edge.
            EXPECT_EQ(f[(t - 2) * 800 + x], background(x, t - 2)) << x;
            EXPECT_EQ(f[(b + 2) * 800 + x], background(x, b + 2)) << x;
        }
    }
}

/* The slider gauge on the first composed frame after Home is entered: its needle is
 * blended over the face it points across, as on every later frame, never over the
 * background that lay there before the face was first drawn. Nothing moves between the
 * passes (the slider shows 50 on each), so the gauge's box is the same on every frame. */
TEST_F(Screens, SliderGaugeIsWholeOnTheFirstFrame)
{
    constexpr S32 l = 561, t = 211, r = 739, b = 389;
    auto box = [](const U16* f)
    {
        std::vector<U16> out;
        for (S32 y = t; y <= b; ++y)
            for (S32 x = l; x <= r; ++x)
                out.push_back(f[y * 800 + x]);
        return out;
    };
    pass();
    const std::vector<U16> first = box(frame());
    ASSERT_EQ(KorvexOneCustomerDemo_B.DataTypeConversion, 50.0f);
    for (int i = 0; i < 3; ++i)
    {
        pass();
        const std::vector<U16> later = box(frame());
        ASSERT_EQ(KorvexOneCustomerDemo_B.DataTypeConversion, 50.0f);
        int differing = 0;
        for (size_t k = 0; k < first.size(); ++k)
            differing += first[k] != later[k];
        EXPECT_EQ(differing, 0) << "pixels of the slider gauge that differ on frame " << i + 2;
    }
    EXPECT_GT(red_on_ray(tp_display_buffer(tp_shown_buffer()), 650, 300, 0.0, 20, 80), 40)
        << "the needle points straight up at 50";
}
