/* The hardware watchdog "/dev/watchdog": armed with 3 s at start-up unless
 * "WATCHDOG_OFF" is set, refreshed by the main loop, closed with the magic character.
 * A driver that refuses a time-out or an enable or disable is said once per request:
 * the calibration switches the card off and on for every point. A refused switch-off
 * leaves the card enabled, so that whoever waits keeps refreshing it. */
#include "watchdog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/* Which refusals were said already. */
struct Refusals
{
    bool timeout = false;
    bool enable = false;
    bool disable = false;
};
Refusals m_said;

void set_timeout(int seconds)
{
    if (ioctl(m_fileHandle, WDIOC_SETTIMEOUT, &seconds) == 0 || m_said.timeout) return;
    printf("Watchdog: the driver refused the time-out of %d s (%s)\n", seconds, strerror(errno));
    m_said.timeout = true;
}

/* True when the driver did it. */
bool set_card(bool on)
{
    int options = on ? WDIOS_ENABLECARD : WDIOS_DISABLECARD;
    if (ioctl(m_fileHandle, WDIOC_SETOPTIONS, &options) == 0) return true;
    bool& said = on ? m_said.enable : m_said.disable;
    if (said) return false;
    /* A driver loaded with nowayout cannot stop its card, for one. */
    printf("Watchdog: the driver refused to %s the card (%s)\n", on ? "enable" : "disable", strerror(errno));
    said = true;
    return false;
}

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

    set_timeout(START_TIMEOUT_S);
    set_card(true);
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
    set_timeout((seconds == 0) ? 1 : static_cast<int>(seconds));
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
    /* A card that could not be stopped still runs: it stays enabled, so it is still
     * refreshed. */
    if (!set_card(on != 0) && !on) return;
    m_bWatchdogEnabled = on ? 1 : 0;
}

void watchdog_refresh(void)
{
    if (m_fileHandle >= 0 && m_bWatchdogEnabled) ioctl(m_fileHandle, WDIOC_KEEPALIVE, 0);
}
