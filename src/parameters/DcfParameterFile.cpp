/*
 * Moves an INI-syntax device configuration file into and out of one parser model, and the header
 * and description records between that model and record objects. LoadFromMemFile puts the model in
 * place, and the record readers, the record writers and StoreToMemFile return FALSE without it.
 * Most records go through a key table that ReadKeys or WriteKeys walks, while comments and tool
 * information are read key by key. Writers change only the model, so a change reaches a file only
 * through a later StoreToMemFile. The DcfLayout functions name and classify object sections and
 * convert single values by their form.
 */
#include "parameters/DcfParameterFile.h"

#include <cctype>

#include "core/DataConversion.h"
#include "parameters/DcfFileLayout.h"
#include "parameters/DcfHeaderKeys.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ParameterFileRecords.h"
#include "platform/AsciiCase.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CDcfParameterFile, CCANopenParameterFile)

namespace DcfLayout
{
// Chooses the list by index alone: 0x1018 is mandatory, 0x2000 and 0x5FFF are both manufacturer
// objects, and everything else, such as 0x1A00 or 0x6000, is optional.
int ObjectListOf(WORD index)
{
    if (index == 0x1000 || index == 0x1001 || index == 0x1018)
        return MANDATORY_OBJECTS;
    if (index >= 0x2000 && index <= 0x5FFF)
        return MANUFACTURER_OBJECTS;
    return OPTIONAL_OBJECTS;
}

std::string ObjectSectionName(WORD index)
{
    // The precision pads to four digits, so index 0x5 gives "0005"; IsObjectSectionName accepts no
    // other length.
    return FormatString("%.4X", static_cast<unsigned>(index));
}

std::string SubObjectSectionName(WORD index, unsigned subIndex)
{
    // The sub-index is hexadecimal without padding: index 0x1A00 with sub-index 1 gives
    // "1A00sub1", with 26 "1A00sub1A".
    return FormatString("%.4Xsub%X", static_cast<unsigned>(index), subIndex);
}

bool IsObjectSectionName(const std::string& name)
{
    if (name.size() != 4)
        return false;
    // The cast matters because isxdigit is undefined for negative values, which a plain char above
    // 0x7F can have.
    for (char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Tests how a name begins: four hex digits, "sub" and at least one more character, hence the
// minimum of 8. What follows "sub" is not examined. *index is set only on success, so "1018sub1"
// gives 0x1018. The stoul call cannot throw, as the four digits have been checked by then.
bool IsSubObjectSectionName(const std::string& name, WORD* index)
{
    if (name.size() < 8 || !IsObjectSectionName(name.substr(0, 4)))
        return false;
    // Compared in lower case, so "1018SUB1" matches as well.
    for (size_t i = 0; i < 3; ++i)
        if (LowerAscii(name[4 + i]) != "sub"[i])
            return false;
    *index = static_cast<WORD>(std::stoul(name.substr(0, 4), nullptr, 16));
    return true;
}

// Tests a value's text in two stages: first whether the INI reader returns it unchanged, then
// whether converting it gives the same text and the same value again.
bool ValueReadsBack(const CObjectEntry& entry, const std::string& text)
{
    if (!CIniFileParser::ReadsBackUnchanged(text))
        return false;
    // The trial conversion runs on a copy, which takes over the entry's data type and leaves the
    // caller's entry untouched.
    CObjectEntry copy;
    copy.CopyFrom(&entry);
    std::string again;
    // A boolean's text keeps its truth, not the byte that held it.
    return copy.SetValueFromText(text, FALSE) && copy.GetValueText(&again) && again == text &&
           (copy.HasSameValue(entry) || entry.GetDataType() == CObjectEntry::DT_BOOLEAN);
}

// A number of 8 or 16 bits into the 32 of the value, which keeps its number when the key is
// missing.
template <typename T>
bool ReadNarrowNumber(BOOL (CIniFileParser::*get)(CSection*, const std::string&, T*), CIniFileParser& model,
                      CSection* section, const char* key, DWORD* number)
{
    // The getter fills a T, so handing it the 32-bit number directly would set only one or two of
    // its four bytes.
    T narrow = 0;
    if (!(model.*get)(section, key, &narrow))
        return false;
    *number = narrow;
    return true;
}

// Takes the section both by name and by pointer because the time and date getters look it up by
// name, while the others use the pointer.
bool ReadValue(CIniFileParser& model, const char* sectionName, CSection* section, const char* key, EDcfForm form,
               SValue* value)
{
    switch (form)
    {
    case EDcfForm::text:
        return model.GetKeyValue(section, key, &value->text) != FALSE;
    case EDcfForm::number8:
        return ReadNarrowNumber<BYTE>(&CIniFileParser::GetKeyUInt8, model, section, key, &value->number);
    case EDcfForm::number16:
        return ReadNarrowNumber<WORD>(&CIniFileParser::GetKeyUInt16, model, section, key, &value->number);
    // Both forms share one getter; they differ only when written.
    case EDcfForm::number32:
    case EDcfForm::hex32:
        return model.GetKeyUInt32(section, key, &value->number) != FALSE;
    case EDcfForm::timeOfDay:
        return model.GetKeyTime(sectionName, key, &value->time) != FALSE;
    case EDcfForm::date:
        return model.GetKeyDate(sectionName, key, &value->time) != FALSE;
    }
    // Reached only for a form outside the enumeration.
    return false;
}

// The counterpart of ReadValue, here with the section pointer for every form. The casts keep only
// the low bits, so a number8 of 0x1FF would be written as 0xFF.
BOOL WriteValue(CIniFileParser& model, CSection* section, const char* key, EDcfForm form, const SValue& value,
                BOOL afterLastLine)
{
    switch (form)
    {
    case EDcfForm::text:
        return model.SetKeyValue(section, key, value.text, afterLastLine);
    case EDcfForm::number8:
        return model.SetKeyUInt8(section, key, static_cast<BYTE>(value.number), FALSE, afterLastLine);
    case EDcfForm::number16:
        return model.SetKeyUInt16(section, key, static_cast<WORD>(value.number), FALSE, afterLastLine);
    case EDcfForm::number32:
        return model.SetKeyUInt32(section, key, value.number, FALSE, afterLastLine);
    // Differs from number32 only in the TRUE, which selects the hexadecimal notation.
    case EDcfForm::hex32:
        return model.SetKeyUInt32(section, key, value.number, TRUE, afterLastLine);
    case EDcfForm::timeOfDay:
        return model.SetKeyTime(section, key, value.time, afterLastLine);
    case EDcfForm::date:
        return model.SetKeyDate(section, key, value.time, afterLastLine);
    }
    return FALSE;
}
} // namespace DcfLayout

using namespace DcfLayout;

// ---- the file ---------------------------------------------------------------------------------

BOOL CDcfParameterFile::ReportRefused(const RefusedTexts& refused)
{
    // A header text belongs to no object, so the report carries 0xFFFF and 0xFF in place of an
    // index and sub-index.
    for (const auto& [key, text] : refused)
        if (m_pReportHandling)
            m_pReportHandling->AddObjectError(OBJECT_ERROR_WRITING_FILE, 0xFFFF, 0xFF, key, text, 0xFFFFFFFF,
                                              k_TextNotExported);
    // The result depends on the refused texts alone; without report handling they still make it
    // FALSE.
    return refused.empty() ? TRUE : FALSE;
}

CDcfParameterFile::CDcfParameterFile()
{
    SetFormat("Device Configuration File", "dcf", 1);
}

CDcfParameterFile::~CDcfParameterFile() = default;

BOOL CDcfParameterFile::LoadFromMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag*)
{
    // The old model goes first, so a failed load never leaves the previous file's content behind.
    m_pModel.reset();
    // Parsing has to start at the beginning, wherever earlier use left the file position.
    file.SeekToBegin();
    m_pModel = std::make_unique<CIniFileParser>();
    m_pModel->AttachFile(&file);
    SetStatusText(process, "Loading File");
    // Switched off before Parse, so that a parse error shows up only in the report made below.
    m_pModel->SetShowErrors(FALSE);
    if (m_pModel->Parse(nullptr, file.GetFileName()))
        return TRUE;
    std::string text;
    m_pModel->GetErrorText(&text);
    ReportFileError(FILE_ERROR_LOADING, ReportedPath(file), text.empty() ? "Failed Parsing File" : text);
    return FALSE;
}

BOOL CDcfParameterFile::StoreToMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag*)
{
    if (!m_pModel)
        return FALSE;
    // WriteFile takes no target, and the model may still be attached to the file it was loaded
    // from, so the new file is attached first.
    m_pModel->AttachFile(&file);
    SetStatusText(process, "Storing File");
    if (m_pModel->WriteFile())
        return TRUE;
    std::string text;
    m_pModel->GetErrorText(&text);
    ReportFileError(FILE_ERROR_STORING, ReportedPath(file), StoreFailureText(file, text));
    return FALSE;
}

