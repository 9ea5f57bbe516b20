/*
 * Gives each device family its handlers, its converters and the way its version words are picked
 * up. The constructors register these rows themselves, because a virtual call made while a base
 * class is still being constructed does not reach a family's override. A clone is simply
 * constructed anew, so it gets the same rows by the same path and nothing has to be copied.
 */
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

// Sub-index 1 fills word 0 and sub-index 4 fills word 3, so the version can be gathered entry by
// entry in any order. An entry that does not match leaves the version untouched.
BOOL CFamilyParameterDevice::GetVersionFromEntry(const CObjectEntry* pEntry, FirmwareVersion* pVersion)
{
    if (!pEntry || !pVersion || pEntry->GetIndex() != m_versionObject)
        return FALSE;
    const BYTE subIndex = pEntry->GetSubIndex();
    if (subIndex < 1 || subIndex > 4 || pEntry->GetValueSize() != sizeof(WORD))
        return FALSE;
    return pEntry->GetValue(&(*pVersion)[subIndex - 1], sizeof(WORD));
}

// This class has no converter row of its own, so the qualified call registers the common
// converters alone.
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
        // Numbering of the further networks starts at 2: network 3 gives "Slave Network 2" and
        // network 4 "Slave Network 3". The longest possible text takes 26 of the 40 bytes.
        std::snprintf(text, sizeof text, "%s %i", "Slave Network", static_cast<int>(network - 1));
        *pName = text;
    }
    }
    return TRUE;
}

CZuna2ParameterDevice::CZuna2ParameterDevice(CClock* pClock) : CClonedFamilyParameterDevice(0x2003, pClock)
{
    InitDataConverters();
    InitExceptions();
}

// Converters are left out on purpose of the class: its InitDataConverters adds nothing, not even
// the common ones.
COrimParameterDevice::COrimParameterDevice(CClock* pClock) : CClonedFamilyParameterDevice(0x5003, pClock)
{
    InitExceptions();
}

CZunaParameterDevice::CZunaParameterDevice(CClock* pClock) : CClonedFamilyParameterDevice(0x2003, pClock)
{
    InitDataConverters();
    InitExceptions();
}

// The handlers and converters of each family, in the order they are asked and run.

BOOL COrim2ParameterDevice::InitExceptions()
{
    // When the common handlers cannot be set up, the answer is FALSE and none of the listed ones
    // is added.
    return InitExceptionsOf<CAxisDataException, COrim2CommunicationParameterException>();
}

BOOL CZuna2ParameterDevice::InitExceptions()
{
    return InitExceptionsOf<CZuna2CommunicationParameterException, CZuna2RegAndSensorConfigurationException,
                            CZuna2InputOutputParameterException, CConfigurationDateTimeException>();
}

BOOL CZuna2ParameterDevice::InitDataConverters()
{
    // The steps stand in rising order of version and are added from left to right.
    return InitDataConvertersOf<CParameterDataConverter_2033hTo2100h, CParameterDataConverter_2101hTo2110h,
                                CParameterDataConverter_2120hTo2121h>();
}

BOOL COrimParameterDevice::InitExceptions()
{
    return InitExceptionsOf<CSkippedParameterException, COrimCommunicationParameterException>();
}

BOOL CZunaParameterDevice::InitExceptions()
{
    return InitExceptionsOf<CSkippedParameterException, CZunaCommunicationParameterException,
                            CZunaInputOutputParameterException, CBlockCommutationParameterException,
                            CConfigurationDateTimeException>();
}

BOOL CZunaParameterDevice::InitDataConverters()
{
    return InitDataConvertersOf<CParameterDataConverter_2033hTo2100h, CParameterDataConverter_2101hTo2110h>();
}
