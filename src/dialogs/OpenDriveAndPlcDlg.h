#pragma once
// The modal dialogs "Open Drive Communication" and "Open PLC Communication": which device to
// open on a communication that is already open, and under which CANopen node id. The two are
// twins that differ in their template, the id of the name list and its empty-list text; they
// open nothing themselves.

#include <string>

#include "platform/Collections.h"
#include "platform/ui/Dialog.h"

class COpenNodeDeviceDlg : public CDialog
{
public:
    static constexpr int IDC_NODE_ID = 1377;

    // Appends copies of the names to offer; called before the run.
    void SetDeviceNames(const CStringArray& names);
    // Writes each value whose pointer is not null; read after the dialog ended with IDOK.
    void GetSettings(std::string* pName, BYTE* pNodeId) const;

    BOOL OnInitDialog() override;

protected:
    COpenNodeDeviceDlg(const SDialogTemplate& dialogTemplate, int nameListId, const char* emptyListText,
                       CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;
    // A choice in the name list (its id the twin's own) or in the node list.
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    // FALSE when the list has no current item, which leaves the choice as it was. The name
    // list's handler of both twins: OnSelEndOkDriveName and OnSelEndOkPlcName.
    BOOL OnSelEndOkName();
    BOOL OnSelEndOkNodeId();

    const int m_nameListId;
    const char* const m_emptyListText;
    CComboBox* m_pNameList = nullptr;
    CComboBox* m_pNodeIdList = nullptr;
    BYTE m_nodeId = 0;
    CStringArray m_names;
    std::string m_name;
};

class COpenDriveDlg : public COpenNodeDeviceDlg
{
public:
    static constexpr UINT IDD = 1064;
    static constexpr int IDC_DRIVE_NAME = 1074;

    explicit COpenDriveDlg(CWnd* parent = nullptr);
};

class COpenPlcDlg : public COpenNodeDeviceDlg
{
public:
    static constexpr UINT IDD = 1065;
    static constexpr int IDC_PLC_NAME = 1072;

    explicit COpenPlcDlg(CWnd* parent = nullptr);
};
