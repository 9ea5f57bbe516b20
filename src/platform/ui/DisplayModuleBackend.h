#pragma once
// The UI backend that shows dialogs on the screen through the display module
// (libZunaPCmdUiFltk.so), loaded from the library's folder the first time a window, box, file
// dialog or menu is to be shown. Without DISPLAY, without the module, or once the display is
// lost, it answers as the no-display backend does.
//
// The module draws each direct child of a dialog by its control kind, from a description made
// anew on every round of the modal loop; windows of no standard kind (the chart) are painted
// onto a raster canvas and shown as pixels. What the user does comes back as events, which this
// backend turns into the controls' User... operations and the windows' messages.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/RasterCanvas.h"
#include "platform/ui/UiBackend.h"

struct ZunaUiModule;

class CDisplayModuleBackend : public IUiBackend
{
public:
    CDisplayModuleBackend();
    ~CDisplayModuleBackend() override;

    // Loads the module and opens the display once per process; false when that failed or the
    // display has since been lost (GetUnavailableReason then tells why).
    bool IsAvailable();
    std::string GetUnavailableReason();
    // What the dialog's window shows on the screen now; empty when it is not open or cannot be read.
    CRasterImage CaptureWindow(const CDialog& dialog);

    bool CanShowWindows() override { return IsAvailable(); }
    void DialogOpened(CDialog& dialog) override;
    void DialogClosed(CDialog& dialog) override;
    void PumpEvents(CDialog& dialog, CMessageQueue& queue) override;
    // Syncs and draws the dialog without waiting; what the user did meanwhile is kept for the
    // next PumpEvents.
    void ShowNow(CDialog& dialog) override;
    // Shows the dialog and pumps its window for the time: uncovered parts are drawn again, what
    // the user gives it is dropped, and its close box or Escape ends the hold at once.
    void HoldFrame(CDialog& dialog, DWORD milliseconds) override;
    void WakeUp() override;
    int MessageBox(const std::string& text, const std::string& caption, UINT type) override;
    int OwnedMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                        const MessageBoxButtonTexts& buttons) override;
    BOOL FileDialog(CFileDialogRequest& request) override;
    UINT TrackPopupMenu(const CMenu& menu, CPoint screenPoint, CWnd* owner) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetCursorShape(ECursorShape shape) override;
    // Measured in the module's fonts; the fixed font's where there is no display.
    LONG TextWidth(const std::string& text) override;
    CSize DialogBaseUnits() override;
    LONG LabelWidth(EControlKind kind, const std::string& text, LONG height) override;

    struct SOpenDialog;

private:
    const ZunaUiModule* Module();
    // The dialog's open window brought to the dialog's state; null when it is not shown (or the
    // display was lost just now).
    SOpenDialog* SyncShown(CDialog& dialog, const ZunaUiModule*& module);
    SOpenDialog* Find(const CDialog& dialog);
    void DisplayLost();
    void UpdateCursor();

    std::mutex m_mutex;
    std::vector<std::unique_ptr<SOpenDialog>> m_open; // innermost last
    CNoDisplayBackend m_fallback;
    int m_waitDepth = 0;
    ECursorShape m_shape = ECursorShape::arrow;
};
