/*
 * Reads and writes the sections of a CANopen device configuration held as an XML document with
 * several profiles. A call walks the profiles from the root, classifies each by its header, and
 * runs a section reader or writer on those its choice accepts; most attributes pass through tables
 * that pair a name and form with a setter and getter of the record. The parser's current element
 * is state shared by all these steps, so a step has to climb back as many levels as it went down.
 * Without a document the section calls give FALSE.
 */
#include "parameters/XdcParameterFile.h"

#include <cstdlib>
#include <cstring>
#include <span>

#include "core/TextMatch.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/ParameterFileValue.h"
#include "parameters/XmlDocumentBuilder.h"
#include "parameters/XmlDocumentHelper.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CXdcParameterFile, CXmlTemplateParameterFile)

namespace
{
constexpr char k_Profile[] = "ISO15745Profile";
constexpr char k_ProfileBody[] = "ProfileBody";
constexpr char k_ApplicationLayers[] = "ApplicationLayers";
constexpr char k_NetworkManagement[] = "NetworkManagement";
constexpr char k_DeviceIdentity[] = "DeviceIdentity";

// The first name serves twice more: the constructor hands it to the base class, and ReadObjects
// and WriteObjects look for the element of that name before the base class's list functions run.
const CXmlTemplateParameterFile::SObjectListFormat k_XdcObjectList = {"CANopenObjectList", "CANopenObject",
                                                                      "CANopenSubObject", true};

// The forms in which the attributes of this format are written and read.
enum class EXdcForm
{
    text,
    number8,  // decimal, the low 8 bits
    number16, // decimal, the low 16 bits
    number32, // decimal
    flag,     // "true" / "false"; only exactly "true" reads as 1
    manager,  // "TRUE" / "FALSE"; "TRUE" in any letter case reads as 1
    date,     // "YYYY-MM-DD"
    timeOfDay // "HH:MM:SS"
};

// The value of the current element's attribute in its form; false when it is absent or, for a
// date or time, out of range. present tells the two apart.
bool ReadAttribute(CXmlDocumentHelper& reader, const char* name, EXdcForm form, SValue& value, bool* present)
{
    std::string text;
    *present = reader.GetAttribute(name, text);
    if (!*present)
        return false;
    INT32 number = 0;
    switch (form)
    {
    case EXdcForm::text:
        value.text = text;
        return true;
    case EXdcForm::number8:
    case EXdcForm::number16:
    case EXdcForm::number32:
        // Parsed as a signed number and then cut to the width of the form. As number8, "300" gives
        // 300 & 0xFF = 44 and "-1" gives 255; as number16, "65537" gives 1.
        reader.GetAttributeInt32(name, number);
        value.number = static_cast<DWORD>(number);
        if (form == EXdcForm::number8)
            value.number &= 0xFF;
        else if (form == EXdcForm::number16)
            value.number &= 0xFFFF;
        return true;
    case EXdcForm::flag:
        value.number = text == "true" ? 1 : 0;
        return true;
    case EXdcForm::manager:
    {
        BOOL flag = FALSE;
        CXmlDocumentHelper::ParseBool(text, flag);
        value.number = flag ? 1 : 0;
        return true;
    }
    case EXdcForm::date:
        // FALSE here comes with present already true. ReadAttributes takes that pair as a bad
        // value and fails, even where the row is optional.
        return reader.GetAttributeDate(name, value.time);
    case EXdcForm::timeOfDay:
        return reader.GetAttributeTime(name, value.time);
    }
    return false;
}

// The counterpart of ReadAttribute, on the current element. The narrow forms keep the low bits:
// 300 as number8 is written as 44. The two truth forms differ for numbers above 1: a 2 is written
// as "false" by flag, which tests for exactly 1, but as true by manager, which takes whatever is
// not 0.
bool WriteAttribute(CXmlDocumentBuilder& builder, const char* name, EXdcForm form, const SValue& value)
{
    switch (form)
    {
    case EXdcForm::text:
        return builder.SetAttribute(name, value.text.c_str());
    case EXdcForm::number8:
        return builder.SetAttributeByte(name, static_cast<BYTE>(value.number));
    case EXdcForm::number16:
        return builder.SetAttributeWord(name, static_cast<WORD>(value.number));
    case EXdcForm::number32:
        return builder.SetAttributeDword(name, value.number);
    case EXdcForm::flag:
        return builder.SetAttribute(name, value.number == 1 ? "true" : "false");
    case EXdcForm::manager:
        return builder.SetAttributeBool(name, value.number != 0 ? TRUE : FALSE);
    case EXdcForm::date:
        return builder.SetAttributeDate(name, value.time);
    case EXdcForm::timeOfDay:
        return builder.SetAttributeTime(name, value.time);
    }
    return false;
}

// One attribute of a record: how it is written and read, and what a missing one means.
template <class Record>
struct SAttribute
{
    const char* name;
    EXdcForm form;
    // Reading fails when it is missing; writing fails when it cannot be set. An optional one
    // that is missing takes the default value.
    bool required;
    // Plain function pointers, so the lambdas in the tables cannot capture anything; the record
    // always comes in as the argument. store gets the value in the member that the form fills
    // (text, number or time), and load has to fill the same one for WriteAttribute.
    void (*store)(Record& record, const SValue& value);
    SValue (*load)(const Record& record);
};

// 01:00:00 on 1970-01-01, local time: what a missing time of day or date reads as.
SValue MissingTime()
{
    LocalTimeFields fields;
    fields.hour = 1;
    TIME64 time = 0;
    MakeLocalTime(fields, &time);
    return SValue::Time(time);
}

// The record holds one creation time and one modification time. The date row and the time-of-day
// row both load that same value, and the form picks which part is written. On reading, the two
// parts arrive through separate setters, date first.
const SAttribute<CFileInfo> k_FileAttributes[] = {
    {"fileName", EXdcForm::text, true, [](CFileInfo& r, const SValue& v) { r.SetFileName(v.text); },
     [](const CFileInfo& r) { return SValue::Text(r.GetFileName()); }},
    {"fileCreator", EXdcForm::text, true, [](CFileInfo& r, const SValue& v) { r.SetCreatedBy(v.text); },
     [](const CFileInfo& r) { return SValue::Text(r.GetCreatedBy()); }},
    {"fileCreationDate", EXdcForm::date, true, [](CFileInfo& r, const SValue& v) { r.SetCreationDate(&v.time); },
     [](const CFileInfo& r) { return SValue::Time(r.GetCreationTime()); }},
    {"fileCreationTime", EXdcForm::timeOfDay, false, [](CFileInfo& r, const SValue& v) { r.SetCreationTime(&v.time); },
     [](const CFileInfo& r) { return SValue::Time(r.GetCreationTime()); }},
    {"fileModifiedBy", EXdcForm::text, false, [](CFileInfo& r, const SValue& v) { r.SetModifiedBy(v.text); },
     [](const CFileInfo& r) { return SValue::Text(r.GetModifiedBy()); }},
    {"fileModificationDate", EXdcForm::date, false,
     [](CFileInfo& r, const SValue& v) { r.SetModificationDate(&v.time); },
     [](const CFileInfo& r) { return SValue::Time(r.GetModificationTime()); }},
    {"fileModificationTime", EXdcForm::timeOfDay, false,
     [](CFileInfo& r, const SValue& v) { r.SetModificationTime(&v.time); },
     [](const CFileInfo& r) { return SValue::Time(r.GetModificationTime()); }},
    {"fileVersion", EXdcForm::number8, true,
     [](CFileInfo& r, const SValue& v) { r.SetFileVersion(static_cast<BYTE>(v.number)); },
     [](const CFileInfo& r) { return SValue::Number(r.GetFileVersion()); }},
};

// With every row required, an element that lacks one of these attributes fails the reading; the
// values of the rows before it are in the record by then.
const SAttribute<CDeviceCommissioning> k_CommissioningAttributes[] = {
    {"nodeID", EXdcForm::number8, true,
     [](CDeviceCommissioning& r, const SValue& v) { r.SetNodeId(static_cast<BYTE>(v.number)); },
     [](const CDeviceCommissioning& r) { return SValue::Number(r.GetNodeId()); }},
    {"nodeName", EXdcForm::text, true, [](CDeviceCommissioning& r, const SValue& v) { r.SetNodeName(v.text); },
     [](const CDeviceCommissioning& r) { return SValue::Text(r.GetNodeName()); }},
    {"actualBaudRate", EXdcForm::number32, true,
     [](CDeviceCommissioning& r, const SValue& v) { r.SetBaudrate(v.number); },
     [](const CDeviceCommissioning& r) { return SValue::Number(r.GetBaudrate()); }},
    {"networkNumber", EXdcForm::number32, true,
     [](CDeviceCommissioning& r, const SValue& v) { r.SetNetNumber(v.number); },
     [](const CDeviceCommissioning& r) { return SValue::Number(r.GetNetNumber()); }},
    {"networkName", EXdcForm::text, true, [](CDeviceCommissioning& r, const SValue& v) { r.SetNetworkName(v.text); },
     [](const CDeviceCommissioning& r) { return SValue::Text(r.GetNetworkName()); }},
    {"CANopenManager", EXdcForm::manager, true,
     [](CDeviceCommissioning& r, const SValue& v) { r.SetCANopenManager(static_cast<BYTE>(v.number)); },
     [](const CDeviceCommissioning& r) { return SValue::Number(r.GetCANopenManager()); }},
};

// The form has already cut a read number to 8 or 16 bits when store runs, so the casts to BYTE and
// WORD lose nothing. A row given a wider form would need its cast checked too.
const SAttribute<CDeviceInfo> k_GeneralFeatures[] = {
    {"groupMessaging", EXdcForm::flag, true, [](CDeviceInfo& r, const SValue& v) { r.SetGroupMessaging(v.number); },
     [](const CDeviceInfo& r) { return SValue::Number(r.GetGroupMessaging()); }},
    {"dynamicChannels", EXdcForm::number8, true,
     [](CDeviceInfo& r, const SValue& v) { r.SetDynamicChannelsSupported(v.number); },
     [](const CDeviceInfo& r) { return SValue::Number(r.GetDynamicChannelsSupported()); }},
    {"granularity", EXdcForm::number8, true,
     [](CDeviceInfo& r, const SValue& v) { r.SetGranularity(static_cast<BYTE>(v.number)); },
     [](const CDeviceInfo& r) { return SValue::Number(r.GetGranularity()); }},
    {"bootUpSlave", EXdcForm::flag, true, [](CDeviceInfo& r, const SValue& v) { r.SetSimpleBootUpSlave(v.number); },
     [](const CDeviceInfo& r) { return SValue::Number(r.GetSimpleBootUpSlave()); }},
    {"nrOfTxPDO", EXdcForm::number16, true,
     [](CDeviceInfo& r, const SValue& v) { r.SetNrOfTXPDO(static_cast<WORD>(v.number)); },
     [](const CDeviceInfo& r) { return SValue::Number(r.GetNrOfTXPDO()); }},
    {"nrOfRxPDO", EXdcForm::number16, true,
     [](CDeviceInfo& r, const SValue& v) { r.SetNrOfRXPDO(static_cast<WORD>(v.number)); },
     [](const CDeviceInfo& r) { return SValue::Number(r.GetNrOfRXPDO()); }},
    {"layerSettingServiceSlave", EXdcForm::flag, true,
     [](CDeviceInfo& r, const SValue& v) { r.SetLssSupported(v.number); },
     [](const CDeviceInfo& r) { return SValue::Number(r.GetLssSupported()); }},
};

// A table of its own, though it fills the same record, because the attribute sits on another
// element.
const SAttribute<CDeviceInfo> k_MasterFeatures[] = {
    {"bootUpMaster", EXdcForm::flag, true, [](CDeviceInfo& r, const SValue& v) { r.SetSimpleBootUpMaster(v.number); },
     [](const CDeviceInfo& r) { return SValue::Number(r.GetSimpleBootUpMaster()); }},
};

// The feature elements of NetworkManagement with their attributes, in the order they are read
// and written.
struct SFeatureElement
{
    const char* name;
    // A view of one of the tables above, which differ in length. They are constants of this file
    // and so outlive the view.
    std::span<const SAttribute<CDeviceInfo>> attributes;
};
const SFeatureElement k_FeatureElements[] = {
    {"CANopenGeneralFeatures", k_GeneralFeatures},
    {"CANopenMasterFeatures", k_MasterFeatures},
};

// Reads the rows in order into the record from the current element. A missing required one (or
// a date or time out of range) fails, the rows before it stored; a cleared run flag ends with
// TRUE.
template <class Record, class Rows>
BOOL ReadAttributes(XML_PARSER& document, const Rows& rows, Record& record, const ParameterRunFlag* pRunning)
{
    CXmlDocumentHelper reader;
    reader.Attach(&document);
    for (const SAttribute<Record>& row : rows)
    {
        // Tested before each row, so a stop can leave the record partly filled although the result
        // is TRUE. A caller that must tell a stop from a complete read has to test the flag again,
        // as ReadFileAttributes does.
        if (pRunning && pRunning->load() == 0)
            return TRUE;
        SValue value;
        bool present = false;
        if (!ReadAttribute(reader, row.name, row.form, value, &present))
        {
            // For example, a missing "fileModificationDate" goes on to the default below, while
            // one that is there but out of range fails the whole read.
            if (present || row.required)
                return FALSE;
            // The optional rows in the tables are texts, dates and times of day, and these two
            // defaults cover just those. An optional row with a number or flag form would get the
            // time value as well, so it would need a case of its own.
            value = row.form == EXdcForm::text ? SValue() : MissingTime();
        }
        row.store(record, value);
    }
    return TRUE;
}

// Sets the rows in order on the current element. A required one that cannot be set fails; the
// result is that of the last row. A cleared run flag ends with TRUE.
template <class Record, class Rows>
BOOL WriteAttributes(XML_PARSER& document, const Rows& rows, const Record& record, const ParameterRunFlag* pRunning)
{
    CXmlDocumentBuilder builder;
    builder.Attach(&document);
    bool written = true;
    for (const SAttribute<Record>& row : rows)
    {
        if (pRunning && pRunning->load() == 0)
            return TRUE;
        // Overwritten by each row, so a failed optional row is forgotten as soon as a later row is
        // set.
        written = WriteAttribute(builder, row.name, row.form, row.load(record));
        if (!written && row.required)
            return FALSE;
    }
    // Each table here ends with a required row, whose failure has already returned above. With an
    // optional row at the end, its failure would become the result.
    return written ? TRUE : FALSE;
}

// The "%i Kbps" of a written rate, read back as its leading digits (none: 0).
DWORD LeadingNumber(const std::string& text)
{
    // "500 Kbps" gives the position 3, the part "500" and so 500. A text of digits only gives
    // npos, and substr then takes all of it; "Kbps" gives an empty part, which strtoul turns into
    // 0.
    const size_t digits = text.find_first_not_of("0123456789");
    return static_cast<DWORD>(std::strtoul(text.substr(0, digits).c_str(), nullptr, 10));
}

// Indexed by the dummy type minus 1, since the types count from 1. The reader searches for these
// names within an entry and the writer puts them in front of the "=".
constexpr const char* k_DummyNames[CDummyUsage::k_DummyCount] = {"Dummy0001", "Dummy0002", "Dummy0003", "Dummy0004",
                                                                 "Dummy0005", "Dummy0006", "Dummy0007"};

// A version type as it stands in the file and the format of the comment line made from it. The
// line has to hold exactly one %s, because ReadVersionInfo passes it one text.
struct SVersionLine
{
    const char* type;
    const char* line;
};
constexpr SVersionLine k_VersionLines[] = {
    {"SW", "Software Version: %s"},
    {"HW", "Hardware Version: %s"},
    {"APPNB", "Application Number: %s"},
    {"APPVER", "Application Version: %s"},
};
} // namespace

