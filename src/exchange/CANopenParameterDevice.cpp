/*
 * Moves a whole object dictionary between memory and a device, and stores, resets, converts and
 * addresses that device through a communication wrapper. Reading and writing share one walk that
 * paces the transfer, posts progress and watches the run flag. On writing, exception handlers may
 * claim entries first and write them after the walk. Converters adapt a dictionary to the device's
 * version. Wrapper and report handling are plain pointers shared with the handlers and converters;
 * most failures end up in the report.
 */
#include "exchange/CANopenParameterDevice.h"

#include <cstdio>

#include "core/CoreTypes.h"
#include "core/LayerParameter.h"
#include "exchange/DictionaryWalk.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "exchange/ParameterException.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ObjectEntry.h"
#include "platform/Clock.h"
#include "platform/ui/UiBackend.h"

namespace
{
// Slept after each progress step of a walk, so 1000 steps add at least a second.
constexpr DWORD k_StepPauseMs = 1;
constexpr DWORD k_RestartPauseMs = 333;
constexpr WORD k_RemoteNodeList = 0x1F2C;
const char* const k_ConversionFailed = "Failed Converting  Parameters!";
const char* const k_RemoteNodeFailed = "Failed Selecting Remote Node!";

// Entries of these two types are not transferred by either walk, though they still count as
// progress steps.
bool MovesAsValue(const CObjectEntry& entry)
{
    return entry.GetDataType() != CObjectEntry::DT_DOMAIN && entry.GetDataType() != ODT_OCTET_STRING;
}

// A fresh progress phase over the entries that pass the test, announced with the text; the
// number of those entries.
DWORD BeginWalk(CParameterProcessBase& process, const CObjectDictionary& dictionary,
                BOOL (CObjectEntry::*passes)() const, const char* text)
{
    process.ResetProgress();
    DWORD count = 0;
    // Counting uses the same test as the later walk, so the announced total fits the entries that
    // walk will visit. The callback returns true to keep going.
    ForEachEntry(dictionary, [&](CObjectEntry* pEntry) {
        if ((pEntry->*passes)())
            ++count;
        return true;
    });
    process.AddProgressTotal(count);
    process.PostStatusText(text);
    return count;
}

// Walks the entries that pass the test, one progress step on *pPosition each: an entry that does
// not move as a value only takes its step; any other is handed to move while the run flag is
// set, and takes its step where move gives true. false when the run flag was found cleared.
template <class Move>
bool MoveEntries(CParameterProcessBase& process, const CObjectDictionary& dictionary,
                 BOOL (CObjectEntry::*passes)() const, const std::atomic<LONG>* pRunFlag, CClock& clock,
                 LONG* pPosition, Move move)
{
    bool running = true;
    ForEachEntry(dictionary, [&](CObjectEntry* pEntry) {
        if (!(pEntry->*passes)())
            return true;
        // Entries that do not move were counted in BeginWalk, so they fall through to the step
        // below. The run flag is looked at only for entries that do move.
        if (MovesAsValue(*pEntry))
        {
            // The assignment is intended: it records the stop for the caller and, as false, ends
            // the walk.
            if (!Running(pRunFlag))
                return running = false;
            // No step and no pause for this entry, but the walk goes on with the next.
            if (!move(pEntry))
                return true;
        }
        process.PostProgress(static_cast<DWORD>(++*pPosition));
        clock.SleepExactly(k_StepPauseMs);
        return true;
    });
    return running;
}
} // namespace

// Without a clock the system clock is used, so m_pClock is set from here on.
CCANopenParameterDevice::CCANopenParameterDevice(CClock* pClock) : m_pClock(pClock ? pClock : &SystemClock()) {}

CCANopenParameterDevice::~CCANopenParameterDevice()
{
    DeleteDataConverters();
    DeleteExceptions();
}

// The copy shares clock, wrapper and report handling with this object but starts with no handlers
// and no converters; they have to be set up on it separately.
std::unique_ptr<CCANopenParameterDevice> CCANopenParameterDevice::Clone() const
{
    auto pClone = std::make_unique<CCANopenParameterDevice>(m_pClock);
    pClone->SetCommunicationWrapper(m_pWrapper);
    pClone->SetReportHandling(m_pReportHandling);
    return pClone;
}

