/*
 * Turns a controller's DCF into an XDC built on a template. Steps loads both, reads header records
 * and dictionaries, then takes one of two ways: a later dictionary is copied whole into the device
 * part, while a first-generation one goes through Split, which spreads its entries over device and
 * networks by rule tables, and Remap, which points PDO mappings at variables the networks have.
 * Remap works on the mappings Split has just copied, so their order is fixed. Saving comes last.
 * The run flag is tested between steps, and m_networkPrefix tracks the part being worked on.
 */
#include "exchange/DcfToXdcParameterConversion.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DictionaryWalk.h"
#include "exchange/FamilyParameterDevices.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/XdcParameterFile.h"

namespace
{
// Where the splitting puts an entry: the entries of the index range and sub-index range go to
// (index + indexShift, sub-index + subIndexShift).
struct SSplitRule
{
    // Both ranges include their ends. The shifts are signed and are added to the entry's own index
    // and sub-index, so a whole block moves without changing its inner order.
    WORD firstIndex;
    WORD lastIndex;
    BYTE firstSubIndex;
    BYTE lastSubIndex;
    int indexShift;
    int subIndexShift;
};

// As an upper bound this is the largest BYTE, so a range from 0 takes in each possible sub-index.
constexpr BYTE k_AnySub = 255;

constexpr char k_MasterNetwork[] = "Master Network";
constexpr char k_InternalNetwork[] = "Internal Network";
constexpr char k_SlaveNetwork[] = "Slave Network";
constexpr char k_ValueNotConverted[] = "Value not converted: its size does not fit the data type!";

// The shift of -0x3000 takes 0x5003 to 0x2003 and 0x4F51 to 0x1F51. From 0x5280 to 0x529F only
// sub-index 1 is taken, the one Split passes through ConvertNodeEntry first.
constexpr SSplitRule k_DeviceRules[] = {
    {0x1000, 0x1003, 0, k_AnySub, 0, 0},     {0x1008, 0x1008, 0, k_AnySub, 0, 0},
    {0x1018, 0x1018, 0, k_AnySub, 0, 0},     {0x5003, 0x5005, 0, k_AnySub, -0x3000, 0},
    {0x4F51, 0x4F51, 0, k_AnySub, -0x3000, 0}, {0x5280, 0x529F, 1, 1, 0, 0},
};

// Sub-indices from 128 up belong to this network and are renumbered from 1: 0x1F81 sub 128 becomes
// sub 1, and sub 255 becomes sub 128. The PDO blocks move down by 0x100, so 0x1500 lands on 0x1400
// and 0x1B03 on 0x1A03.
constexpr SSplitRule k_InternalNetworkRules[] = {
    {0x1005, 0x1007, 0, k_AnySub, 0, 0},   {0x1019, 0x1019, 0, k_AnySub, 0, 0},
    {0x1280, 0x1280, 0, k_AnySub, 0, 0},   {0x1F80, 0x1F80, 0, k_AnySub, 0, 0},
    {0x1F89, 0x1F89, 0, k_AnySub, 0, 0},   {0x1016, 0x1016, 128, 128, 0, -127},
    {0x5017, 0x5017, 0, k_AnySub, -0x4000, 0}, {0x1500, 0x1503, 0, k_AnySub, -0x100, 0},
    {0x1700, 0x1703, 0, k_AnySub, -0x100, 0}, {0x1900, 0x1903, 0, k_AnySub, -0x100, 0},
    {0x1B00, 0x1B03, 0, k_AnySub, -0x100, 0}, {0x1F26, 0x1F27, 128, 255, 0, -127},
    {0x1F81, 0x1F81, 128, 255, 0, -127},   {0x1F84, 0x1F88, 128, 255, 0, -127},
};

// Takes the lower half of the objects that the internal network shares, sub-indices 1 to 127,
// unshifted. Sub-index 0 of those objects is in neither table, so the template's value remains.
// The index shift of -1 closes the gap left by 0x1280, which goes to the internal network: 0x1281
// becomes 0x1280.
constexpr SSplitRule k_SlaveNetworkRules[] = {
    {0x1005, 0x1007, 0, k_AnySub, 0, 0}, {0x1017, 0x1017, 0, k_AnySub, 0, 0}, {0x1019, 0x1019, 0, k_AnySub, 0, 0},
    {0x1F80, 0x1F80, 0, k_AnySub, 0, 0}, {0x1F89, 0x1F89, 0, k_AnySub, 0, 0}, {0x5000, 0x5001, 0, k_AnySub, 0, 0},
    {0x1016, 0x1016, 1, 127, 0, 0},      {0x1F26, 0x1F27, 1, 127, 0, 0},      {0x1F81, 0x1F81, 1, 127, 0, 0},
    {0x1F84, 0x1F88, 1, 127, 0, 0},      {0x1281, 0x12FF, 0, k_AnySub, -1, 0}, {0x1400, 0x141F, 0, k_AnySub, 0, 0},
    {0x1600, 0x161F, 0, k_AnySub, 0, 0}, {0x1800, 0x181F, 0, k_AnySub, 0, 0}, {0x1A00, 0x1A1F, 0, k_AnySub, 0, 0},
};

template <size_t N>
const SSplitRule* FindRule(const SSplitRule (&rules)[N], const CObjectEntry& entry)
{
    // The first matching rule wins, so ranges that overlap within one table would make its order
    // matter. Null means the entry has no place in that part.
    for (const SSplitRule& rule : rules)
        if (entry.GetIndex() >= rule.firstIndex && entry.GetIndex() <= rule.lastIndex &&
            entry.GetSubIndex() >= rule.firstSubIndex && entry.GetSubIndex() <= rule.lastSubIndex)
            return &rule;
    return nullptr;
}

// The process-variable objects of a controller: the first eight inputs, the last eight outputs.
struct SProcessVariableObject
{
    WORD index;
    const char* addressPrefix;
    const char* typeName;
};

constexpr SProcessVariableObject k_ProcessVariableObjects[] = {
    {0xA000, "%IB", "SINT"}, {0xA040, "%IB", "USINT"}, {0xA0C0, "%IW", "INT"},   {0xA100, "%IW", "UINT"},
    {0xA1C0, "%ID", "DINT"}, {0xA200, "%ID", "UDINT"}, {0xA400, "%IL", "LINT"},  {0xA440, "%IL", "ULINT"},
    {0xA480, "%QB", "SINT"}, {0xA4C0, "%QB", "USINT"}, {0xA540, "%QW", "INT"},   {0xA580, "%QW", "UINT"},
    {0xA640, "%QD", "DINT"}, {0xA680, "%QD", "UDINT"}, {0xA880, "%QL", "LINT"},  {0xA8C0, "%QL", "ULINT"},
};
// Direction follows from the position in the table alone: a new input object must go in before the
// first "%Q" row, and this count must grow with it.
constexpr size_t k_InputObjects = 8;

const SProcessVariableObject* FindProcessVariableObject(WORD index, bool* pInput)
{
    for (size_t i = 0; i < std::size(k_ProcessVariableObjects); ++i)
        if (k_ProcessVariableObjects[i].index == index)
        {
            if (pInput)
                *pInput = i < k_InputObjects;
            return &k_ProcessVariableObjects[i];
        }
    return nullptr;
}

WORD ValueIndex(DWORD value)
{
    // A mapping value holds the index in its upper 16 bits, the sub-index in the next 8 and the
    // length in bits in the lowest 8. 0xA0C00110 is 0xA0C0 sub 1 with 16 bits, or 2 bytes.
    return static_cast<WORD>(value >> 16);
}

BYTE ValueSubIndex(DWORD value)
{
    return static_cast<BYTE>(value >> 8);
}

DWORD ValueBytes(DWORD value)
{
    return (value & 0xFF) / 8;
}

bool Contains(const std::vector<DWORD>& list, DWORD value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The PDO mapping values of the mappable entries at the input and at the output objects.
bool CollectProcessVariables(const CObjectDictionary& dictionary, const ParameterRunFlag* pRun,
                             std::vector<DWORD>* pInputs, std::vector<DWORD>* pOutputs)
{
    // The lists keep the order of the dictionary walk, and the address texts add up their byte
    // offsets in that order; sorting them would change the reported addresses.
    return ForEachEntry(dictionary, [&](CObjectEntry* pEntry) {
        if (pRun->load() == 0)
            return false;
        bool input = false;
        if (FindProcessVariableObject(pEntry->GetIndex(), &input) && pEntry->IsPdoMappable())
        {
            // Sub-index 1 of 0xA0C0 with a two-byte type gives 0xA0C00110, the same form
            // MappingValue reads from a mapping entry, so the two can be compared directly.
            const DWORD value = (DWORD(pEntry->GetIndex()) << 16) | (DWORD(pEntry->GetSubIndex()) << 8) |
                                ((8 * pEntry->GetDataTypeSize()) & 0xFF);
            (input ? pInputs : pOutputs)->push_back(value);
        }
        return true;
    });
}

std::string AddressText(const char* format, DWORD value, const std::vector<int>& numbers)
{
    const SProcessVariableObject* pObject = FindProcessVariableObject(ValueIndex(value), nullptr);
    if (!pObject)
        return "Unknown";
    // The format has to agree with the list: one number for a device address, otherwise three. A
    // list of two would be read past its end.
    char text[96];
    if (numbers.size() == 1)
        std::snprintf(text, sizeof text, format, pObject->addressPrefix, numbers[0], pObject->typeName);
    else
        std::snprintf(text, sizeof text, format, pObject->addressPrefix, numbers[0], numbers[1], numbers[2],
                      pObject->typeName);
    return text;
}

// "%IW 4.0: INT;": the byte offset of the value in the controller's list.
std::string DeviceAddress(const std::vector<DWORD>& list, DWORD value)
{
    // With 0xA0C00110, 0xA0C00210 and 0xA0C00310 in the list, the third value has two INTs of 2
    // bytes before it and comes out as "%IW 4.0: INT;".
    int offset = 0;
    for (const DWORD other : list)
    {
        if (other == value)
            return AddressText("%s %i.0: %s;", value, {offset});
        offset += static_cast<int>(ValueBytes(other));
    }
    return "Unknown";
}

// "%IW 1.2.4.0: INT;": network, group of consecutive values of one object, byte offset in it.
std::string NetworkAddress(int network, const std::vector<DWORD>& list, DWORD value)
{
    int group = -1;
    int offset = 0;
    WORD groupIndex = 0;
    for (const DWORD other : list)
    {
        if (group < 0 || ValueIndex(other) != groupIndex)
        {
            ++group;
            offset = 0;
            groupIndex = ValueIndex(other);
        }
        if (other == value)
            return AddressText("%s %i.%i.%i.0: %s;", value, {network, group, offset});
        offset += static_cast<int>(ValueBytes(other));
    }
    return "Unknown";
}

bool IsRpdoMapping(WORD index)
{
    return index >= 0x1600 && index <= 0x17FF;
}

bool IsTpdoMapping(WORD index)
{
    return index >= 0x1A00 && index <= 0x1BFF;
}

bool IsSignedType(INT32 type)
{
    return type == CObjectEntry::DT_INTEGER8 || type == CObjectEntry::DT_INTEGER16 ||
           type == CObjectEntry::DT_INTEGER32 || type == CObjectEntry::DT_INTEGER64;
}

bool IsIntegerType(INT32 type)
{
    return IsSignedType(type) || type == CObjectEntry::DT_BOOLEAN || type == CObjectEntry::DT_UNSIGNED8 ||
           type == CObjectEntry::DT_UNSIGNED16 || type == CObjectEntry::DT_UNSIGNED32 ||
           type == CObjectEntry::DT_UNSIGNED64;
}

// The value of a source entry in the width of the target entry's type. A template may type an
// object wider or narrower than the DCF did: an integer is widened or narrowed when its number
// fits the target type (read as the source type reads it); any other width difference cannot be
// converted. A target without a fixed width takes the value as it is.
bool FitToTargetType(const CObjectEntry& from, const CObjectEntry& target, std::vector<BYTE>* pValue)
{
    const size_t width = target.GetDataTypeSize();
    std::vector<BYTE>& value = *pValue;
    if (width == 0 || value.size() == width)
        return true;
    if (!IsIntegerType(from.GetDataType()) || !IsIntegerType(target.GetDataType()) || value.empty() ||
        value.size() > 8 || width > 8)
        return false;
    // Values are stored low byte first. Collecting them in 64 bits gives one form for the range
    // checks, whatever the two widths; this is why sizes above 8 are turned away before.
    UINT64 bits = 0;
    for (size_t i = 0; i < value.size(); ++i)
        bits |= UINT64(value[i]) << (8 * i);
    // The sign is the top bit of the last byte, and counts only for a signed source: the bytes FE
    // FF are -2 as INTEGER16 but 65534 as UNSIGNED16.
    const bool negative = IsSignedType(from.GetDataType()) && (value.back() & 0x80) != 0;
    // An 8-byte value already fills all the bits, and a shift by 64 would be undefined.
    if (negative && value.size() < 8)
        bits |= ~UINT64(0) << (8 * value.size()); // sign-extended
    const bool signedTarget = IsSignedType(target.GetDataType());
    // A signed target loses one bit to the sign. 200 from an UNSIGNED16 therefore fits UNSIGNED8,
    // where 200 >> 8 is 0, but not INTEGER8, where 200 >> 7 is 1.
    const unsigned valueBits = 8 * static_cast<unsigned>(width) - (signedTarget ? 1 : 0);
    // For a negative number the inverted bits are tested. Into INTEGER8, -2 inverts to 1 and fits,
    // since 1 >> 7 is 0; -200 inverts to 199 and is refused, since 199 >> 7 is 1. An unsigned
    // target takes no negative number.
    if (negative)
    {
        // From -2^valueBits up: the bits above valueBits are all set.
        if (!signedTarget || (valueBits < 64 && (~bits >> valueBits) != 0))
            return false;
    }
    else if (valueBits < 64 && (bits >> valueBits) != 0)
        return false;
    value.resize(width);
    // Widening needs no case of its own, because the sign is already extended in bits: -2 goes
    // from FE FF to FE FF FF FF.
    for (size_t i = 0; i < width; ++i)
        value[i] = static_cast<BYTE>(bits >> (8 * i));
    return true;
}

bool MappingValue(const CObjectEntry& entry, DWORD* pValue)
{
    // The size test passes over one-byte entries such as a mapping count, so callers can hand in
    // each sub-index of a mapping object.
    if (entry.GetValueSize() != sizeof(DWORD))
        return false;
    BYTE bytes[4] = {};
    if (!entry.GetValue(bytes, sizeof bytes))
        return false;
    *pValue = DWORD(bytes[0]) | (DWORD(bytes[1]) << 8) | (DWORD(bytes[2]) << 16) | (DWORD(bytes[3]) << 24);
    // A zero value is an empty mapping slot and is treated like an entry that has no mapping.
    return *pValue != 0;
}
} // namespace

CDcfToXdcParameterConversion::CDcfToXdcParameterConversion() = default;

CDcfToXdcParameterConversion::~CDcfToXdcParameterConversion()
{
    // Steps works on this object's files and prefix, so the worker has to be finished before they
    // are destroyed.
    StopThread();
}

BOOL CDcfToXdcParameterConversion::GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion,
                                                    WORD* pApplicationNumber, WORD* pApplicationVersion)
{
    return GetConnectedDeviceVersion(pSoftwareVersion, pHardwareVersion, pApplicationNumber, pApplicationVersion);
}

