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

#include <set>
#include <string>

#include "exchange/NetworkPrefix.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/XdcParameterFile.h"

class CToolInfos;

// "CANopen Device Configuration" / "xdc" to "Device Configuration File" / "dcf"; no template.
class CXdcToDcfParameterConversion
    : public CFileConversion<CXdcParameterFile, CDcfParameterFile, ProcessTemplate::None>
{
public:
    CXdcToDcfParameterConversion();
    ~CXdcToDcfParameterConversion() override;

    BOOL GetStatusPrefix(std::string* pPrefix) override;

    // The DCF name of a part as described above.
    static std::string PartFileName(const std::string& targetPath, const std::string& networkName, DWORD netNumber);

private:
    bool Steps() override;
    // The device part (network < 0) or network part n into a DCF of its own.
    bool ConvertPart(int network, const CToolInfos& toolInfos, std::set<std::string>* pWritten);

    CNetworkPrefix m_networkPrefix;
};
