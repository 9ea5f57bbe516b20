#pragma once
// The conversion of a "ZUNA2 P" XDC file into DCF files, one for the device part and one for
// each network part, without any device access. Each DCF is named from the target path: its
// base (the path without ".dcf"), a hyphen and the part's NetworkName, or "Network<NetNumber>"
// when the name is empty; the target path itself is never written.
//
// A NetworkName comes from the file: only the characters that keep the DCF beside the target
// are used (no separators, no "..", no control characters). Two parts that would get the same
// name do not overwrite each other: the later one is not saved, the report names the file and
// the run fails; the other parts are written. A failing part does not stop the others.

#include <memory>
#include <set>
#include <string>

#include "exchange/NetworkPrefix.h"
#include "exchange/ParameterProcessBase.h"

class CDcfParameterFile;
class CToolInfos;
class CXdcParameterFile;

class CXdcToDcfParameterConversion : public CParameterConversion
{
public:
    CXdcToDcfParameterConversion();
    ~CXdcToDcfParameterConversion() override;

    // No template: TRUE.
    BOOL LoadTemplate() override;
    BOOL GetStatusPrefix(std::string* pPrefix) override;
    using CParameterConversion::GetFileFormatInfo;
    // "CANopen Device Configuration" / "xdc" to "Device Configuration File" / "dcf".
    BOOL GetFileFormatInfo(std::string* pTitle, std::string* pExtension, std::string* pTargetTitle,
                           std::string* pTargetExtension) override;

    // The DCF name of a part as described above.
    static std::string PartFileName(const std::string& targetPath, const std::string& networkName, DWORD netNumber);

protected:
    DWORD Run() override;

private:
    bool Steps();
    // The device part (network < 0) or network part n into a DCF of its own.
    bool ConvertPart(int network, const CToolInfos& toolInfos, std::set<std::string>* pWritten);

    std::unique_ptr<CXdcParameterFile> m_pSourceFile;
    std::unique_ptr<CDcfParameterFile> m_pTargetFile;
    CNetworkPrefix m_networkPrefix;
};