BOOL CCANopenParameterDevice::GetNetworkName(std::string* pName)
{
    return m_pWrapper ? m_pWrapper->GetNetworkName(pName) : FALSE;
}

// Clearing first makes a repeated call harmless: two PDO handlers would otherwise both claim the
// same entries, as every handler is asked.
BOOL CCANopenParameterDevice::InitExceptions()
{
    DeleteExceptions();
    AddException(std::make_unique<CPdoParameterException>());
    return TRUE;
}

BOOL CCANopenParameterDevice::InitDataConverters()
{
    DeleteDataConverters();
    return TRUE;
}

// Accepts any entry and leaves the version as it was. With this version of the method,
// GetDictionaryVersion succeeds for a dictionary with at least one entry and delivers the caller's
// initial values, and fails for an empty one.
BOOL CCANopenParameterDevice::GetVersionFromEntry(const CObjectEntry*, FirmwareVersion*) { return TRUE; }

// Passes the pointer on to the handlers and converters already present; those added later get it
// in AddException and AddDataConverter. So wrapper and handlers may be set in either order.
BOOL CCANopenParameterDevice::SetCommunicationWrapper(CExportImportCommunicationWrapperBase* pWrapper)
{
    m_pWrapper = pWrapper;
    for (auto& exception : m_exceptions)
        exception->SetCommunicationWrapper(pWrapper);
    for (auto& converter : m_converters)
        converter->SetCommunicationWrapper(pWrapper);
    return TRUE;
}

BOOL CCANopenParameterDevice::SetReportHandling(CParameterExportImportReportHandling* pReport)
{
    m_pReportHandling = pReport;
    for (auto& exception : m_exceptions)
        exception->SetReportHandling(pReport);
    for (auto& converter : m_converters)
        converter->SetReportHandling(pReport);
    return TRUE;
}

// Takes ownership. The pointer is used at once and must not be null.
void CCANopenParameterDevice::AddException(std::unique_ptr<CParameterException> pException)
{
    pException->SetCommunicationWrapper(m_pWrapper);
    pException->SetReportHandling(m_pReportHandling);
    m_exceptions.push_back(std::move(pException));
}

void CCANopenParameterDevice::AddDataConverter(std::unique_ptr<CParameterDataConverter> pConverter)
{
    pConverter->SetCommunicationWrapper(m_pWrapper);
    pConverter->SetReportHandling(m_pReportHandling);
    m_converters.push_back(std::move(pConverter));
}

void CCANopenParameterDevice::DeleteExceptions() { m_exceptions.clear(); }
void CCANopenParameterDevice::DeleteDataConverters() { m_converters.clear(); }

void CCANopenParameterDevice::RecordObjectFailure(LONG kind, const CObjectEntry* pEntry, DWORD errorCode)
{
    RecordObjectError(m_pReportHandling, m_pWrapper, kind, pEntry, errorCode);
}

// The text comes from the wrapper, so without one nothing is recorded, even when a report is
// present.
void CCANopenParameterDevice::RecordDeviceFailure(LONG kind, DWORD errorCode)
{
    if (!m_pReportHandling || !m_pWrapper)
        return;
    std::string text;
    m_pWrapper->GetErrorText(errorCode, &text);
    m_pReportHandling->AddDeviceError(kind, text);
}

// For failures that belong to no single object: index and sub-index get fixed values and the names
// stay empty. An error code of 0 is recorded as 0xFFFFFFFF, so the line does not look like a
// success.
void CCANopenParameterDevice::RecordGeneralFailure(LONG kind, const std::string& text, DWORD errorCode)
{
    if (m_pReportHandling)
        m_pReportHandling->AddObjectError(kind, 0xFFFF, 0xFF, "", "", errorCode ? errorCode : 0xFFFFFFFF, text);
}

