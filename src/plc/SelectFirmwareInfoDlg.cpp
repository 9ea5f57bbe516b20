/*
 * Lets the user pick one firmware entry of a package and shows the summary that belongs to it.
 * SetFirmwareFile has to run before the dialog is shown: it reads names and summaries into memory,
 * and OnInitDialog fills the list from them. A selection goes through ShowEntry, which looks the
 * summary up by name, puts its texts into m_summaryTexts and lets DoDataExchange carry them to the
 * edits. OnOK leaves the chosen name for GetSelectedFirmware, while the ReadMe button opens the
 * package again by its stored path.
 */
#include "plc/SelectFirmwareInfoDlg.h"

#include "platform/File.h"
#include "platform/LocalTime.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"
#include "plc/FirmwareFile.h"
#include "plc/ShowFileContentDlg.h"

namespace
{
using D = CSelectFirmwareInfoDlg;
constexpr DWORD readOnly = ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP;

// The firmware list has CBS_SORT, so a row's position says nothing about its position in m_names
// or m_entries.
const SControlTemplate selectFirmwareControls[] = {
    {IDC_STATIC, EControlKind::groupBox, "", {10, 5, 237, 40}},
    {IDC_STATIC, EControlKind::staticText, "Select one of the following Firmware", {21, 15, 144, 8}},
    {IDC_STATIC, EControlKind::staticText, "Firmware", {21, 28, 29, 8}},
    {D::IDC_FIRMWARE_LIST, EControlKind::dropDownList, "", {56, 26, 178, 143}, CBS_SORT | WS_TABSTOP},
    {IDC_STATIC, EControlKind::groupBox, "", {10, 40, 237, 90}},
    {IDC_STATIC, EControlKind::staticText, "Meaning", {21, 54, 28, 8}},
    {D::IDC_MEANING, EControlKind::edit, "", {56, 52, 180, 12}, readOnly},
    {IDC_STATIC, EControlKind::staticText, "Software Version", {21, 74, 65, 8}},
    {D::IDC_SOFTWARE_VERSION, EControlKind::edit, "", {88, 72, 45, 12}, readOnly},
    {IDC_STATIC, EControlKind::staticText, "Hardware Version", {21, 87, 65, 8}},
    {D::IDC_HARDWARE_VERSION, EControlKind::edit, "", {88, 85, 45, 12}, readOnly},
    {IDC_STATIC, EControlKind::staticText, "Application Number", {21, 100, 65, 8}},
    {D::IDC_APPLICATION_NUMBER, EControlKind::edit, "", {88, 98, 45, 12}, readOnly},
    {IDC_STATIC, EControlKind::staticText, "Application Version", {21, 113, 65, 8}},
    {D::IDC_APPLICATION_VERSION, EControlKind::edit, "", {88, 111, 45, 12}, readOnly},
    {IDC_STATIC, EControlKind::staticText, "Date", {144, 74, 16, 8}},
    {D::IDC_DATE, EControlKind::edit, "", {164, 72, 72, 12}, readOnly},
    {D::IDC_README, EControlKind::pushButton, "&ReadMe", {164, 109, 72, 14}, WS_TABSTOP},
    {IDOK, EControlKind::defaultButton, "&OK", {73, 137, 50, 14}, WS_TABSTOP},
    {IDCANCEL, EControlKind::pushButton, "&Cancel", {133, 137, 50, 14}, WS_TABSTOP},
};

const SDialogTemplate selectFirmwareTemplate = {D::IDD, "Select Firmware ", 257, 161, DS_MODALFRAME | DS_SYSMENU,
                                                selectFirmwareControls};

// Pads to four uppercase digits, so 0x2A reads "0x002A".
std::string Hex(WORD value)
{
    return FormatString("0x%.4X", static_cast<unsigned>(value));
}

// A time that cannot be broken into local fields gives an empty text, which leaves the date edit
// blank.
std::string DateText(TIME64 time)
{
    LocalTimeFields f;
    if (!BreakLocalTime(time, &f))
        return {};
    return FormatString("%02d.%02d.%04d %02d:%02d", f.day, f.month, f.year, f.hour, f.minute);
}

// The fields of an entry's summary: the edit and the text it shows.
struct SSummaryField
{
    int id;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    std::string (*text)(const CFirmwareInfo& info);
};
// The row index is also the index into m_summaryTexts. DoDataExchange and ShowEntry both walk this
// table, so a new field needs only a row here and its control in the template.
const SSummaryField summaryFields[] = {
    {D::IDC_APPLICATION_NUMBER, [](const CFirmwareInfo& info) { return Hex(info.GetApplicationNumber()); }},
    {D::IDC_APPLICATION_VERSION, [](const CFirmwareInfo& info) { return Hex(info.GetApplicationVersion()); }},
    {D::IDC_DATE, [](const CFirmwareInfo& info) { return DateText(info.GetDate()); }},
    {D::IDC_HARDWARE_VERSION, [](const CFirmwareInfo& info) { return Hex(info.GetHardwareVersion()); }},
    {D::IDC_MEANING, [](const CFirmwareInfo& info) { return info.GetMeaning(); }},
    {D::IDC_SOFTWARE_VERSION, [](const CFirmwareInfo& info) { return Hex(info.GetSoftwareVersion()); }},
};
} // namespace

