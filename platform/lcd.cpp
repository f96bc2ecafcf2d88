/* The display driver: "/dev/fb0" as three RGB565 screen buffers one below the other,
 * shown in turn by panning after the wait for vertical sync. Where the device cannot
 * wait for vertical sync, the frames are paced by the monotonic clock instead, so the
 * main loop never spins. Where the device's rows are longer than the variant's (a
 * larger panel, padded rows), the toolkit composes into a frame of the variant's size,
 * which each swap copies into the device's rows: the picture sits at the top left. */
#include "lcd.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <linux/fb.h>

#include "gfx_types.h"
#include "lcd_geometry.h"
#include "lcd_layout.h"
#include "platform_info.h"
#include "touch_frame.h"

namespace
{
constexpr const char* FB_DEVICE = "/dev/fb0";
constexpr U64 NS_PER_SECOND = 1000000000ull;

struct LcdState
{
    int handle = -1;
    struct fb_var_screeninfo screenInfo = {};
    LcdLayout layout = {};
    U8* pFB = nullptr;
    U8* pScreens[LCD_BUFFER_COUNT] = {};
    /* The frame the toolkit composes into when it cannot compose in place. */
    U16* pFrame = nullptr;
    U32 frameWidth = 0;
    U32 frameHeight = 0;
    std::atomic<S32> curBufferIndex{0};
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    /* Pacing without vertical sync. */
    bool noVsync = false;
    U64 framePeriodNs = 0;
    U64 lastFrameNs = 0;
};

LcdState m_lcd;

[[noreturn]] void fail(const char* format)
{
    printf(format, FB_DEVICE, strerror(errno));
    exit(-1);
}

U64 monotonic_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<U64>(ts.tv_sec) * NS_PER_SECOND + static_cast<U64>(ts.tv_nsec);
}

void sleep_until_ns(U64 deadline)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline / NS_PER_SECOND);
    ts.tv_nsec = static_cast<long>(deadline % NS_PER_SECOND);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR)
    {
    }
}

/* Brings the device to three 16-bit buffers of at least width x height, asking the
 * driver for the virtual screen when it does not offer one; ends the process when the
 * buffers would not fit, since every frame would write past the mapping. */
void establish_geometry(U32 width, U32 height)
{
    struct fb_var_screeninfo& info = m_lcd.screenInfo;
    if (!lcd_geometry_fits(info, width, height))
    {
        struct fb_var_screeninfo want = lcd_geometry_request(info);
        if (ioctl(m_lcd.handle, FBIOPUT_VSCREENINFO, &want) == 0)
            ioctl(m_lcd.handle, FBIOGET_VSCREENINFO, &info);
    }
    if (!lcd_geometry_fits(info, width, height))
    {
        printf("LCD: Frame buffer %s offers %ux%u (virtual %ux%u) at %u bits per pixel; need at least %ux%u "
               "at 16 bits per pixel with a virtual height of three screens\n",
               FB_DEVICE, info.xres, info.yres, info.xres_virtual, info.yres_virtual, info.bits_per_pixel,
               width, height);
        exit(-1);
    }
}

void pan_to(S32 index)
{
    m_lcd.screenInfo.yoffset = static_cast<U32>(index) * m_lcd.screenInfo.yres;
    if (ioctl(m_lcd.handle, FBIOPAN_DISPLAY, &m_lcd.screenInfo) != 0) puts("FBIOPAN_DISPLAY: failed!!");
}

void wait_for_frame(void)
{
    if (!m_lcd.noVsync)
    {
        int arg = 0;
        int rc;
        do
            rc = ioctl(m_lcd.handle, FBIO_WAITFORVSYNC, &arg);
        while (rc != 0 && errno == EINTR);
        if (rc == 0) return;
        /* Legacy drivers (cirrusfb among them) answer ENOTTY: say so once, then keep
         * the loop at the display's rate by the clock. */
        puts("FBIO_WAITFORVSYNC: failed!!");
        const U32 rate = lcd_frame_rate_hz(m_lcd.screenInfo);
        printf("LCD: no vertical sync from %s; pacing frames at %u Hz\n", FB_DEVICE, rate);
        m_lcd.noVsync = true;
        m_lcd.framePeriodNs = NS_PER_SECOND / rate;
        m_lcd.lastFrameNs = monotonic_ns();
    }
    const U64 deadline = lcd_next_frame_deadline(m_lcd.lastFrameNs, monotonic_ns(), m_lcd.framePeriodNs);
    sleep_until_ns(deadline);
    m_lcd.lastFrameNs = deadline;
}
} // namespace

