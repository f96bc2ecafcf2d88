/* Reads a fuzzer's input as a small structured record: single bytes, little-endian
 * 16-bit numbers and byte runs, with zeros (and empty runs) once the input is used up,
 * so that every input, however short, means something. */
#ifndef FUZZ_INPUT_H
#define FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16()
    {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    /* Up to n bytes; fewer when the input ends first. */
    std::string take(size_t n)
    {
        const size_t count = n < m_size - m_at ? n : m_size - m_at;
        std::string out(reinterpret_cast<const char*>(m_data + m_at), count);
        m_at += count;
        return out;
    }
    std::string rest() { return take(m_size - m_at); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

#endif /* FUZZ_INPUT_H */
