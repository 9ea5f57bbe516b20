#include "parameters/DcfParameterFile.h"

#include <cctype>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/DataConversion.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/ParameterFileTexts.h"
#include "parameters/ParameterFileValue.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CDcfParameterFile, CCANopenParameterFile)

namespace
{
using CSection = CIniFileParser::CSection;

constexpr char k_FileInfo[] = "FileInfo";
constexpr char k_ToolInfos[] = "ToolInfos";
constexpr char k_Comments[] = "Comments";
constexpr char k_DeviceInfo[] = "DeviceInfo";
// Spelt so by the files this system reads and writes.
constexpr char k_DeviceCommissioning[] = "DeviceComissioning";
constexpr char k_DummyUsage[] = "DummyUsage";
constexpr char k_DefaultDescription[] = "Device Configuration File";
// A text or value that the file would give back changed is left out and named in the report.
using RefusedTexts = std::vector<std::pair<std::string, std::string>>; // key, text
constexpr char k_TextNotExported[] = "Not exported: the file would not read the text back unchanged!";
constexpr char k_ValueNotExported[] = "Value not exported: the file would not read it back unchanged!";
constexpr char k_NameNotExported[] = "ParameterName not exported: the file would not read it back unchanged!";

// The object lists in the order they are read and built.
enum EObjectList
{
    MANDATORY_OBJECTS,
    OPTIONAL_OBJECTS,
    MANUFACTURER_OBJECTS,
};
constexpr const char* k_ObjectLists[] = {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"};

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
    return FormatString("%.4X", static_cast<unsigned>(index));
}

std::string SubObjectSectionName(WORD index, unsigned subIndex)
{
    return FormatString("%.4Xsub%X", static_cast<unsigned>(index), subIndex);
}

// Section names compare without the case of ASCII letters.
std::string LowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Whether the name is one an object's section has: four hexadecimal digits.
bool IsObjectSectionName(const std::string& name)
{
    if (name.size() != 4)
        return false;
    for (char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// How often each section name (without case) stands in the model.
std::unordered_map<std::string, unsigned> SectionCounts(const CIniFileParser& model)
{
    CStringArray names;
    model.GetSectionNames(std::string(), &names);
    std::unordered_map<std::string, unsigned> counts;
    for (const std::string& name : names)
        ++counts[LowerCase(name)];
    return counts;
}

// ---- header keys as table rows --------------------------------------------------------------

// The forms in which a key is read and written. A number is read in any base; hex32 is written
// "0x%.8X", the others in decimal ("%hu" of the low byte, "%hu", "%u").
enum class EDcfForm
{
    text,
    number8,
    number16,
    number32,
    hex32,
    timeOfDay,
    date,
};

template <class Record>
struct SKey
{
    const char* name;
    EDcfForm form;
    DWORD argument; // handed to the functions (the bit rate of a BaudRate key)
    void (*store)(Record& record, const SValue& value, DWORD argument);
    SValue (*load)(const Record& record, DWORD argument);
};

const SKey<CFileInfo> k_FileInfoKeys[] = {
    {"FileName", EDcfForm::text, 0, [](CFileInfo& r, const SValue& v, DWORD) { r.SetFileName(v.text); },
     [](const CFileInfo& r, DWORD) { return SValue::Text(r.GetFileName()); }},
    {"FileVersion", EDcfForm::number8, 0,
     [](CFileInfo& r, const SValue& v, DWORD) { r.SetFileVersion(static_cast<BYTE>(v.number)); },
     [](const CFileInfo& r, DWORD) { return SValue::Number(r.GetFileVersion()); }},
    {"FileRevision", EDcfForm::number8, 0,
     [](CFileInfo& r, const SValue& v, DWORD) { r.SetFileRevision(static_cast<BYTE>(v.number)); },
     [](const CFileInfo& r, DWORD) { return SValue::Number(r.GetFileRevision()); }},
    {"EDSVersion", EDcfForm::text, 0, [](CFileInfo& r, const SValue& v, DWORD) { r.SetEDSVersion(v.text); },
     [](const CFileInfo& r, DWORD) { return SValue::Text(r.GetEDSVersion()); }},
    {"Description", EDcfForm::text, 0, [](CFileInfo& r, const SValue& v, DWORD) { r.SetDescription(v.text); },
     [](const CFileInfo& r, DWORD) { return SValue::Text(r.GetDescription()); }},
    {"CreationTime", EDcfForm::timeOfDay, 0, [](CFileInfo& r, const SValue& v, DWORD) { r.SetCreationTime(&v.time); },
     [](const CFileInfo& r, DWORD) { return SValue::Time(r.GetCreationTime()); }},
    {"CreationDate", EDcfForm::date, 0, [](CFileInfo& r, const SValue& v, DWORD) { r.SetCreationDate(&v.time); },
     [](const CFileInfo& r, DWORD) { return SValue::Time(r.GetCreationTime()); }},
    {"CreatedBy", EDcfForm::text, 0, [](CFileInfo& r, const SValue& v, DWORD) { r.SetCreatedBy(v.text); },
     [](const CFileInfo& r, DWORD) { return SValue::Text(r.GetCreatedBy()); }},
    {"ModificationTime", EDcfForm::timeOfDay, 0,
     [](CFileInfo& r, const SValue& v, DWORD) { r.SetModificationTime(&v.time); },
     [](const CFileInfo& r, DWORD) { return SValue::Time(r.GetModificationTime()); }},
    {"ModificationDate", EDcfForm::date, 0,
     [](CFileInfo& r, const SValue& v, DWORD) { r.SetModificationDate(&v.time); },
     [](const CFileInfo& r, DWORD) { return SValue::Time(r.GetModificationTime()); }},
    {"ModifiedBy", EDcfForm::text, 0, [](CFileInfo& r, const SValue& v, DWORD) { r.SetModifiedBy(v.text); },
     [](const CFileInfo& r, DWORD) { return SValue::Text(r.GetModifiedBy()); }},
};
// A built file names the description before the EDS version.
const size_t k_BuiltFileInfoOrder[] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10};

const SKey<CToolInfos> k_ToolInfosKeys[] = {
    {"ToolVersion", EDcfForm::text, 0, [](CToolInfos& r, const SValue& v, DWORD) { r.SetToolVersion(v.text); },
     [](const CToolInfos& r, DWORD) { return SValue::Text(r.GetToolVersion()); }},
};

const SKey<CDeviceCommissioning> k_CommissioningKeys[] = {
    {"NodeID", EDcfForm::number8, 0,
     [](CDeviceCommissioning& r, const SValue& v, DWORD) { r.SetNodeId(static_cast<BYTE>(v.number)); },
     [](const CDeviceCommissioning& r, DWORD) { return SValue::Number(r.GetNodeId()); }},
    {"NodeName", EDcfForm::text, 0, [](CDeviceCommissioning& r, const SValue& v, DWORD) { r.SetNodeName(v.text); },
     [](const CDeviceCommissioning& r, DWORD) { return SValue::Text(r.GetNodeName()); }},
    {"Baudrate", EDcfForm::number32, 0,
     [](CDeviceCommissioning& r, const SValue& v, DWORD) { r.SetBaudrate(v.number); },
     [](const CDeviceCommissioning& r, DWORD) { return SValue::Number(r.GetBaudrate()); }},
    {"NetNumber", EDcfForm::number32, 0,
     [](CDeviceCommissioning& r, const SValue& v, DWORD) { r.SetNetNumber(v.number); },
     [](const CDeviceCommissioning& r, DWORD) { return SValue::Number(r.GetNetNumber()); }},
    {"NetworkName", EDcfForm::text, 0,
     [](CDeviceCommissioning& r, const SValue& v, DWORD) { r.SetNetworkName(v.text); },
     [](const CDeviceCommissioning& r, DWORD) { return SValue::Text(r.GetNetworkName()); }},
    {"CANopenManager", EDcfForm::number8, 0,
     [](CDeviceCommissioning& r, const SValue& v, DWORD) { r.SetCANopenManager(static_cast<BYTE>(v.number)); },
     [](const CDeviceCommissioning& r, DWORD) { return SValue::Number(r.GetCANopenManager()); }},
    {"LSS_SerialNumber", EDcfForm::number32, 0,
     [](CDeviceCommissioning& r, const SValue& v, DWORD) { r.SetLssSerialNumber(v.number); },
     [](const CDeviceCommissioning& r, DWORD) { return SValue::Number(r.GetLssSerialNumber()); }},
};

// The flags of the device information are written as the low 8 bits in decimal.
#define ZUNA_DEVICE_FLAG_KEY(name, setter, getter)                                                      \
    {                                                                                                   \
        name, EDcfForm::number8, 0, [](CDeviceInfo& r, const SValue& v, DWORD) { r.setter(v.number); }, \
            [](const CDeviceInfo& r, DWORD) { return SValue::Number(r.getter()); }                      \
    }
#define ZUNA_BAUDRATE_KEY(rate)                                                                              \
    {                                                                                                        \
        "BaudRate_" #rate, EDcfForm::number8, rate,                                                          \
            [](CDeviceInfo& r, const SValue& v, DWORD b) { r.SetBaudrateSupported(b, v.number); },           \
            [](const CDeviceInfo& r, DWORD b) { return SValue::Number(r.IsBaudrateSupported(b) ? 1u : 0u); } \
    }

const SKey<CDeviceInfo> k_DeviceInfoKeys[] = {
    {"VendorName", EDcfForm::text, 0, [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetVendorName(v.text); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Text(r.GetVendorName()); }},
    {"VendorNumber", EDcfForm::hex32, 0, [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetVendorNumber(v.number); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Number(r.GetVendorNumber()); }},
    {"ProductName", EDcfForm::text, 0, [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetProductName(v.text); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Text(r.GetProductName()); }},
    {"ProductNumber", EDcfForm::hex32, 0,
     [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetProductNumber(v.number); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Number(r.GetProductNumber()); }},
    {"RevisionNumber", EDcfForm::hex32, 0,
     [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetRevisionNumber(v.number); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Number(r.GetRevisionNumber()); }},
    {"OrderCode", EDcfForm::text, 0, [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetOrderCode(v.text); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Text(r.GetOrderCode()); }},
    ZUNA_BAUDRATE_KEY(1000),
    ZUNA_BAUDRATE_KEY(800),
    ZUNA_BAUDRATE_KEY(500),
    ZUNA_BAUDRATE_KEY(250),
    ZUNA_BAUDRATE_KEY(125),
    ZUNA_BAUDRATE_KEY(50),
    ZUNA_BAUDRATE_KEY(20),
    ZUNA_BAUDRATE_KEY(10),
    ZUNA_DEVICE_FLAG_KEY("SimpleBootUpMaster", SetSimpleBootUpMaster, GetSimpleBootUpMaster),
    ZUNA_DEVICE_FLAG_KEY("SimpleBootUpSlave", SetSimpleBootUpSlave, GetSimpleBootUpSlave),
    {"Granularity", EDcfForm::number8, 0,
     [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetGranularity(static_cast<BYTE>(v.number)); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Number(r.GetGranularity()); }},
    ZUNA_DEVICE_FLAG_KEY("DynamicChannelsSupported", SetDynamicChannelsSupported, GetDynamicChannelsSupported),
    ZUNA_DEVICE_FLAG_KEY("GroupMessaging", SetGroupMessaging, GetGroupMessaging),
    // Read as 32 bits of which the low 16 are kept.
    {"NrOfRXPDO", EDcfForm::number32, 0,
     [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetNrOfRXPDO(static_cast<WORD>(v.number)); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Number(r.GetNrOfRXPDO()); }},
    {"NrOfTXPDO", EDcfForm::number32, 0,
     [](CDeviceInfo& r, const SValue& v, DWORD) { r.SetNrOfTXPDO(static_cast<WORD>(v.number)); },
     [](const CDeviceInfo& r, DWORD) { return SValue::Number(r.GetNrOfTXPDO()); }},
    ZUNA_DEVICE_FLAG_KEY("LSS_Supported", SetLssSupported, GetLssSupported),
};
#undef ZUNA_DEVICE_FLAG_KEY
#undef ZUNA_BAUDRATE_KEY

const SKey<CDummyUsage> k_DummyUsageKeys[] = {
#define ZUNA_DUMMY_KEY(n)                                                                                  \
    {                                                                                                      \
        "Dummy000" #n, EDcfForm::number8, n,                                                               \
            [](CDummyUsage& r, const SValue& v, DWORD t) { r.SetDummy(static_cast<int>(t), static_cast<BYTE>(v.number)); }, \
            [](const CDummyUsage& r, DWORD t) { return SValue::Number(r.GetDummy(static_cast<int>(t))); }  \
    }
    ZUNA_DUMMY_KEY(1), ZUNA_DUMMY_KEY(2), ZUNA_DUMMY_KEY(3), ZUNA_DUMMY_KEY(4),
    ZUNA_DUMMY_KEY(5), ZUNA_DUMMY_KEY(6), ZUNA_DUMMY_KEY(7),
#undef ZUNA_DUMMY_KEY
};

// What a reader does with a key that is missing or does not convert.
enum class EMissingKey
{
    fails,     // the reading ends with FALSE
    readsZero, // the field gets the default value
};
// What a reader does once the run flag is found cleared.
enum class EStopped
{
    leavesFields,   // the fields not yet read keep their values
    givesDefaults,  // the fields not yet read get the default values
};

bool ReadValue(CIniFileParser& model, const char* sectionName, CSection* section, const char* key, EDcfForm form,
               SValue* value)
{
    switch (form)
    {
    case EDcfForm::text:
        return model.GetKeyValue(section, key, &value->text) != FALSE;
    case EDcfForm::number8:
    {
        BYTE number = 0;
        if (!model.GetKeyUInt8(section, key, &number))
            return false;
        value->number = number;
        return true;
    }
    case EDcfForm::number16:
    {
        WORD number = 0;
        if (!model.GetKeyUInt16(section, key, &number))
            return false;
        value->number = number;
        return true;
    }
    case EDcfForm::number32:
    case EDcfForm::hex32:
        return model.GetKeyUInt32(section, key, &value->number) != FALSE;
    case EDcfForm::timeOfDay:
        return model.GetKeyTime(sectionName, key, &value->time) != FALSE;
    case EDcfForm::date:
        return model.GetKeyDate(sectionName, key, &value->time) != FALSE;
    }
    return false;
}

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
    case EDcfForm::hex32:
        return model.SetKeyUInt32(section, key, value.number, TRUE, afterLastLine);
    case EDcfForm::timeOfDay:
        return model.SetKeyTime(section, key, value.time, afterLastLine);
    case EDcfForm::date:
        return model.SetKeyDate(section, key, value.time, afterLastLine);
    }
    return FALSE;
}