BOOL CDcfToXdcParameterConversion::GetStatusPrefix(std::string* pPrefix)
{
    return m_networkPrefix.Give(pPrefix);
}

bool CDcfToXdcParameterConversion::ConvertNodeEntry(CObjectEntry* pEntry)
{
    // Anything but a one-byte UNSIGNED8 is left alone and counts as success. An entry already
    // converted has the type UInt16, so a second call does not change it again.
    if (pEntry->GetDataType() != CObjectEntry::DT_UNSIGNED8 || pEntry->GetValueSize() != 1)
        return true;
    BYTE value = 0;
    if (!pEntry->GetValue(&value, 1))
        return false;
    // 0 becomes 0x0101, 5 becomes 0x0205 and 255 becomes 0. Values from 128 to 254 have no
    // counterpart: the entry keeps its type and value, and the call still succeeds.
    WORD converted = 0;
    if (value == 0)
        converted = 0x0101;
    else if (value <= 127)
        converted = static_cast<WORD>(0x0200 + value);
    else if (value == 255)
        converted = 0;
    else
        return true;
    const BYTE bytes[2] = {static_cast<BYTE>(converted), static_cast<BYTE>(converted >> 8)};
    // The new type is set before the value, so that the two bytes meet an entry of their own
    // width.
    return pEntry->SetDataTypeFromName("UInt16") && pEntry->SetValue(bytes, sizeof bytes);
}

