#pragma once
// Conversion of a parameter file's values between two firmware versions of a drive, and the
// chains of such steps that bring a file's version to the device's. Only software versions take
// part in a comparison.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ParameterDeviceHelper.h"
#include "platform/Types.h"

class CObjectDictionary;
class CObjectEntry;

// Software version, hardware version, application number, application version.
using FirmwareVersion = std::array<WORD, 4>;

constexpr LONG k_ConvertUpward = 1;
constexpr LONG k_ConvertDownward = 2;

class CParameterDataConverter : public CParameterDeviceHelper
{
public:
    // Only crossed from A to B, or crossed both ways.
    static constexpr LONG k_OneWay = 1;
    static constexpr LONG k_BothWays = 2;

    CParameterDataConverter(WORD softwareVersionA, WORD softwareVersionB, LONG directionMode = k_BothWays);
    virtual ~CParameterDataConverter() = default;
    CParameterDataConverter(const CParameterDataConverter&) = delete;
    CParameterDataConverter& operator=(const CParameterDataConverter&) = delete;

    virtual BOOL Convert(CObjectDictionary* pDictionary, LONG direction);

    // Whether the converter lies on the way from `from` to `to`, and the end it is entered at
    // and left at; outputs untouched when it does not.
    BOOL Match(const FirmwareVersion& from, const FirmwareVersion& to, FirmwareVersion* pSource,
               FirmwareVersion* pTarget) const;
    // Records a changed value; an unchanged one is not recorded. FALSE without report handling.
    BOOL ReportObjectConversion(BOOL upward, const CObjectEntry& before, const CObjectEntry& after);
    BOOL AddRemark(const std::string& text);

protected:
    FirmwareVersion m_versionA{};
    FirmwareVersion m_versionB{};
    LONG m_directionMode;
};

// A chain of converters in the order of application; the converters are borrowed.
class CParameterDataConverterQueue
{
public:
    CParameterDataConverterQueue() = default;
    virtual ~CParameterDataConverterQueue() = default;
    CParameterDataConverterQueue(const CParameterDataConverterQueue&) = default;
    CParameterDataConverterQueue& operator=(const CParameterDataConverterQueue&) = default;

    void SetVersions(const FirmwareVersion& from, const FirmwareVersion& to);
    LONG GetDirection() const { return m_direction; }
    // At the head of the chain.
    void AddConverter(CParameterDataConverter* pConverter);
    CParameterDataConverter* GetConverter(size_t position) const;
    size_t GetCount() const { return m_converters.size(); }

private:
    std::vector<CParameterDataConverter*> m_converters;
    LONG m_direction = k_ConvertUpward;
};

using ParameterDataConverterList = std::vector<std::unique_ptr<CParameterDataConverter>>;

// The shortest chain of the converters from `from` to `to` (the first of equal length); FALSE
// when no converter lies on the way.
BOOL FindShortestConverterChain(const ParameterDataConverterList& converters, const FirmwareVersion& from,
                                const FirmwareVersion& to, CParameterDataConverterQueue* pChain);
// Runs each converter of the chain from the head; the first failure ends it.
BOOL ApplyConverterChain(CObjectDictionary* pDictionary, const CParameterDataConverterQueue& chain);