// The keys of the section in table order into the record, each stored at once.
template <class Record, size_t N>
BOOL ReadKeys(CIniFileParser& model, const char* sectionName, const SKey<Record> (&keys)[N], Record& record,
              EMissingKey missing, EStopped stopped, const ParameterRunFlag* pRunning)
{
    CSection* section = nullptr;
    if (!model.FindSection(sectionName, &section))
        return FALSE;
    for (size_t i = 0; i < N; ++i)
    {
        if (pRunning && pRunning->load() == 0)
        {
            if (stopped == EStopped::givesDefaults)
                for (size_t j = i; j < N; ++j)
                    keys[j].store(record, SValue(), keys[j].argument);
            return TRUE;
        }
        SValue value;
        if (!ReadValue(model, sectionName, section, keys[i].name, keys[i].form, &value))
        {
            if (missing == EMissingKey::fails)
                return FALSE;
            value = SValue();
        }
        keys[i].store(record, value, keys[i].argument);
    }
    return TRUE;
}

enum class EWritten
{
    all,
    stopped, // the run flag was found cleared; the keys before it were written
    failed,
};

// The record's keys in the given order into the section; a null run flag is never cleared. A
// text that would not read back as it is stays unwritten and goes to the refused keys with its
// key; the keys after it are written.
template <class Record, size_t N>
EWritten WriteKeys(CIniFileParser& model, CSection* section, const SKey<Record> (&keys)[N], const Record& record,
                   const size_t* order, BOOL afterLastLine, const ParameterRunFlag* pRunning, RefusedTexts* refused)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (pRunning && pRunning->load() == 0)
            return EWritten::stopped;
        const SKey<Record>& key = keys[order ? order[i] : i];
        const SValue value = key.load(record, key.argument);
        if (key.form == EDcfForm::text && !CIniFileParser::ReadsBackUnchanged(value.text))
        {
            refused->emplace_back(key.name, value.text);
            continue;
        }
        if (!WriteValue(model, section, key.name, key.form, value, afterLastLine))
            return EWritten::failed;
    }
    return EWritten::all;
}

