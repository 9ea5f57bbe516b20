#pragma once
// The conversion of a programmable controller's DCF into a "ZUNA2 P" XDC file on the template of
// the connected controller's version, without writing to any device.
//
// A DCF of a first-generation controller holds the controller's objects and those of its two
// CAN networks in one dictionary, partly under other indices: it is split into the device part,
// the internal network part and the slave network part, and the PDO mappings of each network
// are then moved onto that network's own process-variable objects, each move recorded in the
// report. Any other DCF becomes the device part as it is. Any failure writes no file.

#include <memory>
#include <string>
#include <vector>

#include "exchange/NetworkPrefix.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/XdcParameterFile.h"

class CObjectDictionary;
class CObjectEntry;

// "Device Configuration File" / "dcf" to "CANopen Device Configuration" / "xdc". LoadTemplate
// loads the source, then the template of the connected device's version.
class CDcfToXdcParameterConversion
    : public CFileConversion<CDcfParameterFile, CXdcParameterFile, ProcessTemplate::ByVersion>
{
public:
    CDcfToXdcParameterConversion();
    ~CDcfToXdcParameterConversion() override;

    // The connected device's version.
    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion) override;
    BOOL GetStatusPrefix(std::string* pPrefix) override;

    // The value of an UNSIGNED8 entry of 0x5280..0x529F as the UInt16 the XDC keeps: 0 is
    // 0x0101, 1..127 are 0x0200 plus the value, 255 is 0; the rest stays.
    static bool ConvertNodeEntry(CObjectEntry* pEntry);

private:
    using NetworkDictionaries = std::vector<std::unique_ptr<CObjectDictionary>>;

    bool Steps() override;
    bool IsFirstGeneration(const CObjectDictionary& dcf);
    bool Split(const CObjectDictionary& dcf, CObjectDictionary& device, NetworkDictionaries& networks);
    // An object error of the network's part: the value of `from` was not written to `target`.
    void ReportNotConverted(const CObjectEntry& from, const CObjectEntry& target, const char* network);
    bool Remap(const CObjectDictionary& dcf, NetworkDictionaries& networks);
    bool RemapNetwork(int network, const CObjectDictionary& dcf, const std::vector<DWORD>& deviceInputs,
                      const std::vector<DWORD>& deviceOutputs, CObjectDictionary& dictionary);

    CNetworkPrefix m_networkPrefix;
};