void lcd_init(void)
{
    m_lcd.handle = open(FB_DEVICE, O_RDWR);
    if (m_lcd.handle < 0) fail("LCD: Failed to open framebuffer device %s (%s)\n");
    if (ioctl(m_lcd.handle, FBIOGET_VSCREENINFO, &m_lcd.screenInfo) != 0)
        fail("LCD: Failed to read the screen information of %s (%s)\n");

    PLATFORMINFO_T platform = {};
    GetPlatformInfo(&platform);
    /* The toolkit draws at the variant's size, not at the device's resolution. */
    if (!GfxSetScreenSize(static_cast<S32>(platform.screenWidth), static_cast<S32>(platform.screenHeight)))
    {
        printf("LCD: The toolkit cannot draw on a screen of %ux%u\n", platform.screenWidth,
               platform.screenHeight);
        exit(-1);
    }

    establish_geometry(platform.screenWidth, platform.screenHeight);

    m_lcd.screenInfo.xoffset = 0;
    m_lcd.curBufferIndex.store(0);
    pan_to(0);

    struct fb_fix_screeninfo fixed = {};
    const U32 lineLength = (ioctl(m_lcd.handle, FBIOGET_FSCREENINFO, &fixed) == 0) ? fixed.line_length : 0;
    const struct fb_var_screeninfo& info = m_lcd.screenInfo;
    if (!lcd_layout_of(info, lineLength, platform.screenWidth, platform.screenHeight, &m_lcd.layout))
    {
        printf("LCD: Frame buffer %s reports rows of %u bytes for %u visible pixels\n", FB_DEVICE, lineLength,
               info.xres);
        exit(-1);
    }
    void* pMap = mmap(nullptr, m_lcd.layout.mapBytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_lcd.handle, 0);
    if (pMap == MAP_FAILED) fail("LCD: Could not mmap() framebuffer %s (%s)\n");
    m_lcd.pFB = static_cast<U8*>(pMap);
    for (U32 i = 0; i < LCD_BUFFER_COUNT; ++i)
        m_lcd.pScreens[i] = m_lcd.pFB + i * m_lcd.layout.screenBytes;

    if (!m_lcd.layout.direct)
    {
        m_lcd.frameWidth = platform.screenWidth;
        m_lcd.frameHeight = platform.screenHeight;
        m_lcd.pFrame = new (std::nothrow) U16[static_cast<size_t>(m_lcd.frameWidth) * m_lcd.frameHeight]();
        if (m_lcd.pFrame == nullptr)
        {
            printf("LCD: No memory for a frame of %ux%u\n", m_lcd.frameWidth, m_lcd.frameHeight);
            exit(-1);
        }
        printf("LCD: %ux%u picture at the top left of %s (%ux%u, rows of %u bytes)\n", m_lcd.frameWidth,
               m_lcd.frameHeight, FB_DEVICE, info.xres, info.yres, m_lcd.layout.rowBytes);
    }
    /* The picture does not cover a larger device: the rest of it is black, not what
     * the boot left there. */
    if (info.xres > platform.screenWidth || info.yres > platform.screenHeight)
        memset(m_lcd.pFB, 0, m_lcd.layout.mapBytes);

    lcd_set_backlight_level(255);

    if (platform.hasTouch) touch_init();
}

void lcd_deinit(void)
{
    pthread_mutex_lock(&m_lcd.mutex);
    if (m_lcd.handle >= 0)
    {
        m_lcd.curBufferIndex.store(0);
        pan_to(0);
        memset(m_lcd.pScreens[0], 0, m_lcd.layout.screenBytes);
        munmap(m_lcd.pFB, m_lcd.layout.mapBytes);
        close(m_lcd.handle);
        m_lcd.handle = -1;
        m_lcd.pFB = nullptr;
        for (U8*& p : m_lcd.pScreens)
            p = nullptr;
        delete[] m_lcd.pFrame;
        m_lcd.pFrame = nullptr;
    }
    pthread_mutex_unlock(&m_lcd.mutex);
}

U16* lcd_buffer(void)
{
    if (m_lcd.pFrame != nullptr) return m_lcd.pFrame;
    return reinterpret_cast<U16*>(m_lcd.pScreens[m_lcd.curBufferIndex.load()]);
}

void lcd_swap(void)
{
    if (m_lcd.handle < 0) return;
    /* The whole frame: it holds every change since any of the three buffers was
     * shown. */
    if (m_lcd.pFrame != nullptr)
        lcd_copy_frame(m_lcd.pFrame, m_lcd.frameWidth, m_lcd.frameHeight,
                       m_lcd.pScreens[m_lcd.curBufferIndex.load()], m_lcd.layout.rowBytes);
    /* The wait is outside the lock: no lock is held across a blocking wait. */
    wait_for_frame();

    pthread_mutex_lock(&m_lcd.mutex);
    if (m_lcd.handle >= 0)
    {
        const S32 index = m_lcd.curBufferIndex.load();
        pan_to(index);
        m_lcd.curBufferIndex.store((index + 1) % static_cast<S32>(LCD_BUFFER_COUNT));
    }
    pthread_mutex_unlock(&m_lcd.mutex);
    touch_frame_shown();
}
