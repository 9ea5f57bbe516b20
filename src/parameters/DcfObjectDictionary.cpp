// The object dictionary of a DCF: read from the object lists and the object sections, and the
// values written back into the sections.
#include <functional>

#include "core/DataConversion.h"
#include "parameters/DcfFileLayout.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileTexts.h"
#include "platform/StringFormat.h"

using namespace DcfLayout;

// ---- reading the object dictionary ------------------------------------------------------------

BOOL CDcfParameterFile::ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                                             const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    StartReadingObjects(process, dictionary);
    // One count through all three lists, so that the job's progress runs on from list to list.
    DWORD progress = 0;
    // An index listed again, in the same list or another, is read once: its second entry in the
    // dictionary would have the device written twice, and each listing cost one more reading.
    std::bitset<0x10000> listed;
    for (const char* list : k_ObjectLists)
    {
        if (!IsRunning(pRunning))
            return TRUE;
        if (!ReadObjectList(process, list, dictionary, &progress, pRunning, &listed))
            return FALSE;
    }
    return TRUE;
}

BOOL CDcfParameterFile::ReadObjectList(IParameterFileJob* process, const char* listName,
                                       CObjectDictionary& dictionary, DWORD* progress,
                                       const ParameterRunFlag* pRunning, std::bitset<0x10000>* listed)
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
        const std::string key = FormatString("%u", static_cast<unsigned>(n));
        if (m_pModel->GetKeyUInt16(section, key, &index))
        {
            if (!listed->test(index))
                failed = !ReadObject(listName, index, dictionary, pRunning);
            listed->set(index);
        }
        else
            failed = !IsMissingIndex(listName, section, key);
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

bool CDcfParameterFile::IsMissingIndex(const char* listName, CSection* section, const std::string& key)
{
    std::string text;
    if (!m_pModel->GetKeyValue(section, key, &text))
        return true;
    // Left out, the object would be missing from a read that succeeds.
    ReportObjectError(OBJECT_ERROR_READING_FILE,
                      FormatString("Index %s listed in [%s] is no object index (0x0000 to 0xFFFF)", text.c_str(),
                                   listName));
    return false;
}

bool CDcfParameterFile::IsDefinedTwice(const std::string& sectionName, WORD index, BYTE subIndex, CSection* section)
{
    if (m_pModel->CountSections(sectionName) < 2)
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

BOOL CDcfParameterFile::ReadObject(const char* listName, WORD index, CObjectDictionary& dictionary,
                                   const ParameterRunFlag* pRunning)
{
    CSection* section = nullptr;
    if (!m_pModel->FindSection(ObjectSectionName(index), &section))
    {
        // The list fails with it: the report says which object and which list.
        m_structuredEntry.Reset();
        m_structuredEntry.SetIndex(index);
        ReportObjectError(OBJECT_ERROR_READING_FILE, &m_structuredEntry,
                          FormatString("Object 0x%.4X listed in [%s] has no section", static_cast<unsigned>(index),
                                       listName));
        return FALSE;
    }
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

// An object that a stop cut short is not added.
template <class Entry>
BOOL CDcfParameterFile::AddReadObject(CObjectDictionary& dictionary, const Entry& object,
                                      const ParameterRunFlag* pRunning)
{
    if (!IsRunning(pRunning))
        return TRUE;
    if (!dictionary.AddEntry(&object))
    {
        ReportObjectError(OBJECT_ERROR_READING_FILE, &object, k_InternalError);
        return FALSE;
    }
    return TRUE;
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
    return AddReadObject(dictionary, record, pRunning);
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
    return AddReadObject(dictionary, m_entry, pRunning);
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
    m_subObjectSections.clear();
    if (!m_pModel || (IsRunning(pRunning) && !ExpandCompactObjects(pRunning)))
    {
        ReportObjectError(OBJECT_ERROR_WRITING_FILE, "Failed Extracting Compact Objects!");
        return FALSE;
    }
    const std::unique_ptr<CObjectEntryIterator> entries = dictionary.CreateEntryIterator();
    bool failed = false;
    for (entries->MoveFirst(); !entries->IsEnd(); entries->MoveNext())
    {
        if (failed || !IsRunning(pRunning))
            return FALSE;
        const CObjectEntry* entry = entries->GetCurrent();
        if (entry && !WriteEntryValue(*entry))
        {
            ReportObjectError(OBJECT_ERROR_WRITING_FILE, entry, k_InternalError);
            failed = true;
        }
    }
    return failed ? FALSE : TRUE;
}

BOOL CDcfParameterFile::WriteEntryValue(const CObjectEntry& entry)
{
    CSection* section = nullptr;
    // The sub-object's section first; for sub-index 0 the object's section without it.
    const bool subSection =
        entry.GetSubIndex() != 0 || m_subObjectSections.empty() || m_subObjectSections[entry.GetIndex()];
    if (!(subSection &&
          m_pModel->FindSection(SubObjectSectionName(entry.GetIndex(), entry.GetSubIndex()), &section)) &&
        (entry.GetSubIndex() != 0 || !m_pModel->FindSection(ObjectSectionName(entry.GetIndex()), &section)))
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