// Whether the entry's value, written as this text, reads back as the same value: the key line
// keeps the text, and the text converts back to the value (the stand-in texts of a write-only or
// a domain entry do not).
bool ValueReadsBack(const CObjectEntry& entry, const std::string& text)
{
    if (!CIniFileParser::ReadsBackUnchanged(text))
        return false;
    CObjectEntry copy;
    copy.CopyFrom(&entry);
    std::string again;
    // A boolean's text keeps its truth, not the byte that held it.
    return copy.SetValueFromText(text, FALSE) && copy.GetValueText(&again) && again == text &&
           (copy.HasSameValue(entry) || entry.GetDataType() == CObjectEntry::DT_BOOLEAN);
}

// The keys of an object or sub-object section, read in this order. A cleared run flag before a
// key ends the reading with what was read.
struct SObjectKeys
{
    std::string parameterName;
    bool hasParameterName = false;
    BYTE objectType = 7;
    WORD dataType = 0;
    std::string lowLimit;
    std::string highLimit;
    std::string accessType;
    std::string defaultValue;
    BYTE pdoMapping = 0;
    std::string objFlags;
};
} // namespace

// ---- the file ---------------------------------------------------------------------------------

BOOL CDcfParameterFile::ReportRefused(const RefusedTexts& refused)
{
    for (const auto& [key, text] : refused)
        if (m_pReportHandling)
            m_pReportHandling->AddObjectError(OBJECT_ERROR_WRITING_FILE, 0xFFFF, 0xFF, key, text, 0xFFFFFFFF,
                                              k_TextNotExported);
    return refused.empty() ? TRUE : FALSE;
}

CDcfParameterFile::CDcfParameterFile()
{
    m_title = "Device Configuration File";
    m_extension = "dcf";
    m_textFormat = 1;
}

CDcfParameterFile::~CDcfParameterFile() = default;

BOOL CDcfParameterFile::LoadFromMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag*)
{
    m_pModel.reset();
    file.SeekToBegin();
    m_pModel = std::make_unique<CIniFileParser>();
    m_pModel->AttachFile(&file);
    SetStatusText(process, "Loading File");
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
    m_pModel->AttachFile(&file);
    SetStatusText(process, "Storing File");
    if (m_pModel->WriteFile())
        return TRUE;
    std::string text;
    m_pModel->GetErrorText(&text);
    ReportFileError(FILE_ERROR_STORING, ReportedPath(file), text.empty() ? "Error Storing File" : text);
    return FALSE;
}

// ---- header records ---------------------------------------------------------------------------

BOOL CDcfParameterFile::ReadFileInfo(IParameterFileJob*, CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    return ReadKeys(*m_pModel, k_FileInfo, k_FileInfoKeys, fileInfo, EMissingKey::fails, EStopped::givesDefaults,
                    pRunning);
}