const MessageEntry<CSelectFirmwareInfoDlg> CSelectFirmwareInfoDlg::messageMap[] = {
    MapControl<CSelectFirmwareInfoDlg>(CBN_CLOSEUP, IDC_FIRMWARE_LIST, &CSelectFirmwareInfoDlg::OnFirmwareCloseUp),
    MapCommand<CSelectFirmwareInfoDlg>(IDC_README, &CSelectFirmwareInfoDlg::OnReadMe),
};

// The texts get one string per table row at once, because DoDataExchange indexes them and can run
// before ShowEntry has filled any.
CSelectFirmwareInfoDlg::CSelectFirmwareInfoDlg(CWnd* parent)
    : CMappedDialog(messageMap, selectFirmwareTemplate, parent), m_summaryTexts(std::size(summaryFields))
{
}

// Defined here because the header only declares CFirmwareInfo, and destroying the unique_ptr
// elements needs the complete type.
CSelectFirmwareInfoDlg::~CSelectFirmwareInfoDlg() = default;

// Replaces whatever an earlier call read. The path is kept even when the package does not open,
// since OnReadMe uses it later.
void CSelectFirmwareInfoDlg::SetFirmwareFile(const std::string& packagePath)
{
    m_entries.clear();
    m_names.clear();
    m_packagePath = packagePath;
    CFirmwareFile package;
    if (!package.Open(packagePath))
        return;
    package.GetFirmwareNames(&m_names);
    for (const std::string& name : m_names)
    {
        auto info = std::make_unique<CFirmwareInfo>();
        // A name whose summary cannot be read stays in m_names and so in the list; it only lacks
        // an entry in m_entries. The two containers may therefore differ in length and must not be
        // indexed in parallel.
        if (ReadFirmwareSummary(&package.GetCompoundFile(), name, info.get()))
            m_entries.push_back(std::move(info));
    }
    package.Close();
}

// ShowEntry sets the name too, so it also holds the last entry shown after Cancel. Only the
// dialog's result tells whether the user confirmed it. A null pointer is ignored.
void CSelectFirmwareInfoDlg::GetSelectedFirmware(std::string* pName) const
{
    if (pName)
        *pName = m_chosenName;
}

BOOL CSelectFirmwareInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* list = GetControl<CComboBox>(IDC_FIRMWARE_LIST))
    {
        for (const std::string& name : m_names)
            list->AddString(name);
        m_listIndex = 0;
        list->SetCurSel(m_listIndex);
    }
    // Comes after the list is filled, because ShowEntry takes the name from the list's row.
    ShowEntry(0);
    return TRUE;
}

void CSelectFirmwareInfoDlg::DoDataExchange(CDataExchange* dx)
{
    for (size_t i = 0; i < std::size(summaryFields); ++i)
        DDX_Text(dx, summaryFields[i].id, m_summaryTexts[i]);
}

// Goes from row to name to summary. With the names "B" and "A" read in that order, row 0 is "A"
// while m_entries[0] is "B", so using the row as an index would show the wrong summary.
void CSelectFirmwareInfoDlg::ShowEntry(int index)
{
    const auto* list = GetControl<CComboBox>(IDC_FIRMWARE_LIST);
    m_chosenName = list ? list->GetLBText(index) : std::string();
    const CFirmwareInfo* shown = nullptr;
    for (const auto& entry : m_entries)
        if (entry->GetRootPath() == m_chosenName)
            shown = entry.get();
    for (size_t i = 0; i < std::size(summaryFields); ++i)
        m_summaryTexts[i] = shown ? summaryFields[i].text(*shown) : std::string();
    // FALSE moves the texts from the members to the edits; without it the old entry would stay
    // visible.
    UpdateData(FALSE);
}

void CSelectFirmwareInfoDlg::OnFirmwareCloseUp()
{
    if (const auto* list = GetControl<CComboBox>(IDC_FIRMWARE_LIST); list && list->GetCurSel() >= 0)
    {
        // Reached only with a row selected. Closing the list without a selection keeps the entry
        // shown so far.
        m_listIndex = list->GetCurSel();
        ShowEntry(m_listIndex);
    }
}

// The arrow keys can change the selection without opening the list, and then no CBN_CLOSEUP
// arrives to update m_chosenName. The list is read before the base class ends the dialog.
void CSelectFirmwareInfoDlg::OnOK()
{
    // The name selected in the list, however the selection was made.
    if (const auto* list = GetControl<CComboBox>(IDC_FIRMWARE_LIST))
        m_chosenName = list->GetLBText(list->GetCurSel());
    CDialog::OnOK();
}

void CSelectFirmwareInfoDlg::OnReadMe()
{
    const auto* list = GetControl<CComboBox>(IDC_FIRMWARE_LIST);
    const std::string name = list ? list->GetLBText(list->GetCurSel()) : std::string();
    CFirmwareFile package;
    // The content dialog only borrows this file, so it has to live until DoModal returns.
    CMemFile text(1024);
    if (package.Open(m_packagePath) && package.ReadFile(name + "\\DocFiles\\", "ReadMe.txt", &text))
    {
        CShowFileContentDlg content(nullptr);
        content.SetFileContent("ReadMe.txt", &text);
        content.DoModal();
    }
    else
        MessageBox("Error opening 'ReadMe.txt'!", "Select Firmware", MB_ICONINFORMATION);
    package.Close();
}
