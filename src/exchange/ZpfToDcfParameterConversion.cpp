#include "exchange/ZpfToDcfParameterConversion.h"

#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/ZpfParameterFile.h"

CZpfToDcfParameterConversion::CZpfToDcfParameterConversion()
    : m_pSourceFile(std::make_unique<CZpfParameterFile>()), m_pTargetFile(std::make_unique<CDcfParameterFile>())
{
}

CZpfToDcfParameterConversion::~CZpfToDcfParameterConversion()
{
    StopThread();
}

BOOL CZpfToDcfParameterConversion::LoadTemplate()
{
    m_pTemplateFile = std::make_unique<CMemFile>(1024);
    // The source's own flag: the run flag is not set before the start.
    const ParameterRunFlag loading{1};
    m_sourceLoaded = m_pSourceFile && m_pSourceFile->Load(nullptr, m_sourceFileName, &loading);
    return m_sourceLoaded && LoadTemplateByVersion();
}

BOOL CZpfToDcfParameterConversion::GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion,
                                                    WORD* pApplicationNumber, WORD* pApplicationVersion)
{
    if (!m_pSourceFile || !m_sourceLoaded)
        return FALSE;
    return m_pSourceFile->GetDeviceVersion(pSoftwareVersion, pHardwareVersion, pApplicationNumber,
                                           pApplicationVersion);
}

BOOL CZpfToDcfParameterConversion::GetFileFormatInfo(std::string* pTitle, std::string* pExtension,
                                                     std::string* pTargetTitle, std::string* pTargetExtension)
{
    return m_pSourceFile && m_pTargetFile && m_pSourceFile->GetFormatInfo(pTitle, pExtension) &&
                   m_pTargetFile->GetFormatInfo(pTargetTitle, pTargetExtension)
               ? TRUE
               : FALSE;
}

DWORD CZpfToDcfParameterConversion::Run()
{
    SProcessBody body;
    body.ready = m_pSourceFile && m_pTargetFile && m_pTemplateFile;
    body.renewFiles = [this] {
        m_pSourceFile = std::make_unique<CZpfParameterFile>();
        m_pTargetFile = std::make_unique<CDcfParameterFile>();
        m_sourceLoaded = false;
    };
    body.steps = [this] { return Steps(); };
    return RunProcessBody(body);
}

bool CZpfToDcfParameterConversion::Steps()
{
    if (!InitReport(m_sourceFileName, "Parameter File Conversion Report", {m_pSourceFile.get(), m_pTargetFile.get()},
                    false))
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
