#pragma once
// The keys of the DCF header records as table rows: the form each is read and written in and
// how it goes into and out of its record, with the loops that read and write a record.

#include <cstddef>

#include "parameters/DcfFileLayout.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/IniFileParser.h"
#include "parameters/ParameterFileJob.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/ParameterFileValue.h"

namespace DcfLayout
{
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

inline const SKey<CFileInfo> k_FileInfoKeys[] = {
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
inline constexpr size_t k_BuiltFileInfoOrder[] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10};

inline const SKey<CToolInfos> k_ToolInfosKeys[] = {
    {"ToolVersion", EDcfForm::text, 0, [](CToolInfos& r, const SValue& v, DWORD) { r.SetToolVersion(v.text); },
     [](const CToolInfos& r, DWORD) { return SValue::Text(r.GetToolVersion()); }},
};

inline const SKey<CDeviceCommissioning> k_CommissioningKeys[] = {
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

inline const SKey<CDeviceInfo> k_DeviceInfoKeys[] = {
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

inline const SKey<CDummyUsage> k_DummyUsageKeys[] = {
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
               SValue* value);
BOOL WriteValue(CIniFileParser& model, CSection* section, const char* key, EDcfForm form, const SValue& value,
                BOOL afterLastLine);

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
} // namespace DcfLayout
