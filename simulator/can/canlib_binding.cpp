/* Binding to the PC CAN adapter library. */
#include "canlib_binding.h"

#include "can_frame_convert.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace
{
// Loads the adapter DLL at run time and reaches its functions through pointers, so the program
// also starts without it. A binding number stands for one CanLibrary in a fixed table and is its
// slot plus one; canlib_create fills a slot, the calls in between look it up, and canlib_destroy
// empties it. m_lock protects the table alone, not the calls made through a pointer taken from it,
// so a binding must not be destroyed while another thread still uses it.
std::mutex m_lock;
CanLibrary* m_bindings[CANLIB_MAX_BINDINGS];

HMODULE load_adapter_library()
{
    // The program's own folder first, then the system folder; the current folder and
    // the search path are never asked, so no stray DLL of that name is picked up.
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // Length 0 is a failure and MAX_PATH a truncated path; both go straight on to the system
    // folder.
    if (n > 0 && n < MAX_PATH)
    {
        std::wstring full(path, n);
        const size_t slash = full.find_last_of(L"\\/");
        full = (slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1)) + L"CanLib32.dll";
        if (HMODULE m = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return m;
    }
    return LoadLibraryExW(L"CanLib32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The result is null when the DLL lacks the name, which is why each wrapper below tests its
// pointer before calling.
template <typename T> T entry(HMODULE m, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}
} // namespace

CanLibrary::CanLibrary()
{
    HMODULE m = load_adapter_library();
    if (!m) return;
    m_module = m;
    m_canUnloadLibrary = entry<canUnloadLibrary_t>(m, "canUnloadLibrary");
    m_canClose = entry<canClose_t>(m, "canClose");
    m_canBusOn = entry<canBusOn_t>(m, "canBusOn");
    m_canBusOff = entry<canBusOff_t>(m, "canBusOff");
    m_canSetBusParams = entry<canSetBusParams_t>(m, "canSetBusParams");
    m_canOpenChannel = entry<canOpenChannel_t>(m, "canOpenChannel");
    m_canWrite = entry<canWrite_t>(m, "canWrite");
    m_canRead = entry<canRead_t>(m, "canRead");
    m_canInitializeLibrary = entry<canInitializeLibrary_t>(m, "canInitializeLibrary");
    InitializeLibrary();
}

CanLibrary::~CanLibrary()
{
    if (!m_module) return;
    // The DLL's own clean-up must run while its code is still mapped, so it comes before
    // FreeLibrary.
    UnloadLibrary();
    FreeLibrary(static_cast<HMODULE>(m_module));
}

S32 CanLibrary::UnloadLibrary()
{
    return m_canUnloadLibrary ? m_canUnloadLibrary() : CANLIB_ERR_NOT_LOADED;
}
S32 CanLibrary::Close(S32 h)
{
    return m_canClose ? m_canClose(h) : CANLIB_ERR_NOT_LOADED;
}
S32 CanLibrary::BusOn(S32 h)
{
    return m_canBusOn ? m_canBusOn(h) : CANLIB_ERR_NOT_LOADED;
}
S32 CanLibrary::BusOff(S32 h)
{
    return m_canBusOff ? m_canBusOff(h) : CANLIB_ERR_NOT_LOADED;
}
S32 CanLibrary::SetBusParams(S32 h, S32 freq, U32 tseg1, U32 tseg2, U32 sjw, U32 noSamp, U32 syncmode)
{
    return m_canSetBusParams ? m_canSetBusParams(h, freq, tseg1, tseg2, sjw, noSamp, syncmode)
                             : CANLIB_ERR_NOT_LOADED;
}
S32 CanLibrary::OpenChannel(S32 channel, S32 flags)
{
    // The value -1 matches what canlib_open_channel gives for an unknown binding, so callers see
    // one value for both cases.
    return m_canOpenChannel ? m_canOpenChannel(channel, flags) : -1;
}
S32 CanLibrary::Write(S32 h, S32 id, void* msg, U32 dlc, U32 flags)
{
    return m_canWrite ? m_canWrite(h, id, msg, dlc, flags) : CANLIB_ERR_NOT_LOADED;
}
S32 CanLibrary::Read(S32 h, S32* id, void* msg, U32* dlc, U32* flags, U32* time)
{
    return m_canRead ? m_canRead(h, id, msg, dlc, flags, time) : CANLIB_ERR_NOT_LOADED;
}
void CanLibrary::InitializeLibrary()
{
    if (m_canInitializeLibrary) m_canInitializeLibrary();
}

// A missing DLL does not make this fail: the binding is handed out all the same, and
// CANLIB_BINDING_NONE means that the table is full.
CANLIB_BINDING_T canlib_create(void)
{
    CanLibrary* lib = new CanLibrary();
    lib->InitializeLibrary();
    std::lock_guard<std::mutex> lock(m_lock);
    for (U32 i = 0; i < CANLIB_MAX_BINDINGS; ++i)
        if (!m_bindings[i])
        {
            // The lowest free slot is taken, so the number of a destroyed binding can be given out
            // again; a stale copy of it would then reach the new object.
            m_bindings[i] = lib;
            return i + 1;
        }
    delete lib;
    return CANLIB_BINDING_NONE;
}

CanLibrary* canlib_get(CANLIB_BINDING_T binding)
{
    if (binding == CANLIB_BINDING_NONE || binding > CANLIB_MAX_BINDINGS) return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bindings[binding - 1];
}

S32 canlib_open_channel(CANLIB_BINDING_T binding, S32 channel)
{
    CanLibrary* lib = canlib_get(binding);
    return lib ? lib->OpenChannel(channel, CANLIB_OPEN_FLAGS) : -1;
}

void canlib_set_bus_params(CANLIB_BINDING_T binding, S32 handle, S32 bitRate)
{
    if (CanLibrary* lib = canlib_get(binding)) lib->SetBusParams(handle, bitRate, 0, 0, 0, 0, 0);
}

void canlib_bus_on(CANLIB_BINDING_T binding, S32 handle)
{
    if (CanLibrary* lib = canlib_get(binding)) lib->BusOn(handle);
}

void canlib_close_channel(CANLIB_BINDING_T binding, S32 handle)
{
    if (CanLibrary* lib = canlib_get(binding))
    {
        lib->BusOff(handle);
        lib->Close(handle);
    }
}

S32 canlib_write(CANLIB_BINDING_T binding, S32 handle, U32 id, const U8* data, U32 length, U32 flags)
{
    CanLibrary* lib = canlib_get(binding);
    if (!lib || !lib->IsLoaded()) return 0;
    U8 copy[8] = {};
    // Eight bytes are copied whatever length says, so data must have eight readable bytes; null
    // sends zeros.
    if (data) memcpy(copy, data, 8);
    return lib->Write(handle, static_cast<S32>(id), copy, length, flags);
}

S32 canlib_read(CANLIB_BINDING_T binding, S32 handle, U32* id, U8 data[8], U32* length, U32* flags, U32* time)
{
    CanLibrary* lib = canlib_get(binding);
    if (!lib || !lib->IsLoaded()) return CANLIB_ERR_NOT_LOADED;
    S32 rawId = 0;
    // The id is stored whether or not the read succeeded, as 0 if the DLL left it alone, so the
    // result must be tested first.
    const S32 r = lib->Read(handle, &rawId, data, length, flags, time);
    *id = static_cast<U32>(rawId);
    return r;
}

void canlib_destroy(CANLIB_BINDING_T binding)
{
    CanLibrary* lib = nullptr;
    if (binding != CANLIB_BINDING_NONE && binding <= CANLIB_MAX_BINDINGS)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        lib = m_bindings[binding - 1];
        // Emptying the slot under the lock and deleting after it keeps the unloading from holding
        // up other bindings. A second destroy finds null, and deleting null does nothing.
        m_bindings[binding - 1] = nullptr;
    }
    delete lib;
}
