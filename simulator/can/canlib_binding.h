/* Binding to the PC CAN adapter library "CanLib32.dll", loaded at run time from the
 * program's own folder or the system folder (never from the search path). A binding is
 * handed around as a small index (CANLIB_BINDING_T, 0 = none), so it survives any
 * integer-typed argument on a 64-bit build. */
#ifndef CANLIB_BINDING_H
#define CANLIB_BINDING_H

#include "kit_types.h"

typedef U32 CANLIB_BINDING_T;
#define CANLIB_BINDING_NONE 0u
#define CANLIB_MAX_BINDINGS 4u

#define CANLIB_CALL __stdcall
typedef S32(CANLIB_CALL* canUnloadLibrary_t)(void);
typedef S32(CANLIB_CALL* canClose_t)(S32 handle);
typedef S32(CANLIB_CALL* canBusOn_t)(S32 handle);
typedef S32(CANLIB_CALL* canBusOff_t)(S32 handle);
typedef S32(CANLIB_CALL* canSetBusParams_t)(S32 handle, S32 freq, U32 tseg1, U32 tseg2, U32 sjw, U32 noSamp,
                                            U32 syncmode);
typedef S32(CANLIB_CALL* canOpenChannel_t)(S32 channel, S32 flags);
typedef S32(CANLIB_CALL* canWrite_t)(S32 handle, S32 id, void* msg, U32 dlc, U32 flags);
typedef S32(CANLIB_CALL* canRead_t)(S32 handle, S32* id, void* msg, U32* dlc, U32* flags, U32* time);
typedef void(CANLIB_CALL* canInitializeLibrary_t)(void);

#define CANLIB_ERR_NOT_LOADED (-18)

class CanLibrary
{
public:
    CanLibrary();
    ~CanLibrary();
    CanLibrary(const CanLibrary&) = delete;
    CanLibrary& operator=(const CanLibrary&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }
    S32 UnloadLibrary();
    S32 Close(S32 handle);
    S32 BusOn(S32 handle);
    S32 BusOff(S32 handle);
    S32 SetBusParams(S32 handle, S32 freq, U32 tseg1, U32 tseg2, U32 sjw, U32 noSamp, U32 syncmode);
    S32 OpenChannel(S32 channel, S32 flags);
    S32 Write(S32 handle, S32 id, void* msg, U32 dlc, U32 flags);
    S32 Read(S32 handle, S32* id, void* msg, U32* dlc, U32* flags, U32* time);
    void InitializeLibrary();

private:
    void* m_module = nullptr;
    canUnloadLibrary_t m_canUnloadLibrary = nullptr;
    canClose_t m_canClose = nullptr;
    canBusOn_t m_canBusOn = nullptr;
    canBusOff_t m_canBusOff = nullptr;
    canSetBusParams_t m_canSetBusParams = nullptr;
    canOpenChannel_t m_canOpenChannel = nullptr;
    canWrite_t m_canWrite = nullptr;
    canRead_t m_canRead = nullptr;
    canInitializeLibrary_t m_canInitializeLibrary = nullptr;
};

/* A new binding (the library loaded and initialised twice, as the adapter expects), or
 * CANLIB_BINDING_NONE when the table is full. */
CANLIB_BINDING_T canlib_create(void);
CanLibrary* canlib_get(CANLIB_BINDING_T binding);
S32 canlib_open_channel(CANLIB_BINDING_T binding, S32 channel);
void canlib_set_bus_params(CANLIB_BINDING_T binding, S32 handle, S32 bitRate);
void canlib_bus_on(CANLIB_BINDING_T binding, S32 handle);
void canlib_close_channel(CANLIB_BINDING_T binding, S32 handle);
S32 canlib_write(CANLIB_BINDING_T binding, S32 handle, U32 id, const U8* data, U32 length, U32 flags);
/* 0 when a frame was read; nonzero without one or without a library. */
S32 canlib_read(CANLIB_BINDING_T binding, S32 handle, U32* id, U8 data[8], U32* length, U32* flags,
                U32* time);
void canlib_destroy(CANLIB_BINDING_T binding);

#endif /* CANLIB_BINDING_H */
