#include "exchange/FamilyParameterDevices.h"

#include <cstdio>

#include "parameters/ObjectEntry.h"

BOOL CFamilyParameterDevice::GetVersionFromEntry(const CObjectEntry* pEntry, FirmwareVersion* pVersion)
{
    if (!pEntry || !pVersion || pEntry->GetIndex() != m_versionObject)
        return FALSE;
    const BYTE subIndex = pEntry->GetSubIndex();
    if (subIndex < 1 || subIndex > 4 || pEntry->GetValueSize() != sizeof(WORD))
        return FALSE;
    return pEntry->GetValue(&(*pVersion)[subIndex - 1], sizeof(WORD));
}

COrim2ParameterDevice::COrim2ParameterDevice(CClock* pClock) : CFamilyParameterDevice(0x2003, pClock)
{
    CCANopenParameterDevice::InitDataConverters();
    InitExceptions();
}

BOOL COrim2ParameterDevice::GetNetworkName(std::string* pName)
{
    DWORD network = 0;
    if (!pName || !GetNetworkNumber(&network))
        return FALSE;
    switch (network)
    {
    case 0:
        *pName = "Master Network";
        break;
    case 1:
        *pName = "Internal Network";
        break;
    case 2:
        *pName = "Slave Network";
        break;
    default:
    {
        char text[40];
        std::snprintf(text, sizeof text, "%s %i", "Slave Network", static_cast<int>(network - 1));
        *pName = text;
    }
    }
    return TRUE;
}

CZuna2ParameterDevice::CZuna2ParameterDevice(CClock* pClock) : CFamilyParameterDevice(0x2003, pClock)
{
    InitDataConverters();
    InitExceptions();
}

std::unique_ptr<CCANopenParameterDevice> CZuna2ParameterDevice::Clone() const
{
    return std::make_unique<CZuna2ParameterDevice>(m_pClock);
}

COrimParameterDevice::COrimParameterDevice(CClock* pClock) : CFamilyParameterDevice(0x5003, pClock)
{
    InitExceptions();
}

std::unique_ptr<CCANopenParameterDevice> COrimParameterDevice::Clone() const
{
    return std::make_unique<COrimParameterDevice>(m_pClock);
}

CZunaParameterDevice::CZunaParameterDevice(CClock* pClock) : CFamilyParameterDevice(0x2003, pClock)
{
    InitDataConverters();
    InitExceptions();
}

std::unique_ptr<CCANopenParameterDevice> CZunaParameterDevice::Clone() const
{
    return std::make_unique<CZunaParameterDevice>(m_pClock);
}