// The base class gets the name of the object list element, the same one that the object list
// methods enter.
CXdcParameterFile::CXdcParameterFile() : CXmlTemplateParameterFile(k_XdcObjectList.list)
{
    SetFormat("CANopen Device Configuration", "xdc", 1);
}

CXdcParameterFile::~CXdcParameterFile() = default;

// ---- profiles ------------------------------------------------------------------------------

unsigned CXdcParameterFile::ProfileKinds()
{
    // Classifies the profile on which the parser stands and returns with the parser there again.
    // The result is a set of bits: a communication profile can be slave and interconnection at
    // once, and 0 means a profile of neither known identification.
    XML_PARSER& document = *m_pDocument;
    unsigned kinds = 0;
    if (Enter({"ProfileHeader", "ProfileIdentification"}))
    {
        const std::string identification = document.Get_TextValue();
        // The header must be left before the body is entered, as both are children of the profile
        // element.
        Leave(2);
        // A device profile needs no look at its body, so its bit is returned alone.
        if (EqualNoCase(identification, "CAN device profile"))
            return PROFILE_DEVICE;
        if (!EqualNoCase(identification, "CAN Comm Net Profile"))
            return 0;
        if (Enter({k_ProfileBody, k_ApplicationLayers}))
        {
            std::string type;
            if (document.Select_Attribute("communicationEntityType"))
            {
                type = document.Get_Attribute_Value();
                // A search within the text, because the attribute can name several types: "slave
                // interconnection" sets both bits. Unlike the identification above, it is compared
                // case-sensitively.
                if (type.find("slave") != std::string::npos)
                    kinds |= PROFILE_SLAVE;
                if (type.find("interconnection") != std::string::npos)
                    kinds |= PROFILE_INTERCONNECTION;
            }
            Leave(2);
        }
    }
    return kinds;
}