BOOL CCANopenParameterDevice::ReadObjectDictionaryFromDevice(CParameterProcessBase* pProcess,
                                                             CObjectDictionary* pDictionary,
                                                             const std::atomic<LONG>* pRunFlag)
{
    if (!pProcess || !pDictionary)
        return FALSE;
    const DWORD count = BeginWalk(*pProcess, *pDictionary, &CObjectEntry::IsReadable, "Reading ObjectDictionary from Device");

    BOOL result = TRUE;
    // A refused entry fails the run, and the walk goes on.
    auto read = [&](CObjectEntry* pEntry) {
        DWORD errorCode = 0;
        // Without a wrapper each entry counts as refused, with error code 0.
        if (!m_pWrapper || !m_pWrapper->ReadObject(pEntry, &errorCode))
        {
            RecordObjectFailure(2, pEntry, errorCode);
            result = FALSE;
        }
        // True also after a refusal, so on reading a failed entry still takes its step; the write
        // below differs.
        return true;
    };
    LONG position = 0;
    if (!MoveEntries(*pProcess, *pDictionary, &CObjectEntry::IsReadable, pRunFlag, *m_pClock, &position, read))
        result = FALSE;
    pProcess->AddProgressOffset(count);
    return result;
}

// Runs in a fixed order: unclaimed entries are written during the walk, then each handler writes
// what it claimed, then all handlers are cleared.
BOOL CCANopenParameterDevice::WriteObjectDictionaryToDevice(CParameterProcessBase* pProcess,
                                                            CObjectDictionary* pDictionary,
                                                            const std::atomic<LONG>* pRunFlag)
{
    if (!pProcess || !pDictionary)
        return FALSE;
    const DWORD count = BeginWalk(*pProcess, *pDictionary, &CObjectEntry::IsWritable, "Writing ObjectDictionary to Device");

    BOOL result = TRUE;
    // A claimed entry takes its step when its handler writes it; a refused one takes none.
    auto write = [&](CObjectEntry* pEntry) {
        // Every handler is asked, also after one has claimed.
        bool claimed = false;
        for (auto& exception : m_exceptions)
            if (exception->ClaimObject(pEntry))
                claimed = true;
        // Held back for Process, which writes it and moves the position then.
        if (claimed)
            return false;
        DWORD errorCode = 0;
        if (!m_pWrapper || !m_pWrapper->WriteObject(pEntry, &errorCode))
        {
            RecordObjectFailure(1, pEntry, errorCode);
            result = FALSE;
            return false;
        }
        return true;
    };
    // One position serves the walk and the handlers, so progress continues where the walk left
    // off.
    LONG position = 0;
    if (!MoveEntries(*pProcess, *pDictionary, &CObjectEntry::IsWritable, pRunFlag, *m_pClock, &position, write))
        result = FALSE;

    // After a stop the handlers write nothing, and the run counts as failed. Otherwise each
    // handler runs, even when one before it has failed.
    if (Running(pRunFlag))
    {
        for (auto& exception : m_exceptions)
            if (!exception->Process(pProcess, &position, pRunFlag))
                result = FALSE;
    }
    else
        result = FALSE;
    // The handlers point into this dictionary: they must forget it, stopped or not.
    for (auto& exception : m_exceptions)
        exception->Init();
    pProcess->AddProgressOffset(count);
    return result;
}

// Uses the wrapper unchecked, so callers must test it first, as StoreParameters and ResetDevice
// do. Only the reset decides the result and fills the error code; safe state and clearing of
// errors are attempted after it whatever it gave, and their results are not read.
BOOL CCANopenParameterDevice::Restart(DWORD* pErrorCode)
{
    m_pClock->Sleep(k_RestartPauseMs);
    CWaitCursor waitCursor;
    const BOOL reset = m_pWrapper->ResetDevice(pErrorCode);
    m_pWrapper->GotoSafeState(nullptr);
    m_pWrapper->ClearDeviceErrors(nullptr);
    return reset;
}

BOOL CCANopenParameterDevice::StoreParameters()
{
    if (!m_pWrapper)
        return FALSE;
    DWORD errorCode = 0;
    if (!m_pWrapper->Store(&errorCode))
    {
        RecordDeviceFailure(1, errorCode);
        return FALSE;
    }
    // The restart is part of storing: if it fails, the whole call fails and is recorded under the
    // same kind as a failed store, although Store itself succeeded.
    if (!Restart(&errorCode))
    {
        RecordDeviceFailure(1, errorCode);
        return FALSE;
    }
    return TRUE;
}

