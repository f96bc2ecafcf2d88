/* The warning screen of a terminal whose kernel or root file system is too old: the
 * whole screen alternates red and white every 500 ms until SIGTERM. It draws straight
 * into "/dev/fb0", since the frame-buffer driver is not started on this path. */
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include "platform.h"
#include "process_internal.h"

namespace
{
constexpr const char* FRAMEBUFFER_DEVICE = "/dev/fb0";
constexpr U16 WARNING_RED = 0xF800;
constexpr U16 WARNING_WHITE = 0xFFFF;
constexpr useconds_t WARNING_PERIOD_US = 500000;
} // namespace

void _lcdFill(U16 colour)
{
    const int fd = open(FRAMEBUFFER_DEVICE, O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0)
    {
        close(fd);
        return;
    }
    /* Rows may be longer than the visible width (the device's row length): each row is
     * filled on its own, as the composition writes them. */
    const size_t visibleRowBytes = static_cast<size_t>(var.xres) * var.bits_per_pixel / 8;
    const size_t rowBytes = fix.line_length >= visibleRowBytes ? fix.line_length : visibleRowBytes;
    const size_t bytes = rowBytes * var.yres;
    if (bytes == 0)
    {
        close(fd);
        return;
    }
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
    {
        close(fd);
        return;
    }
    if (var.yoffset != 0)
    {
        var.yoffset = 0;
        ioctl(fd, FBIOPAN_DISPLAY, &var);
    }
    /* One 16-bit colour per pixel, but never past a row on a screen of fewer bits. */
    const size_t perRow = var.xres < visibleRowBytes / sizeof(U16) ? var.xres : visibleRowBytes / sizeof(U16);
    auto* base = static_cast<volatile U8*>(map);
    for (size_t y = 0; y < var.yres; ++y)
    {
        auto* p = reinterpret_cast<volatile U16*>(base + y * rowBytes);
        for (size_t x = 0; x < perRow; ++x)
            p[x] = colour;
    }
    munmap(map, bytes);
    close(fd);
}

void platform_warning_screen(void)
{
    bool red = true;
    while (!IsPlatformExitSignaled())
    {
        _lcdFill(red ? WARNING_RED : WARNING_WHITE);
        red = !red;
        usleep(WARNING_PERIOD_US);
    }
}