// Calls visit with the kinds of each profile in document order until it returns false. The visit
// starts on the profile element and must come back to it, since Move_To_Next looks for the next
// sibling from there. Visits must not be nested: an inner walk would move the parser and restart
// m_profilePosition.
template <class Visit>
void CXdcParameterFile::VisitProfiles(Visit visit)
{
    XML_PARSER& document = *m_pDocument;
    // Starting from the root makes the walk independent of where an earlier call left the parser.
    document.Move_To_Root();
    m_profilePosition = 0;
    if (document.Move_To_Child(k_Profile))
    {
        do
        {
            // Raised before the visit, so the first profile has position 1. ProfilePath relies on
            // that, as positions in XPath count from 1.
            ++m_profilePosition;
            if (!visit(ProfileKinds()))
                break;
        } while (document.Move_To_Next(k_Profile));
    }
    // Reached after a complete walk and after an early end alike, so the parser is back at the
    // root whatever the visit did.
    document.Move_To_Root();
}

// Runs the operation on the first profile that the choice accepts and ends the walk there; its
// result becomes the result of the call. No document or no accepted profile gives FALSE, so a
// caller cannot tell these from a failed operation.
template <class Operation>
BOOL CXdcParameterFile::OnProfile(const SProfileChoice& choice, Operation operation)
{
    if (!m_pDocument)
        return FALSE;
    BOOL result = FALSE;
    // One counter for the whole walk: it is passed to Chooses for profile after profile and starts
    // at 0 again with the next call.
    DWORD interconnections = 0;
    VisitProfiles([&](unsigned kinds) {
        if (!choice.Chooses(kinds, &interconnections))
            return true;
        result = operation();
        return false;
    });
    return result;
}

