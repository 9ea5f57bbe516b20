#include "exchange/DcfParameterImport.h"

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DictionaryWalk.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"

bool WriteImportedDictionary(CParameterProcessBase* pProcess, CCANopenParameterDevice* pDevice,
                             CObjectDictionary* pDictionary, const ParameterRunFlag* pRunFlag)
{
    if (!Running(pRunFlag))
        return pDevice->ResetDevice() != FALSE;
    // Values not fit for the firmware are not written at all.
    if (!pDevice->ConvertParameters(pProcess, pDictionary))
        return false;
    if (!Running(pRunFlag))
        return pDevice->ResetDevice() != FALSE;
    const bool written = pDevice->WriteObjectDictionaryToDevice(pProcess, pDictionary, pRunFlag) != FALSE;
    // A stop during the writing leaves a half-written set: it is not stored.
    if (!Running(pRunFlag))
        return pDevice->ResetDevice() && written;
    return pDevice->StoreParameters() && written;
}

CDcfParameterImport::CDcfParameterImport() : m_pFile(std::make_unique<CDcfParameterFile>()) {}

CDcfParameterImport::~CDcfParameterImport()
{
    StopThread();
}

BOOL CDcfParameterImport::LoadTemplate()
{
    return TRUE;
}

BOOL CDcfParameterImport::GetFileFormatInfo(std::string* pTitle, std::string* pExtension)
{
    return m_pFile ? m_pFile->GetFormatInfo(pTitle, pExtension) : FALSE;
}

DWORD CDcfParameterImport::Run()
{
    SProcessBody body;
    body.ready = m_pParameterDevice && m_pFile;
    body.renewFiles = [this] { m_pFile = std::make_unique<CDcfParameterFile>(); };
    body.steps = [this] { return Steps(); };
    return RunProcessBody(body);
}

bool CDcfParameterImport::Steps()
{
    if (!InitReport(m_fileName, "Parameter Import Report", {m_pFile.get()}))
        return false;
    const ParameterRunFlag* pRun = RunFlag();
    CObjectDictionary dictionary;
    dictionary.SetHideInternalObjects(FALSE);
    if (!IsRunFlagSet())
        return m_pParameterDevice->ResetDevice() != FALSE;
    if (!ReadFileStep(m_fileName, [&] { return m_pFile->Load(this, m_fileName, pRun) != FALSE; }))
        return false;
    if (!IsRunFlagSet())
        return m_pParameterDevice->ResetDevice() != FALSE;
    if (!ReadFileStep(m_fileName, [&] { return m_pFile->ReadObjectDictionary(this, dictionary, pRun) != FALSE; }))
        return false;
    return WriteImportedDictionary(this, m_pParameterDevice, &dictionary, pRun);
}
