/* The I/O board driver thread: probe and update (link state 0), the start of the
 * board's application, the start-up check and the streaming pass (link state 1). */
#include "ioboard_private.h"

#include <sched.h>

#include "platform_os.h"
#include "uart.h"

namespace
{
/* The version query into the state block's version fields: a failed query leaves the
 * fields it did not reach as they were (those it parsed keep their new values). */
BOOL query_version_fields(U32* isBootloader)
{
    U32 bootVersion = m_data.bootloaderVersion.load();
    U32 appVersion = m_data.applicationVersion.load();
    U32 hardware = m_data.hardwareId.load();
    const BOOL ok = ioboard_cmd_get_version_info(isBootloader, &bootVersion, &appVersion, &hardware);
    m_data.bootloaderVersion = bootVersion;
    m_data.applicationVersion = appVersion;
    m_data.hardwareId = hardware;
    return ok;
}

void link_state_probe_pass(void)
{
    const U64 start = ioboard_now_ms();
    {
        IoBoardLock lock;
        m_data.dataFlags = 0;
    }
    const BOOL lineTookProbe = ioboard_send_command("$Z,%04X", IOBOARD_PROBE_GUARD);
    ioboard_pause_ms(IOBOARD_COMMAND_PAUSE_MS);
    U32 boot = 0;
    const BOOL ok = query_version_fields(&boot);
    if (m_data.stopRequest.load()) return;
    if (!ok)
    {
        /* A dead line refuses the commands at once: its next try still comes no sooner
         * than after a silent board's pass. A query that went out has waited its time
         * for an answer, or was answered by some other sentence, perhaps one left from
         * an earlier read (one for each query): asked again at once, the board loses
         * a probe pause for each such sentence, not a second. */
        if (!lineTookProbe)
        {
            const U64 end = start + IOBOARD_PROBE_PASS_MS;
            const U64 now = ioboard_now_ms();
            if (now < end) ioboard_pause_ms(static_cast<U32>(end - now));
        }
        return;
    }
    ioboard_update_check();
}

void startup_check_pass(void)
{
    U32 boot = 0;
    const BOOL ok = query_version_fields(&boot);
    if (!ok)
    {
        if (!m_data.stopRequest.load()) ioboard_log("I/O Board: Bad response from version check!");
        m_data.linkState = 0;
        return;
    }
    ioboard_log("I/O Board: Init - Bootloader v%d, Application v%d, Hardware 0x%02X\n",
                static_cast<int>(m_data.bootloaderVersion.load()),
                static_cast<int>(m_data.applicationVersion.load()),
                static_cast<unsigned>(m_data.hardwareId.load()));
    if (boot)
    {
        m_data.linkState = 0;
        return;
    }
    U32 set = 0;
    {
        IoBoardLock lock;
        set = m_data.streamSet;
    }
    /* A failed select is repeated by the streaming pass until it goes out. */
    m_data.streamSetPending = !ioboard_send_command("$T,%c", static_cast<char>('0' + set));
    {
        IoBoardLock lock;
        m_data.stream.streamStartSec = static_cast<U32>(get_uptime_seconds());
    }
    m_data.linkSubState = 1;
}
} // namespace

void ioboard_start_application(void)
{
    uart_flush(IOBOARD_UART_PORT, 1, 0);
    const BOOL sent = ioboard_send_command("$x");
    ioboard_pause_ms(IOBOARD_COMMAND_PAUSE_MS);
    if (sent)
    {
        m_data.linkSubState = 0;
        m_data.linkState = 1;
    }
    else
    {
        ioboard_log("I/O Board: Failed to execute main application!");
    }
}

void* ioboard_thread(void*)
{
    /* Fails without the right to real-time scheduling (tests, a host); the driver then
     * runs at normal priority, which only costs latency. */
    sched_param param{};
    param.sched_priority = IOBOARD_THREAD_PRIORITY;
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);

    while (!m_data.stopRequest.load())
    {
        if (m_data.linkState.load() == 0)
            link_state_probe_pass();
        else if (m_data.linkSubState.load() == 0)
            startup_check_pass();
        else
            ioboard_streaming_pass();
    }
    return nullptr;
}
