/* Recording stand-in for TextSetFont and outtextxyftExEle (see text_recorder.h). */
#include <mutex>
#include "text_output.h"
#include "text_recorder.h"

namespace
{
// Guards the recorded calls and the current font settings together, so a recorded call never mixes
// settings from two TextSetFont calls.
std::mutex m_mutex;
std::vector<TextCall> m_calls;
FONT_INDEX_T m_font = FONT_INDEX_TTARIAL;
U32 m_size = 10;
FTF_HORIZONTAL_ALIGNMENT_T m_align = HORIZONTAL_ALIGNMENT_LEFT;
U32 m_spacing = 0;
} // namespace

void TextSetFont(FONT_INDEX_T fontIndex, U32 font_size, FTF_HORIZONTAL_ALIGNMENT_T align, U32 spacing)
{
    std::lock_guard guard(m_mutex);
    // An out-of-range index keeps the previous font, yet size, alignment and spacing still change.
    if (static_cast<U32>(fontIndex) < FONT_INDEX_END) m_font = fontIndex;
    m_size = font_size;
    m_align = align;
    m_spacing = spacing;
}

void outtextxyftExEle(U32 elementId, S32 x, S32 y, const char* str, U16 colour, U32 opacity, LAYER_T layer)
{
    std::lock_guard guard(m_mutex);
    // Null text is stored as an empty string, because std::string cannot be built from null.
    m_calls.push_back({elementId, x, y, str != nullptr ? str : "", colour, opacity, layer, m_font, m_size,
                       m_align, m_spacing});
}

std::vector<TextCall> textCalls(void)
{
    std::lock_guard guard(m_mutex);
    return m_calls;
}

void clearTextCalls(void)
{
    // Font settings survive clearing and apply to later calls.
    std::lock_guard guard(m_mutex);
    m_calls.clear();
}
