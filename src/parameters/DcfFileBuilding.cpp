// A complete new DCF built from records and an object dictionary.
#include <memory>
#include <unordered_set>

#include "parameters/DcfFileLayout.h"
#include "parameters/DcfHeaderKeys.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileTexts.h"
#include "platform/StringFormat.h"

using namespace DcfLayout;

// Builds a whole DCF in a fresh INI model: a banner, the header sections, then the object
// dictionary as three index lists followed by a section per object and sub-object. The steps add
// to the shared m_pModel in the order of the && chain, which ends at the first FALSE and leaves
// the partly filled model in m_pModel. Header records pass through the key tables and WriteKeys,
// objects through BuildObjectSectionHead and BuildEntrySection. A cleared run flag is no failure:
// loops end early and the result can still be TRUE, so a caller must look at the flag to tell a
// stopped build from a complete one.
BOOL CDcfParameterFile::BuildFile(IParameterFileJob*, CFileInfo& fileInfo, const CComments& comments,
                                  const CToolInfos& toolInfos, const CDeviceInfo& deviceInfo,
                                  const CDummyUsage& dummyUsage, const CDeviceCommissioning& commissioning,
                                  const CObjectDictionary& dictionary, const ParameterRunFlag* pRunning)
{
    // The old model is released before the new one is allocated, so the two are not held in memory
    // together.
    m_pModel.reset();
    m_pModel = std::make_unique<CIniFileParser>();
    m_pModel->SetShowErrors(FALSE);
    return BuildBanner() && BuildFileInfo(fileInfo) && BuildToolInfos(toolInfos) && BuildComments(comments) &&
                   BuildDeviceInfo(deviceInfo, pRunning) && BuildDeviceCommissioning(commissioning) &&
                   BuildDummyUsage(dummyUsage, pRunning) && BuildObjectDictionary(dictionary, pRunning)
               ? TRUE
               : FALSE;
}

// Has no way to fail; it returns TRUE only to fit into the && chain of BuildFile.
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

// A stop leaves the keys after it out and the section is still closed with its empty line.
template <class Keys, class Record>
BOOL CDcfParameterFile::BuildRecordSection(const char* sectionName, const Keys& keys, const Record& record,
                                           const size_t* order, BOOL afterLastLine, const ParameterRunFlag* pRunning)
{
    CSection* section = m_pModel->AddSection(sectionName);
    RefusedTexts refused;
    // EWritten::stopped passes here like EWritten::all, so a stop still reports the texts refused
    // up to then. A failed write returns before ReportRefused is called.
    if (WriteKeys(*m_pModel, section, keys, record, order, afterLastLine, pRunning, &refused) == EWritten::failed ||
        !ReportRefused(refused))
        return FALSE;
    m_pModel->AddEmptyLine();
    return TRUE;
}

// The record is not const because an empty description is replaced in the caller's own object, and
// the default text stays there after the build.
BOOL CDcfParameterFile::BuildFileInfo(CFileInfo& fileInfo)
{
    if (fileInfo.GetDescription().empty())
        fileInfo.SetDescription(k_DefaultDescription);
    // The order array swaps two table rows: the fourth key written is row 4 (Description), the
    // fifth row 3 (EDSVersion). The null run flag means that a stop does not shorten this section.
    return BuildRecordSection(k_FileInfo, k_FileInfoKeys, fileInfo, k_BuiltFileInfoOrder, TRUE, nullptr);
}

BOOL CDcfParameterFile::BuildToolInfos(const CToolInfos& toolInfos)
{
    return BuildRecordSection(k_ToolInfos, k_ToolInfosKeys, toolInfos, nullptr, TRUE, nullptr);
}