BOOL CCANopenParameterDevice::ResetDevice()
{
    if (!m_pWrapper)
        return FALSE;
    DWORD errorCode = 0;
    const BOOL reset = Restart(&errorCode);
    if (!reset)
        RecordDeviceFailure(2, errorCode);
    return reset;
}

BOOL CCANopenParameterDevice::ConvertParameters(CParameterProcessBase*, CObjectDictionary* pDictionary)
{
    FirmwareVersion fileVersion{};
    FirmwareVersion deviceVersion{};
    // A null dictionary ends here too, since GetDictionaryVersion refuses it.
    if (!m_pWrapper || !GetDictionaryVersion(pDictionary, &fileVersion))
    {
        RecordGeneralFailure(4, k_ConversionFailed);
        return FALSE;
    }
    // A device that does not answer is the cause, not the file: its code goes with the line.
    if (!GetDeviceVersion(&deviceVersion))
    {
        RecordGeneralFailure(4, k_ConversionFailed, m_versionErrorCode);
        return FALSE;
    }
    CParameterDataConverterQueue chain;
    // No chain is not an error: the dictionary stays as it is and the conversion counts as done.
    if (!FindShortestConverterChain(m_converters, fileVersion, deviceVersion, &chain))
        return TRUE;
    // Element 0 is the software version. The report gets the pair only when there is a chain to
    // apply.
    if (m_pReportHandling)
        m_pReportHandling->SetSoftwareVersions(fileVersion[0], deviceVersion[0]);
    if (ApplyConverterChain(pDictionary, chain))
        return TRUE;
    RecordGeneralFailure(4, k_ConversionFailed);
    return FALSE;
}

// Looks the node up in the device's list, then sets a layer parameter stack that holds this
// device's own node id and the remote network and node found there.
BOOL CCANopenParameterDevice::SelectRemoteNode(DWORD remoteNode)
{
    if (!m_pWrapper)
        return FALSE;
    // Done before the list is read, so that a stack left by an earlier selection does not affect
    // that read.
    m_pWrapper->ResetLayerParameterStack();
    // The list has 127 entries at most: a node number past it names no sub-index.
    // Each failure fails the run, so the report says why.
    if (remoteNode >= 0xFF)
    {
        RecordGeneralFailure(2, k_RemoteNodeFailed);
        return FALSE;
    }
    // Sub-indexes start one above the node number: 254 gives 255, the largest a BYTE holds, while
    // 255 would wrap to 0, which the check above prevents.
    const BYTE subIndex = static_cast<BYTE>(remoteNode + 1);
    DWORD value = 0;
    DWORD errorCode = 0;
    if (!m_pWrapper->GetObjectValue(k_RemoteNodeList, subIndex, &value, &errorCode))
    {
        // Built only to give the report an index and a sub-index.
        CObjectEntry entry;
        entry.SetIndex(k_RemoteNodeList);
        entry.SetSubIndex(subIndex);
        RecordObjectFailure(2, &entry, errorCode);
        return FALSE;
    }
    WORD nodeId = 0;
    if (!m_pWrapper->GetNodeId(&nodeId))
    {
        RecordGeneralFailure(2, k_RemoteNodeFailed);
        return FALSE;
    }
    const BYTE ownNode = static_cast<BYTE>(nodeId);
    // The upper 16 bits are the network, the next 8 the node, and the lowest 8 are not used:
    // 0x00020500 gives network 2, node 5.
    const WORD remoteNetwork = static_cast<WORD>(value >> 16);
    const BYTE remoteNodeId = static_cast<BYTE>(value >> 8);
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    // Each size must match the variable's type: one byte for the node ids, two for the network.
    set.AddParameter("NodeId", &ownNode, 1, 0);
    set.AddParameter("RemoteNetworkId", &remoteNetwork, 2, 0);
    set.AddParameter("RemoteNodeId", &remoteNodeId, 1, 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    return m_pWrapper->SetLayerParameterStack(stack);
}

BOOL CCANopenParameterDevice::ResetLayerParameters()
{
    return m_pWrapper ? m_pWrapper->ResetLayerParameterStack() : FALSE;
}

// The wrapper delivers a WORD, of which the low byte is kept. On failure the caller's value stays
// untouched.
BOOL CCANopenParameterDevice::GetNodeId(BYTE* pNodeId)
{
    WORD nodeId = 0;
    if (!pNodeId || !m_pWrapper || !m_pWrapper->GetNodeId(&nodeId))
        return FALSE;
    *pNodeId = static_cast<BYTE>(nodeId);
    return TRUE;
}

BOOL CCANopenParameterDevice::GetNetworkNumber(DWORD* pNetworkNumber)
{
    return m_pWrapper ? m_pWrapper->GetRemoteNetworkId(pNetworkNumber) : FALSE;
}

BOOL CCANopenParameterDevice::GetBaudrate(DWORD* pBaudrate)
{
    return m_pWrapper ? m_pWrapper->GetBaudrate(pBaudrate) : FALSE;
}

BOOL CCANopenParameterDevice::GetDeviceVersion(FirmwareVersion* pVersion)
{
    if (!pVersion)
        return FALSE;
    // Fixes the order of the array: software version, hardware version, application number,
    // application version. GetDictionaryVersion below unpacks it in the same order.
    return GetDeviceVersion(&(*pVersion)[0], &(*pVersion)[1], &(*pVersion)[2], &(*pVersion)[3]);
}

BOOL CCANopenParameterDevice::GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion,
                                               WORD* pApplicationNumber, WORD* pApplicationVersion)
{
    DWORD code = 0;
    const BOOL read = m_pWrapper && m_pWrapper->GetVersion(pSoftwareVersion, pHardwareVersion, pApplicationNumber,
                                                          pApplicationVersion, &code);
    // Kept for ConvertParameters, which reports it. A successful read sets it to 0, so an old code
    // cannot turn up in a later report.
    m_versionErrorCode = read ? 0 : code;
    return read;
}