// Goes down the named children one after another, all or nothing. On success the parser is as many
// levels deeper as there are names, and the caller owes a Leave of that number; on failure it owes
// nothing.
bool CXdcParameterFile::Enter(const std::initializer_list<const char*>& children)
{
    size_t entered = 0;
    for (const char* child : children)
    {
        if (!m_pDocument->Move_To_Child(child))
        {
            // Undoes just the levels entered so far: if the third of three names is missing, it
            // climbs two.
            Leave(entered);
            return false;
        }
        ++entered;
    }
    return true;
}

void CXdcParameterFile::Leave(size_t levels)
{
    for (size_t i = 0; i < levels; ++i)
        m_pDocument->Move_To_Parent();
}

// Runs the operation on a child below the path and returns with the parser where it was. The two
// ways of missing differ: a missing path element gives FALSE, a missing child gives the value of
// absent. The operation must end on the element it started from, or the climb back would stop at
// the wrong level.
template <class Operation>
BOOL CXdcParameterFile::Within(const std::initializer_list<const char*>& path, const char* child, BOOL absent,
                               Operation operation)
{
    if (!Enter(path))
        return FALSE;
    BOOL result = absent;
    if (Enter({child}))
    {
        result = operation();
        Leave(1);
    }
    Leave(path.size());
    return result;
}

std::string CXdcParameterFile::ProfilePath(const std::initializer_list<const char*>& children) const
{
    std::string path = FormatString("/*/*[name()='%s'][%zu]", k_Profile, m_profilePosition);
    for (const char* child : children)
        path += FormatString("/*[name()='%s'][1]", child);
    return path;
}

void CXdcParameterFile::RemoveElement(const std::initializer_list<const char*>& children)
{
    // The path counts on m_profilePosition, so this works only during a visit, for the profile
    // being visited. The parser must not stand on the element to be removed; the callers climb to
    // its parent first.
    const std::string path = ProfilePath(children);
    // The indentation in front goes with it, or the next save would leave an empty line there.
    m_pDocument->Remove_Node((path + "/preceding-sibling::node()[1][self::text() and normalize-space()='']").c_str());
    // Removed last because the path to the blank text starts from this element. Only the nearest
    // node in front is taken, and only if it is blank text, so a comment or another element there
    // stays.
    m_pDocument->Remove_Node(path.c_str());
}