BOOL CDcfParameterFile::ReadToolInfos(IParameterFileJob*, CToolInfos& toolInfos, const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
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

CIniFileParser::CSection* CDcfParameterFile::FindOrInsertSection(const std::string& name,
                                                                 const std::string& previousSectionName)
{
    CSection* section = nullptr;
    if (m_pModel->FindSection(name, &section))
        return section;
    return m_pModel->InsertSection(name, previousSectionName);
}

BOOL CDcfParameterFile::WriteFileInfo(IParameterFileJob*, const CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    // No section has the empty name, so a new [FileInfo] goes to the head of the file.
    CSection* section = FindOrInsertSection(k_FileInfo, std::string());
    RefusedTexts refused;
    const EWritten written = WriteKeys(*m_pModel, section, k_FileInfoKeys, fileInfo, nullptr, TRUE, pRunning, &refused);
    return ReportRefused(refused) && written != EWritten::failed;
}

BOOL CDcfParameterFile::WriteToolInfos(IParameterFileJob*, const CToolInfos& toolInfos,
                                       const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    CSection* section = FindOrInsertSection(k_ToolInfos, k_FileInfo);
    RefusedTexts refused;
    const EWritten written =
        WriteKeys(*m_pModel, section, k_ToolInfosKeys, toolInfos, nullptr, TRUE, pRunning, &refused);
    if (section)
        section->AddEmptyLine();
    return ReportRefused(refused) && written != EWritten::failed;
}

BOOL CDcfParameterFile::WriteDeviceCommissioning(IParameterFileJob*, const CDeviceCommissioning& commissioning,
                                                 const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    CSection* section = FindOrInsertSection(k_DeviceCommissioning, k_DeviceInfo);
    RefusedTexts refused;
    const EWritten written =
        WriteKeys(*m_pModel, section, k_CommissioningKeys, commissioning, nullptr, TRUE, pRunning, &refused);
    if (section)
        section->AddEmptyLine();
    return ReportRefused(refused) && written != EWritten::failed;
}

// ---- device description -----------------------------------------------------------------------

BOOL CDcfParameterFile::ReadDeviceInfo(IParameterFileJob*, CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    return ReadKeys(*m_pModel, k_DeviceInfo, k_DeviceInfoKeys, deviceInfo, EMissingKey::fails,
                    EStopped::leavesFields, pRunning);
}

BOOL CDcfParameterFile::ReadComments(IParameterFileJob*, CComments& comments, const ParameterRunFlag* pRunning)
{
    CSection* section = nullptr;
    if (!m_pModel || !m_pModel->FindSection(k_Comments, &section))
        return FALSE;
    if (!IsRunning(pRunning))
        return TRUE;
    DWORD lines = 0;
    if (!m_pModel->GetKeyUInt32(section, "Lines", &lines))
        return FALSE;
    comments.SetLineCount(static_cast<WORD>(lines));
    for (DWORD n = 1; n <= lines; ++n)
    {
        if (!IsRunning(pRunning))
            return TRUE;
        std::string line;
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
    return ReadKeys(*m_pModel, k_DummyUsage, k_DummyUsageKeys, dummyUsage, EMissingKey::readsZero,
                    EStopped::leavesFields, pRunning);
}

BOOL CDcfParameterFile::ReadVersionInfo(WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber,
                                        WORD* applicationVersion)
{
    CComments comments;
    const ParameterRunFlag running{1};
    if (!ReadComments(nullptr, comments, &running))
        return FALSE;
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
        if (version.result && comments.FindLine(version.prefix, &text, TRUE) &&
            CDataConversion().HexStringToUInt16(text, &value, FALSE))
            *version.result = value;
    }
    return TRUE;
}

// ---- reading the object dictionary ------------------------------------------------------------

BOOL CDcfParameterFile::ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                                             const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    SetStatusText(process, "Reading ObjectDictionary from File");
    dictionary.DeleteAllEntries();
    m_sectionCounts = SectionCounts(*m_pModel);
    // One count through all three lists, so that the job's progress runs on from list to list.
    DWORD progress = 0;
    for (const char* list : k_ObjectLists)
    {
        if (!IsRunning(pRunning))
            return TRUE;
        if (!ReadObjectList(process, list, dictionary, &progress, pRunning))
            return FALSE;
    }
    return TRUE;
}

BOOL CDcfParameterFile::ReadObjectList(IParameterFileJob* process, const char* listName,
                                       CObjectDictionary& dictionary, DWORD* progress,
                                       const ParameterRunFlag* pRunning)
{
    CSection* section = nullptr;
    DWORD count = 0;
    if (!m_pModel->FindSection(listName, &section) || !m_pModel->GetKeyUInt32(section, "SupportedObjects", &count))
        return FALSE;
    // Keys beyond the last numbered key line of the list are all missing, and missing keys are
    // skipped: past it only the count goes on, in one step, so that a count far beyond the list
    // (up to 4,294,967,295) cannot keep the worker looking for keys that are not there.
    DWORD lastKey = 0;
    for (const auto& element : section->GetElements())
    {
        if (!element->IsLine())
            continue;
        DWORD number = 0;
        const std::string& key = element->GetText();
        if (CDataConversion().DecStringToUInt32(key, &number, FALSE) && number <= count && number > lastKey &&
            FormatString("%u", static_cast<unsigned>(number)) == key)
            lastKey = number;
    }
    bool failed = false;
    for (DWORD n = 1; n <= lastKey; ++n)
    {
        if (failed || !IsRunning(pRunning))
            return FALSE;
        WORD index = 0;
        if (m_pModel->GetKeyUInt16(section, FormatString("%u", static_cast<unsigned>(n)), &index) &&
            !ReadObject(index, dictionary, pRunning))
            failed = true;
        SetProgress(process, ++*progress);
    }
    if (lastKey < count)
    {
        if (failed || !IsRunning(pRunning))
            return FALSE;
        *progress += count - lastKey;
        SetProgress(process, *progress);
    }
    return failed ? FALSE : TRUE;
}

bool CDcfParameterFile::IsDefinedTwice(const std::string& sectionName, WORD index, BYTE subIndex, CSection* section)
{
    const auto found = m_sectionCounts.find(LowerCase(sectionName));
    if (found == m_sectionCounts.end() || found->second < 2)
        return false;
    // Which of the two a lookup finds depends on the lookups before it, and a value written
    // back would reach one of them only.
    CObjectEntry& entry = m_entry;
    entry.Reset();
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    std::string name;
    if (m_pModel->GetKeyValue(section, "ParameterName", &name))
        entry.SetParameterName(name);
    ReportObjectError(OBJECT_ERROR_READING_FILE, &entry, k_DuplicateObject);
    return true;
}

BOOL CDcfParameterFile::ReadObject(WORD index, CObjectDictionary& dictionary, const ParameterRunFlag* pRunning)
{
    CSection* section = nullptr;
    if (!m_pModel->FindSection(ObjectSectionName(index), &section))
        return FALSE;
    if (IsDefinedTwice(ObjectSectionName(index), index, 0, section))
        return FALSE;
    BYTE subNumber = 0;
    if (m_pModel->GetKeyUInt8(section, "SubNumber", &subNumber) && subNumber != 0)
        return ReadRecord(section, index, subNumber, dictionary, pRunning);
    BYTE compact = 0;
    if (m_pModel->GetKeyUInt8(section, "CompactSubObj", &compact))
        return ReadCompactObject(section, index, compact, dictionary, pRunning);
    return ReadPlainObject(section, index, dictionary, pRunning);
}

