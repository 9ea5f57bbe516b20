#include "exchange/XdcParameterImport.h"

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DictionaryWalk.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/XdcParameterFile.h"

CXdcParameterImport::CXdcParameterImport() = default;

CXdcParameterImport::~CXdcParameterImport()
{
    StopThread();
}

BOOL CXdcParameterImport::GetStatusPrefix(std::string* pPrefix)
{
    return m_pParameterDevice ? m_networkPrefix.Give(pPrefix) : FALSE;
}

bool CXdcParameterImport::Steps()
{
    const ParameterRunFlag* pRun = RunFlag();
    if (!IsRunFlagSet() ||
        !ReadFileStep(m_fileName, [&] { return m_pFile->Load(this, m_fileName, pRun) != FALSE; }))
        return false;

    bool hard = false;
    bool result = true;
    // The device part, adapted to the controller's firmware.
    if (IsRunFlagSet())
    {
        if (!m_pParameterDevice->ResetLayerParameters())
            hard = true;
        else
        {
            std::string name;
            m_pParameterDevice->GetNetworkName(&name);
            m_networkPrefix.Enter(m_pReportHandling, name);
            CFullObjectDictionary dictionary;
            if (!ReadFileStep(m_fileName,
                              [&] { return m_pFile->ReadObjectDictionary(this, dictionary, pRun) != FALSE; }) ||
                !m_pParameterDevice->ConvertParameters(this, &dictionary))
                hard = true;
            else if (IsRunFlagSet())
                result = m_pParameterDevice->WriteObjectDictionaryToDevice(this, &dictionary, pRun) && result;
            m_networkPrefix.Leave(m_pReportHandling);
        }
    }
    // The network parts go to the nodes as they are: their firmware is not the controller's.
    DWORD networks = 0;
    if (!hard && !ReadFileStep(m_fileName, [&] { return m_pFile->GetNetworkCount(&networks) != FALSE; }))
        hard = true;
    for (DWORD network = 0; !hard && IsRunFlagSet() && network < networks; ++network)
    {
        if (!m_pParameterDevice->SelectRemoteNode(network))
        {
            hard = true;
            break;
        }
        std::string name;
        m_pParameterDevice->GetNetworkName(&name);
        m_networkPrefix.Enter(m_pReportHandling, name);
        CFullObjectDictionary dictionary;
        if (!ReadFileStep(m_fileName, [&] {
                return m_pFile->ReadNetworkObjectDictionary(this, network, dictionary, pRun) != FALSE;
            }))
            hard = true;
        else if (IsRunFlagSet())
            result = m_pParameterDevice->WriteObjectDictionaryToDevice(this, &dictionary, pRun) && result;
        m_networkPrefix.Leave(m_pReportHandling);
    }
    m_networkPrefix.Leave(m_pReportHandling);
    const bool reset = m_pParameterDevice->ResetLayerParameters() != FALSE;

    if (hard || !IsRunFlagSet())
        return m_pParameterDevice->ResetDevice() && result && !hard && reset;
    return m_pParameterDevice->StoreParameters() && result && reset;
}