bool CDcfToXdcParameterConversion::Steps()
{
    const ParameterRunFlag* pRun = RunFlag();
    CFileInfo fileInfo;
    CComments comments;
    CDeviceInfo deviceInfo;
    CDummyUsage dummyUsage;
    CDeviceCommissioning commissioning;
    CFullObjectDictionary dcf;
    CFullObjectDictionary device;
    CDcfParameterFile& source = *m_pSourceFile;
    CXdcParameterFile& target = *m_pTargetFile;

    // The template stream may stand anywhere after earlier use, and loading has to begin at its
    // first byte.
    m_pTemplateFile->SeekToBegin();
    if (!(IsRunFlagSet() && source.Load(this, m_sourceFileName, pRun) && IsRunFlagSet() &&
          target.LoadFromMemFile(this, *m_pTemplateFile, pRun)))
        return false;
    // The && chain stops at the first failure or cleared run flag. FillFileInfo comes last because
    // it changes the record that ReadFileInfo fills.
    if (!(IsRunFlagSet() && source.ReadFileInfo(this, fileInfo, pRun) && IsRunFlagSet() &&
          source.ReadComments(this, comments, pRun) && IsRunFlagSet() &&
          source.ReadDeviceInfo(this, deviceInfo, pRun) && IsRunFlagSet() &&
          source.ReadDummyUsage(this, dummyUsage, pRun) && IsRunFlagSet() &&
          source.ReadDeviceCommissioning(this, commissioning, pRun) && IsRunFlagSet() &&
          source.ReadObjectDictionary(this, dcf, pRun) && IsRunFlagSet() &&
          target.ReadObjectDictionary(this, device, pRun) && FillFileInfo(&fileInfo, m_targetFileName)))
        return false;

    // A network part that cannot be read keeps the template's content.
    NetworkDictionaries networks;
    // Stays 0 unless the target delivers a count, in which case no network is read.
    DWORD networkCount = 0;
    target.GetNetworkCount(&networkCount);
    for (DWORD n = 0; n < networkCount && IsRunFlagSet(); ++n)
    {
        auto pDictionary = std::make_unique<CFullObjectDictionary>();
        // Leaving the loop, rather than skipping one network, keeps networks[n] equal to network n
        // of the target, which the writing loop below depends on.
        if (!target.ReadNetworkObjectDictionary(this, n, *pDictionary, pRun))
            break;
        networks.push_back(std::move(pDictionary));
    }
    if (!IsRunFlagSet())
        return false;

    // On the first way the network dictionaries stay as the template gave them and are written
    // back unchanged.
    if (!IsFirstGeneration(dcf))
    {
        if (!device.CopyFrom(&dcf))
            return false;
    }
    else if (!Split(dcf, device, networks) || !Remap(dcf, networks))
        return false;

    m_networkPrefix.Enter(m_pReportHandling, k_MasterNetwork);
    // The outcome is kept in a variable so that the prefix is left again before a failure returns.
    const bool devicePart =
        IsRunFlagSet() && target.WriteFileInfo(this, fileInfo, pRun) && IsRunFlagSet() &&
        target.WriteDeviceInfo(this, deviceInfo, pRun) && IsRunFlagSet() && target.WriteDummyUsage(this, dummyUsage) &&
        IsRunFlagSet() && target.WriteDeviceCommissioning(this, commissioning, pRun) && IsRunFlagSet() &&
        target.WriteObjectDictionary(this, device, pRun);
    m_networkPrefix.Leave(m_pReportHandling);
    if (!devicePart)
        return false;
    // The bound is the number of dictionaries read, not networkCount, so a network that could not
    // be read is not written either.
    for (DWORD n = 0; n < networks.size(); ++n)
    {
        m_networkPrefix.Enter(m_pReportHandling, n == 0 ? k_InternalNetwork : k_SlaveNetwork);
        const bool networkPart =
            IsRunFlagSet() && target.WriteNetworkFileInfo(this, n, fileInfo, pRun) && IsRunFlagSet() &&
            target.WriteNetworkDeviceInfo(this, n, deviceInfo, pRun) && IsRunFlagSet() &&
            target.WriteNetworkDummyUsage(this, n, dummyUsage) && IsRunFlagSet() &&
            target.WriteNetworkDeviceCommissioning(this, n, commissioning, pRun) && IsRunFlagSet() &&
            target.WriteNetworkObjectDictionary(this, n, *networks[n], pRun);
        m_networkPrefix.Leave(m_pReportHandling);
        if (!networkPart)
            return false;
    }
    // A stop or failure in an earlier step has returned by now, so the file is saved only from a
    // complete model.
    return IsRunFlagSet() && target.Save(this, m_targetFileName, pRun);
}