BOOL CDcfParameterFile::ReadRecord(CSection* section, WORD index, BYTE subNumber, CObjectDictionary& dictionary,
                                   const ParameterRunFlag* pRunning)
{
    CStructuredObjectEntry& record = m_structuredEntry;
    record.Reset();
    if (IsRunning(pRunning))
    {
        record.SetIndex(index);
        std::string name;
        if (!m_pModel->GetKeyValue(section, "ParameterName", &name))
        {
            ReportObjectError(OBJECT_ERROR_READING_FILE, &record, k_FailedReading);
            return FALSE;
        }
        record.SetParameterName(name);
        BYTE objectType = 7;
        if (!m_pModel->GetKeyUInt8(section, "ObjectType", &objectType))
            objectType = 7;
        record.SetObjectType(objectType);
    }
    // The sub-objects by probing: gaps in the sub-indexes are skipped, until SubNumber of them
    // have been read.
    DWORD found = 0;
    for (unsigned subIndex = 0; subIndex <= 0xFF && found < subNumber; ++subIndex)
    {
        if (!IsRunning(pRunning))
            return FALSE;
        CSection* subSection = nullptr;
        std::string name;
        if (!m_pModel->FindSection(SubObjectSectionName(index, subIndex), &subSection) ||
            !m_pModel->GetKeyValue(subSection, "ParameterName", &name))
            continue;
        if (IsDefinedTwice(SubObjectSectionName(index, subIndex), index, static_cast<BYTE>(subIndex), subSection))
            return FALSE;
        if (!ReadEntry(subSection, index, static_cast<BYTE>(subIndex), m_entry, pRunning))
        {
            ReportObjectError(OBJECT_ERROR_READING_FILE, &m_entry, k_FailedReading);
            return FALSE;
        }
        record.AddChild(&m_entry);
        ++found;
    }
    if (found < subNumber)
    {
        ReportObjectError(OBJECT_ERROR_READING_FILE, &record, k_FailedReading);
        return FALSE;
    }
    if (!IsRunning(pRunning))
        return TRUE;
    if (!dictionary.AddEntry(&record))
    {
        ReportObjectError(OBJECT_ERROR_READING_FILE, &record, k_InternalError);
        return FALSE;
    }
    return TRUE;
}

BOOL CDcfParameterFile::ReadCompactObject(CSection* section, WORD index, BYTE count, CObjectDictionary& dictionary,
                                          const ParameterRunFlag* pRunning)
{
    CStructuredObjectEntry& array = m_structuredEntry;
    array.Reset();
    array.SetIndex(index);
    SObjectKeys keys;
    // Each key only while the run flag is set; a stop here adds nothing and is no failure.
    const auto text = [&](const char* key, std::string* value) {
        if (!m_pModel->GetKeyValue(section, key, value))
            value->clear();
    };
    if (!IsRunning(pRunning))
        return TRUE;
    if (!m_pModel->GetKeyValue(section, "ParameterName", &keys.parameterName))
    {
        ReportObjectError(OBJECT_ERROR_READING_FILE, &array, k_FailedReading);
        return FALSE;
    }
    array.SetParameterName(keys.parameterName);
    const std::function<void()> steps[] = {
        [&] {
            if (!m_pModel->GetKeyUInt8(section, "ObjectType", &keys.objectType))
                keys.objectType = 7;
            array.SetObjectType(keys.objectType);
        },
        [&] {
            if (!m_pModel->GetKeyUInt16(section, "DataType", &keys.dataType))
                keys.dataType = 0;
        },
        [&] { text("LowLimit", &keys.lowLimit); },
        [&] { text("HighLimit", &keys.highLimit); },
        [&] { text("AccessType", &keys.accessType); },
        [&] { text("DefaultValue", &keys.defaultValue); },
        [&] {
            if (!m_pModel->GetKeyUInt8(section, "PDOMapping", &keys.pdoMapping))
                keys.pdoMapping = 0;
        },
        [&] { text("ObjFlags", &keys.objFlags); },
    };
    for (const auto& step : steps)
    {
        if (!IsRunning(pRunning))
            return TRUE;
        step();
    }

    // Sub-index 0 and then 1 to count - 1, made in one scratch entry, each added as a copy.
    CObjectEntry& entry = m_entry;
    entry.Reset();
    entry.SetIndex(index);
    entry.SetObjectType(7);
    entry.SetParameterName("Internal Number of Entries");
    entry.SetDataTypeFromName("UInt8");
    entry.SetAccessTypeFromText("ro");
    entry.SetDefaultValue(FormatString("%i", static_cast<int>(count) - 1));
    for (unsigned subIndex = 0; subIndex < count || subIndex == 0; ++subIndex)
    {
        if (subIndex > 0)
        {
            entry.SetDataType(keys.dataType);
            entry.SetAccessTypeFromText(keys.accessType); // a text outside the list gives ro
            entry.SetDefaultValue(keys.defaultValue);
            entry.SetPdoMapping(keys.pdoMapping);
            entry.SetObjFlagsText(keys.objFlags);
            entry.SetLowLimit(keys.lowLimit);
            entry.SetHighLimit(keys.highLimit);
            entry.SetSubIndex(static_cast<BYTE>(subIndex));
            entry.SetParameterName(FormatString("%s %u", keys.parameterName.c_str(), subIndex));
        }
        if (!IsRunning(pRunning) || !array.AddChild(&entry))
        {
            ReportObjectError(OBJECT_ERROR_READING_FILE, &array, k_InternalError);
            return FALSE;
        }
    }
    if (IsRunning(pRunning) && !dictionary.AddEntry(&array))
    {
        ReportObjectError(OBJECT_ERROR_READING_FILE, &array, k_InternalError);
        return FALSE;
    }
    return TRUE;
}

BOOL CDcfParameterFile::ReadPlainObject(CSection* section, WORD index, CObjectDictionary& dictionary,
                                        const ParameterRunFlag* pRunning)
{
    if (!IsRunning(pRunning))
        return TRUE;
    if (!ReadEntry(section, index, 0, m_entry, pRunning))
    {
        ReportObjectError(OBJECT_ERROR_READING_FILE, &m_entry, k_FailedReading);
        return FALSE;
    }
    // An entry that a stop cut short is not added.
    if (!IsRunning(pRunning))
        return TRUE;
    if (!dictionary.AddEntry(&m_entry))
    {
        ReportObjectError(OBJECT_ERROR_READING_FILE, &m_entry, k_InternalError);
        return FALSE;
    }
    return TRUE;
}

BOOL CDcfParameterFile::ReadEntry(CSection* section, WORD index, BYTE subIndex, CObjectEntry& entry,
                                  const ParameterRunFlag* pRunning)
{
    entry.Reset();
    if (!section || !IsRunning(pRunning))
        return TRUE;
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);

    std::string text;
    std::string defaultValue;
    std::string dataTypeText;
    bool hasDefaultValue = false;
    bool hasDataType = false;
    const auto number8 = [&](const char* key, BYTE missing) {
        BYTE value = missing;
        return m_pModel->GetKeyUInt8(section, key, &value) ? value : missing;
    };
    // Each step reads one key and stores it; false fails the entry.
    const std::function<bool()> steps[] = {
        [&] { return m_pModel->GetKeyValue(section, "ParameterName", &text) && entry.SetParameterName(text); },
        [&] { return entry.SetObjectType(number8("ObjectType", 7)) != FALSE; },
        [&] {
            hasDataType = m_pModel->GetKeyValue(section, "DataType", &dataTypeText) != FALSE;
            WORD dataType = 0;
            if (!m_pModel->GetKeyUInt16(section, "DataType", &dataType))
                dataType = 0;
            return entry.SetDataType(dataType) != FALSE;
        },
        [&] { return entry.SetLowLimit(m_pModel->GetKeyValue(section, "LowLimit", &text) ? text : "") != FALSE; },
        [&] { return entry.SetHighLimit(m_pModel->GetKeyValue(section, "HighLimit", &text) ? text : "") != FALSE; },
        [&] {
            return entry.SetAccessTypeFromText(m_pModel->GetKeyValue(section, "AccessType", &text) ? text : "ro") !=
                   FALSE;
        },
        [&] {
            hasDefaultValue = m_pModel->GetKeyValue(section, "DefaultValue", &defaultValue) != FALSE;
            return entry.SetDefaultValue(hasDefaultValue ? defaultValue : "") != FALSE;
        },
        [&] { return entry.SetPdoMapping(number8("PDOMapping", 0)) != FALSE; },
        [&] {
            DWORD flags = 0;
            if (!m_pModel->GetKeyUInt32(section, "ObjFlags", &flags))
                flags = 0;
            return entry.SetObjFlags(static_cast<INT32>(flags)) != FALSE;
        },
        [&] {
            if (!m_pModel->GetKeyValue(section, "ParameterValue", &text) || text.empty())
                return true;
            return entry.SetValueFromText(text, FALSE) != FALSE;
        },
    };
    for (const auto& step : steps)
    {
        if (!IsRunning(pRunning))
            return TRUE;
        if (!step())
            return FALSE;
    }
    // The value is written back later in the form that the file shows for its default value.
    if ((!hasDefaultValue || !entry.SetDisplayFormatFromText(defaultValue)) && hasDataType)
        entry.SetDisplayFormatFromText(dataTypeText);
    return TRUE;
}

