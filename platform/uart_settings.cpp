/* Speed table, termios framing and custom divisor of the serial ports. */
#include "uart_settings.h"

#include <array>
#include <cstring>

namespace
{
// Turns numeric line settings into the values the terminal and serial drivers take. The bit rate
// and the speed constant of a code come from the same table row, so the two lookups agree; the
// framing and divisor functions keep no state and answer through the caller's pointers.
struct SpeedRow
{
    U32 bitRate;
    speed_t speed;
};

// The position is the speed code, so the order must stay: code 5 is 9600 and code 12 is 921600,
// while 13 and above use FALLBACK.
constexpr std::array<SpeedRow, 13> SPEED_TABLE = {{{110, B110},
                                                   {300, B300},
                                                   {1200, B1200},
                                                   {2400, B2400},
                                                   {4800, B4800},
                                                   {9600, B9600},
                                                   {19200, B19200},
                                                   {38400, B38400},
                                                   {57600, B57600},
                                                   {115200, B115200},
                                                   {230400, B230400},
                                                   {460800, B460800},
                                                   {921600, B921600}}};
constexpr SpeedRow FALLBACK = {1200, B1200};

const SpeedRow& row(U32 speedCode)
{
    return speedCode < SPEED_TABLE.size() ? SPEED_TABLE[speedCode] : FALLBACK;
}
} // namespace

U32 uart_bitrate_from_code(U32 speedCode)
{
    return row(speedCode).bitRate;
}

speed_t uart_speed_from_code(U32 speedCode)
{
    return row(speedCode).speed;
}

void uart_build_termios(struct termios* pTio, speed_t speed, U32 dataBitsCode, U32 stopBitsCode,
                        U32 parityCode)
{
    tcflag_t cflag = CREAD;
    cflag |= (dataBitsCode == 0) ? CS7 : CS8;
    if (stopBitsCode == 1) cflag |= CSTOPB;
    if (parityCode == 1)
        cflag |= PARENB | PARODD;
    else if (parityCode != 0)
        cflag |= PARENB;

    pTio->c_cflag = cflag;
    pTio->c_iflag = 0;
    pTio->c_oflag = 0;
    pTio->c_lflag = 0;
    memset(pTio->c_cc, 0, sizeof(pTio->c_cc));
    // The speeds come last because Linux keeps them in c_cflag, which the assignment above has
    // overwritten.
    cfsetispeed(pTio, speed);
    cfsetospeed(pTio, speed);
}

UartCustomRate uart_custom_divisor(U32 baudBase, U32 rate, U32* pDivisor, U32* pActualRate)
{
    *pDivisor = 0;
    *pActualRate = 0;
    if (rate == 0) return UartCustomRate::Impossible;
    /* 64 bits: the sums and the 102 % bound overflow 32 bits for fast bases. */
    const U64 divisor = (static_cast<U64>(baudBase) + rate / 2) / rate;
    if (divisor == 0) return UartCustomRate::Impossible;
    const U64 actual = baudBase / divisor;
    *pDivisor = static_cast<U32>(divisor);
    *pActualRate = static_cast<U32>(actual);
    // With base 115200 and rate 50000 the divisor is 140200 / 50000 = 2 and the actual rate 57600;
    // the bounds are 49000 and 51000, so the verdict is Off. Rate 38400 gives divisor 3 and
    // exactly 38400, which is Close.
    const U64 low = static_cast<U64>(rate) * 98 / 100;
    const U64 high = static_cast<U64>(rate) * 102 / 100;
    return (actual < low || actual > high) ? UartCustomRate::Off : UartCustomRate::Close;
}
