#include "exchange/ZpfToDcfParameterConversion.h"

#include "parameters/ZpfParameterFile.h"

CZpfToDcfParameterConversion::CZpfToDcfParameterConversion() = default;

CZpfToDcfParameterConversion::~CZpfToDcfParameterConversion()
{
    StopThread();
}

BOOL CZpfToDcfParameterConversion::GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion,
                                                    WORD* pApplicationNumber, WORD* pApplicationVersion)
{
    if (!m_pSourceFile)
        return FALSE;
    return m_pSourceFile->GetDeviceVersion(pSoftwareVersion, pHardwareVersion, pApplicationNumber,
                                           pApplicationVersion);
}

DWORD CZpfToDcfParameterConversion::Run()
{
    SProcessBody body;
    body.ready = false;
    return RunProcessBody(body);
}
