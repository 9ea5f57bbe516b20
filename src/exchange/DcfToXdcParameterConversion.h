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

class CDcfParameterFile;
class CObjectDictionary;
class CObjectEntry;
class CXdcParameterFile;

class CDcfToXdcParameterConversion : public CParameterConversion
{
public:
    CDcfToXdcParameterConversion();
    ~CDcfToXdcParameterConversion() override;

    // Loads the source, then the template of the connected device's version.
    BOOL LoadTemplate() override;
    // The connected device's version.
    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion) override;
    BOOL GetStatusPrefix(std::string* pPrefix) override;
    using CParameterConversion::GetFileFormatInfo;
    // "Device Configuration File" / "dcf" to "CANopen Device Configuration" / "xdc".
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension, std::string* pTargetTitle,
                           std::string* pTargetExtension) override;

    // The value of an UNSIGNED8 entry of 0x5280..0x529F as the UInt16 the XDC keeps: 0 is
    // 0x0101, 1..127 are 0x0200 plus the value, 255 is 0; the rest stays.
    static bool ConvertNodeEntry(CObjectEntry* pEntry);

protected:
    DWORD Run() override;

private:
    using NetworkDictionaries = std::vector<std::unique_ptr<CObjectDictionary>>;

    bool Steps();
    bool IsFirstGeneration(const CObjectDictionary& dcf);
    bool Split(const CObjectDictionary& dcf, CObjectDictionary& device, NetworkDictionaries& networks);
    // An object error of the network's part: the value of `from` was not written to `target`.
    void ReportNotConverted(const CObjectEntry& from, const CObjectEntry& target, const char* network);
    bool Remap(const CObjectDictionary& dcf, NetworkDictionaries& networks);
    bool RemapNetwork(int network, const CObjectDictionary& dcf, const std::vector<DWORD>& deviceInputs,
                      const std::vector<DWORD>& deviceOutputs, CObjectDictionary& dictionary);

    std::unique_ptr<CDcfParameterFile> m_pSourceFile;
    std::unique_ptr<CXdcParameterFile> m_pTargetFile;
    CNetworkPrefix m_networkPrefix;
    bool m_sourceLoaded = false;
};