// ---- writing the values -----------------------------------------------------------------------

BOOL CDcfParameterFile::WriteObjectDictionary(IParameterFileJob* process, const CObjectDictionary& dictionary,
                                              const ParameterRunFlag* pRunning)
{
    SetStatusText(process, "Writing ObjectDictionary to File");
    if (!m_pModel || (IsRunning(pRunning) && !ExpandCompactObjects(pRunning)))
    {
        ReportObjectError(OBJECT_ERROR_WRITING_FILE, "Failed Extracting Compact Objects!");
        return FALSE;
    }
    // The names held, so that the sub-object section that a plain object does not have is known
    // missing without a search through the whole model.
    CStringArray names;
    m_pModel->GetSectionNames(std::string(), &names);
    std::unordered_set<std::string> sections;
    for (const std::string& name : names)
        sections.insert(LowerCase(name));
    const std::unique_ptr<CObjectEntryIterator> entries = dictionary.CreateEntryIterator();
    bool failed = false;
    for (entries->MoveFirst(); !entries->IsEnd(); entries->MoveNext())
    {
        if (failed || !IsRunning(pRunning))
            return FALSE;
        const CObjectEntry* entry = entries->GetCurrent();
        if (entry && !WriteEntryValue(*entry, sections))
        {
            ReportObjectError(OBJECT_ERROR_WRITING_FILE, entry, k_InternalError);
            failed = true;
        }
    }
    return failed ? FALSE : TRUE;
}

BOOL CDcfParameterFile::WriteEntryValue(const CObjectEntry& entry, const std::unordered_set<std::string>& sections)
{
    const auto find = [&](const std::string& name, CSection** section) {
        return sections.count(LowerCase(name)) != 0 && m_pModel->FindSection(name, section);
    };
    CSection* section = nullptr;
    if (!find(SubObjectSectionName(entry.GetIndex(), entry.GetSubIndex()), &section) &&
        (entry.GetSubIndex() != 0 || !find(ObjectSectionName(entry.GetIndex()), &section)))
        return FALSE;
    std::string value;
    if (!entry.GetValueText(&value))
        return TRUE;
    // The section keeps the value it had; the report names the one not written.
    if (!ValueReadsBack(entry, value))
    {
        ReportObjectError(OBJECT_ERROR_WRITING_FILE, &entry, k_ValueNotExported);
        return TRUE;
    }
    return m_pModel->SetKeyValue(section, "ParameterValue", value, TRUE);
}

BOOL CDcfParameterFile::ExpandCompactObjects(const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    CStringArray names;
    m_pModel->GetSectionNames(std::string(), &names);
    const std::unordered_map<std::string, unsigned> counts = SectionCounts(*m_pModel);
    for (const std::string& name : names)
    {
        if (!IsRunning(pRunning))
            break;
        CSection* section = nullptr;
        BYTE count = 0;
        // Only an object's section is read as a compact array; another one holding the key (an
        // object list, a sub-object) stays as it is.
        if (!IsObjectSectionName(name) || !m_pModel->FindSection(name, &section) ||
            !m_pModel->GetKeyUInt8(section, "CompactSubObj", &count))
            continue;
        // A compact section given twice, or beside sub-object sections of its own, would leave
        // two sections of one sub-object.
        bool taken = counts.at(LowerCase(name)) > 1;
        for (unsigned subIndex = 0; subIndex < count || subIndex == 0; ++subIndex)
            taken = taken || counts.count(LowerCase(FormatString("%ssub%X", name.c_str(), subIndex))) != 0;
        if (taken || !ExpandCompactObject(name, count, pRunning))
            return FALSE;
    }
    return TRUE;
}

BOOL CDcfParameterFile::ExpandCompactObject(const std::string& name, BYTE count, const ParameterRunFlag* pRunning)
{
    CSection* section = nullptr;
    std::string previous;
    // The search for the section before runs backwards from this one; from the file's first
    // element it wraps around to the last section.
    if (!m_pModel->FindSection(name, &section) || !m_pModel->GetPreviousSectionName(&previous))
        return FALSE;
    if (!IsRunning(pRunning))
        return FALSE;
    SObjectKeys keys;
    const auto text = [&](const char* key, std::string* value) {
        if (!m_pModel->GetKeyValue(section, key, value))
            value->clear();
    };
    if (!m_pModel->GetKeyValue(section, "ParameterName", &keys.parameterName) ||
        !m_pModel->GetKeyUInt8(section, "ObjectType", &keys.objectType))
        return FALSE;
    if (!m_pModel->GetKeyUInt16(section, "DataType", &keys.dataType))
        keys.dataType = 0;
    text("LowLimit", &keys.lowLimit);
    text("HighLimit", &keys.highLimit);
    text("AccessType", &keys.accessType);
    // Read as a compact object, a text outside the list is ro; the sub-object sections say so,
    // as a sub-object with such a text would not read.
    if (!keys.accessType.empty() && !CObjectEntry().SetAccessTypeFromText(keys.accessType))
        keys.accessType = "ro";
    text("DefaultValue", &keys.defaultValue);
    if (!m_pModel->GetKeyUInt8(section, "PDOMapping", &keys.pdoMapping))
        keys.pdoMapping = 0;
    text("ObjFlags", &keys.objFlags);
    if (!IsRunning(pRunning) || !m_pModel->DeleteSection(name))
        return FALSE;

    CIniFileParser& model = *m_pModel;
    CSection* head = model.InsertSection(name, previous);
    if (!head || !model.SetKeyUInt8(head, "SubNumber", count, FALSE, TRUE) ||
        !model.SetKeyValue(head, "ParameterName", keys.parameterName, TRUE) ||
        !model.SetKeyUInt8(head, "ObjectType", keys.objectType, FALSE, TRUE))
        return FALSE;
    head->AddEmptyLine();

    std::string previousSub = name + "sub0";
    CSection* sub = model.InsertSection(previousSub, name);
    if (!sub || !model.SetKeyValue(sub, "ParameterName", "Internal Object Number of Entries", TRUE) ||
        !model.SetKeyUInt8(sub, "ObjectType", 7, FALSE, TRUE) ||
        !model.SetKeyUInt16(sub, "DataType", CObjectEntry::DT_UNSIGNED8, TRUE, TRUE) ||
        !model.SetKeyValue(sub, "AccessType", "ro", TRUE) ||
        !model.SetKeyUInt8(sub, "DefaultValue", static_cast<BYTE>(count - 1), FALSE, TRUE) ||
        !model.SetKeyUInt8(sub, "PDOMapping", 0, FALSE, TRUE))
        return FALSE;
    sub->AddEmptyLine();

    for (unsigned subIndex = 1; subIndex < count; ++subIndex)
    {
        const std::string subName = FormatString("%ssub%X", name.c_str(), subIndex);
        sub = model.InsertSection(subName, previousSub);
        if (!sub ||
            !model.SetKeyValue(sub, "ParameterName", FormatString("%s %u", keys.parameterName.c_str(), subIndex),
                               TRUE) ||
            !model.SetKeyUInt8(sub, "ObjectType", 7, FALSE, TRUE) ||
            (keys.dataType != 0 && !model.SetKeyUInt16(sub, "DataType", keys.dataType, TRUE, TRUE)))
            return FALSE;
        for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"LowLimit", &keys.lowLimit},
                                         {"HighLimit", &keys.highLimit},
                                         {"AccessType", &keys.accessType},
                                         {"DefaultValue", &keys.defaultValue}})
            if (!value->empty() && !model.SetKeyValue(sub, key, *value, TRUE))
                return FALSE;
        if (!model.SetKeyUInt8(sub, "PDOMapping", keys.pdoMapping, FALSE, TRUE) ||
            (!keys.objFlags.empty() && !model.SetKeyValue(sub, "ObjFlags", keys.objFlags, TRUE)))
            return FALSE;
        sub->AddEmptyLine();
        previousSub = subName;
    }
    return TRUE;
}

