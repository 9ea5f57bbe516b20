#include "exchange/ZpfParameterImport.h"

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DcfParameterImport.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ZpfParameterFile.h"

CZpfParameterImport::CZpfParameterImport() : m_pFile(std::make_unique<CZpfParameterFile>()) {}

CZpfParameterImport::~CZpfParameterImport()
{
    StopThread();
}

BOOL CZpfParameterImport::GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                                           WORD* pApplicationVersion)
{
    return m_pParameterDevice ? m_pParameterDevice->GetDeviceVersion(pSoftwareVersion, pHardwareVersion,
                                                                     pApplicationNumber, pApplicationVersion)
                              : FALSE;
}

BOOL CZpfParameterImport::GetFileFormatInfo(std::string* pTitle, std::string* pExtension)
{
    const CZpfParameterFile file;
    return file.GetFormatInfo(pTitle, pExtension);
}

DWORD CZpfParameterImport::Run()
{
    SProcessBody body;
    body.ready = m_pParameterDevice && m_pFile && m_pTemplateFile;
    body.renewFiles = [this] { m_pFile = std::make_unique<CZpfParameterFile>(); };
    body.steps = [this] { return Steps(); };
    return RunProcessBody(body);
}

bool CZpfParameterImport::Steps()
{
    CDcfParameterFile templateFile;
    if (!InitReport(m_fileName, "Parameter Import Report", {m_pFile.get(), &templateFile}))
        return false;
    const ParameterRunFlag* pRun = RunFlag();
    CObjectDictionary dictionary;
    dictionary.SetHideInternalObjects(FALSE);
    if (!IsRunFlagSet())
        return m_pParameterDevice->ResetDevice() != FALSE;
    if (!ReadFileStep(m_fileName, [&] { return m_pFile->Load(this, m_fileName, pRun) != FALSE; }))
        return false;
    m_pTemplateFile->SeekToBegin();
    if (!IsRunFlagSet())
        return m_pParameterDevice->ResetDevice() != FALSE;
    if (!templateFile.LoadFromMemFile(this, *m_pTemplateFile, pRun))
        return false;
    if (!IsRunFlagSet())
        return m_pParameterDevice->ResetDevice() != FALSE;
    if (!ReadFileStep(m_fileName, [&] { return m_pFile->ReadObjectDictionary(this, dictionary, pRun) != FALSE; }))
        return false;
    // The template's objects with the file's values; a file object the template lacks is
    // reported by the writing and ends the run before the device is touched.
    if (!IsRunFlagSet())
        return m_pParameterDevice->ResetDevice() != FALSE;
    if (!templateFile.WriteObjectDictionary(this, dictionary, pRun) ||
        !templateFile.ReadObjectDictionary(this, dictionary, pRun))
        return false;
    return WriteImportedDictionary(this, m_pParameterDevice, &dictionary, pRun);
}
