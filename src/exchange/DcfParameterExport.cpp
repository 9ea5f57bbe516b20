#include "exchange/DcfParameterExport.h"

#include "exchange/CANopenParameterDevice.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"

CDcfParameterExport::CDcfParameterExport() : m_pFile(std::make_unique<CDcfParameterFile>()) {}

CDcfParameterExport::~CDcfParameterExport()
{
    StopThread();
}

BOOL CDcfParameterExport::GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                                           WORD* pApplicationVersion)
{
    return m_pParameterDevice ? m_pParameterDevice->GetDeviceVersion(pSoftwareVersion, pHardwareVersion,
                                                                     pApplicationNumber, pApplicationVersion)
                              : FALSE;
}

BOOL CDcfParameterExport::GetFileFormatInfo(std::string* pTitle, std::string* pExtension)
{
    return m_pFile ? m_pFile->GetFormatInfo(pTitle, pExtension) : FALSE;
}

DWORD CDcfParameterExport::Run()
{
    SProcessBody body;
    body.ready = m_pParameterDevice && m_pFile && m_pTemplateFile;
    body.renewFiles = [this] { m_pFile = std::make_unique<CDcfParameterFile>(); };
    body.steps = [this] { return Steps(); };
    return RunProcessBody(body);
}

bool CDcfParameterExport::Steps()
{
    if (!InitReport(m_fileName, "Parameter Export Report", {m_pFile.get()}))
        return false;
    const ParameterRunFlag* pRun = RunFlag();
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
    dictionary.SetHideInternalObjects(FALSE);

    // Without the template and the header records there is nothing to save.
    m_pTemplateFile->SeekToBegin();
    if (!IsRunFlagSet() || !m_pFile->LoadFromMemFile(this, *m_pTemplateFile, pRun))
        return false;
    if (!IsRunFlagSet() || !m_pFile->ReadFileInfo(this, fileInfo, pRun))
        return false;
    if (!IsRunFlagSet() || !m_pFile->ReadObjectDictionary(this, dictionary, pRun))
        return false;
    if (!FillFileInfo(&fileInfo, m_fileName) || !FillToolInfos(&toolInfos) ||
        !FillDeviceCommissioning(&commissioning))
        return false;

    // A refused object keeps the template's value; the file is still written.
    bool result = true;
    if (IsRunFlagSet())
        result = m_pParameterDevice->ReadObjectDictionaryFromDevice(this, &dictionary, pRun) && result;
    if (IsRunFlagSet())
        result = m_pFile->WriteFileInfo(this, fileInfo, pRun) && result;
    if (IsRunFlagSet())
        result = m_pFile->WriteToolInfos(this, toolInfos, pRun) && result;
    if (IsRunFlagSet())
        result = m_pFile->WriteDeviceCommissioning(this, commissioning, pRun) && result;
    if (IsRunFlagSet())
        result = m_pFile->WriteObjectDictionary(this, dictionary, pRun) && result;
    if (IsRunFlagSet())
        result = m_pFile->Save(this, m_fileName, pRun) && result;
    return result;
}
