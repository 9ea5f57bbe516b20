/*
 * Opens a firmware package, a compound file of storages and streams, settles which firmware in it
 * to use, and reads that firmware's summary into a CFirmwareInfo. Open comes first; SelectFirmware
 * then lists the names through GetFirmwareNames and asks the user only when there are several. The
 * choice is kept in m_selectedFirmware, which later searches use, and m_errorCode holds the reason
 * for a failed open, read or selection. ReadFirmwareSummary works on any open package and is
 * driven by the two tables of keys and file lists.
 */
#include "plc/FirmwareFile.h"

#include "core/ErrorCodes.h"
#include "platform/File.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"
#include "plc/IniFile.h"
#include "plc/SelectFirmwareInfoDlg.h"

namespace
{
const char* const summaryStream = "Summary.txt";
const char* const messageCaption = "Firmware File";
// A summary is a page of text. Each key is looked up from its section's start, so a numbered
// list costs the square of its length: a larger stream is taken for a broken package rather
// than read for minutes.
constexpr ULONGLONG maxSummaryBytes = 64 * 1024;

void ShowFirmwareMessage(BOOL show, const std::string& text)
{
    if (show)
        MessageBox(text, messageCaption, MB_ICONERROR);
}

// The summary's keys in the order they are read. A missing required key rejects the summary;
// a missing optional number is 0.
struct SSummaryKey
{
    // Each row sets exactly one of the three setters. ReadSummaryKey tests for text, then for a
    // number, and otherwise calls setDate without a check, so a row with none would call a null
    // pointer.
    const char* section;
    const char* key;
    void (CFirmwareInfo::*setText)(const std::string&);
    void (CFirmwareInfo::*setNumber)(WORD);
    void (CFirmwareInfo::*setDate)(TIME64);
    bool required;
};

const SSummaryKey summaryKeys[] = {
    {"Header", "Date", nullptr, nullptr, &CFirmwareInfo::SetDate, true},
    {"Header", "Visum", &CFirmwareInfo::SetVisum, nullptr, nullptr, true},
    {"Header", "Meaning", &CFirmwareInfo::SetMeaning, nullptr, nullptr, true},
    {"Version", "SoftwareVersion", nullptr, &CFirmwareInfo::SetSoftwareVersion, nullptr, true},
    {"Version", "HardwareVersion", nullptr, &CFirmwareInfo::SetHardwareVersion, nullptr, true},
    {"Version", "ApplicationNumber", nullptr, &CFirmwareInfo::SetApplicationNumber, nullptr, true},
    {"Version", "ApplicationVersion", nullptr, &CFirmwareInfo::SetApplicationVersion, nullptr, true},
    {"Version", "BaseVersion", nullptr, &CFirmwareInfo::SetBaseVersion, nullptr, false},
    {"Version", "SampleNumber", &CFirmwareInfo::SetSampleNumber, nullptr, nullptr, true},
    {"Version", "MinGuiCompatibilityVersion", nullptr, &CFirmwareInfo::SetMinGuiCompatibilityVersion, nullptr, false},
};

struct SFileList
{
    const char* section;
    const char* keyPrefix;
    void (CFirmwareInfo::*set)(const CStringArray&);
};

const SFileList fileLists[] = {
    {"BinaryFiles", "BinaryFile", &CFirmwareInfo::SetBinaryFiles},
    {"ParameterFiles", "ParameterFile", &CFirmwareInfo::SetParameterFiles},
    {"DocFiles", "DocFile", &CFirmwareInfo::SetDocFiles},
    {"VariousFiles", "VariousFile", &CFirmwareInfo::SetVariousFiles},
};

// Only numbers look at the required flag. A text or date that cannot be read fails whatever the
// flag says, which fits the table as long as all such rows are required.
bool ReadSummaryKey(CIniFile& ini, const SSummaryKey& row, CFirmwareInfo& info)
{
    if (row.setText)
    {
        std::string text;
        if (!ini.ReadIniString(row.section, row.key, &text))
            return false;
        (info.*row.setText)(text);
    }
    else if (row.setNumber)
    {
        WORD number = 0;
        const bool read = ini.ReadIniNumber(row.section, row.key, &number, CIniFile::HEXADECIMAL) != FALSE;
        if (!read && row.required)
            return false;
        (info.*row.setNumber)(read ? number : 0);
    }
    else
    {
        TIME64 date = 0;
        if (!ini.ReadIniDateTime(row.section, row.key, &date))
            return false;
        (info.*row.setDate)(date);
    }
    return true;
}
} // namespace

BOOL CFirmwareFile::Open(const std::string& path)
{
    // Checked before the package is opened, so that a missing or locked file gets its own error
    // code and k_Error_BadFileContent is left for a file that can be read but is no valid package.
    switch (CheckFileReadable(path))
    {
    case EFileAccess::ok: break;
    case EFileAccess::denied: m_errorCode = k_Error_AccessDenied; return FALSE;
    default: m_errorCode = k_Error_FileNotFound; return FALSE;
    }
    const BOOL opened = m_compoundFile.Open(path);
    m_errorCode = opened ? 0 : k_Error_BadFileContent;
    return opened;
}

BOOL CFirmwareFile::Close()
{
    return m_compoundFile.Close();
}