// Counts the profiles that have the interconnection bit. Without a document the count is 0, and
// the result is TRUE in that case too.
BOOL CXdcParameterFile::GetNetworkCount(DWORD* count)
{
    DWORD networks = 0;
    if (m_pDocument)
    {
        VisitProfiles([&](unsigned kinds) {
            if (kinds & PROFILE_INTERCONNECTION)
                ++networks;
            return true;
        });
    }
    // The output may be null; the profiles are walked all the same.
    if (count)
        *count = networks;
    return TRUE;
}

// ---- file information ----------------------------------------------------------------------

BOOL CXdcParameterFile::ReadFileAttributes(CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    // Shared by the slave and the network calls: the file attributes have the same names on the
    // ProfileBody of either profile.
    if (!Enter({k_ProfileBody}))
        return FALSE;
    const BOOL result = ReadAttributes(*m_pDocument, k_FileAttributes, fileInfo, pRunning);
    // ReadAttributes also gives TRUE when it was stopped, hence the second test: the version is
    // set only after a read with the run flag still set.
    if (result && IsRunning(pRunning))
        fileInfo.SetEDSVersion("4.0");
    Leave(1);
    return result;
}

BOOL CXdcParameterFile::WriteFileAttributes(const CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    if (!Enter({k_ProfileBody}))
        return FALSE;
    const BOOL result = WriteAttributes(*m_pDocument, k_FileAttributes, fileInfo, pRunning);
    Leave(1);
    return result;
}

// The job is not used here; only the object list calls pass theirs on.
BOOL CXdcParameterFile::ReadFileInfo(IParameterFileJob*, CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    return OnProfile(Slave(), [&] { return ReadFileAttributes(fileInfo, pRunning); });
}

BOOL CXdcParameterFile::WriteFileInfo(IParameterFileJob*, const CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    return OnProfile(Slave(), [&] { return WriteFileAttributes(fileInfo, pRunning); });
}

BOOL CXdcParameterFile::ReadNetworkFileInfo(IParameterFileJob*, DWORD network, CFileInfo& fileInfo,
                                            const ParameterRunFlag* pRunning)
{
    return OnProfile(Network(network), [&] { return ReadFileAttributes(fileInfo, pRunning); });
}

BOOL CXdcParameterFile::WriteNetworkFileInfo(IParameterFileJob*, DWORD network, const CFileInfo& fileInfo,
                                             const ParameterRunFlag* pRunning)
{
    return OnProfile(Network(network), [&] { return WriteFileAttributes(fileInfo, pRunning); });
}

// ---- commissioning -------------------------------------------------------------------------

BOOL CXdcParameterFile::ReadCommissioning(CDeviceCommissioning& commissioning, const ParameterRunFlag* pRunning)
{
    // The whole path must exist. Reading makes no elements, so without "deviceCommissioning" the
    // record stays as it is.
    if (!Enter({k_ProfileBody, k_NetworkManagement, "deviceCommissioning"}))
        return FALSE;
    const BOOL result = ReadAttributes(*m_pDocument, k_CommissioningAttributes, commissioning, pRunning);
    Leave(3);
    return result;
}

// Makes the "deviceCommissioning" element if it is missing, but not the NetworkManagement element
// above it, without which the call fails. An element already there keeps its other attributes, as
// the table sets only its own.
BOOL CXdcParameterFile::WriteCommissioning(const CDeviceCommissioning& commissioning,
                                           const ParameterRunFlag* pRunning)
{
    if (!Enter({k_ProfileBody, k_NetworkManagement}))
        return FALSE;
    // A failed Enter leaves the parser on NetworkManagement, just where the new element belongs.
    // Adding moves into the new element, so in both cases the parser is three levels down and one
    // Leave(3) below fits.
    if (!Enter({"deviceCommissioning"}) && !m_pDocument->Add_Child_Element("deviceCommissioning"))
    {
        // Nothing was entered or added here, so only the two levels of the path are climbed.
        Leave(2);
        return FALSE;
    }
    const BOOL result = WriteAttributes(*m_pDocument, k_CommissioningAttributes, commissioning, pRunning);
    Leave(3);
    return result;
}

BOOL CXdcParameterFile::ReadDeviceCommissioning(IParameterFileJob*, CDeviceCommissioning& commissioning,
                                                const ParameterRunFlag* pRunning)
{
    return OnProfile(Slave(), [&] { return ReadCommissioning(commissioning, pRunning); });
}

BOOL CXdcParameterFile::WriteDeviceCommissioning(IParameterFileJob*, const CDeviceCommissioning& commissioning,
                                                 const ParameterRunFlag* pRunning)
{
    return OnProfile(Slave(), [&] { return WriteCommissioning(commissioning, pRunning); });
}

BOOL CXdcParameterFile::ReadNetworkDeviceCommissioning(IParameterFileJob*, DWORD network,
                                                       CDeviceCommissioning& commissioning,
                                                       const ParameterRunFlag* pRunning)
{
    return OnProfile(Network(network), [&] { return ReadCommissioning(commissioning, pRunning); });
}

BOOL CXdcParameterFile::WriteNetworkDeviceCommissioning(IParameterFileJob*, DWORD network,
                                                        const CDeviceCommissioning& commissioning,
                                                        const ParameterRunFlag* pRunning)
{
    return OnProfile(Network(network), [&] { return WriteCommissioning(commissioning, pRunning); });
}

// ---- object lists --------------------------------------------------------------------------

