/*
 * Opens and replaces parameter files on disk and passes errors, status and progress on, while the
 * operations on the content itself just return FALSE until a derived class overrides them. Load
 * and Save hand an open file to the virtual LoadFromMemFile and StoreToMemFile, so a format that
 * overrides those two gets the disk handling with them. During a save, m_savePath carries the
 * target path to ReportedPath. Errors go to the handler given to SetReportHandling, so those
 * raised before that call are dropped; status and progress go to the job passed with each call.
 */
#include "parameters/CANopenParameterFile.h"

#include "parameters/ObjectDictionary.h"
#include "parameters/ObjectEntry.h"
#include "parameters/StructuredObjectEntry.h"
#include "platform/Clock.h"
#include "platform/File.h"

IMPLEMENT_DYNCREATE(CCANopenParameterFile, CObject)

namespace
{
// These three values fill the places of a report that has no object, sub-index or error code to
// name.
constexpr WORD k_NoIndex = 0xFFFF;
constexpr BYTE k_NoSubIndex = 0xFF;
constexpr DWORD k_NoErrorCode = 0xFFFFFFFF;
} // namespace

CCANopenParameterFile::CCANopenParameterFile() = default;

CCANopenParameterFile::~CCANopenParameterFile() = default;

BOOL CCANopenParameterFile::LoadFromMemFile(IParameterFileJob*, CFile&, const ParameterRunFlag*)
{
    return FALSE;
}

// Only a failed open is reported here. When LoadFromMemFile fails, its FALSE is passed on without
// a text, so the override has to report the cause itself.
BOOL CCANopenParameterFile::Load(IParameterFileJob* process, const std::string& path,
                                 const ParameterRunFlag* pRunning)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
    {
        ReportFileError(FILE_ERROR_LOADING, path, "Failed Opening File");
        return FALSE;
    }
    // The result is held so that the file is closed after a failed load as well as after a good
    // one.
    const BOOL result = LoadFromMemFile(process, file, pRunning);
    file.Close();
    return result;
}