// ---- building a file --------------------------------------------------------------------------

BOOL CDcfParameterFile::BuildFile(IParameterFileJob*, CFileInfo& fileInfo, const CComments& comments,
                                  const CToolInfos& toolInfos, const CDeviceInfo& deviceInfo,
                                  const CDummyUsage& dummyUsage, const CDeviceCommissioning& commissioning,
                                  const CObjectDictionary& dictionary, const ParameterRunFlag* pRunning)
{
    m_pModel.reset();
    m_pModel = std::make_unique<CIniFileParser>();
    m_pModel->SetShowErrors(FALSE);
    return BuildBanner() && BuildFileInfo(fileInfo) && BuildToolInfos(toolInfos) && BuildComments(comments) &&
                   BuildDeviceInfo(deviceInfo, pRunning) && BuildDeviceCommissioning(commissioning) &&
                   BuildDummyUsage(dummyUsage, pRunning) && BuildObjectDictionary(dictionary, pRunning)
               ? TRUE
               : FALSE;
}

BOOL CDcfParameterFile::BuildBanner()
{
    const std::string stars(65, '*');
    m_pModel->AddComment(stars);
    m_pModel->AddComment(" CANopen Device Configuration File");
    m_pModel->AddComment(" Written by ZunaPCmd from a device's object dictionary.");
    m_pModel->AddComment(" Keys and sections as CiA 306 lays them out.");
    m_pModel->AddComment(stars);
    m_pModel->AddEmptyLine();
    return TRUE;
}

BOOL CDcfParameterFile::BuildFileInfo(CFileInfo& fileInfo)
{
    if (fileInfo.GetDescription().empty())
        fileInfo.SetDescription(k_DefaultDescription);
    CSection* section = m_pModel->AddSection(k_FileInfo);
    RefusedTexts refused;
    if (WriteKeys(*m_pModel, section, k_FileInfoKeys, fileInfo, k_BuiltFileInfoOrder, TRUE, nullptr, &refused) !=
            EWritten::all ||
        !ReportRefused(refused))
        return FALSE;
    m_pModel->AddEmptyLine();
    return TRUE;
}

BOOL CDcfParameterFile::BuildToolInfos(const CToolInfos& toolInfos)
{
    CSection* section = m_pModel->AddSection(k_ToolInfos);
    RefusedTexts refused;
    if (WriteKeys(*m_pModel, section, k_ToolInfosKeys, toolInfos, nullptr, TRUE, nullptr, &refused) !=
            EWritten::all ||
        !ReportRefused(refused))
        return FALSE;
    m_pModel->AddEmptyLine();
    return TRUE;
}

BOOL CDcfParameterFile::BuildComments(const CComments& comments)
{
    // Always four lines: the records that reach a built file carry the four version lines that
    // an XDC file makes.
    CSection* section = m_pModel->AddSection(k_Comments);
    if (!m_pModel->SetKeyValue(section, "Lines", "4", TRUE))
        return FALSE;
    RefusedTexts refused;
    for (size_t line = 0; line < 4; ++line)
    {
        const std::string key = FormatString("Line%zu", line + 1);
        const std::string text = comments.GetLine(line);
        if (!CIniFileParser::ReadsBackUnchanged(text))
            refused.emplace_back(key, text);
        else if (!m_pModel->SetKeyValue(section, key, text, TRUE))
            return FALSE;
    }
    if (!ReportRefused(refused))
        return FALSE;
    m_pModel->AddEmptyLine();
    return TRUE;
}

BOOL CDcfParameterFile::BuildDeviceInfo(const CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    CSection* section = m_pModel->AddSection(k_DeviceInfo);
    RefusedTexts refused;
    if (WriteKeys(*m_pModel, section, k_DeviceInfoKeys, deviceInfo, nullptr, FALSE, pRunning, &refused) ==
            EWritten::failed ||
        !ReportRefused(refused))
        return FALSE;
    m_pModel->AddEmptyLine();
    return TRUE;
}

BOOL CDcfParameterFile::BuildDeviceCommissioning(const CDeviceCommissioning& commissioning)
{
    CSection* section = m_pModel->AddSection(k_DeviceCommissioning);
    RefusedTexts refused;
    if (WriteKeys(*m_pModel, section, k_CommissioningKeys, commissioning, nullptr, TRUE, nullptr, &refused) !=
            EWritten::all ||
        !ReportRefused(refused))
        return FALSE;
    m_pModel->AddEmptyLine();
    return TRUE;
}

BOOL CDcfParameterFile::BuildDummyUsage(const CDummyUsage& dummyUsage, const ParameterRunFlag* pRunning)
{
    CSection* section = m_pModel->AddSection(k_DummyUsage);
    RefusedTexts refused; // numbers only: nothing is refused
    if (WriteKeys(*m_pModel, section, k_DummyUsageKeys, dummyUsage, nullptr, TRUE, pRunning, &refused) ==
        EWritten::failed)
        return FALSE;
    m_pModel->AddEmptyLine();
    return TRUE;
}

