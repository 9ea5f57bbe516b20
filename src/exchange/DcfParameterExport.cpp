#include "exchange/DcfParameterExport.h"

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DcfWriting.h"
#include "exchange/DictionaryWalk.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"

CDcfParameterExport::CDcfParameterExport() = default;

CDcfParameterExport::~CDcfParameterExport()
{
    StopThread();
}

bool CDcfParameterExport::Steps()
{
    const ParameterRunFlag* pRun = RunFlag();
    SDcfHeaderRecords records;
    CFullObjectDictionary dictionary;

    // Without the template and the header records there is nothing to save.
    m_pTemplateFile->SeekToBegin();
    if (!IsRunFlagSet() || !m_pFile->LoadFromMemFile(this, *m_pTemplateFile, pRun))
        return false;
    if (!IsRunFlagSet() || !m_pFile->ReadFileInfo(this, records.fileInfo, pRun))
        return false;
    if (!IsRunFlagSet() || !m_pFile->ReadObjectDictionary(this, dictionary, pRun))
        return false;
    if (!FillDcfHeaderRecords(*this, records, m_fileName))
        return false;

    // The walk goes on past a refused object, so that the report names every object the device
    // did not give; an export that lacks one saves nothing, since the template's value in its
    // place would pass for the device's, and the file there stays as it was.
    if (IsRunFlagSet() && !m_pParameterDevice->ReadObjectDictionaryFromDevice(this, &dictionary, pRun))
        return false;
    return WriteDcf(*this, *m_pFile, records, dictionary, m_fileName, pRun);
}
