/*
 * Carries a CAN command down to a vendor driver and its answer back up. ProcessCommand picks the
 * path by command id; the transmit and receive paths then take the lock, copy the parameters out,
 * settle the time-out, call the leaf's TransmitFrame or ReceiveFrame, and store the status before
 * they unlock. The remaining functions are tools for the leaves: raising errors, holding the
 * driver library, offering rates and parsing port names. The clock is shared by all gateways,
 * while the time-out in m_commandTimeout belongs to the command that holds the lock.
 */
#include "interface/CanDriverGateway.h"

#include <algorithm>
#include <vector>

#include "commands/CommandIds.h"
#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "platform/ClockOverride.h"
#include "platform/DriverLibrary.h"

IMPLEMENT_DYNAMIC(CGatewayCanDriver, CGatewayIToDrv)

namespace
{
using CommandIds::I::k_TransmitCanFrame;
using CommandIds::I::k_ReceiveCanFrame;
using CommandIds::I::k_ReceiveCanFrameFiltered;
using CommandIds::I::k_TransmitCanFrameEx;
using CommandIds::I::k_ReceiveCanFrameEx;
using CommandIds::I::k_ReceiveCanFrameFilteredEx;
constexpr DWORD k_StandardIdentifierMask = 0x7FF;

// One clock for all gateways. Exchanged during a receive, it would make ReceiveLoop subtract a
// start time taken from a different clock.
CClockOverride s_clock;

bool AllDigits(const std::string& text)
{
    // At most nine digits: 999999999 fits a 32-bit long, so std::stoul and std::stol cannot throw
    // for range, and refusing an empty text keeps them from throwing for want of digits.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

CGatewayCanDriver::CGatewayCanDriver(const SCanDriverRow& row)
    : m_producerName(row.producerName), m_extended(row.extended),
      m_bareChannelNumbers(row.bareChannelNumbers)
{
    // Within a constructor this virtual call runs this class's version, not a leaf's; it needs
    // m_producerName, which is set by then.
    InitErrorHandling();
}

CGatewayCanDriver::~CGatewayCanDriver() = default;

BOOL CGatewayCanDriver::InitErrorHandling()
{
    return InitProducer(m_producerName);
}

// Its own body, not a call of FailWith: the receive loop on the read path comes out leaner so.
BOOL CGatewayCanDriver::Raise(DWORD errorCode, CErrorInfo* pErrorInfo)
{
    // The error handling, when there is one, fills the error info; without it the bare code is
    // stored. The result is FALSE in both cases, so that callers can write "return Raise(...)".
    if(CErrorHandling* pHandling = GetErrorHandling())
        pHandling->SetError(errorCode, pErrorInfo);
    else if(pErrorInfo)
        pErrorInfo->SetErrorCode(errorCode);
    return FALSE;
}

BOOL CGatewayCanDriver::ResetError(CErrorInfo* pErrorInfo)
{
    if(pErrorInfo)
        pErrorInfo->Reset();
    return TRUE;
}

UINT64 CGatewayCanDriver::NowMicroseconds() { return s_clock.NowMicroseconds(); }

void CGatewayCanDriver::SetClock(CClock* pClock) { s_clock.Set(pClock); }

CClock& CGatewayCanDriver::Clock() { return s_clock.Get(); }

BOOL CGatewayCanDriver::LoadDriverLibrary(const char* libraryName)
{
    // FALSE here also means that a library is already held; LoadEntryPoints then returns and
    // leaves the entry points as they are.
    if(m_pLibrary)
        return FALSE;
    auto pLibrary = std::make_unique<CDriverLibrary>();
    if(!pLibrary->Load(libraryName))
        return FALSE;
    // Kept only after a successful load, so a non-null m_pLibrary always stands for a loaded
    // library.
    m_pLibrary = std::move(pLibrary);
    return TRUE;
}

void CGatewayCanDriver::ReleaseDriverLibrary()
{
    m_pLibrary.reset();
    // Cleared along with the library, so that CheckReady raises the "not loaded" error instead of
    // letting a leaf call into a library that is gone.
    m_loaded = FALSE;
}

void CGatewayCanDriver::OfferRates(std::span<const DWORD> rates)
{
    // The selection has to be set first, because ResetDefaultPortSettings takes its front entry as
    // the default rate.
    InitBaudrateSelection(CDWordArray(rates.begin(), rates.end()));
    ResetDefaultPortSettings();
}

void CGatewayCanDriver::ResetDefaultPortSettings()
{
    InitDefaultPortSettings(m_baudrateSelection.empty() ? 1000000 : m_baudrateSelection.front(),
                            k_DefaultTimeoutMs);
}

bool CGatewayCanDriver::IsOfferedRate(DWORD baudrate) const
{
    return std::find(m_baudrateSelection.begin(), m_baudrateSelection.end(), baudrate) !=
           m_baudrateSelection.end();
}

BOOL CGatewayCanDriver::GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout)
{
    return ReportPortSettings(pBaudrate, pTimeout);
}

BOOL CGatewayCanDriver::SetPortMode(WORD, CErrorInfo* pErrorInfo)
{
    return Raise(k_Error_Internal, pErrorInfo);
}

BOOL CGatewayCanDriver::GetPortMode(WORD*, CErrorInfo* pErrorInfo)
{
    return Raise(k_Error_Internal, pErrorInfo);
}

bool CGatewayCanDriver::ParseChannelNumber(const std::string& portName, DWORD* pNumber)
{
    // "CAN12" and "12" both give 12. "CAN" alone leaves an empty text and is refused; a refused
    // name leaves *pNumber untouched.
    std::string digits = portName;
    if(digits.compare(0, 3, "CAN") == 0)
        digits = digits.substr(3);
    if(!AllDigits(digits))
        return false;
    *pNumber = static_cast<DWORD>(std::stoul(digits));
    return true;
}

bool CGatewayCanDriver::ParseTrailingNumber(const std::string& name, std::string* pHead,
                                            long* pNumber)
{
    const size_t blank = name.rfind(' ');
    // The test for a missing blank must come first: npos + 1 wraps to 0, and a name of digits
    // alone would then pass as a number without a head.
    if(blank == std::string::npos || !AllDigits(name.substr(blank + 1)))
        return false;
    if(pHead)
        *pHead = name.substr(0, blank);
    *pNumber = std::stol(name.substr(blank + 1));
    return true;
}

bool CGatewayCanDriver::ParsePrefixedName(const std::string& name, const std::string& prefix,
                                          size_t headLimit, std::string* pHead, long* pNumber)
{
    // With the prefix "IXXAT_", "IXXAT_USB-to-CAN compact 1" gives the head "USB-to-CAN compact"
    // (18 characters) and the number 1, so headLimit must be at least 19. The length is checked
    // after the outputs are written, so they count only when the result is true.
    return name.compare(0, prefix.size(), prefix) == 0 &&
           ParseTrailingNumber(name.substr(prefix.size()), pHead, pNumber) &&
           pHead->size() < headLimit;
}

BOOL CGatewayCanDriver::IsPortNameValid(const std::string& portName)
{
    if(!m_bareChannelNumbers)
        return CGatewayIToDrv::IsPortNameValid(portName);
    // The prefix is taken off and put back, so that "1" and "CAN1" both reach the base class as
    // "CAN1".
    std::string name = portName;
    if(name.compare(0, 3, "CAN") == 0)
        name = name.substr(3);
    return CGatewayIToDrv::IsPortNameValid("CAN" + name);
}

BOOL CGatewayCanDriver::GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset)
{
    // Fetched into a local first, so that a failed lookup changes neither the kept interface name
    // nor the caller's string.
    std::string name;
    return GetPortInterfaceName(&name, boardNumber, nameOffset) &&
           KeepName(name, &m_interfaceName, pName);
}

