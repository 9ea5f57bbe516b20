#include "exchange/DcfParameterExport.h"

#include "exchange/CANopenParameterDevice.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"

CDcfParameterExport::CDcfParameterExport() = default;

CDcfParameterExport::~CDcfParameterExport()
{
    StopThread();
}

bool CDcfParameterExport::Steps()
{
    if (!InitFileReport())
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
