/* Test seam of the platform information module: where its fixed paths and the boot
 * loader tool are looked up, a stand-in for the kernel release text, and a way back to
 * the start values of the cached block. Only tests call these. */
#ifndef PLATFORM_INFO_INTERNAL_H
#define PLATFORM_INFO_INTERNAL_H

/* Prefix put before "/sys/uid/otp/id.bin", "/etc/VERSION" and "/usr/sbin/fw_printenv";
 * nullptr or "" for the real paths. The text must outlive its use. */
void platform_info_test_set_root(const char* prefix);
/* Kernel release text answered instead of uname's; nullptr for uname. */
void platform_info_test_set_release(const char* release);
/* Every cached word back to its start value (exit code and flag included), and the
 * notices about files that are no regular files unsaid. */
void platform_info_test_reset(void);

#endif /* PLATFORM_INFO_INTERNAL_H */
