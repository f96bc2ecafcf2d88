/* A priority-inheriting mutex for the platform's drivers: a lock that the real-time
 * signal thread waits on while a lower thread holds it must lend that thread its
 * priority. Made once before main runs; usable with std::lock_guard. */
#ifndef PI_MUTEX_H
#define PI_MUTEX_H

#include <pthread.h>

class PiMutex
{
public:
    PiMutex()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&m_mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    PiMutex(const PiMutex&) = delete;
    PiMutex& operator=(const PiMutex&) = delete;
    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

#endif /* PI_MUTEX_H */
