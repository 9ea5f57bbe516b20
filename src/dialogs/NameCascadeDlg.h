#pragma once
// What the dialogs "Open Communication" and "Open Device" share: name lists from the top down,
// each choice narrowing the lists below it, then the chosen port's baud rates and a time-out. A
// record counts for a list when its names above that list equal the chosen ones; a new name
// empties the lists below and brings back the port's default baud rate and time-out.

#include <span>
#include <string>
#include <vector>

#include "dialogs/CommunicationSettings.h"
#include "platform/ui/Dialog.h"

class CNameCascadeDlg : public CDialog
{
public:
    // The lists both dialogs have.
    static constexpr int IDC_PROTOCOL_STACK_NAME = 1052;
    static constexpr int IDC_INTERFACE_NAME = 1055;
    static constexpr int IDC_PORT_NAME = 1059;
    static constexpr int IDC_BAUDRATE = 1062;
    static constexpr int IDC_TIMEOUT = 1323;

    // One name list: its control, the text it shows when empty and the name of a record it lists.
    struct SLevel
    {
        int listId;
        const char* emptyText;
        std::string (CDeviceSettings::*name)() const;
    };

protected:
    // The levels stay with the caller for the dialog's life.
    CNameCascadeDlg(const SDialogTemplate& dialogTemplate, CWnd* parent, std::span<const SLevel> levels);

    void DoDataExchange(CDataExchange* dx) override;
    // Open also takes a time-out typed and confirmed with Enter, the focus still in the box.
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

    // Whether a record counts for the lists at all, whatever its names.
    virtual bool Counts(const CDeviceSettings& record) const = 0;
    // The record whose baud rates the chosen names offer, or null.
    virtual const CDeviceSettings* FindChosenRecord() const = 0;
    // A new name has been taken at this level; the lists below are not filled yet.
    virtual void OnNameChosen(size_t level) { (void)level; }

    // Takes a copy of the tree's records and the baud rate and time-out to prefer.
    void SetTree(const CDeviceSettingsList* pTree, ULONGLONG baudrate, ULONGLONG timeout);
    // Writes each value whose pointer is not null; the names one a level.
    void GetChoices(std::initializer_list<std::string*> names, ULONGLONG* pBaudrate, ULONGLONG* pTimeout) const;
    void ResetLists();
    // Fills every name list from the top, then the baud rates; a choice still listed is kept.
    void FillAll();
    // A new name chosen at this level: the lists below are filled afresh.
    void OnSelectName(size_t level);

    std::span<const SLevel> m_levels;
    std::vector<std::string> m_names;
    CDeviceSettingsList m_tree;

private:
    void FillNames(size_t level);
    void FillBaudrates();
    void OnSelectBaudrate();
    void OnKillFocusTimeout();
    static const MessageEntry<CNameCascadeDlg> messageMap[];

    std::vector<CComboBox*> m_pLists;
    CComboBox* m_pBaudrateList = nullptr;
    ULONGLONG m_timeoutBox = 0;
    ULONGLONG m_baudrate = 0;
    ULONGLONG m_timeout = 0;
};