// ---- header records ---------------------------------------------------------------------------

BOOL CDcfParameterFile::ReadFileInfo(IParameterFileJob*, CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    // The key table drives the reading; the two policies make a missing key an error but a cleared
    // run flag a normal end with defaults.
    return ReadKeys(*m_pModel, k_FileInfo, k_FileInfoKeys, fileInfo, EMissingKey::fails, EStopped::givesDefaults,
                    pRunning);
}

BOOL CDcfParameterFile::ReadToolInfos(IParameterFileJob*, CToolInfos& toolInfos, const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    // Tested before the key is looked up, so a stopped run succeeds even when ToolVersion is
    // missing.
    if (!IsRunning(pRunning))
    {
        toolInfos.SetToolVersion(std::string());
        return TRUE;
    }
    std::string version;
    if (!m_pModel->GetKeyValue(k_ToolInfos, "ToolVersion", &version))
        return FALSE;
    toolInfos.SetToolVersion(version);
    return TRUE;
}

BOOL CDcfParameterFile::ReadDeviceCommissioning(IParameterFileJob*, CDeviceCommissioning& commissioning,
                                                const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    return ReadKeys(*m_pModel, k_DeviceCommissioning, k_CommissioningKeys, commissioning, EMissingKey::fails,
                    EStopped::givesDefaults, pRunning);
}