// ---- Commands -------------------------------------------------------------------------------

BOOL CGatewayCanDriver::ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                       HANDLE hLowerHandle, HANDLE hTransaction)
{
    if(!CGateway::ProcessCommand(pCommand, pLowerManager, hLowerHandle, hTransaction) ||
       !pCommand || !CheckLayers(pCommand, pLowerManager))
        return FALSE;
    switch(pCommand->GetCommandId())
    {
    case k_TransmitCanFrame:
        return ProcessTransmit(pCommand, false);
    case k_ReceiveCanFrame:
        return ProcessReceive(pCommand, false, false);
    case k_ReceiveCanFrameFiltered:
        return ProcessReceive(pCommand, true, false);
    case k_TransmitCanFrameEx:
        // Where the driver does not serve 29-bit identifiers, the extended commands fail just as
        // an unknown id does, with no lock taken and no status set here.
        return m_extended ? ProcessTransmit(pCommand, true) : FALSE;
    case k_ReceiveCanFrameEx:
        return m_extended ? ProcessReceive(pCommand, false, true) : FALSE;
    case k_ReceiveCanFrameFilteredEx:
        return m_extended ? ProcessReceive(pCommand, true, true) : FALSE;
    default:
        return FALSE;
    }
}

BOOL CGatewayCanDriver::ProcessTransmit(CCommandRoot* pCommand, bool extended)
{
    // Once the lock is held, every way out of this function has to pass Unlock; when it is not
    // obtained there is nothing to release.
    if(!LockForTransfer(pCommand))
        return FALSE;
    DWORD cobId = 0;
    BYTE rtr = 0;
    BYTE dlc = 0;
    pCommand->GetParameterData(0, &cobId, sizeof(cobId));
    pCommand->GetParameterData(1, &rtr, sizeof(rtr));
    pCommand->GetParameterData(2, &dlc, sizeof(dlc));
    // A frame's eight bytes on the stack; only a longer parameter (which the driver cuts) takes
    // the heap. The parameter is looked up once for its length and its bytes.
    const CParameterInfo* pInfo = pCommand->GetParameterInfo();
    const CParameter* pFrameData = pInfo ? pInfo->FindParameter(3) : nullptr;
    const DWORD length = pFrameData ? pFrameData->GetLength() : 0;
    BYTE frameData[8] = {};
    std::vector<BYTE> longData;
    // A missing or empty data parameter leaves the pointer null, which CheckTransmit answers with
    // "Null Pointer".
    BYTE* pData = length ? frameData : nullptr;
    if(length > sizeof(frameData))
    {
        longData.resize(length);
        pData = longData.data();
    }
    if(pData)
        pFrameData->GetData(pData, length);
    // A standard frame carries 11 identifier bits. A COB-ID with more is refused: cut to 11 bits
    // it would be another frame (0x800 an NMT command), and a driver may read high bits as flags
    // (an extended frame, say).
    CErrorInfo errorInfo;
    if(!extended && cobId > k_StandardIdentifierMask)
    {
        Raise(k_Error_BadParameter, &errorInfo);
        pCommand->SetStatus(FALSE, &errorInfo);
        Unlock();
        return FALSE;
    }
    // Must come before TransmitFrame, which gets no time-out argument: a leaf reads it through
    // CommandTimeout().
    TakeCommandTimeout(pCommand);
    const BOOL result = TransmitFrame(cobId, rtr ? TRUE : FALSE, dlc, pData, length, extended, &errorInfo);
    pCommand->SetStatus(result, &errorInfo);
    Unlock();
    return result;
}

