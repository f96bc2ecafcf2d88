/* Stand-ins for the application's host tests (see model_fakes.h). */
#include "model_fakes.h"
#include <mutex>
#include "events.h"
#include "ioboard.h"
#include "iouser.h"
#include "text_output.h"

namespace
{
std::mutex m_lock;
FakeBoard m_board;
std::vector<FakeText> m_texts;
} // namespace

FakeBoard& fake_board(void)
{
    // The caller gets the live record and the lock ends at this call, so fields are read or set
    // through it only while no second thread is running the task.
    return m_board;
}

void fake_board_reset(void)
{
    std::lock_guard guard(m_lock);
    m_board = FakeBoard{};
}

std::vector<FakeText> fake_texts(void)
{
    // The copy is made under the lock, so the caller can walk through it while drawing goes on
    // recording.
    std::lock_guard guard(m_lock);
    return m_texts;
}

void fake_texts_clear(void)
{
    std::lock_guard guard(m_lock);
    m_texts.clear();
}

BOOL IOUserInit(void)
{
    return 1;
}

BOOL ioboard_enable_third_connector(BOOL)
{
    return 1;
}

BOOL ioboard_get_adc_mux_data(ANALOG_CHANNEL_T channel, float* value)
{
    std::lock_guard guard(m_lock);
    // Other channels return 0 and leave *value as the caller had it.
    if (channel != ANALOG_CHANNEL_1) return 0;
    *value = m_board.analogue1;
    // Exact comparison works because -1.0 is a stored marker, not a computed value. The marker is
    // still written to *value when 0 is returned, and a NaN reading counts as data.
    return m_board.analogue1 != -1.0F ? 1 : 0;
}

BOOL ioboard_get_supply_voltage(float* volts)
{
    std::lock_guard guard(m_lock);
    *volts = m_board.supply;
    return m_board.supply != -1.0F ? 1 : 0;
}

BOOL ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_T channel, U8 duty)
{
    std::lock_guard guard(m_lock);
    ++m_board.dutyCalls;
    m_board.dutyChannel = channel;
    m_board.duty = duty;
    return 1;
}

BOOL ioboard_set_relay_out_pwm_frequency(U8 frequency)
{
    std::lock_guard guard(m_lock);
    m_board.frequency = frequency;
    return 1;
}

BOOL ioboard_set_adc_mux_config(ANALOG_CHANNEL_T, BOOL, BOOL)
{
    std::lock_guard guard(m_lock);
    ++m_board.configCalls;
    return 1;
}

BOOL ioboard_set_adc_mux_filter_rate(ANALOG_CHANNEL_T, float rate)
{
    std::lock_guard guard(m_lock);
    m_board.filterRate = rate;
    return 1;
}

BOOL EventHandlerIsUSBStickInserted(void)
{
    std::lock_guard guard(m_lock);
    return m_board.usbInserted ? 1 : 0;
}

/* ---- Text output ------------------------------------------------------------------- */
void TextSetFont(FONT_INDEX_T, U32, FTF_HORIZONTAL_ALIGNMENT_T, U32) {}
void NumSetFont(FONT_INDEX_T, U32, FTF_HORIZONTAL_ALIGNMENT_T, U32) {}

void outtextxyExEle(U32, S32 x, S32 y, const char* str, FONT_INDEX_T, U32 font_size,
                    FTF_HORIZONTAL_ALIGNMENT_T hAlign, FTF_VERTICAL_ALIGNMENT_T vAlign, U32, U16 colour, U32,
                    LAYER_T)
{
    std::lock_guard guard(m_lock);
    // A null string is recorded as empty text, since std::string cannot be built from a null
    // pointer.
    m_texts.push_back({x, y, str != nullptr ? str : "", font_size, colour, hAlign, vAlign});
}

// Text drawn through these three calls is dropped, so fake_texts() holds only what came through
// outtextxyExEle.
void outtextxyftExEle(U32, S32, S32, const char*, U16, U32, LAYER_T) {}
void outnumxyftExEle(U32, S32, S32, const char*, U16, U32, LAYER_T) {}
void DrawTextBoxExEle(U32, S32, S32, S32, S32, THICKNESS_T, U16, U32, U32, U16, const char*, U32, LAYER_T) {}
