/* Control side of the in-memory test platform. The platform functions themselves
 * (the headers in include/) are answered by this library for host tests of the toolkit, the XCP
 * slave and the application; a test uses these calls to set the scene: the clock, the
 * product variant, the display buffers, touch and key input, and to read what the code
 * did (buzzer, watchdog, CAN frames). Every call is safe from any thread. */
#ifndef TESTPLATFORM_H
#define TESTPLATFORM_H

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>
#include "kit_types.h"

/* Resets every part of the test platform to its start state: clock 0, the 800 x 480
 * touch variant, no input, empty recorders, CAN ports closed, a fresh timer table of
 * 20 entries. Call it at the start of each test. */
void tp_reset(void);

/* ---- Clock and timer service ---------------------------------------------------- */
void tp_set_time_ms(U64 ms); /* the monotonic clock behind get_uptime_* and ticks() */
void tp_advance_ms(U64 ms);
U64 tp_time_ms(void);
/* Runs n timer ticks: each advances the clock by 10 ms and calls timer_process(). */
void tp_tick(U32 n);

/* ---- Platform information ------------------------------------------------------- */
void tp_set_product(U32 productId); /* 0: 320 x 240 keys, 256: 800 x 480 touch, other: unknown */

/* ---- Display -------------------------------------------------------------------- */
/* Three display buffers of the current variant's size; lcd_buffer() returns buffer
 * tp_current_buffer(), lcd_swap() shows it and moves to the next. */
U16* tp_display_buffer(int index);
int tp_current_buffer(void);
int tp_shown_buffer(void); /* -1 before the first swap */
U32 tp_swap_count(void);
U8 tp_lcd_backlight(void);

/* ---- Touch ---------------------------------------------------------------------- */
/* Queues samples; each touch_get_state() call takes all queued samples and reports the
 * newest (pressure 0 = release, keeping the last pressed position). */
void tp_touch_press(S32 x, S32 y);
void tp_touch_release(void);
void tp_set_touch_calibrated(BOOL calibrated);
/* Scripted calibration: the raw point the next touch_calibration_sample() records, and
 * the result of touch_calibrate(). */
void tp_set_calibration_raw_point(S32 x, S32 y);
void tp_set_calibration_result(BOOL ok);
/* With false, an accepted fit cannot be saved: touch_calibrate() fills the coefficients
 * but writes no file and answers 0, and the driver keeps the fit for the run. */
void tp_set_calibration_file_writable(bool writable);
U32 tp_calibration_sample_count(void);
/* The screen points handed to touch_calibration_sample(), in call order. */
std::vector<std::pair<S32, S32>> tp_calibration_screen_points(void);
bool tp_calibration_in_process(void);
U32 tp_calibration_file_writes(void);

/* ---- Keys ----------------------------------------------------------------------- */
void tp_set_keys(U32 keyCode); /* bit n set: key n held */

/* ---- Buzzer --------------------------------------------------------------------- */
struct TpBuzzerEvent
{
    U64 timeMs;
    bool on;
};
std::vector<TpBuzzerEvent> tp_buzzer_events(void); /* every change of the output */
bool tp_buzzer_on(void);
U32 tp_buzzer_timed_calls(void);
U32 tp_buzzer_last_timed_ms(void);

/* ---- Watchdog ------------------------------------------------------------------- */
U32 tp_watchdog_refresh_count(void);

/* ---- CAN ------------------------------------------------------------------------ */
struct TpCanFrame
{
    U32 port;
    CAN_MSG_T msg;
};
/* Queues a frame that the next can_receive_message(port) delivers (to the registered
 * receive callback). */
void tp_can_inject(U32 port, const CAN_MSG_T& msg);
/* Builds a standard-id data frame. */
CAN_MSG_T tp_can_frame(U32 id, std::initializer_list<U8> bytes);
std::vector<TpCanFrame> tp_can_sent(void);
void tp_can_clear_sent(void);
/* While set, can_transmit_message on that port fails with -1 (a full transmit queue). */
void tp_can_set_transmit_fails(U32 port, bool fails);
size_t tp_can_pending(U32 port);
/* The bit rate last given to can_bitrate_set for the port (0: none since the reset). */
U32 tp_can_bitrate(U32 port);

/* ---- Operating-system services -------------------------------------------------- */
/* While set, MutexCreate fails (FALSE, no handle), as when the system is out of
 * resources. */
void tp_set_mutex_create_fails(bool fails);
/* get_random_bytes answers fresh bytes of the host's random source, different in every
 * run and after every tp_reset, as the terminal's after a restart; while set it fails
 * (FALSE, the buffer untouched), as a source that is not ready yet. */
void tp_set_random_fails(bool fails);

#endif /* TESTPLATFORM_H */
