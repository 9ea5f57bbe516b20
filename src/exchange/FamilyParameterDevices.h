#pragma once
// The parameter devices of the four device families: where each keeps its firmware version in
// the dictionary, which handlers and converters it uses, and how the second-generation
// controller names its CANopen networks. The walks and everything else are the base class's.

#include <memory>
#include <string>

#include "exchange/CANopenParameterDevice.h"

// A family whose version lies in sub-indices 1 to 4 of one object.
class CFamilyParameterDevice : public CCANopenParameterDevice
{
public:
    // Copies a 2-byte value of the version object's sub-index 1..4 into that word.
    BOOL GetVersionFromEntry(const CObjectEntry* pEntry, FirmwareVersion* pVersion) override;

protected:
    CFamilyParameterDevice(WORD versionObject, CClock* pClock) : CCANopenParameterDevice(pClock), m_versionObject(versionObject) {}

    // A family's row: the common handlers, then one new handler of each of these classes, in
    // the order they are asked and run.
    template <class... Exceptions>
    BOOL InitExceptionsOf()
    {
        if (!CCANopenParameterDevice::InitExceptions())
            return FALSE;
        (AddException(std::make_unique<Exceptions>()), ...);
        return TRUE;
    }
    // Likewise the converters, after the common ones.
    template <class... Converters>
    BOOL InitDataConvertersOf()
    {
        CCANopenParameterDevice::InitDataConverters();
        (AddDataConverter(std::make_unique<Converters>()), ...);
        return TRUE;
    }

private:
    WORD m_versionObject;
};

// A family whose clone is a new device of its own class, with the family's handlers and
// converters but without wrapper and report.
template <class Family>
class CClonedFamilyParameterDevice : public CFamilyParameterDevice
{
public:
    std::unique_ptr<CCANopenParameterDevice> Clone() const override { return std::make_unique<Family>(m_pClock); }

protected:
    using CFamilyParameterDevice::CFamilyParameterDevice;
};

// "ZUNA2 P"
class COrim2ParameterDevice : public CFamilyParameterDevice
{
public:
    explicit COrim2ParameterDevice(CClock* pClock = nullptr);
    BOOL InitExceptions() override;
    // "Master Network", "Internal Network", "Slave Network", "Slave Network 2", ...
    BOOL GetNetworkName(std::string* pName) override;
};

// "ZUNA2"
class CZuna2ParameterDevice : public CClonedFamilyParameterDevice<CZuna2ParameterDevice>
{
public:
    explicit CZuna2ParameterDevice(CClock* pClock = nullptr);
    BOOL InitExceptions() override;
    BOOL InitDataConverters() override;
};

// "ZUNA P"
class COrimParameterDevice : public CClonedFamilyParameterDevice<COrimParameterDevice>
{
public:
    explicit COrimParameterDevice(CClock* pClock = nullptr);
    BOOL InitExceptions() override;
    // It has no converters.
    BOOL InitDataConverters() override { return TRUE; }
};

// "ZUNA"
class CZunaParameterDevice : public CClonedFamilyParameterDevice<CZunaParameterDevice>
{
public:
    explicit CZunaParameterDevice(CClock* pClock = nullptr);
    BOOL InitExceptions() override;
    BOOL InitDataConverters() override;
};
