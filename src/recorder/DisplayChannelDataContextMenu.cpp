/*
 * Rebuilds the chart's popup from the dialog's current state on each showing, waits for the user's
 * pick and turns the returned id into one call on the dialog.
 */
#include "recorder/DisplayChannelDataContextMenu.h"

#include <memory>

void CDisplayChannelDataContextMenu::BuildMenu()
{
    // Without this a second showing would append another popup, and GetSubMenu(0) would still find
    // the first with its old states.
    DestroyMenu();
    if (!m_dialog)
        return;
    const bool autoScale = m_dialog->IsAutoScale() != 0;
    auto popup = std::make_shared<CMenu>();
    popup->AppendMenu(MF_STRING, ID_LOAD_RECORDED_DATA, "Load Recorded Data");
    popup->AppendMenu(MF_STRING, ID_SAVE_RECORDED_DATA, "Save && Export Recorded Data");
    popup->AppendMenu(MF_SEPARATOR);
    popup->AppendMenu(MF_STRING | (autoScale ? MF_CHECKED : 0), ID_AUTO_SCALE, "Auto Scale");
    // Grayed under automatic scaling, where the next rescaling redraw would overwrite values set
    // by hand.
    popup->AppendMenu(MF_STRING | (autoScale ? MF_GRAYED : 0), ID_SETUP_SCALE_VALUES, "Setup Scale Values");
    AppendPopup(std::move(popup), "DisplayDataChannelContextMenu");
}

void CDisplayChannelDataContextMenu::ShowMenu(CWnd* window, CPoint screenPoint)
{
    BuildMenu();
    UINT command = 0;
    // TPM_RETURNCMD hands the picked id back as the result; 0 stays when nothing is picked.
    if (const CMenu* popup = GetSubMenu(0))
        command = popup->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screenPoint, window);
    OnMenuCommand(command);
}

void CDisplayChannelDataContextMenu::OnMenuCommand(UINT id)
{
    if (!m_dialog)
        return;
    switch (id)
    {
    case ID_LOAD_RECORDED_DATA: m_dialog->LoadRecordedData(); break;
    case ID_SAVE_RECORDED_DATA: m_dialog->SaveRecordedDataAs(); break;
    case ID_AUTO_SCALE: m_dialog->SetAutoScale(!m_dialog->IsAutoScale()); break;
    case ID_SETUP_SCALE_VALUES: m_dialog->SetupScaleValues(); break;
    default: break;
    }
}