BOOL CGatewayCanDriver::ProcessReceive(CCommandRoot* pCommand, bool filtered, bool extended)
{
    if(!LockForTransfer(pCommand))
        return FALSE;
    SReceiveRequest request;
    request.filtered = filtered;
    request.extended = extended;
    TakeCommandTimeout(pCommand);
    request.timeout = m_commandTimeout;
    if(filtered)
    {
        BYTE rtrFilter = 0;
        pCommand->GetParameterData(0, &request.cobIdFilter, sizeof(request.cobIdFilter));
        pCommand->GetParameterData(1, &rtrFilter, sizeof(rtrFilter));
        // Reduced to TRUE or FALSE because ReceiveLoop compares it with the frame's rtr by ==; a
        // filter byte of 2 would never equal TRUE.
        request.rtrFilter = rtrFilter ? TRUE : FALSE;
    }
    SCanFrame frame;
    CErrorInfo errorInfo;
    const BOOL result = ReceiveFrame(request, &frame, &errorInfo);
    pCommand->SetStatus(result, &errorInfo);
    // After a failed receive the return parameters are not written; the status alone carries the
    // outcome.
    if(result)
    {
        // All eight data bytes are written, those past the frame's own as the zeros the frame
        // holds there (a driver fills a fresh frame with its data alone): a kept command would
        // otherwise hand on the bytes of the frame it received before.
        pCommand->SetReturnParameterData(0, &frame.cobId, sizeof(frame.cobId));
        pCommand->SetReturnParameterData(1, &frame.rtr, sizeof(frame.rtr));
        pCommand->SetReturnParameterData(2, &frame.dlc, sizeof(frame.dlc));
        pCommand->SetReturnParameterData(3, frame.data, sizeof(frame.data));
    }
    Unlock();
    return result;
}

void CGatewayCanDriver::TakeCommandTimeout(CCommandRoot* pCommand)
{
    // Settled anew for each command, under the transfer lock, so that one command's own time-out
    // does not carry over to the next, which may rely on the port's.
    m_commandTimeout =
        pCommand->IsTimeoutSet() ? static_cast<DWORD>(pCommand->GetTimeout()) : m_timeout;
}
