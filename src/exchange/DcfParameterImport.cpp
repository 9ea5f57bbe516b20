/*
 * Runs an import as a chain of steps that fill one dictionary, followed by conversion, writing and
 * storing. Steps supplies the two DCF steps, loading and parsing, as lambdas over its local
 * dictionary; ImportDictionary runs them in order and owns the handling of stops and failures.
 */
#include "exchange/DcfParameterImport.h"

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DictionaryWalk.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"

bool ImportDictionary(CParameterProcessBase* pProcess, CCANopenParameterDevice* pDevice, CObjectDictionary* pDictionary,
                      const ParameterRunFlag* pRunFlag, std::initializer_list<std::function<bool()>> steps)
{
    for (const std::function<bool()>& step : steps)
    {
        if (!Running(pRunFlag))
            return pDevice->ResetDevice() != FALSE;
        if (!step())
            return false;
    }
    if (!Running(pRunFlag))
        return pDevice->ResetDevice() != FALSE;
    // Values not fit for the firmware are not written at all.
    if (!pDevice->ConvertParameters(pProcess, pDictionary))
        return false;
    if (!Running(pRunFlag))
        return pDevice->ResetDevice() != FALSE;
    // Kept rather than returned at once, because the device must still be stored or restarted
    // after a partly failed write.
    const bool written = pDevice->WriteObjectDictionaryToDevice(pProcess, pDictionary, pRunFlag) != FALSE;
    // A stop during the writing leaves a half-written set: it is not stored.
    if (!Running(pRunFlag))
        return pDevice->ResetDevice() && written;
    // StoreParameters stands left of the && so that it runs even when some objects failed; the
    // failure still shows in the result.
    return pDevice->StoreParameters() && written;
}

CDcfParameterImport::CDcfParameterImport() = default;

CDcfParameterImport::~CDcfParameterImport()
{
    // The worker runs this class's Steps, so it must end before the object is taken apart.
    StopThread();
}

bool CDcfParameterImport::Steps()
{
    const ParameterRunFlag* pRun = RunFlag();
    CFullObjectDictionary dictionary;
    return ImportDictionary(
        this, m_pParameterDevice, &dictionary, pRun,
        {
            [&] { return ReadFileStep(m_fileName, [&] { return m_pFile->Load(this, m_fileName, pRun) != FALSE; }); },
            [&] {
                return ReadFileStep(m_fileName,
                                    [&] { return m_pFile->ReadObjectDictionary(this, dictionary, pRun) != FALSE; });
            },
        });
}
