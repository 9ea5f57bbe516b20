// Compact arrays of a DCF (CompactSubObj=N in the object's section, no sub-object sections):
// read as N sub-entries, and expanded into explicit sub-object sections before values are
// written into them.
#include <algorithm>
#include <functional>
#include <utility>

#include "parameters/DcfFileLayout.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileTexts.h"
#include "platform/StringFormat.h"

using namespace DcfLayout;

// The keys of a compact object's section, read in this order.
struct CDcfParameterFile::SObjectKeys
{
    std::string parameterName;
    BYTE objectType = 7;
    WORD dataType = 0;
    std::string lowLimit;
    std::string highLimit;
    std::string accessType;
    std::string defaultValue;
    BYTE pdoMapping = 0;
    std::string objFlags;
};

CDcfParameterFile::EKeysRead CDcfParameterFile::ReadObjectKeys(CSection* section, EObjectTypeKey objectType,
                                                               const ParameterRunFlag* pRunning, SObjectKeys* keys)
{
    CIniFileParser& model = *m_pModel;
    const auto text = [&](const char* key, std::string* value) {
        if (!model.GetKeyValue(section, key, value))
            value->clear();
        return true;
    };
    // Each step reads one key; false: a required key is missing.
    const std::function<bool()> steps[] = {
        [&] { return model.GetKeyValue(section, "ParameterName", &keys->parameterName) != FALSE; },
        [&] {
            if (model.GetKeyUInt8(section, "ObjectType", &keys->objectType))
                return true;
            keys->objectType = 7;
            return objectType == EObjectTypeKey::defaultsTo7;
        },
        [&] {
            if (!model.GetKeyUInt16(section, "DataType", &keys->dataType))
                keys->dataType = 0;
            return true;
        },
        [&] { return text("LowLimit", &keys->lowLimit); },
        [&] { return text("HighLimit", &keys->highLimit); },
        [&] { return text("AccessType", &keys->accessType); },
        [&] { return text("DefaultValue", &keys->defaultValue); },
        [&] {
            if (!model.GetKeyUInt8(section, "PDOMapping", &keys->pdoMapping))
                keys->pdoMapping = 0;
            return true;
        },
        [&] { return text("ObjFlags", &keys->objFlags); },
    };
    for (const auto& step : steps)
    {
        if (!IsRunning(pRunning))
            return EKeysRead::stopped;
        if (!step())
            return EKeysRead::missing;
    }
    return EKeysRead::read;
}

BOOL CDcfParameterFile::ReadCompactObject(CSection* section, WORD index, BYTE count, CObjectDictionary& dictionary,
                                          const ParameterRunFlag* pRunning)
{
    CStructuredObjectEntry& array = m_structuredEntry;
    array.Reset();
    array.SetIndex(index);
    SObjectKeys keys;
    // Each key only while the run flag is set; a stop here adds nothing and is no failure.
    switch (ReadObjectKeys(section, EObjectTypeKey::defaultsTo7, pRunning, &keys))
    {
    case EKeysRead::stopped:
        return TRUE;
    case EKeysRead::missing:
        ReportObjectError(OBJECT_ERROR_READING_FILE, &array, k_FailedReading);
        return FALSE;
    case EKeysRead::read:
        break;
    }
    array.SetParameterName(keys.parameterName);
    array.SetObjectType(keys.objectType);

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

void CDcfParameterFile::MarkSubObjectSections(const CStringArray& names)
{
    m_subObjectSections.assign(0x10000, false);
    WORD index = 0;
    for (const std::string& name : names)
        if (IsSubObjectSectionName(name, &index))
            m_subObjectSections[index] = true;
}

BOOL CDcfParameterFile::ExpandCompactObjects(const ParameterRunFlag* pRunning)
{
    if (!m_pModel)
        return FALSE;
    CStringArray names;
    m_pModel->GetSectionNames(std::string(), &names);
    MarkSubObjectSections(names);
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
        // A section with a sub-number is read as a record, whatever else it holds: it stays.
        BYTE subNumber = 0;
        if (m_pModel->GetKeyUInt8(section, "SubNumber", &subNumber) && subNumber != 0)
            continue;
        // A compact section given twice, or beside sub-object sections of its own, would leave
        // two sections of one sub-object.
        const WORD index = static_cast<WORD>(std::stoul(name, nullptr, 16));
        bool taken = m_pModel->CountSections(name) > 1;
        for (unsigned subIndex = 0; m_subObjectSections[index] && (subIndex < count || subIndex == 0); ++subIndex)
            taken = taken || m_pModel->CountSections(FormatString("%ssub%X", name.c_str(), subIndex)) != 0;
        if (taken || !ExpandCompactObject(name, count, pRunning))
            return FALSE;
        m_subObjectSections[index] = true;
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
    // The keys in one go: a stop is looked for before and after.
    SObjectKeys keys;
    if (ReadObjectKeys(section, EObjectTypeKey::required, nullptr, &keys) != EKeysRead::read)
        return FALSE;
    // Read as a compact object, a text outside the list is ro; the sub-object sections say so,
    // as a sub-object with such a text would not read.
    if (!keys.accessType.empty() && !CObjectEntry().SetAccessTypeFromText(keys.accessType))
        keys.accessType = "ro";
    if (!IsRunning(pRunning) || !m_pModel->DeleteSection(name))
        return FALSE;

    CIniFileParser& model = *m_pModel;
    CSection* head = model.InsertSection(name, previous);
    // A compact array always has its sub-index 0, also when it gives no count: as a record it
    // needs a sub-number of at least one, or it would read as a plain object.
    if (!head || !model.SetKeyUInt8(head, "SubNumber", std::max<BYTE>(count, 1), FALSE, TRUE) ||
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
