/* A writer that frees a reader stuck in the open of a FIFO: after a grace of 30 s it
 * opens the FIFO for writing every 100 ms until stopped, so a test of a load that must
 * not wait for a writer ends either way and learns whether the load waited. */
#ifndef FIFO_RESCUE_H
#define FIFO_RESCUE_H

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

class FifoRescue
{
public:
    explicit FifoRescue(std::string path) : m_path(std::move(path)), m_thread([this] { run(); }) {}
    ~FifoRescue() { stop(); }
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    /* Ends the rescue; true when a reader had to be freed. */
    bool stop()
    {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
        return m_rescued;
    }

private:
    void run()
    {
        for (int i = 0; i < 300 && !m_done; ++i)
            usleep(100000);
        while (!m_done) /* ends a read waiting in its open */
        {
            const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                m_rescued = true;
                close(fd);
            }
            usleep(100000);
        }
    }

    const std::string m_path;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_rescued{false};
    std::thread m_thread; /* last: starts once the rest is set */
};

#endif