BOOL CXdcParameterFile::ReadObjects(IParameterFileJob* process, CObjectDictionary& dictionary,
                                    const ParameterRunFlag* pRunning)
{
    // A missing list fails the reading through the FALSE passed as absent; WriteObjects passes
    // TRUE at the same place.
    return Within({k_ProfileBody, k_ApplicationLayers}, k_XdcObjectList.list, FALSE,
                  [&] { return ReadObjectList(process, k_XdcObjectList, dictionary, pRunning); });
}

BOOL CXdcParameterFile::WriteObjects(IParameterFileJob* process, const CObjectDictionary& dictionary,
                                     const ParameterRunFlag* pRunning)
{
    // A profile without an object list takes no values and refuses none.
    return Within({k_ProfileBody, k_ApplicationLayers}, k_XdcObjectList.list, TRUE,
                  [&] { return WriteObjectValues(process, k_XdcObjectList, dictionary, pRunning); });
}

BOOL CXdcParameterFile::ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                                             const ParameterRunFlag* pRunning)
{
    return OnProfile(Slave(), [&] { return ReadObjects(process, dictionary, pRunning); });
}

BOOL CXdcParameterFile::WriteObjectDictionary(IParameterFileJob* process, const CObjectDictionary& dictionary,
                                              const ParameterRunFlag* pRunning)
{
    return OnProfile(Slave(), [&] { return WriteObjects(process, dictionary, pRunning); });
}

BOOL CXdcParameterFile::ReadNetworkObjectDictionary(IParameterFileJob* process, DWORD network,
                                                    CObjectDictionary& dictionary, const ParameterRunFlag* pRunning)
{
    return OnProfile(Network(network), [&] { return ReadObjects(process, dictionary, pRunning); });
}

BOOL CXdcParameterFile::WriteNetworkObjectDictionary(IParameterFileJob* process, DWORD network,
                                                     const CObjectDictionary& dictionary,
                                                     const ParameterRunFlag* pRunning)
{
    return OnProfile(Network(network), [&] { return WriteObjects(process, dictionary, pRunning); });
}

// ---- device information --------------------------------------------------------------------

BOOL CXdcParameterFile::ReadIdentity(CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    // Reads the identity texts and numbers from child elements, not attributes, so the row tables
    // are of no use here. Values read before a missing element stay in the record.
    if (!Enter({k_ProfileBody, k_DeviceIdentity}))
        return FALSE;
    CXmlDocumentHelper reader;
    reader.Attach(m_pDocument.get());
    // Pointers to the reader's member functions; ReadChildInto gets the way to read, the element's
    // name and the setter, so each step below is one call.
    const auto text = &CXmlDocumentHelper::GetChildText;
    // Unsigned, so that ids with the top bit set read exactly in both builds.
    const auto hex32 = &CXmlDocumentHelper::GetChildHex32;
    // In this order; the first missing element ends the reading.
    const bool read = ReadInOrder(pRunning, {
        [&] { return reader.ReadChildInto(text, "vendorName", deviceInfo, &CDeviceInfo::SetVendorName); },
        [&] { return reader.ReadChildInto(hex32, "vendorID", deviceInfo, &CDeviceInfo::SetVendorNumber); },
        [&] { return reader.ReadChildInto(text, "productName", deviceInfo, &CDeviceInfo::SetProductName); },
        [&] {
            if (!reader.ReadChildInto(hex32, "productID", deviceInfo, &CDeviceInfo::SetProductNumber))
                return false;
            // No revision is read from this profile. Setting 0 along with the product number keeps
            // a revision already in the record from staying beside a new product number.
            deviceInfo.SetRevisionNumber(0);
            return true;
        },
        [&] { return reader.ReadChildInto(text, "orderNumber", deviceInfo, &CDeviceInfo::SetOrderCode); },
    });
    Leave(2);
    return read ? TRUE : FALSE;
}

// Marks the listed rates as supported and clears none, so rates marked in the record before the
// call are not taken back here. A missing "baudRate" gives FALSE, an empty one TRUE.
BOOL CXdcParameterFile::ReadBaudrates(CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    XML_PARSER& document = *m_pDocument;
    if (!Enter({k_ProfileBody, "TransportLayers", "PhysicalLayer", "baudRate"}))
        return FALSE;
    if (document.Move_To_Child("supportedBaudRate"))
    {
        do
        {
            // Leaves the loop instead of returning, because the parser is five levels below the
            // profile at this point and has to climb back.
            if (!IsRunning(pRunning))
                break;
            if (document.Select_Attribute("value"))
                deviceInfo.SetBaudrateSupported(LeadingNumber(document.Get_Attribute_Value()), 1);
        } while (document.Move_To_Next("supportedBaudRate"));
        // The walk ends on a "supportedBaudRate" element, whether it ran to the last one or was
        // stopped. This step takes the parser back to "baudRate", from which the four levels of
        // the path are counted.
        document.Move_To_Parent();
    }
    Leave(4);
    return TRUE;
}

// Replaces the whole "baudRate" element, so rates in the file that the record does not have
// disappear. "PhysicalLayer" and the elements above it must be there already.
BOOL CXdcParameterFile::WriteBaudrates(const CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    XML_PARSER& document = *m_pDocument;
    if (!Enter({k_ProfileBody, "TransportLayers", "PhysicalLayer"}))
        return FALSE;
    if (Enter({"baudRate"}))
    {
        // Enter was only a test for the element. The parser goes back to the parent before the
        // removal, which is also where the new element is added.
        Leave(1);
        RemoveElement({k_ProfileBody, "TransportLayers", "PhysicalLayer", "baudRate"});
    }
    if (document.Add_Child_Element("baudRate"))
    {
        for (size_t i = 0; i < deviceInfo.GetBaudrateCount() && IsRunning(pRunning); ++i)
        {
            // A rate whose element cannot be added is left out.
            if (!document.Add_Child_Element("supportedBaudRate"))
                continue;
            // A rate of 500 becomes "500 Kbps", from which LeadingNumber gets 500 again.
            const std::string rate = FormatString("%i Kbps", static_cast<int>(deviceInfo.GetBaudrateAt(i)));
            document.Put_Attribute("value", rate.c_str());
            document.Move_To_Parent();
        }
        document.Move_To_Parent();
    }
    Leave(3);
    return TRUE;
}

