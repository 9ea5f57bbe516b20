#pragma once
// The chart's context menu: load, save and export the recorded data, switch automatic scaling,
// set the scale values by hand. The commands go to the dialog that shows the chart, through the
// small interface that dialog implements.

#include "platform/ui/UiBackend.h"

// What the menu asks of the dialog it serves.
class IDisplayChannelDataMenuTarget
{
public:
    virtual ~IDisplayChannelDataMenuTarget() = default;
    virtual BOOL IsAutoScale() const = 0;
    virtual void LoadRecordedData() = 0;
    virtual void SaveRecordedDataAs() = 0;
    virtual void SetAutoScale(BOOL autoScale) = 0;
    virtual void SetupScaleValues() = 0;
};

// The top-level menu, which holds one popup with the commands.
class CDisplayChannelDataContextMenu : public CMenu
{
public:
    static constexpr UINT ID_LOAD_RECORDED_DATA = 1033;
    static constexpr UINT ID_SAVE_RECORDED_DATA = 1034;
    static constexpr UINT ID_AUTO_SCALE = 1035;
    static constexpr UINT ID_SETUP_SCALE_VALUES = 1036;

    void SetDialog(IDisplayChannelDataMenuTarget* dialog) { m_dialog = dialog; }
    // Builds the menu and tracks its popup at the screen point, owned by the window; the command
    // picked goes to OnMenuCommand. Without a dialog there is no popup and nothing is shown.
    void ShowMenu(CWnd* window, CPoint screenPoint);
    // The menu anew; its popup only when a dialog is set, its states from the dialog's.
    void BuildMenu();
    // 0 (dismissed) and unknown commands do nothing.
    void OnMenuCommand(UINT id);

private:
    IDisplayChannelDataMenuTarget* m_dialog = nullptr;
};
