/* fake_ioboard: the fake I/O board as a program, for the sandbox and the rig.
 *   fake_ioboard --pty                 creates a pseudo-terminal, prints its path
 *   fake_ioboard --socket PATH         connects to a unix socket (qemu's serial chardev)
 * Options: --app-version N (0-255, 255 = no application), --boot-version N,
 *   --hardware N (-1: short version reply), --period MS, --in-app,
 *   --adc1 RAW, --ref1 RAW, --supply RAW, --reference N.
 * Runs until SIGTERM or SIGINT. */
#include "fake_board.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Collects the options into plain variables, opens the line, configures the board and starts it,
// after which main only sleeps. The order matters because no board exists until a terminal or
// socket is open, and every setting is applied before start(). The signal handler does nothing but
// raise s_stop, which both the connect retries and the final wait poll, so a stop request still
// reaches the delete at the end.
static volatile sig_atomic_t s_stop = 0;
static void on_signal(int)
{
    s_stop = 1;
}

static int connect_socket(const char* path)
{
    // 300 tries with 100 ms pauses give the listener about 30 seconds to appear. Each try takes a
    // new socket, as one whose connect failed cannot portably be used again.
    for (int attempt = 0; attempt < 300 && !s_stop; ++attempt)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        close(fd);
        usleep(100000);
    }
    return -1;
}

int main(int argc, char** argv)
{
    std::string socketPath;
    bool pty = false, inApp = false;
    int appVersion = 7, bootVersion = 3, hardware = 0x21, period = 20;
    fakeio::BoardReadings readings;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // Advances i, so the loop skips the value it consumed. An option given last without a
        // value reads "0".
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : "0"; };
        if (a == "--pty")
            pty = true;
        else if (a == "--socket")
            socketPath = next();
        else if (a == "--app-version")
            appVersion = atoi(next());
        else if (a == "--boot-version")
            bootVersion = atoi(next());
        else if (a == "--hardware")
            hardware = atoi(next());
        else if (a == "--period")
            period = atoi(next());
        else if (a == "--in-app")
            inApp = true;
        else if (a == "--adc1")
            readings.adc[0] = static_cast<uint16_t>(atoi(next()));
        else if (a == "--ref1")
            readings.ref[0][1] = readings.ref[1][1] = static_cast<uint16_t>(atoi(next()));
        else if (a == "--supply")
            readings.supply = static_cast<uint16_t>(atoi(next()));
        else if (a == "--reference")
            readings.supplyReference = static_cast<uint16_t>(atoi(next()));
        else
        {
            fprintf(stderr, "usage: fake_ioboard --pty | --socket PATH [options]\n");
            return 2;
        }
    }
    // Installed before connecting, so a signal during the retries ends them early and the program
    // exits with 1.
    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);

    fakeio::FakeBoard* board = nullptr;
    if (pty)
    {
        board = fakeio::FakeBoard::create_pty();
        if (board) printf("%s\n", board->slave_path().c_str());
    }
    else if (!socketPath.empty())
    {
        const int fd = connect_socket(socketPath.c_str());
        if (fd >= 0) board = new fakeio::FakeBoard(fd);
    }
    if (!board)
    {
        fprintf(stderr, "fake_ioboard: no line to serve\n");
        return 1;
    }
    // A piped stdout is buffered, and a reader would otherwise not see the path while the program
    // runs.
    fflush(stdout);
    // The range test comes before the cast: 300 installs nothing instead of becoming version 44.
    if (appVersion >= 0 && appVersion < 255) board->install_application(static_cast<uint8_t>(appVersion));
    board->set_bootloader_version(static_cast<uint8_t>(bootVersion));
    board->set_hardware_id(hardware);
    board->set_stream_period_ms(period);
    board->set_readings(readings);
    board->set_in_application(inApp);
    board->start();
    while (!s_stop)
        usleep(50000);
    delete board;
    return 0;
}