// Visits the entries to the end without stopping at the first hit, because the parts of a version
// may come from several entries. One delivering entry is enough for success.
BOOL CCANopenParameterDevice::GetDictionaryVersion(const CObjectDictionary* pDictionary, FirmwareVersion* pVersion)
{
    if (!pDictionary || !pVersion)
        return FALSE;
    BOOL delivered = FALSE;
    ForEachEntry(*pDictionary, [&](CObjectEntry* pEntry) {
        if (GetVersionFromEntry(pEntry, pVersion))
            delivered = TRUE;
        return true;
    });
    return delivered;
}

BOOL CCANopenParameterDevice::GetDictionaryVersion(const CObjectDictionary* pDictionary, WORD* pSoftwareVersion,
                                                   WORD* pHardwareVersion, WORD* pApplicationNumber,
                                                   WORD* pApplicationVersion)
{
    // Collected in a local first, so the outputs stay unchanged on failure. Outputs the caller
    // does not want may be null.
    FirmwareVersion version{};
    if (!GetDictionaryVersion(pDictionary, &version))
        return FALSE;
    WORD* outputs[] = {pSoftwareVersion, pHardwareVersion, pApplicationNumber, pApplicationVersion};
    for (size_t i = 0; i < version.size(); ++i)
        if (outputs[i])
            *outputs[i] = version[i];
    return TRUE;
}

BOOL CCANopenParameterDevice::GetDeviceDescription(std::string* pDescription)
{
    if (!m_pWrapper || !pDescription)
        return FALSE;
    // The wrapper's own name is preferred; the text below is only the fallback.
    if (m_pWrapper->GetName(pDescription))
        return TRUE;
    std::string deviceName;
    // A failed query may have left something in the string, so it is emptied. If the node id fails
    // as well, the description is " [Node 0]" and the call still succeeds.
    if (!m_pWrapper->GetDeviceName(&deviceName))
        deviceName.clear();
    WORD nodeId = 0;
    if (!m_pWrapper->GetNodeId(&nodeId))
        nodeId = 0;
    // Ample room: a WORD has at most five digits, which makes 13 characters and the terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " [Node %i]", static_cast<int>(nodeId));
    *pDescription = deviceName + buffer;
    return TRUE;
}