// Applies the operation to the feature elements in the order of the table and hands it the rows of
// each. none is the result if NetworkManagement is there but holds neither element.
template <class Operation>
BOOL CXdcParameterFile::OnFeatureElements(BOOL none, Operation operation)
{
    // Without NetworkManagement every step gives FALSE; an element that is missing passes the
    // result on.
    BOOL result = none;
    // The result so far goes in as absent. In a read that starts with FALSE, a general element
    // read with success makes it TRUE, and a missing master element then returns that TRUE
    // unchanged.
    for (const SFeatureElement& element : k_FeatureElements)
        result = Within({k_ProfileBody, k_NetworkManagement}, element.name, result,
                        [&] { return operation(element.attributes); });
    return result;
}

// Starts with FALSE, so a NetworkManagement element without a feature element counts as a failed
// read.
BOOL CXdcParameterFile::ReadNetworkManagement(CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    return OnFeatureElements(FALSE, [&](const auto& attributes) {
        return ReadAttributes(*m_pDocument, attributes, deviceInfo, pRunning);
    });
}

BOOL CXdcParameterFile::WriteNetworkManagement(const CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    // The feature elements present take the values; missing ones are not made.
    return OnFeatureElements(TRUE, [&](const auto& attributes) {
        return WriteAttributes(*m_pDocument, attributes, deviceInfo, pRunning);
    });
}

// Collects one record from two kinds of profile: the identity from a device profile, the rates and
// features from the profile chosen. It therefore visits the profiles to the end, unlike OnProfile,
// and the order of the two in the file does not matter. The result is that of the last profile
// read, and FALSE if there was none.
BOOL CXdcParameterFile::ReadDeviceInfoOf(const SProfileChoice& choice, CDeviceInfo& deviceInfo,
                                         const ParameterRunFlag* pRunning)
{
    if (!m_pDocument)
        return FALSE;
    BOOL result = FALSE;
    DWORD interconnections = 0;
    VisitProfiles([&](unsigned kinds) {
        // Tested before each profile; a stop counts as success, as it does in ReadAttributes, and
        // replaces the result of the profiles before it.
        if (!IsRunning(pRunning))
        {
            result = TRUE;
            return false;
        }
        if (kinds & PROFILE_DEVICE)
            result = ReadIdentity(deviceInfo, pRunning);
        if (choice.Chooses(kinds, &interconnections))
        {
            // Both calls run before their results are combined. Joined directly by &&, a profile
            // without rates would keep its features from being read.
            const BOOL baudrates = ReadBaudrates(deviceInfo, pRunning);
            const BOOL management = ReadNetworkManagement(deviceInfo, pRunning);
            result = baudrates && management ? TRUE : FALSE;
        }
        return true;
    });
    return result;
}

// Writes the rates and features to each profile that the choice accepts. The identity in the
// device profile is read by ReadDeviceInfoOf but not written here.
BOOL CXdcParameterFile::WriteDeviceInfoOf(const SProfileChoice& choice, const CDeviceInfo& deviceInfo,
                                          const ParameterRunFlag* pRunning)
{
    if (!m_pDocument)
        return FALSE;
    // Two flags, because the result needs both facts: at least one profile was written, and none
    // of them failed. A failure stays set when a later profile succeeds.
    bool written = false;
    bool failed = false;
    DWORD interconnections = 0;
    VisitProfiles([&](unsigned kinds) {
        if (!IsRunning(pRunning))
            return false;
        if (choice.Chooses(kinds, &interconnections))
        {
            const BOOL baudrates = WriteBaudrates(deviceInfo, pRunning);
            const BOOL management = WriteNetworkManagement(deviceInfo, pRunning);
            written = true;
            failed = failed || !baudrates || !management;
        }
        return true;
    });
    // A stopped write reports success even if no profile was reached, so this test has to come
    // before the one on written.
    if (!IsRunning(pRunning))
        return TRUE;
    return written && !failed ? TRUE : FALSE;
}

BOOL CXdcParameterFile::ReadDeviceInfo(IParameterFileJob*, CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    return ReadDeviceInfoOf(Slave(), deviceInfo, pRunning);
}

BOOL CXdcParameterFile::ReadNetworkDeviceInfo(IParameterFileJob*, DWORD network, CDeviceInfo& deviceInfo,
                                              const ParameterRunFlag* pRunning)
{
    return ReadDeviceInfoOf(Network(network), deviceInfo, pRunning);
}

BOOL CXdcParameterFile::WriteDeviceInfo(IParameterFileJob*, const CDeviceInfo& deviceInfo,
                                        const ParameterRunFlag* pRunning)
{
    return WriteDeviceInfoOf(Slave(), deviceInfo, pRunning);
}

BOOL CXdcParameterFile::WriteNetworkDeviceInfo(IParameterFileJob*, DWORD network, const CDeviceInfo& deviceInfo,
                                               const ParameterRunFlag* pRunning)
{
    return WriteDeviceInfoOf(Network(network), deviceInfo, pRunning);
}

