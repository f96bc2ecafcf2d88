/* The driver on the terminal's own paths, in the sandbox: the serial port
 * "/dev/ttySP2" (a link to the fake board's pseudo-terminal in a private "/dev") and
 * the firmware file "/app/bin/ioboard<product id>.bin" (a private tmpfs "/app"). */
#include "session_fixture.h"

#include <cstdlib>

class SandboxSession : public Session
{
protected:
    void SetUp() override
    {
        if (!getenv("IOBOARD_PRIVATE_DEV")) GTEST_SKIP() << "needs the sandbox with a private /dev";
        Session::SetUp();
        g_ioboardFirmwarePrefix = "/app/bin/ioboard";
        test_uart_set_device("/dev/ttySP%d");
        unlink("/dev/ttySP2");
        ASSERT_EQ(symlink(board->slave_path().c_str(), "/dev/ttySP2"), 0);
    }
    void TearDown() override
    {
        if (!getenv("IOBOARD_PRIVATE_DEV")) return;
        Session::TearDown();
        unlink("/dev/ttySP2");
        unlink("/app/bin/ioboard256.bin");
    }
};

TEST_F(SandboxSession, FlashesFromTheProgramFolderOverTheSerialPortTwo)
{
    ASSERT_TRUE(fw::write("/app/bin/ioboard256.bin", fw::image(6, 20)));
    board->install_application(5);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }, 30000));
    EXPECT_TRUE(logged("I/O Board: Succeeded flashing new Application v6"));
    EXPECT_EQ(board->app_version(), 6);
}

TEST_F(SandboxSession, MissingFirmwareFileIsNamed)
{
    board->install_application(5);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    EXPECT_TRUE(logged("I/O Board: Failed to open firmware file /app/bin/ioboard256.bin!"));
    EXPECT_EQ(board->count("$e,"), 0);
}
