#pragma once
// The modal dialog "Select Firmware": the user picks one of the firmware entries of a package
// and sees what its summary says; "ReadMe" shows the entry's "DocFiles\ReadMe.txt".

#include <memory>
#include <string>
#include <vector>

#include "dialogs/MappedDialog.h"
#include "platform/Collections.h"

class CFirmwareInfo;

class CSelectFirmwareInfoDlg : public CMappedDialog<CSelectFirmwareInfoDlg>
{
public:
    static constexpr UINT IDD = 1047;
    static constexpr int IDC_FIRMWARE_LIST = 1079;
    static constexpr int IDC_SOFTWARE_VERSION = 1110;
    static constexpr int IDC_HARDWARE_VERSION = 1111;
    static constexpr int IDC_APPLICATION_NUMBER = 1112;
    static constexpr int IDC_APPLICATION_VERSION = 1113;
    static constexpr int IDC_MEANING = 1114;
    static constexpr int IDC_DATE = 1115;
    static constexpr int IDC_README = 1116;

    explicit CSelectFirmwareInfoDlg(CWnd* parent = nullptr);
    ~CSelectFirmwareInfoDlg() override;

    // Reads the names and summaries of the package's entries; a package that does not open
    // leaves the list empty (and OK then gives an empty name).
    void SetFirmwareFile(const std::string& packagePath);
    void GetSelectedFirmware(std::string* pName) const;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    void OnFirmwareCloseUp();
    void OnReadMe();
    // Shows the entry of the name at that position of the sorted list; an entry whose summary
    // could not be read shows empty fields.
    void ShowEntry(int index);
    static const MessageEntry<CSelectFirmwareInfoDlg> messageMap[];

    // The texts of the summary's fields, in the order of their table.
    std::vector<std::string> m_summaryTexts;
    int m_listIndex = -1;
    std::string m_chosenName;
    std::string m_packagePath;
    CStringArray m_names;
    std::vector<std::unique_ptr<CFirmwareInfo>> m_entries;
};