BOOL CDcfParameterFile::BuildObjectDictionary(const CObjectDictionary& dictionary, const ParameterRunFlag* pRunning)
{
    // One section per index: a second object of an index would make a file that is refused.
    {
        std::unordered_set<WORD> indexes;
        const std::unique_ptr<CObjectEntryListCursor> cursor = dictionary.CreateListCursor();
        for (cursor->MoveFirst(); !cursor->IsEnd(); cursor->MoveNext())
        {
            const CObjectEntryBase* object = cursor->GetCurrent();
            if (!object || indexes.insert(object->GetIndex()).second)
                continue;
            if (object->IsKindOf(RUNTIME_CLASS(CStructuredObjectEntry)))
                ReportObjectError(OBJECT_ERROR_WRITING_FILE, static_cast<const CStructuredObjectEntry*>(object),
                                  k_DuplicateObject);
            else
                ReportObjectError(OBJECT_ERROR_WRITING_FILE, static_cast<const CObjectEntry*>(object),
                                  k_DuplicateObject);
            return FALSE;
        }
    }
    const std::string stars(66, '*');
    m_pModel->AddComment(stars);
    m_pModel->AddComment(" Object Dictionary");
    m_pModel->AddComment(stars);
    m_pModel->AddEmptyLine();
    for (int list = MANDATORY_OBJECTS; list <= MANUFACTURER_OBJECTS; ++list)
        if (!BuildObjectList(k_ObjectLists[list], list, dictionary, pRunning))
            return FALSE;

    const std::unique_ptr<CObjectEntryListCursor> cursor = dictionary.CreateListCursor();
    for (cursor->MoveFirst(); !cursor->IsEnd() && IsRunning(pRunning); cursor->MoveNext())
    {
        const CObjectEntryBase* object = cursor->GetCurrent();
        if (!object)
            continue;
        const std::string name = ObjectSectionName(object->GetIndex());
        if (!object->IsKindOf(RUNTIME_CLASS(CStructuredObjectEntry)))
        {
            if (!BuildEntrySection(name, static_cast<const CObjectEntry&>(*object)))
                return FALSE;
            continue;
        }
        const auto& structured = static_cast<const CStructuredObjectEntry&>(*object);
        std::string parameterName;
        structured.GetParameterName(&parameterName);
        // A name is required: one that would read back changed fails the file.
        if (!CIniFileParser::ReadsBackUnchanged(parameterName))
        {
            ReportObjectError(OBJECT_ERROR_WRITING_FILE, &structured, k_NameNotExported);
            return FALSE;
        }
        CSection* section = m_pModel->AddSection(name);
        if (!m_pModel->SetKeyUInt32(section, "SubNumber", structured.GetEntryCount(), FALSE, TRUE) ||
            !m_pModel->SetKeyValue(section, "ParameterName", parameterName, TRUE) ||
            !m_pModel->SetKeyValue(section, "ObjectType",
                                   FormatString("0x%.2X", static_cast<unsigned>(structured.GetObjectType())), TRUE))
            return FALSE;
        m_pModel->AddEmptyLine();
        const std::unique_ptr<CObjectEntryIterator> children = structured.CreateChildIterator();
        for (children->MoveFirst(); !children->IsEnd() && IsRunning(pRunning); children->MoveNext())
        {
            const CObjectEntry* child = children->GetCurrent();
            if (child && !BuildEntrySection(SubObjectSectionName(child->GetIndex(), child->GetSubIndex()), *child))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL CDcfParameterFile::BuildObjectList(const char* listName, int list, const CObjectDictionary& dictionary,
                                        const ParameterRunFlag* pRunning)
{
    CSection* section = m_pModel->AddSection(listName);
    if (!m_pModel->SetKeyUInt32(section, "SupportedObjects", 0, FALSE, TRUE))
        return FALSE;
    DWORD written = 0;
    const std::unique_ptr<CObjectEntryListCursor> cursor = dictionary.CreateListCursor();
    for (cursor->MoveFirst(); !cursor->IsEnd() && IsRunning(pRunning); cursor->MoveNext())
    {
        const CObjectEntryBase* object = cursor->GetCurrent();
        if (!object || ObjectListOf(object->GetIndex()) != list)
            continue;
        if (!m_pModel->SetKeyValue(section, FormatString("%u", static_cast<unsigned>(written + 1)),
                                   FormatString("0x%.4X", static_cast<unsigned>(object->GetIndex())), TRUE))
            return FALSE;
        ++written;
    }
    // In place: the count stays the list's first line.
    if (!m_pModel->SetKeyUInt32(section, "SupportedObjects", written, FALSE, TRUE))
        return FALSE;
    m_pModel->AddEmptyLine();
    return TRUE;
}

BOOL CDcfParameterFile::BuildEntrySection(const std::string& name, const CObjectEntry& entry)
{
    std::string parameterName;
    entry.GetParameterName(&parameterName);
    if (!CIniFileParser::ReadsBackUnchanged(parameterName))
    {
        ReportObjectError(OBJECT_ERROR_WRITING_FILE, &entry, k_NameNotExported);
        return FALSE;
    }
    CSection* section = m_pModel->AddSection(name);
    if (!m_pModel->SetKeyValue(section, "ParameterName", parameterName, TRUE) ||
        !m_pModel->SetKeyValue(section, "ObjectType",
                               FormatString("0x%.2X", static_cast<unsigned>(entry.GetObjectType())), TRUE))
        return FALSE;
    // From DataType on a key with an empty text is left out; the keys after it still go out.
    std::string text;
    const struct
    {
        const char* key;
        std::string text;
        bool isValue = false;
    } keys[] = {
        {"DataType", entry.GetDataTypeText(&text) ? text : std::string()},
        {"AccessType", entry.GetAccessTypeDcfText(&text) ? text : std::string()},
        {"DefaultValue", entry.GetDefaultValue(&text) ? text : std::string()},
        {"LowLimit", entry.GetLowLimit(&text) ? text : std::string()},
        {"HighLimit", entry.GetHighLimit(&text) ? text : std::string()},
        {"PDOMapping", entry.GetPdoMappingText(&text) ? text : std::string()},
        {"ObjFlags", entry.GetObjFlagsText(&text) ? text : std::string()},
        {"ParameterValue", entry.GetValueText(&text) ? text : std::string(), true},
    };
    // A text that would read back changed is left out and reported; the keys after it still go out.
    for (const auto& key : keys)
    {
        if (key.text.empty())
            continue;
        if (key.isValue ? !ValueReadsBack(entry, key.text) : !CIniFileParser::ReadsBackUnchanged(key.text))
        {
            ReportObjectError(OBJECT_ERROR_WRITING_FILE, &entry,
                              key.isValue ? std::string(k_ValueNotExported)
                                          : FormatString("%s not exported: the file would not read it back unchanged!",
                                                         key.key));
            continue;
        }
        if (!m_pModel->SetKeyValue(section, key.key, key.text, TRUE))
            return FALSE;
    }
    m_pModel->AddEmptyLine();
    return TRUE;
}
