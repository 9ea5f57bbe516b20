/*
 * Reads a controller and the nodes of its networks into a model loaded from a template, then saves
 * the model as an XDC file. Steps runs the device part first and one ExportPart per network after
 * it. Each part takes its records from the model, fills them and writes them back. A hard failure
 * ends the parts, while a soft one only turns the result false and lets the others run.
 */
#include "exchange/XdcParameterExport.h"

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DictionaryWalk.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/XdcParameterFile.h"

CXdcParameterExport::CXdcParameterExport() = default;

CXdcParameterExport::~CXdcParameterExport()
{
    // The thread runs this class's Steps, so it must end before the object loses that override.
    StopThread();
}

bool CXdcParameterExport::Steps()
{
    m_pTemplateFile->SeekToBegin();
    if (!IsRunFlagSet() || !m_pFile->LoadFromMemFile(this, *m_pTemplateFile, RunFlag()))
        return false;

    bool hard = false;
    bool result = ExportPart(-1, &hard);
    DWORD networks = 0;
    if (!hard && !m_pFile->GetNetworkCount(&networks))
        hard = true;
    // ExportPart stands before the && so that a part still runs after an earlier one failed
    // softly.
    for (DWORD network = 0; !hard && network < networks && IsRunFlagSet(); ++network)
        result = ExportPart(static_cast<int>(network), &hard) && result;

    LeavePart();
    // The last network part leaves the accesses routed to its node. They are turned back to the
    // controller here, after a failure too.
    const bool reset = m_pParameterDevice->ResetLayerParameters() != FALSE;
    // Every part is read, so that the report names every object a device did not give; but a
    // file that lacks one, or a part, is not saved: the template's values in their place would
    // pass for the devices', and the file there stays as it was.
    if (hard || !result || !reset || !IsRunFlagSet())
        return false;
    return m_pFile->Save(this, m_fileName, RunFlag()) != FALSE;
}

bool CXdcParameterExport::ExportPart(int network, bool* pHard)
{
    const ParameterRunFlag* pRun = RunFlag();
    const bool device = network < 0;
    const DWORD n = device ? 0 : static_cast<DWORD>(network);
    CFileInfo fileInfo;
    CDeviceCommissioning commissioning;
    CFullObjectDictionary dictionary;

    // A refused part has entered nothing, so this return needs no LeavePart.
    if (!EnterPart(network))
    {
        *pHard = true;
        return false;
    }

    // The chain ends at the first failure or stop request. A stop here sets hard as well, which
    // changes nothing in the outcome, since Steps does not save a stopped run.
    const bool records =
        IsRunFlagSet() &&
        (device ? m_pFile->ReadFileInfo(this, fileInfo, pRun) : m_pFile->ReadNetworkFileInfo(this, n, fileInfo, pRun)) &&
        IsRunFlagSet() &&
        (device ? m_pFile->ReadObjectDictionary(this, dictionary, pRun)
                : m_pFile->ReadNetworkObjectDictionary(this, n, dictionary, pRun)) &&
        FillFileInfo(&fileInfo, m_fileName) && FillDeviceCommissioning(&commissioning);
    bool result = records;
    if (!records)
        *pHard = true;
    else
    {
        if (IsRunFlagSet())
            result = m_pParameterDevice->ReadObjectDictionaryFromDevice(this, &dictionary, pRun) && result;
        if (IsRunFlagSet())
            result = (device ? m_pFile->WriteFileInfo(this, fileInfo, pRun)
                             : m_pFile->WriteNetworkFileInfo(this, n, fileInfo, pRun)) &&
                     result;
        if (IsRunFlagSet())
            result = (device ? m_pFile->WriteDeviceCommissioning(this, commissioning, pRun)
                             : m_pFile->WriteNetworkDeviceCommissioning(this, n, commissioning, pRun)) &&
                     result;
        if (IsRunFlagSet())
            result = (device ? m_pFile->WriteObjectDictionary(this, dictionary, pRun)
                             : m_pFile->WriteNetworkObjectDictionary(this, n, dictionary, pRun)) &&
                     result;
    }
    LeavePart();
    return result;
}