// Uses the model without a check, so callers must have made sure that there is one.
CIniFileParser::CSection* CDcfParameterFile::FindOrInsertSection(const std::string& name,
                                                                 const std::string& previousSectionName)
{
    CSection* section = nullptr;
    if (m_pModel->FindSection(name, &section))
        return section;
    return m_pModel->InsertSection(name, previousSectionName);
}

template <class Keys, class Record>
BOOL CDcfParameterFile::WriteRecordSection(const char* sectionName, const std::string& previousSectionName,
                                           const Keys& keys, const Record& record, bool addEmptyLine,
                                           const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    CSection* section = FindOrInsertSection(sectionName, previousSectionName);
    // Collects texts that would not read back, so that they can be reported together after the
    // remaining keys have been handled.
    RefusedTexts refused;
    const EWritten written = WriteKeys(*m_pModel, section, keys, record, nullptr, TRUE, pRunning, &refused);
    if (addEmptyLine && section)
        section->AddEmptyLine();
    // ReportRefused stands first because && would otherwise skip it after a failed write and the
    // refused texts would go unreported.
    return ReportRefused(refused) && written != EWritten::failed;
}

BOOL CDcfParameterFile::WriteFileInfo(IParameterFileJob*, const CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    // No section has the empty name, so a new [FileInfo] goes to the head of the file.
    return WriteRecordSection(k_FileInfo, std::string(), k_FileInfoKeys, fileInfo, false, pRunning);
}

