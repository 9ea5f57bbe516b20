/*
 * Loads an XDC file and writes the device part to the controller and each network part to its own
 * node. ImportPart routes the accesses, reads the part's dictionary and writes it to the selected
 * device. Steps then routes back to the controller, which stores the parameters, or only resets
 * when a hard failure or a stop cut the parts short.
 */
#include "exchange/XdcParameterImport.h"

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DictionaryWalk.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/XdcParameterFile.h"

CXdcParameterImport::CXdcParameterImport() = default;

CXdcParameterImport::~CXdcParameterImport()
{
    StopThread();
}

bool CXdcParameterImport::Steps()
{
    const ParameterRunFlag* pRun = RunFlag();
    // The file is only read: its object lists are parsed a piece at a time as each part is read.
    m_pFile->SetListsReadInPieces(TRUE);
    if (!IsRunFlagSet() ||
        !ReadFileStep(m_fileName, [&] { return m_pFile->Load(this, m_fileName, pRun) != FALSE; }))
        return false;

    bool hard = false;
    // A stop request seen here leaves the result true; the flag is tested again below, where it
    // selects the reset.
    bool result = !IsRunFlagSet() || ImportPart(-1, &hard);
    DWORD networks = 0;
    if (!hard && !ReadFileStep(m_fileName, [&] { return m_pFile->GetNetworkCount(&networks) != FALSE; }))
        hard = true;
    for (DWORD network = 0; !hard && IsRunFlagSet() && network < networks; ++network)
        result = ImportPart(static_cast<int>(network), &hard) && result;
    LeavePart();
    // This comes before the store or reset below, which are meant for the controller and not for
    // the last node written.
    const bool reset = m_pParameterDevice->ResetLayerParameters() != FALSE;

    if (hard || !IsRunFlagSet())
        return m_pParameterDevice->ResetDevice() && result && !hard && reset;
    // The store stands first in the chain, so a refused object in some part makes the result false
    // but does not keep the rest from being stored.
    return m_pParameterDevice->StoreParameters() && result && reset;
}

bool CXdcParameterImport::ImportPart(int network, bool* pHard)
{
    if (!EnterPart(network))
    {
        *pHard = true;
        return false;
    }
    const ParameterRunFlag* pRun = RunFlag();
    const bool device = network < 0;
    CFullObjectDictionary dictionary;
    auto read = [&] {
        const BOOL loaded = device ? m_pFile->ReadObjectDictionary(this, dictionary, pRun)
                                   : m_pFile->ReadNetworkObjectDictionary(this, static_cast<DWORD>(network), dictionary,
                                                                          pRun);
        return loaded != FALSE;
    };
    bool result = false;
    // Only the device part is adapted: the nodes' firmware is not the controller's.
    if (!ReadFileStep(m_fileName, read) || (device && !m_pParameterDevice->ConvertParameters(this, &dictionary)))
        *pHard = true;
    else
        result = !IsRunFlagSet() || m_pParameterDevice->WriteObjectDictionaryToDevice(this, &dictionary, pRun);
    LeavePart();
    return result;
}