BOOL CFirmwareFile::ReadFile(const std::string& storagePath, const std::string& streamName, CMemFile* pFile)
{
    const BOOL read = m_compoundFile.IsOpen() && m_compoundFile.ReadStream(storagePath, streamName, pFile);
    m_errorCode = read ? 0 : k_Error_BadFileContent;
    return read;
}

// Appends to pNames without clearing it, and returns FALSE when nothing was found.
BOOL CFirmwareFile::GetFirmwareNames(CStringArray* pNames)
{
    if (!pNames)
        return FALSE;
    CStringArray paths;
    if (!m_compoundFile.FindStorages("", m_selectedFirmware, &paths))
        return FALSE;
    for (const std::string& path : paths)
    {
        // Drops one leading backslash, then keeps the part before the next: "\A\B" becomes "A\B"
        // and then "A". A path without a backslash is kept whole.
        const std::string name = path.substr(path.empty() || path[0] != '\\' ? 0 : 1);
        pNames->push_back(name.substr(0, name.find('\\')));
    }
    return paths.empty() ? FALSE : TRUE;
}

BOOL CFirmwareFile::SelectFirmware(std::string* pName, BOOL showMessages)
{
    if (!m_compoundFile.IsOpen())
    {
        ShowFirmwareMessage(showMessages, "Could not open firmware file!");
        // An earlier failed Open has already stored a more exact reason, such as denied access, so
        // the code is set only when there is none.
        if (!m_errorCode)
            m_errorCode = k_Error_FileNotFound;
        return FALSE;
    }
    CStringArray names;
    if (!GetFirmwareNames(&names))
    {
        ShowFirmwareMessage(showMessages, "No firmware for this controller in this firmware file!");
        m_errorCode = k_Error_BadFileContent;
        return FALSE;
    }
    if (!pName)
    {
        m_errorCode = k_Error_NullPointer;
        return FALSE;
    }
    // A single name is taken without asking, and the package stays open throughout.
    std::string chosen = names.front();
    if (names.size() > 1)
    {
        // The dialog reads the package itself, so this one lets go of it meanwhile.
        const std::string path = GetFileName();
        Close();
        CSelectFirmwareInfoDlg dialog(nullptr);
        dialog.SetFirmwareFile(path);
        // When the dialog ends without a choice the package stays closed, so the caller has to
        // call Open again before reading from it.
        if (dialog.DoModal() != IDOK)
        {
            m_errorCode = dialog.EndedForLackOfDisplay() ? k_Error_ChoiceNeedsDisplay : k_Error_CommandAbortedByUser;
            return FALSE;
        }
        dialog.GetSelectedFirmware(&chosen);
        if (chosen.empty())
        {
            m_errorCode = k_Error_CommandAbortedByUser;
            return FALSE;
        }
        // Reopened so that the caller finds the package open, as it was before the dialog. Open
        // stores its own error code on failure.
        if (!Open(path))
            return FALSE;
    }
    *pName = chosen;
    m_selectedFirmware = chosen;
    m_errorCode = 0;
    return TRUE;
}

// The generation counts only for types 4 and 5: type 4 with generation 2 gets a subfolder, while
// type 4 with generation 3 falls through to the plain root path.
std::string CFirmwareInfo::GetFirmwarePath(int deviceType, int generation) const
{
    if (deviceType == 2)
        return m_rootPath + "\\OrimFirmware1";
    if (deviceType == 3)
        return m_rootPath + "\\Orim2Firmware1";
    if (deviceType == 4 && generation == 2)
        return m_rootPath + "\\ZunaFirmware1";
    if (deviceType == 5 && generation == 3)
        return m_rootPath + "\\Zuna2Firmware1";
    return m_rootPath;
}

// Fills pInfo step by step, so after FALSE it may hold some new values beside old ones; use it
// only after TRUE.
BOOL ReadFirmwareSummary(CStructuredFile* pPackage, const std::string& entryPath, CFirmwareInfo* pInfo)
{
    if (!pInfo || !pPackage)
        return FALSE;
    CStringArray summaries;
    // Exactly one summary must be found under the entry: with two it would be unclear which one
    // describes the firmware.
    if (!pPackage->FindStreams(entryPath, summaryStream, &summaries, FALSE) || summaries.size() != 1)
        return FALSE;
    const std::string& found = summaries.front();
    CMemFile text(1024);
    CIniFile ini;
    // Cuts the stream name off the found path, "\A\Summary.txt" giving "\A". The size is tested
    // before the text is handed to the parser.
    if (!pPackage->ReadStream(found.substr(0, found.rfind('\\')), summaryStream, &text) ||
        text.GetLength() > maxSummaryBytes || !ini.Open(&text))
        return FALSE;
    pInfo->SetFileName(pPackage->GetFilePath());
    pInfo->SetRootPath(entryPath);
    for (const SSummaryKey& row : summaryKeys)
        if (!ReadSummaryKey(ini, row, *pInfo))
            return FALSE;
    for (const SFileList& list : fileLists)
    {
        CStringArray files;
        std::string file;
        // The number of files read so far is the next key's number: BinaryFile0, BinaryFile1 and
        // so on. The first gap ends the list, so with 0, 1 and 3 present only two are read. A list
        // without entries is no error and is set empty.
        while (ini.ReadIniString(list.section, FormatString("%s%i", list.keyPrefix, static_cast<int>(files.size())), &file))
            files.push_back(file);
        (pInfo->*list.set)(files);
    }
    return TRUE;
}