bool CDcfToXdcParameterConversion::IsFirstGeneration(const CObjectDictionary& dcf)
{
    // The first controller generation keeps its version in 0x5003; its software is 0x01xx on
    // hardware 0x7xxx.
    COrimParameterDevice firstGeneration;
    // Word 0 is the software and word 1 the hardware: 0x0123 on 0x7010 counts as first generation,
    // 0x0210 on 0x7010 does not. A dictionary whose version cannot be read is taken for a later
    // one and copied whole.
    FirmwareVersion version{};
    return firstGeneration.GetDictionaryVersion(&dcf, &version) && (version[1] & 0xF000) == 0x7000 &&
           (version[0] & 0xFF00) == 0x0100;
}

bool CDcfToXdcParameterConversion::Split(const CObjectDictionary& dcf, CObjectDictionary& device,
                                         NetworkDictionaries& networks)
{
    PostStatusText("ObjectDictionary Splitting");
    // Either pointer is null when the template gave fewer networks; the code below turns that into
    // a failed split.
    CObjectDictionary* const pInternal = networks.size() > 0 ? networks[0].get() : nullptr;
    CObjectDictionary* const pSlave = networks.size() > 1 ? networks[1].get() : nullptr;
    bool result = true;

    // A network copy takes exactly the bytes of the entry's type. A value that cannot take the
    // width of the template's type would vanish from the written file: it is reported as not
    // converted, and the template's value stays.
    const auto copy = [this](const CObjectEntry& from, CObjectDictionary* pTo, const SSplitRule& rule, bool exact,
                             const char* network) {
        if (!pTo)
            return false;
        CObjectEntry* pTarget = pTo->FindEntry(static_cast<WORD>(from.GetIndex() + rule.indexShift),
                                               static_cast<WORD>(from.GetSubIndex() + rule.subIndexShift));
        // An object the template does not know is dropped without a report, and this is no
        // failure.
        if (!pTarget)
            return true;
        const DWORD size = from.GetValueSize();
        if (exact && size != from.GetDataTypeSize())
            return false;
        std::vector<BYTE> value(size);
        if (!from.GetValue(value.data(), size))
            return false;
        if (!FitToTargetType(from, *pTarget, &value))
        {
            ReportNotConverted(from, *pTarget, network);
            // A width that does not fit is reported but does not fail the split, so the rest of
            // the conversion goes on.
            return true;
        }
        return pTarget->SetValue(value.data(), static_cast<DWORD>(value.size())) != FALSE;
    };

    // A failed copy sets result and the walk continues, so later entries are still copied. The
    // callback returns false only on a stop, which the last line of the method checks again.
    ForEachEntry(dcf, [&](CObjectEntry* pEntry) {
        if (!IsRunFlagSet())
            return false;
        if (!pEntry->HasValue())
            return true;
        // The three tables are tried one after another, not as alternatives: 0x1005 has no device
        // rule but goes to both networks.
        if (const SSplitRule* pRule = FindRule(k_DeviceRules, *pEntry))
        {
            // The conversion changes the entry in the source dictionary itself, const reference or
            // not, and must come before the copy, which then sees the two-byte value.
            if (pEntry->GetIndex() >= 0x5280 && pEntry->GetIndex() <= 0x529F && !ConvertNodeEntry(pEntry))
                result = false;
            else if (!copy(*pEntry, &device, *pRule, false, k_MasterNetwork))
                result = false;
        }
        // copy stands left of the && so that it still runs when an earlier entry has failed.
        if (const SSplitRule* pRule = FindRule(k_InternalNetworkRules, *pEntry))
            result = copy(*pEntry, pInternal, *pRule, true, k_InternalNetwork) && result;
        // Without a slave part there is nowhere for a first-generation controller's slave
        // objects to go.
        if (!pSlave)
            result = false;
        else if (const SSplitRule* pRule = FindRule(k_SlaveNetworkRules, *pEntry))
            result = copy(*pEntry, pSlave, *pRule, true, k_SlaveNetwork) && result;
        return true;
    });
    return result && IsRunFlagSet();
}

