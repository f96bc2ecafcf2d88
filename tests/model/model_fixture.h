/* A fresh application over the test platform for each test: clock at 1000 ms, the touch
 * variant, a screen manager, the stand-in board, and the application's records, screens
 * and channels initialised as at start-up (without the timers). */
#ifndef MODEL_TEST_FIXTURE_H
#define MODEL_TEST_FIXTURE_H

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "CAN_463__0004.h"
#include "CAN_464__0004.h"
#include "buzzer.h"
#include "can_driver.h"
#include "KorvexOneCustomerDemo.h"
#include "gfx_types.h"
#include "layer_merger.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "model_fakes.h"
#include "testplatform.h"

/* The channel blocks' receive stores: a test starts from the state of a fresh process,
 * in which no frame has arrived yet. */
extern uint8_T rxBuf_405__0006[1][8];
extern uint8_T rxLen_405__0006[1];
extern uint32_T rxID_405__0006[1];
extern uint8_T rxBuf_568__0001[1][8];
extern uint8_T rxLen_568__0001[1];
extern uint32_T rxID_568__0001[1];
extern uint8_T rxBuf_558__0001[1][8];
extern uint8_T rxLen_558__0001[1];
extern uint32_T rxID_558__0001[1];

class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override { start(true); }
    void TearDown() override { MMIDeInit(); }

    void start(bool calibrated, U32 product = 256)
    {
        tp_reset();
        tp_set_time_ms(1000);
        tp_set_product(product);
        tp_set_touch_calibrated(calibrated ? 1 : 0);
        ASSERT_TRUE(GfxSetScreenSize(product == 0 ? 320 : 800, product == 0 ? 240 : 480));
        fake_board_reset();
        fake_texts_clear();
        MMIInit(100, 100, 10);
        touch_cal_screen_added = 0;
        started_463__0004 = 0;
        started_464__0004 = 0;
        clear_receive_stores();
        btn_status_settings_home_btn = 0;
        btn_status_back_settings_btn = 0;
        btn_status_recal_btn = 0;
        RAMVariables.volume = 1U;
        initRAMEditVariables(&RAMEditVariables);
        KorvexOneCustomerDemo_initialize();
        tp_can_clear_sent();
    }

    static void clear_receive_stores()
    {
        std::memset(rxBuf_405__0006, 0, sizeof(rxBuf_405__0006));
        std::memset(rxLen_405__0006, 0, sizeof(rxLen_405__0006));
        std::memset(rxID_405__0006, 0, sizeof(rxID_405__0006));
        std::memset(rxBuf_568__0001, 0, sizeof(rxBuf_568__0001));
        std::memset(rxLen_568__0001, 0, sizeof(rxLen_568__0001));
        std::memset(rxID_568__0001, 0, sizeof(rxID_568__0001));
        std::memset(rxBuf_558__0001, 0, sizeof(rxBuf_558__0001));
        std::memset(rxLen_558__0001, 0, sizeof(rxLen_558__0001));
        std::memset(rxID_558__0001, 0, sizeof(rxID_558__0001));
    }

    /* One main-loop pass of the screens. */
    static void pass() { MMIProcess(); }

    /* The composed frame as shown. */
    static const U16* frame()
    {
        merge_layers();
        return tp_display_buffer(tp_shown_buffer());
    }
    static bool reddish(U16 p) { return (p >> 11) >= 20 && ((p >> 5) & 0x3F) < 24 && (p & 0x1F) < 12; }
    /* Red (needle) pixels along the ray from the centre at the given angle (0 up,
     * clockwise) of an 800-pixel-wide frame. */
    static int red_on_ray(const U16* f, int cx, int cy, double deg, int r0, int r1)
    {
        int n = 0;
        const double a = deg * 3.14159265358979 / 180.0;
        for (int r = r0; r <= r1; ++r)
        {
            const int x = cx + static_cast<int>(std::lround(r * std::sin(a)));
            const int y = cy - static_cast<int>(std::lround(r * std::cos(a)));
            if (reddish(f[y * 800 + x])) ++n;
        }
        return n;
    }

    static std::vector<CAN_MSG_T> sent(U32 id)
    {
        std::vector<CAN_MSG_T> out;
        for (const TpCanFrame& f : tp_can_sent())
            if (f.port == CAN_PORT1 && f.msg.id == id) out.push_back(f.msg);
        return out;
    }
};

#endif /* MODEL_TEST_FIXTURE_H */