// ---- dummy usage ---------------------------------------------------------------------------

BOOL CXdcParameterFile::ReadDummies(CDummyUsage& dummyUsage)
{
    // Sets only the types that the file lists; the others keep the value they have in the record.
    // An empty "dummyUsage" gives TRUE, a missing one FALSE.
    XML_PARSER& document = *m_pDocument;
    if (!Enter({k_ProfileBody, k_ApplicationLayers, "dummyUsage"}))
        return FALSE;
    if (document.Move_To_Child("dummy"))
    {
        do
        {
            // In a do-while loop, continue goes to the condition, so the walk still moves on to
            // the next "dummy".
            if (!document.Select_Attribute("entry"))
                continue;
            const std::string entry = document.Get_Attribute_Value();
            for (int type = 1; type <= CDummyUsage::k_DummyCount; ++type)
            {
                // A search within the text, so blanks or other text before the name do no harm.
                // The first name found decides and ends the inner loop.
                if (entry.find(k_DummyNames[type - 1]) == std::string::npos)
                    continue;
                // In "Dummy0005=1" the "=" is at 9, and the text from 10 on, "1", is stored for
                // type 5. Without "=" the number is an empty text, which atoi reads as 0.
                const size_t equals = entry.find('=');
                const std::string number = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
                dummyUsage.SetDummy(type, static_cast<BYTE>(std::atoi(number.c_str())));
                break;
            }
        } while (document.Move_To_Next("dummy"));
        document.Move_To_Parent();
    }
    Leave(3);
    return TRUE;
}

// Replaces the element as a whole, like WriteBaudrates, and writes one "dummy" for each type,
// including those with the value 0. A missing ApplicationLayers element fails and is not made.
BOOL CXdcParameterFile::WriteDummies(const CDummyUsage& dummyUsage)
{
    XML_PARSER& document = *m_pDocument;
    if (!Enter({k_ProfileBody, k_ApplicationLayers}))
        return FALSE;
    if (Enter({"dummyUsage"}))
    {
        // Back to the parent before the removal, so that the parser does not stand on the element
        // being removed.
        Leave(1);
        RemoveElement({k_ProfileBody, k_ApplicationLayers, "dummyUsage"});
    }
    BOOL result = FALSE;
    if (document.Add_Child_Element("dummyUsage"))
    {
        for (int type = 1; type <= CDummyUsage::k_DummyCount; ++type)
        {
            // A failed add has not moved into a new element, so the step to the parent at the end
            // of the loop must be skipped as well.
            if (!document.Add_Child_Element("dummy"))
                continue;
            const std::string entry =
                FormatString("%s=%i", k_DummyNames[type - 1], static_cast<int>(dummyUsage.GetDummy(type)));
            document.Put_Attribute("entry", entry.c_str());
            document.Move_To_Parent();
        }
        document.Move_To_Parent();
        // Depends on the "dummyUsage" element alone; a type whose element could not be added is
        // left out without changing the result.
        result = TRUE;
    }
    Leave(2);
    return result;
}

BOOL CXdcParameterFile::ReadDummyUsage(IParameterFileJob*, CDummyUsage& dummyUsage)
{
    return OnProfile(Slave(), [&] { return ReadDummies(dummyUsage); });
}

BOOL CXdcParameterFile::WriteDummyUsage(IParameterFileJob*, const CDummyUsage& dummyUsage)
{
    return OnProfile(Slave(), [&] { return WriteDummies(dummyUsage); });
}

BOOL CXdcParameterFile::ReadNetworkDummyUsage(IParameterFileJob*, DWORD network, CDummyUsage& dummyUsage)
{
    return OnProfile(Network(network), [&] { return ReadDummies(dummyUsage); });
}

BOOL CXdcParameterFile::WriteNetworkDummyUsage(IParameterFileJob*, DWORD network, const CDummyUsage& dummyUsage)
{
    return OnProfile(Network(network), [&] { return WriteDummies(dummyUsage); });
}

// ---- version texts -------------------------------------------------------------------------

BOOL CXdcParameterFile::ReadVersionInfo(IParameterFileJob*, CComments& comments)
{
    // The version texts belong to the device profile, so this call has no variant for a network.
    return OnProfile({PROFILE_DEVICE, 0}, [&] {
        XML_PARSER& document = *m_pDocument;
        if (!Enter({k_ProfileBody, k_DeviceIdentity}))
            return FALSE;
        // Cleared only once the identity element is found; without it the comments keep their
        // lines.
        comments.ClearLines();
        WORD lines = 0;
        if (document.Move_To_Child("version"))
        {
            do
            {
                // An element without a type is passed over; continue still runs the loop's
                // condition and so moves to the next one.
                if (!document.Select_Attribute("versionType"))
                    continue;
                const std::string type = document.Get_Attribute_Value();
                for (const SVersionLine& version : k_VersionLines)
                {
                    // The type must match exactly. A "version" of type "SW" with the text "2.1"
                    // adds the line "Software Version: 2.1"; a type that is not in the table adds
                    // no line and is not counted.
                    if (type != version.type)
                        continue;
                    comments.AddLine(FormatString(version.line, document.Get_TextValue().c_str()));
                    ++lines;
                    break;
                }
                // The count takes in only the lines added, which can be fewer than the "version"
                // elements.
                comments.SetLineCount(lines);
            } while (document.Move_To_Next("version"));
            document.Move_To_Parent();
        }
        Leave(2);
        return TRUE;
    });
}
