/* Serialises the port-0 stores and send path between the main thread (CAN drain, XCP
 * responses) and the signal thread (10 ms task, XCP event timing). Taken by the store and
 * send operations only, under the XCP slave's lock when the slave sends; nothing else
 * is locked while it is held except the CAN driver. */
#ifndef CAN_CHANNEL_LOCK_H
#define CAN_CHANNEL_LOCK_H

#include "platform_os.h"

MUTEXHANDLE_T* Can_ChannelMutex(void);

class CanChannelLock
{
public:
    CanChannelLock() : m_pMutex(Can_ChannelMutex()) { (void)MutexLock(m_pMutex); }
    ~CanChannelLock() { (void)MutexUnlock(m_pMutex); }
    CanChannelLock(const CanChannelLock&) = delete;
    CanChannelLock& operator=(const CanChannelLock&) = delete;

private:
    MUTEXHANDLE_T* m_pMutex;
};

/* Bit-rate probe shared by both channels: sets the rate, opens the port, sends a zeroed
 * frame on the block's own port and answers 1 when the port then reports an error state. */
int CanProbeBitRate(CAN_PORTS_T ownPort, CAN_PORTS_T port, U32 bitrate);

#endif /* CAN_CHANNEL_LOCK_H */
