#include "exchange/FamilyParameterDevices.h"

#include <cstdio>

#include "exchange/AxisDataException.h"
#include "exchange/CommunicationParameterException.h"
#include "exchange/ConfigurationDateTimeException.h"
#include "exchange/FirmwareDataConverters.h"
#include "exchange/InputOutputParameterException.h"
#include "exchange/SensorConfigurationExceptions.h"
#include "exchange/SkippedParameterException.h"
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


// The handlers and converters of each family, in the order they are asked and run.

BOOL COrim2ParameterDevice::InitExceptions()
{
    if (!CCANopenParameterDevice::InitExceptions())
        return FALSE;
    AddException(std::make_unique<CAxisDataException>());
    AddException(std::make_unique<COrim2CommunicationParameterException>());
    return TRUE;
}

BOOL CZuna2ParameterDevice::InitExceptions()
{
    if (!CCANopenParameterDevice::InitExceptions())
        return FALSE;
    AddException(std::make_unique<CZuna2CommunicationParameterException>());
    AddException(std::make_unique<CZuna2RegAndSensorConfigurationException>());
    AddException(std::make_unique<CZuna2InputOutputParameterException>());
    AddException(std::make_unique<CConfigurationDateTimeException>());
    return TRUE;
}

BOOL CZuna2ParameterDevice::InitDataConverters()
{
    CCANopenParameterDevice::InitDataConverters();
    AddDataConverter(std::make_unique<CParameterDataConverter_2033hTo2100h>());
    AddDataConverter(std::make_unique<CParameterDataConverter_2101hTo2110h>());
    AddDataConverter(std::make_unique<CParameterDataConverter_2120hTo2121h>());
    return TRUE;
}

BOOL COrimParameterDevice::InitExceptions()
{
    if (!CCANopenParameterDevice::InitExceptions())
        return FALSE;
    AddException(std::make_unique<CSkippedParameterException>());
    AddException(std::make_unique<COrimCommunicationParameterException>());
    return TRUE;
}

BOOL CZunaParameterDevice::InitExceptions()
{
    if (!CCANopenParameterDevice::InitExceptions())
        return FALSE;
    AddException(std::make_unique<CSkippedParameterException>());
    AddException(std::make_unique<CZunaCommunicationParameterException>());
    AddException(std::make_unique<CZunaInputOutputParameterException>());
    AddException(std::make_unique<CBlockCommutationParameterException>());
    AddException(std::make_unique<CConfigurationDateTimeException>());
    return TRUE;
}

BOOL CZunaParameterDevice::InitDataConverters()
{
    CCANopenParameterDevice::InitDataConverters();
    AddDataConverter(std::make_unique<CParameterDataConverter_2033hTo2100h>());
    AddDataConverter(std::make_unique<CParameterDataConverter_2101hTo2110h>());
    return TRUE;
}