BOOL CCANopenParameterFile::StoreToMemFile(IParameterFileJob*, CFile&, const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::Save(IParameterFileJob* process, const std::string& path,
                                 const ParameterRunFlag* pRunning)
{
    // Must be set before the store starts, because errors raised inside StoreToMemFile get their
    // path from ReportedPath.
    m_savePath = path;
    const EStoreResult result = StoreReplacing(
        path, [&](CFile& file) { return StoreToMemFile(process, file, pRunning) != FALSE; });
    // Cleared on success and failure alike; a path left here would be named in errors about files
    // handled later.
    m_savePath.clear();
    // A store that failed has reported why itself.
    if (result == EStoreResult::notCreated || result == EStoreResult::notReplaced)
        ReportFileError(FILE_ERROR_STORING, path, "Failed Creating File");
    return result == EStoreResult::stored;
}

BOOL CCANopenParameterFile::ReadFileInfo(IParameterFileJob*, CFileInfo&, const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::WriteFileInfo(IParameterFileJob*, const CFileInfo&, const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::ReadToolInfos(IParameterFileJob*, CToolInfos&, const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::WriteToolInfos(IParameterFileJob*, const CToolInfos&, const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::ReadDeviceCommissioning(IParameterFileJob*, CDeviceCommissioning&,
                                                    const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::WriteDeviceCommissioning(IParameterFileJob*, const CDeviceCommissioning&,
                                                     const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::ReadObjectDictionary(IParameterFileJob*, CObjectDictionary&, const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::WriteObjectDictionary(IParameterFileJob*, const CObjectDictionary&, const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CCANopenParameterFile::CanHoldHeaderText(const std::string&) const
{
    return TRUE;
}

// Only the pointer is kept, so the report must outlive its use here or be replaced by null first.
BOOL CCANopenParameterFile::SetReportHandling(IParameterFileReport* report)
{
    m_pReportHandling = report;
    return TRUE;
}

// Either pointer may be null to skip that text. Before SetFormat has been called both texts are
// empty, and the result is still TRUE.
BOOL CCANopenParameterFile::GetFormatInfo(std::string* title, std::string* extension) const
{
    if (title)
        *title = m_title;
    if (extension)
        *extension = m_extension;
    return TRUE;
}

BOOL CCANopenParameterFile::SetStatusText(IParameterFileJob* process, const std::string& text)
{
    return process ? process->PostStatusText(text) : TRUE;
}

void CCANopenParameterFile::StartReadingObjects(IParameterFileJob* process, CObjectDictionary& dictionary)
{
    // The result is ignored: the dictionary is emptied even if the text could not be posted.
    SetStatusText(process, "Reading ObjectDictionary from File");
    dictionary.DeleteAllEntries();
}

BOOL CCANopenParameterFile::SetProgress(IParameterFileJob* process, DWORD position)
{
    if (!process)
        return TRUE;
    // The post's result is kept across the yield and returned; without a job there is neither a
    // post nor a yield.
    const BOOL posted = process->PostProgress(position);
    YieldThread();
    return posted;
}

BOOL CCANopenParameterFile::ReportFileError(LONG kind, const std::string& path, const std::string& text)
{
    return m_pReportHandling ? m_pReportHandling->AddFileError(kind, path, text) : FALSE;
}

BOOL CCANopenParameterFile::ReportObjectError(LONG kind, const CObjectEntry* entry, const std::string& text)
{
    if (!m_pReportHandling || !entry)
        return FALSE;
    std::string name;
    entry->GetParameterName(&name);
    std::string value;
    // For example, kind 3 (writing a file) fetches the value text, while kind 4 (reading a file)
    // reports an empty one.
    if (kind == OBJECT_ERROR_WRITING_DEVICE || kind == OBJECT_ERROR_WRITING_FILE)
        entry->GetValueText(&value);
    return m_pReportHandling->AddObjectError(kind, entry->GetIndex(), entry->GetSubIndex(), name, value, 0, text);
}

BOOL CCANopenParameterFile::ReportObjectError(LONG kind, const CStructuredObjectEntry* entry, const std::string& text)
{
    if (!m_pReportHandling || !entry)
        return FALSE;
    std::string name;
    entry->GetParameterName(&name);
    return m_pReportHandling->AddObjectError(kind, entry->GetIndex(), k_NoSubIndex, name, std::string(),
                                             k_NoErrorCode, text);
}

BOOL CCANopenParameterFile::ReportObjectError(LONG kind, const std::string& text)
{
    if (!m_pReportHandling)
        return FALSE;
    return m_pReportHandling->AddObjectError(kind, k_NoIndex, k_NoSubIndex, std::string(), std::string(),
                                             k_NoErrorCode, text);
}

std::string CCANopenParameterFile::StoreFailureText(const CFile& file, const std::string& modelText)
{
    if (!modelText.empty())
        return modelText;
    const std::string cause = file.GetWriteErrorText();
    // A system cause "disk full" gives "Writing the file failed: disk full".
    return cause.empty() ? std::string("Error Storing File") : "Writing the file failed: " + cause;
}

std::string CCANopenParameterFile::ReportedPath(const CFile& file) const
{
    return m_savePath.empty() ? file.GetFilePath() : m_savePath;
}

bool CCANopenParameterFile::ReadInOrder(const ParameterRunFlag* pRunning,
                                        std::initializer_list<std::function<bool()>> steps)
{
    for (const std::function<bool()>& step : steps)
    {
        // The flag is tested before a step, not after it. If it is cleared during the second of
        // three steps, that step's result still counts: false ends with false, true ends with true
        // and the third step never runs. A caller that must tell a complete reading from a stopped
        // one has to test the flag itself.
        if (!IsRunning(pRunning))
            return true;
        if (!step())
            return false;
    }
    return true;
}