BOOL CDcfParameterFile::BuildComments(const CComments& comments)
{
    // Always four lines: the records that reach a built file carry the four version lines that
    // an XDC file makes.
    CSection* section = m_pModel->AddSection(k_Comments);
    // The count is fixed before the texts are checked. If the second text is refused, the section
    // holds Lines=4 with Line1, Line3 and Line4.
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

// Takes the run flag, so a stop can leave this section with only its first keys or with none,
// while BuildFile still goes on to the next step.
BOOL CDcfParameterFile::BuildDeviceInfo(const CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning)
{
    return BuildRecordSection(k_DeviceInfo, k_DeviceInfoKeys, deviceInfo, nullptr, FALSE, pRunning);
}

// Written without the run flag: the node ID, bit rate and the other keys go out in full even when
// a stop came during the device information.
BOOL CDcfParameterFile::BuildDeviceCommissioning(const CDeviceCommissioning& commissioning)
{
    return BuildRecordSection(k_DeviceCommissioning, k_CommissioningKeys, commissioning, nullptr, TRUE, nullptr);
}

BOOL CDcfParameterFile::BuildDummyUsage(const CDummyUsage& dummyUsage, const ParameterRunFlag* pRunning)
{
    return BuildRecordSection(k_DummyUsage, k_DummyUsageKeys, dummyUsage, nullptr, TRUE, pRunning);
}

// A name is required: one that would read back changed fails the file.
template <class Entry>
BOOL CDcfParameterFile::BuildObjectSectionHead(const std::string& name, const Entry& entry, const DWORD* subNumber,
                                               CSection** section)
{
    std::string parameterName;
    entry.GetParameterName(&parameterName);
    // Checked before AddSection, so that a refused name leaves no empty section behind in the
    // model.
    if (!CIniFileParser::ReadsBackUnchanged(parameterName))
    {
        ReportObjectError(OBJECT_ERROR_WRITING_FILE, &entry, k_NameNotExported);
        return FALSE;
    }
    *section = m_pModel->AddSection(name);
    // Only structured objects pass a count. ReadObject takes a section with a non-zero SubNumber
    // for a record, so plain objects and sub-objects must go without the key.
    if (subNumber && !m_pModel->SetKeyUInt32(*section, "SubNumber", *subNumber, FALSE, TRUE))
        return FALSE;
    // The object type is written with at least two hexadecimal digits: 7 becomes "0x07".
    if (!m_pModel->SetKeyValue(*section, "ParameterName", parameterName, TRUE) ||
        !m_pModel->SetKeyValue(*section, "ObjectType",
                               FormatString("0x%.2X", static_cast<unsigned>(entry.GetObjectType())), TRUE))
        return FALSE;
    return TRUE;
}

BOOL CDcfParameterFile::BuildObjectDictionary(const CObjectDictionary& dictionary, const ParameterRunFlag* pRunning)
{
    // One section per index: a second object of an index would make a file that is refused.
    {
        // insert().second is true for the first object of an index and false for a repeat. The
        // whole dictionary is checked before any list or section is added, and the run flag is not
        // consulted.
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
    // The enum value doubles as the position in k_ObjectLists, so the enum and the array must keep
    // the same order.
    for (int list = MANDATORY_OBJECTS; list <= MANUFACTURER_OBJECTS; ++list)
        if (!BuildObjectList(k_ObjectLists[list], list, dictionary, pRunning))
            return FALSE;

    const std::unique_ptr<CObjectEntryListCursor> cursor = dictionary.CreateListCursor();
    // The lists are complete by now unless a stop cut them short. A stop in this loop leaves
    // listed objects without a section, which ReadObject refuses, so the result of a stopped build
    // is not a file to read back.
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
        const DWORD subNumber = structured.GetEntryCount();
        CSection* section = nullptr;
        if (!BuildObjectSectionHead(name, structured, &subNumber, &section))
            return FALSE;
        m_pModel->AddEmptyLine();
        // Every sub-entry the SubNumber counts, those the dictionary hides included: an array's
        // sub-index 0 ("Internal Number of Entries" when it was read from a compact array) holds
        // its count, and a file with fewer sub-object sections than its SubNumber is refused.
        for (DWORD position = 0; position < subNumber && IsRunning(pRunning); ++position)
        {
            // The position is the child's place among the entries, not its sub-index. Children
            // with sub-indexes 0, 1 and 5 sit at positions 0, 1 and 2, and the last gets the
            // section name of sub-index 5. ReadRecord skips such gaps when it probes.
            const CObjectEntry* child = structured.GetChild(position);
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
    // Written as 0 first to take the first line of the section; the real number is known only
    // after the loop.
    if (!m_pModel->SetKeyUInt32(section, "SupportedObjects", 0, FALSE, TRUE))
        return FALSE;
    // Counts the keys actually written, so after a stop the list still agrees with itself: two of
    // five objects written gives SupportedObjects 2.
    DWORD written = 0;
    const std::unique_ptr<CObjectEntryListCursor> cursor = dictionary.CreateListCursor();
    for (cursor->MoveFirst(); !cursor->IsEnd() && IsRunning(pRunning); cursor->MoveNext())
    {
        const CObjectEntryBase* object = cursor->GetCurrent();
        if (!object || ObjectListOf(object->GetIndex()) != list)
            continue;
        // Keys run from 1 without gaps, because objects of other lists do not advance the number.
        // A first object of index 0x1000 gives the key "1" with the value "0x1000". ReadObjectList
        // accepts only this plain decimal form, without leading zeros.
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
    CSection* section = nullptr;
    if (!BuildObjectSectionHead(name, entry, nullptr, &section))
        return FALSE;
    // From DataType on a key with an empty text is left out; the keys after it still go out.
    std::string text;
    // All getters share one buffer. That works because braced initialisers are evaluated from
    // first to last and each row copies the text before the next getter overwrites it. A getter
    // that returns false gives an empty text, which the loop below skips.
    const struct
    {
        const char* key;
        std::string text;
        // Set only for ParameterValue, which needs the stricter check below and has its own report
        // text.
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
