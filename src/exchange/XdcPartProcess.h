#pragma once
// What the XDC export and import share: the file's parts, the device itself and one part per
// network that the controller serves, each moved at its own node, with the name of the network
// being worked on as the prefix of the status texts.

#include <string>

#include "exchange/CANopenParameterDevice.h"
#include "exchange/NetworkPrefix.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/XdcParameterFile.h"

template <class TProcess, ProcessTemplate Template>
class CXdcPartProcess : public CParameterFileProcess<TProcess, CXdcParameterFile, Template>
{
public:
    // The name of the network being worked on; FALSE without a parameter device.
    BOOL GetStatusPrefix(std::string* pPrefix) override
    {
        return this->m_pParameterDevice ? m_networkPrefix.Give(pPrefix) : FALSE;
    }

protected:
    // Routes the accesses to the device itself (network < 0) or to the node of network part n,
    // and makes that network's name the prefix; false, nothing entered, when the node cannot be
    // addressed.
    bool EnterPart(int network)
    {
        CCANopenParameterDevice& device = *this->m_pParameterDevice;
        const BOOL addressed =
            network < 0 ? device.ResetLayerParameters() : device.SelectRemoteNode(static_cast<DWORD>(network));
        if (!addressed)
            return false;
        std::string name;
        device.GetNetworkName(&name);
        m_networkPrefix.Enter(this->m_pReportHandling, name);
        return true;
    }
    void LeavePart() { m_networkPrefix.Leave(this->m_pReportHandling); }

private:
    CNetworkPrefix m_networkPrefix;
};