void CDcfToXdcParameterConversion::ReportNotConverted(const CObjectEntry& from, const CObjectEntry& target,
                                                      const char* network)
{
    // Without a report the value is passed over silently; the template's value stays either way.
    if (!m_pReportHandling)
        return;
    std::string name;
    target.GetParameterName(&name);
    std::string value;
    // The name and address are the target's, as the reader will find them in the new file, while
    // the value is the one from the DCF that was lost.
    from.GetValueText(&value);
    m_networkPrefix.Enter(m_pReportHandling, network);
    m_pReportHandling->AddObjectError(CCANopenParameterFile::OBJECT_ERROR_WRITING_FILE, target.GetIndex(),
                                      target.GetSubIndex(), name, value, 0, k_ValueNotConverted);
    m_networkPrefix.Leave(m_pReportHandling);
}

bool CDcfToXdcParameterConversion::Remap(const CObjectDictionary& dcf, NetworkDictionaries& networks)
{
    // Taken from the DCF rather than the new device part, since the old mappings and their
    // addresses refer to the controller's own variables.
    std::vector<DWORD> deviceInputs;
    std::vector<DWORD> deviceOutputs;
    if (!CollectProcessVariables(dcf, RunFlag(), &deviceInputs, &deviceOutputs))
        return false;
    // The versions serve the report alone; they start at 0, and the device's stays 0 when no
    // device is set.
    WORD dcfSoftware = 0;
    WORD unused[3] = {};
    m_pSourceFile->ReadVersionInfo(&dcfSoftware, &unused[0], &unused[1], &unused[2]);
    WORD deviceSoftware = 0;
    WORD deviceOther[3] = {};
    if (m_pParameterDevice)
        m_pParameterDevice->GetDeviceVersion(&deviceSoftware, &deviceOther[0], &deviceOther[1], &deviceOther[2]);

    bool result = false;
    for (int network = 1; network <= 2; ++network)
    {
        m_networkPrefix.Enter(m_pReportHandling, network == 1 ? k_InternalNetwork : k_SlaveNetwork);
        if (m_pReportHandling)
            m_pReportHandling->SetSoftwareVersions(dcfSoftware, deviceSoftware);
        PostStatusText("Process Object Remapping");
        CObjectDictionary* pDictionary =
            networks.size() >= static_cast<size_t>(network) ? networks[network - 1].get() : nullptr;
        result = pDictionary && RemapNetwork(network, dcf, deviceInputs, deviceOutputs, *pDictionary);
    }
    m_networkPrefix.Leave(m_pReportHandling);
    return result;
}

