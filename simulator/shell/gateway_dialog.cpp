/* The "Gateway Settings" dialog: the gateway's address and which function groups the
 * simulator hands to the gateway. A group is checked only when all its bits are set. */
#include "resource.h"
#include "simulator_runner.h"
#include "simulator_window.h"

namespace
{
// Translates between the window's gateway function mask and four check boxes, each standing for a
// group of bits. The modal dialog loads its controls from the window when it opens and writes them
// back only on OK, after which the runner reconnects with the new settings.
struct FUNCTIONGROUP_T
{
    int control;
    U32 bits;
};

// The groups do not overlap: bits 0 to 13, 22 to 26, 14 to 21, and 27 to 28.
constexpr FUNCTIONGROUP_T GROUPS[4] = {{IDC_GW_ANALOG_IN, 0x00003FFFu},
                                       {IDC_GW_DIGITAL_IN, 0x07C00000u},
                                       {IDC_GW_DIGITAL_OUT, 0x003FC000u},
                                       {IDC_GW_CAN, 0x18000000u}};
constexpr int ADDRESS_MAX_CHARS = 254;

// Gives the plain dialog procedure its window; it has to be set before the dialog is opened.
SimulatorWindow* m_pDialogWindow = nullptr;

INT_PTR CALLBACK GatewaySettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    SimulatorWindow* pWindow = m_pDialogWindow;
    if (pWindow == nullptr)
    {
        return 0;
    }
    switch (message)
    {
        case WM_INITDIALOG:
            SetDlgItemTextA(dialog, IDC_GW_ADDRESS, pWindow->GatewayAddress());
            for (const FUNCTIONGROUP_T& group : GROUPS)
            {
                // A partly set group shows as unchecked: with mask 0x00000FFF the first box is
                // clear, and OK then stores 0 for its bits.
                const bool all = (pWindow->GatewayFunctionMask() & group.bits) == group.bits;
                CheckDlgButton(dialog, group.control, all ? BST_CHECKED : BST_UNCHECKED);
            }
            return 1;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK)
            {
                char address[ADDRESS_MAX_CHARS + 1] = {};
                GetDlgItemTextA(dialog, IDC_GW_ADDRESS, address, sizeof address);
                U32 mask = 0;
                for (const FUNCTIONGROUP_T& group : GROUPS)
                {
                    if (IsDlgButtonChecked(dialog, group.control) == BST_CHECKED)
                    {
                        mask |= group.bits;
                    }
                }
                // Stored before the dialog ends, because ReconnectGateway reads the address and
                // mask back from the window.
                pWindow->SetGatewaySettings(address, mask);
                EndDialog(dialog, IDOK);
                return 1;
            }
            if (LOWORD(wParam) == IDCANCEL)
            {
                EndDialog(dialog, IDCANCEL);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}
} // namespace

void SimulatorWindow::GatewayDialog(void)
{
    m_pDialogWindow = this;
    const INT_PTR result = DialogBoxParamA(m_instance, MAKEINTRESOURCEA(IDD_GATEWAY_SETTINGS), m_window,
                                           GatewaySettingsDlgProc, 0);
    if (result == IDOK)
    {
        m_pRunner->ReconnectGateway();
    }
}
