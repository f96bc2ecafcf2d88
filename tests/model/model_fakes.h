/* Stand-ins for the application's host tests: the I/O board driver's calls that the
 * application makes (scripted readings, recorded PWM settings), the USB-stick query and
 * the text output (recorded calls, no glyphs). */
#ifndef MODEL_TEST_FAKES_H
#define MODEL_TEST_FAKES_H

#include <string>
#include <vector>
#include "kit_types.h"

struct FakeBoard
{
    float analogue1 = -1.0F; /* -1.0: no data set at hand */
    float supply = -1.0F;
    bool usbInserted = false;
    int dutyCalls = 0;
    U8 duty = 0;
    DIG_OUT_CHANNEL_T dutyChannel = DIG_OUT_CHANNEL_1;
    U8 frequency = 0;
    int configCalls = 0;
    float filterRate = 0.0F;
};
FakeBoard& fake_board(void);
void fake_board_reset(void);

struct FakeText
{
    S32 x;
    S32 y;
    std::string text;
    U32 size;
    U16 colour;
    FTF_HORIZONTAL_ALIGNMENT_T hAlign;
    FTF_VERTICAL_ALIGNMENT_T vAlign;
};
std::vector<FakeText> fake_texts(void);
void fake_texts_clear(void);

#endif /* MODEL_TEST_FAKES_H */