bool CDcfToXdcParameterConversion::RemapNetwork(int network, const CObjectDictionary& dcf,
                                                const std::vector<DWORD>& deviceInputs,
                                                const std::vector<DWORD>& deviceOutputs, CObjectDictionary& dictionary)
{
    // Works in two passes over the mappings: the first notes the variables that remain valid, the
    // second gives the other mappings free ones.
    std::vector<DWORD> networkInputs;
    std::vector<DWORD> networkOutputs;
    if (!CollectProcessVariables(dictionary, RunFlag(), &networkInputs, &networkOutputs))
        return false;

    // The network variables that a mapping already uses keep their place.
    std::vector<DWORD> usedInputs;
    std::vector<DWORD> usedOutputs;
    // This pass must be complete before any variable is given out. Otherwise an early mapping
    // could be moved onto a variable that a later one already uses, and both would share it.
    if (!ForEachEntry(dictionary, [&](CObjectEntry* pEntry) {
            if (!IsRunFlagSet())
                return false;
            DWORD value = 0;
            // A value counts as used only when controller and network both have it. One known to
            // the controller alone names a variable the network lacks, and is moved in the second
            // pass.
            if (IsRpdoMapping(pEntry->GetIndex()) && MappingValue(*pEntry, &value) && Contains(deviceInputs, value) &&
                Contains(networkInputs, value))
                usedInputs.push_back(value);
            else if (IsTpdoMapping(pEntry->GetIndex()) && MappingValue(*pEntry, &value) &&
                     Contains(deviceOutputs, value) && Contains(networkOutputs, value))
                usedOutputs.push_back(value);
            return true;
        }))
        return false;

    return ForEachEntry(dictionary, [&](CObjectEntry* pEntry) {
        if (!IsRunFlagSet())
            return false;
        const bool rpdo = IsRpdoMapping(pEntry->GetIndex());
        if (!rpdo && !IsTpdoMapping(pEntry->GetIndex()))
            return true;
        // Receive mappings are matched with inputs and transmit mappings with outputs, so a search
        // never crosses direction.
        const std::vector<DWORD>& deviceList = rpdo ? deviceInputs : deviceOutputs;
        const std::vector<DWORD>& networkList = rpdo ? networkInputs : networkOutputs;
        std::vector<DWORD>& used = rpdo ? usedInputs : usedOutputs;
        DWORD oldValue = 0;
        // Empty slots and mappings of other objects are no controller variables and stay as they
        // are, without a report line.
        if (!MappingValue(*pEntry, &oldValue) || !Contains(deviceList, oldValue))
            return true;
        DWORD newValue = oldValue;
        // A mapping that keeps its variable skips the search but still reaches the report, with
        // the same index and sub-index on both sides.
        if (!Contains(used, oldValue))
        {
            // The same index means the same type and direction. For an old 0xA0C00510, with
            // 0xA0C00110 used and 0xA0C00210 free in the network, the mapping becomes 0xA0C00210:
            // the first free one in list order.
            const auto free = std::find_if(networkList.begin(), networkList.end(), [&](DWORD candidate) {
                return ValueIndex(candidate) == ValueIndex(oldValue) && !Contains(used, candidate);
            });
            // No free variable of the type: the mapping stays as the controller had it.
            if (free == networkList.end())
                return true;
            newValue = *free;
            // Low byte first, the order in which MappingValue puts the value together.
            const BYTE bytes[4] = {static_cast<BYTE>(newValue), static_cast<BYTE>(newValue >> 8),
                                   static_cast<BYTE>(newValue >> 16), static_cast<BYTE>(newValue >> 24)};
            pEntry->SetValue(bytes, sizeof bytes);
            // Marked at once, so that the next mapping of this type gets another variable.
            used.push_back(newValue);
        }
        if (m_pReportHandling)
        {
            std::string oldName;
            std::string newName;
            // The old name comes from the DCF and the new one from the network's dictionary,
            // because the same index and sub-index can carry different names in the two.
            dcf.GetParameterName(ValueIndex(oldValue), ValueSubIndex(oldValue), &oldName);
            dictionary.GetParameterName(ValueIndex(newValue), ValueSubIndex(newValue), &newName);
            m_pReportHandling->AddDirectAddressConversion(oldName, ValueIndex(oldValue), ValueSubIndex(oldValue),
                                                          DeviceAddress(deviceList, oldValue), newName,
                                                          ValueIndex(newValue), ValueSubIndex(newValue),
                                                          NetworkAddress(network, networkList, newValue));
        }
        return true;
    });
}
