/* The application's data lock: serialises the block outputs, block states, edge memories,
 * measured values and button flags between the main thread (screens, button callbacks,
 * main-loop step) and the signal thread (10 ms task). It stands above the XCP slave's
 * lock: a holder may enter the slave, never the reverse. Not recursive. */
#ifndef APP_LOCK_H
#define APP_LOCK_H

#include "platform_os.h"

MUTEXHANDLE_T* App_DataMutex(void);

class AppDataLock
{
public:
    AppDataLock() : m_pMutex(App_DataMutex()) { (void)MutexLock(m_pMutex); }
    ~AppDataLock() { (void)MutexUnlock(m_pMutex); }
    AppDataLock(const AppDataLock&) = delete;
    AppDataLock& operator=(const AppDataLock&) = delete;

private:
    MUTEXHANDLE_T* m_pMutex;
};

/* The XCP slave's entry lock for reading the calibration record and publishing the
 * measured values; does nothing while the slave is not initialised. */
class XcpRecordLock
{
public:
    XcpRecordLock();
    ~XcpRecordLock();
    XcpRecordLock(const XcpRecordLock&) = delete;
    XcpRecordLock& operator=(const XcpRecordLock&) = delete;

private:
    int m_held;
};

#endif /* APP_LOCK_H */