BOOL CDcfParameterFile::WriteToolInfos(IParameterFileJob*, const CToolInfos& toolInfos,
                                       const ParameterRunFlag* pRunning)
{
    return WriteRecordSection(k_ToolInfos, k_FileInfo, k_ToolInfosKeys, toolInfos, true, pRunning);
}

BOOL CDcfParameterFile::WriteDeviceCommissioning(IParameterFileJob*, const CDeviceCommissioning& commissioning,
                                                 const ParameterRunFlag* pRunning)
{
    return WriteRecordSection(k_DeviceCommissioning, k_DeviceInfo, k_CommissioningKeys, commissioning, true,
                              pRunning);
}

BOOL CDcfParameterFile::CanHoldHeaderText(const std::string& text) const
{
    // The same test that ValueReadsBack applies first, so a caller can check a text before trying
    // to write it.
    return CIniFileParser::ReadsBackUnchanged(text) ? TRUE : FALSE;
}

// ---- device description -----------------------------------------------------------------------

BOOL CDcfParameterFile::ReadDeviceInfo(IParameterFileJob*, CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    // Unlike the header records, a stopped read leaves the remaining fields as they were instead
    // of giving them defaults.
    return ReadKeys(*m_pModel, k_DeviceInfo, k_DeviceInfoKeys, deviceInfo, EMissingKey::fails,
                    EStopped::leavesFields, pRunning);
}

BOOL CDcfParameterFile::ReadComments(IParameterFileJob*, CComments& comments, const ParameterRunFlag* pRunning)
{
    CSection* section = nullptr;
    // Comes before the run flag test, so a missing section gives FALSE even in a stopped run.
    if (!m_pModel || !m_pModel->FindSection(k_Comments, &section))
        return FALSE;
    if (!IsRunning(pRunning))
        return TRUE;
    DWORD lines = 0;
    if (!m_pModel->GetKeyUInt32(section, "Lines", &lines))
        return FALSE;
    comments.SetLineCount(static_cast<WORD>(lines));
    // Keys count from 1: Lines=2 reads Line1 and Line2, and Lines=0 succeeds with no line.
    for (DWORD n = 1; n <= lines; ++n)
    {
        if (!IsRunning(pRunning))
            return TRUE;
        std::string line;
        // A gap in the numbering fails the read, but the lines added before it stay in the record.
        if (!m_pModel->GetKeyValue(section, FormatString("Line%u", static_cast<unsigned>(n)), &line))
            return FALSE;
        comments.AddLine(line);
    }
    return TRUE;
}

BOOL CDcfParameterFile::ReadDummyUsage(IParameterFileJob*, CDummyUsage& dummyUsage, const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    // A missing key counts as 0 here and does not fail the read.
    return ReadKeys(*m_pModel, k_DummyUsage, k_DummyUsageKeys, dummyUsage, EMissingKey::readsZero,
                    EStopped::leavesFields, pRunning);
}

BOOL CDcfParameterFile::ReadVersionInfo(WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber,
                                        WORD* applicationVersion)
{
    CComments comments;
    // A local flag that nothing clears, so the comments are read to their end.
    const ParameterRunFlag running{1};
    if (!ReadComments(nullptr, comments, &running))
        return FALSE;
    // Pairs each line prefix with the caller's result; a null result means that the number is not
    // wanted.
    const struct
    {
        const char* prefix;
        WORD* result;
    } versions[] = {
        {"Software Version:", softwareVersion},
        {"Hardware Version:", hardwareVersion},
        {"Application Number:", applicationNumber},
        {"Application Version:", applicationVersion},
    };
    for (const auto& version : versions)
    {
        std::string text;
        WORD value = 0;
        // The null test comes first and the conversion goes into a local value, so a missing or
        // unreadable line leaves the caller's number alone. "Software Version: 0x2126" gives
        // 0x2126.
        if (version.result && comments.FindLine(version.prefix, &text, TRUE) &&
            CDataConversion().HexStringToUInt16(text, &value, FALSE))
            *version.result = value;
    }
    // TRUE means that the comments could be read, not that a version was found.
    return TRUE;
}
