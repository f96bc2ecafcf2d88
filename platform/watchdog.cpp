/* The hardware watchdog "/dev/watchdog": armed with 3 s at start-up unless
 * "WATCHDOG_OFF" is set, refreshed by the main loop, closed with the magic character. */
#include "watchdog.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/watchdog.h>

namespace
{
constexpr const char* WATCHDOG_DEVICE = "/dev/watchdog";
constexpr int START_TIMEOUT_S = 3;
/* Writing it before close tells the driver that the close is intended, so the card
 * stops instead of resetting the board. */
constexpr char MAGIC_CLOSE = 'V';

int m_fileHandle = -1;
BOOL m_bWatchdogCausedReset = 0;
BOOL m_bWatchdogEnabled = 0;

void magic_close(void)
{
    if (m_fileHandle < 0) return;
    if (write(m_fileHandle, &MAGIC_CLOSE, 1) != 1)
    {
        /* Nothing better to do: the close below still happens. */
    }
    close(m_fileHandle);
    m_fileHandle = -1;
}
} // namespace

void watchdog_init(void)
{
    /* Only the presence of the variable counts, an empty value too. */
    if (getenv("WATCHDOG_OFF") != nullptr) return;
    magic_close();

    m_fileHandle = open(WATCHDOG_DEVICE, O_RDWR);
    if (m_fileHandle < 0) return;

    int status = 0;
    if (ioctl(m_fileHandle, WDIOC_GETBOOTSTATUS, &status) == 0)
        m_bWatchdogCausedReset = (status != 0) ? 1 : 0;

    int timeout = START_TIMEOUT_S;
    ioctl(m_fileHandle, WDIOC_SETTIMEOUT, &timeout);
    int options = WDIOS_ENABLECARD;
    ioctl(m_fileHandle, WDIOC_SETOPTIONS, &options);
    m_bWatchdogEnabled = 1;
    ioctl(m_fileHandle, WDIOC_KEEPALIVE, 0);
}

void watchdog_deinit(void)
{
    magic_close();
}

void watchdog_set_timeout_seconds(U32 seconds)
{
    if (m_fileHandle < 0) return;
    int timeout = (seconds == 0) ? 1 : static_cast<int>(seconds);
    ioctl(m_fileHandle, WDIOC_SETTIMEOUT, &timeout);
}

U32 watchdog_get_timeout_seconds(void)
{
    if (m_fileHandle < 0) return 0;
    int timeout = 0;
    if (ioctl(m_fileHandle, WDIOC_GETTIMEOUT, &timeout) != 0) return 0;
    return static_cast<U32>(timeout);
}

BOOL watchdog_caused_last_reset(void)
{
    return m_bWatchdogCausedReset;
}

BOOL watchdog_is_enabled(void)
{
    return m_bWatchdogEnabled;
}

void watchdog_enable(BOOL on)
{
    if (m_fileHandle < 0) return;
    int options = on ? WDIOS_ENABLECARD : WDIOS_DISABLECARD;
    ioctl(m_fileHandle, WDIOC_SETOPTIONS, &options);
    m_bWatchdogEnabled = on ? 1 : 0;
}

void watchdog_refresh(void)
{
    if (m_fileHandle >= 0 && m_bWatchdogEnabled) ioctl(m_fileHandle, WDIOC_KEEPALIVE, 0);
}
