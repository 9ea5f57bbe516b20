#include "exchange/ZpfToDcfParameterConversion.h"

#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/ZpfParameterFile.h"

CZpfToDcfParameterConversion::CZpfToDcfParameterConversion() = default;

CZpfToDcfParameterConversion::~CZpfToDcfParameterConversion()
{
    StopThread();
}

BOOL CZpfToDcfParameterConversion::GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion,
                                                    WORD* pApplicationNumber, WORD* pApplicationVersion)
{
    if (!m_pSourceFile || !m_sourceLoaded)
        return FALSE;
    return m_pSourceFile->GetDeviceVersion(pSoftwareVersion, pHardwareVersion, pApplicationNumber,
                                           pApplicationVersion);
}

bool CZpfToDcfParameterConversion::Steps()
{
    if (!InitConversionReport())
        return false;
    const ParameterRunFlag* pRun = RunFlag();
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
    dictionary.SetHideInternalObjects(FALSE);
    m_pTemplateFile->SeekToBegin();
    return IsRunFlagSet() && m_pSourceFile->Load(this, m_sourceFileName, pRun) && IsRunFlagSet() &&
           m_pTargetFile->LoadFromMemFile(this, *m_pTemplateFile, pRun) && IsRunFlagSet() &&
           m_pTargetFile->ReadFileInfo(this, fileInfo, pRun) && IsRunFlagSet() &&
           m_pSourceFile->ReadObjectDictionary(this, dictionary, pRun) && FillFileInfo(&fileInfo, m_targetFileName) &&
           FillToolInfos(&toolInfos) && FillDeviceCommissioning(&commissioning) && IsRunFlagSet() &&
           m_pTargetFile->WriteFileInfo(this, fileInfo, pRun) && IsRunFlagSet() &&
           m_pTargetFile->WriteToolInfos(this, toolInfos, pRun) && IsRunFlagSet() &&
           m_pTargetFile->WriteDeviceCommissioning(this, commissioning, pRun) && IsRunFlagSet() &&
           m_pTargetFile->WriteObjectDictionary(this, dictionary, pRun) && IsRunFlagSet() &&
           m_pTargetFile->Save(this, m_targetFileName, pRun);
}
