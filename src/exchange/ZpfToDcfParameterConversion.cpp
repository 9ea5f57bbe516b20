/*
 * Converts by one chain of steps joined with &&, so the first step that fails, or a cleared run
 * flag, skips all the rest. WriteDcf stands last, so it is reached only with source, template,
 * header records and dictionary ready.
 */
#include "exchange/ZpfToDcfParameterConversion.h"

#include "exchange/DcfWriting.h"
#include "exchange/DictionaryWalk.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ZpfParameterFile.h"

CZpfToDcfParameterConversion::CZpfToDcfParameterConversion() = default;

CZpfToDcfParameterConversion::~CZpfToDcfParameterConversion()
{
    // Stopped here and not left to a base destructor, where a virtual call would no longer reach
    // this class's Steps.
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
    const ParameterRunFlag* pRun = RunFlag();
    SDcfHeaderRecords records;
    CFullObjectDictionary dictionary;
    // The template is read from its start on each run, wherever an earlier read left its position.
    m_pTemplateFile->SeekToBegin();
    return IsRunFlagSet() && m_pSourceFile->Load(this, m_sourceFileName, pRun) && IsRunFlagSet() &&
           m_pTargetFile->LoadFromMemFile(this, *m_pTemplateFile, pRun) && IsRunFlagSet() &&
           m_pTargetFile->ReadFileInfo(this, records.fileInfo, pRun) && IsRunFlagSet() &&
           m_pSourceFile->ReadObjectDictionary(this, dictionary, pRun) &&
           FillDcfHeaderRecords(*this, records, m_targetFileName) &&
           WriteDcf(*this, *m_pTargetFile, records, dictionary, m_targetFileName, pRun);
}
