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

    // A refused object keeps the template's value; the file is still written.
    const bool read = !IsRunFlagSet() || m_pParameterDevice->ReadObjectDictionaryFromDevice(this, &dictionary, pRun);
    return WriteDcf(*this, *m_pFile, records, dictionary, m_fileName, pRun, true) && read;
}
