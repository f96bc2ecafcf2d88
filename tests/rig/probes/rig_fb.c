/* Frame-buffer probe of the test rig: sets the mode, fills rectangles in one of the
 * panned screen buffers, pans, and reports what the driver answers. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

/* Runs one command per process: main opens the device, reads the driver's current variable and
   fixed screen info, and branches on the command word. The commands share nothing in memory, so
   pan and fill take row length, screen height and depth from what the driver reports at that
   moment, and a wanted mode must be set by an earlier run. Exit status is 0 on success, 1 when a
   device call or a check on the mode or rectangle fails, and 2 for a malformed command line.
   Failures are printed to stdout, while the usage text goes to stderr. */
static int usage(void)
{
    fprintf(stderr,
            "usage: rig-fb [-d DEV] info | mode W H BPP VIRTUAL_H [VIRTUAL_W] | fill BUF RGB565 [X Y W H]"
            " | pan BUF | vsync\n");
    return 2;
}

/* Base 0 lets the prefix choose the radix: 0xF800 gives 63488, 010 gives 8, and text without
   digits gives 0. */
static long num(const char* s)
{
    return strtol(s, NULL, 0);
}

int main(int argc, char** argv)
{
    const char* dev = "/dev/fb0";
    int a = 1;
    /* Needs argc > 2 so that argv[2] exists; the command word then sits at index 3 instead of 1. */
    if (argc > 2 && strcmp(argv[1], "-d") == 0)
    {
        dev = argv[2];
        a = 3;
    }
    if (a >= argc) return usage();
    const char* cmd = argv[a++];
    int fd = open(dev, O_RDWR);
    if (fd < 0)
    {
        printf("open %s: %s\n", dev, strerror(errno));
        return 1;
    }
    struct fb_var_screeninfo var;
    struct fb_fix_screeninfo fix;
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) < 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) < 0)
    {
        printf("FBIOGET_*SCREENINFO: %s\n", strerror(errno));
        return 1;
    }
    if (strcmp(cmd, "info") == 0)
    {
        printf("id %.16s xres %u yres %u xres_virtual %u yres_virtual %u bpp %u yoffset %u "
               "line_length %u smem_len %u\n",
               fix.id, var.xres, var.yres, var.xres_virtual, var.yres_virtual, var.bits_per_pixel,
               var.yoffset, fix.line_length, fix.smem_len);
        return 0;
    }
    if (strcmp(cmd, "mode") == 0)
    {
        if (argc - a != 4 && argc - a != 5) return usage();
        var.xres = var.xres_virtual = (uint32_t)num(argv[a]);
        /* A wider virtual screen gives rows longer than the visible width. */
        if (argc - a == 5) var.xres_virtual = (uint32_t)num(argv[a + 4]);
        var.yres = (uint32_t)num(argv[a + 1]);
        var.bits_per_pixel = (uint32_t)num(argv[a + 2]);
        var.yres_virtual = (uint32_t)num(argv[a + 3]);
        var.xoffset = var.yoffset = 0;
        var.activate = FB_ACTIVATE_NOW;
        if (ioctl(fd, FBIOPUT_VSCREENINFO, &var) < 0)
        {
            printf("FBIOPUT_VSCREENINFO: %s\n", strerror(errno));
            return 1;
        }
        /* Read back because a driver may adjust the requested values; the line printed is the mode
           in force. */
        ioctl(fd, FBIOGET_VSCREENINFO, &var);
        printf("mode %ux%u bpp %u virtual %ux%u\n", var.xres, var.yres, var.bits_per_pixel, var.xres_virtual,
               var.yres_virtual);
        return 0;
    }
    if (strcmp(cmd, "pan") == 0)
    {
        if (argc - a != 1) return usage();
        var.xoffset = 0;
        /* Buffers are stacked vertically, one visible height each: with yres 480, buffer 1 starts
           at row 480. */
        var.yoffset = (uint32_t)num(argv[a]) * var.yres;
        if (ioctl(fd, FBIOPAN_DISPLAY, &var) < 0)
        {
            printf("FBIOPAN_DISPLAY: %s\n", strerror(errno));
            return 1;
        }
        ioctl(fd, FBIOGET_VSCREENINFO, &var);
        printf("yoffset %u\n", var.yoffset);
        return 0;
    }
    if (strcmp(cmd, "vsync") == 0)
    {
        uint32_t arg = 0;
        if (ioctl(fd, FBIO_WAITFORVSYNC, &arg) < 0)
        {
            printf("FBIO_WAITFORVSYNC: %s\n", strerrorname_np(errno));
            return 1;
        }
        printf("FBIO_WAITFORVSYNC: ok\n");
        return 0;
    }
    if (strcmp(cmd, "fill") == 0)
    {
        if (argc - a != 2 && argc - a != 6) return usage();
        if (var.bits_per_pixel != 16)
        {
            printf("fill needs 16 bpp, mode has %u\n", var.bits_per_pixel);
            return 1;
        }
        uint32_t buf = (uint32_t)num(argv[a]);
        uint16_t colour = (uint16_t)num(argv[a + 1]);
        uint32_t x = 0, y = 0, w = var.xres, h = var.yres;
        if (argc - a == 6)
        {
            x = (uint32_t)num(argv[a + 2]);
            y = (uint32_t)num(argv[a + 3]);
            w = (uint32_t)num(argv[a + 4]);
            h = (uint32_t)num(argv[a + 5]);
        }
        /* Buffer 1 at yres 480 needs a virtual height of at least 960; x and y count from that
           buffer's own top left corner. */
        if ((buf + 1) * var.yres > var.yres_virtual || x + w > var.xres || y + h > var.yres)
        {
            printf("rectangle outside buffer %u\n", buf);
            return 1;
        }
        /* line_length is in bytes and may exceed xres * 2, so it sets both the mapping size and
           the row step. */
        size_t size = (size_t)fix.line_length * var.yres_virtual;
        uint8_t* mem = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mem == MAP_FAILED)
        {
            printf("mmap: %s\n", strerror(errno));
            return 1;
        }
        for (uint32_t row = 0; row < h; ++row)
        {
            /* The row offset is added in bytes before the cast, x in pixels after it: buffer 1,
               yres 480, y 10 and line_length 1600 give 490 * 1600 = 784000 bytes, and x 5 adds 10
               more. */
            uint16_t* p = (uint16_t*)(mem + (size_t)(buf * var.yres + y + row) * fix.line_length) + x;
            for (uint32_t col = 0; col < w; ++col)
                p[col] = colour;
        }
        munmap(mem, size);
        printf("filled\n");
        return 0;
    }
    /* An unknown command gets here only after the device was opened and queried, so without a
       device it ends with status 1 instead. */
    return usage();
}
