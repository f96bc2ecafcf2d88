/* The window's view and gateway settings under "Software\Tevlo\Simulator" of the current
 * user: read at start, written at exit. */
#include <cstring>
#include "simulator_window.h"

namespace
{
constexpr const char* SETTINGS_KEY = "Software\\Tevlo\\Simulator";
constexpr DWORD ADDRESS_VALUE_SIZE = 255;

struct SETTINGVALUE_T
{
    const char* name;
    DWORD type;
    DWORD size;
};

constexpr SETTINGVALUE_T VALUES[6] = {
    {"MainWindowTopLeft", REG_BINARY, 8}, {"ZoomEnabled", REG_BINARY, 4},
    {"GridEnabled", REG_BINARY, 4},       {"GridWidth", REG_BINARY, 4},
    {"GatewayFunction", REG_BINARY, 4},   {"GatewayAddress", REG_SZ, ADDRESS_VALUE_SIZE}};
} // namespace

namespace
{
/* The field of each value, in the order of VALUES. */
void* field_of(SimulatorWindow& window, int index, S32 (&position)[2])
{
    switch (index)
    {
        case 0:
            return position;
        case 1:
            return &window.m_zoom;
        case 2:
            return &window.m_gridOn;
        case 3:
            return &window.m_gridWidth;
        case 4:
            return &window.m_gatewayFunction;
        default:
            return window.m_gatewayAddress;
    }
}
} // namespace

void SimulatorWindow::LoadSettings(void)
{
    S32 position[2] = {m_windowX, m_windowY};
    for (int i = 0; i < 6; ++i)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        {
            continue;
        }
        BYTE buffer[ADDRESS_VALUE_SIZE + 1] = {};
        DWORD size = VALUES[i].size;
        DWORD type = 0;
        /* Read into scratch first: a value that does not fit leaves the field as it was. */
        if (RegQueryValueExA(key, VALUES[i].name, nullptr, &type, buffer, &size) == ERROR_SUCCESS &&
            type == VALUES[i].type && (type == REG_SZ || size == VALUES[i].size))
        {
            void* pField = field_of(*this, i, position);
            if (type == REG_SZ)
            {
                buffer[ADDRESS_VALUE_SIZE - 1] = 0;
                std::memcpy(pField, buffer, ADDRESS_VALUE_SIZE);
            }
            else
            {
                std::memcpy(pField, buffer, VALUES[i].size);
            }
        }
        RegCloseKey(key);
    }
    m_windowX = position[0];
    m_windowY = position[1];
    /* A stored grid width of 0 cannot be drawn. */
    if (m_gridWidth == 0)
    {
        m_gridWidth = 1;
    }
}

void SimulatorWindow::SaveSettings(void)
{
    S32 position[2] = {m_windowX, m_windowY};
    for (int i = 0; i < 6; ++i)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
        {
            continue;
        }
        RegSetValueExA(key, VALUES[i].name, 0, VALUES[i].type,
                       static_cast<const BYTE*>(field_of(*this, i, position)), VALUES[i].size);
        RegCloseKey(key);
    }
}
