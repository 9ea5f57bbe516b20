#include "interface/GatewayIXXATtoVCIV3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "platform/Clock.h"
#include "platform/DriverLibrary.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CGatewayIXXATtoVCIV3, CGatewayIToDrv)

namespace
{
// The entry points in fetch order, and how many of them the gateway needs: all up to
// "vciEnumDeviceReset"; the last, "vciFormatError", is fetched but never called.
#define ZUNA_VCIV3_NAME(name, result, params) #name,
constexpr const char* k_EntryPointNames[] = {ZUNA_VCIV3_ENTRY_POINTS(ZUNA_VCIV3_NAME)};
#undef ZUNA_VCIV3_NAME
constexpr size_t k_EntryPointCount = std::size(k_EntryPointNames);
constexpr size_t k_RequiredEntryPoints = k_EntryPointCount - 1;
static_assert(k_EntryPointCount == 33);

constexpr DWORD k_CmdTransmit = 0x10001;
constexpr DWORD k_CmdReceive = 0x10002;
constexpr DWORD k_CmdReceiveFiltered = 0x10003;

constexpr WORD k_RxFifoSize = 1024;
constexpr WORD k_TxFifoSize = 128;
constexpr int k_MaxFlushedFrames = 20;
constexpr size_t k_MaxDescriptionLength = 100;

// "IXXAT_<description> <number>", split at the last blank.
bool ParseInterfaceName(const std::string& name, std::string* pDescription, long* pNumber)
{
    static constexpr char prefix[] = "IXXAT_";
    if(name.compare(0, sizeof(prefix) - 1, prefix) != 0)
        return false;
    const std::string rest = name.substr(sizeof(prefix) - 1);
    const size_t blank = rest.rfind(' ');
    if(blank == std::string::npos)
        return false;
    const std::string number = rest.substr(blank + 1);
    if(number.empty() || number.size() > 9 ||
       !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *pDescription = rest.substr(0, blank);
    if(pDescription->size() >= k_MaxDescriptionLength)
        return false;
    *pNumber = std::stol(number);
    return true;
}

// The channel number of "CAN<n>" or "<n>"; false for anything else.
bool ParseChannelNumber(const std::string& portName, DWORD* pNumber)
{
    std::string digits = portName;
    if(digits.compare(0, 3, "CAN") == 0)
        digits = digits.substr(3);
    if(digits.empty() || digits.size() > 9 ||
       !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *pNumber = static_cast<DWORD>(std::stoul(digits));
    return true;
}

std::string DescriptionOf(const VciDeviceInfo& info)
{
    const char* end = static_cast<const char*>(
        std::memchr(info.description, '\0', sizeof(info.description)));
    return std::string(info.description, end ? end : info.description + sizeof(info.description));
}
} // namespace

CGatewayIXXATtoVCIV3::CGatewayIXXATtoVCIV3()
{
    InitErrorHandling();
    LoadVciV3Driver();
    InitBaudrateSelection(CDWordArray(std::begin(k_CanStandardBitRates),
                                      std::end(k_CanStandardBitRates)));
    InitDefaultPortSettings(1000000, 500);
}

CGatewayIXXATtoVCIV3::~CGatewayIXXATtoVCIV3() { UnloadDriver(); }

CGateway* CGatewayIXXATtoVCIV3::Clone()
{
    auto* pClone = new CGatewayIXXATtoVCIV3();
    static_cast<CGatewayIToDrv&>(*pClone) = *this;
    pClone->m_hDevice = m_hDevice;
    pClone->m_hChannel = m_hChannel;
    pClone->m_hControl = m_hControl;
    pClone->m_nameOffset = m_nameOffset;
    return pClone;
}

BOOL CGatewayIXXATtoVCIV3::InitErrorHandling()
{
    if(!CGateway::InitErrorHandling() || !GetErrorHandling())
        return FALSE;
    CErrorProducer producer;
    producer.Init(INTERFACE_LAYER, k_Producer_GatewayIXXATtoVCIV3);
    return GetErrorHandling()->SetErrorProducer(&producer);
}

// ---- Library --------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV3::LoadVciV3Driver()
{
    if(m_pLibrary)
        return m_loaded;
    auto pLibrary = std::make_unique<CDriverLibrary>();
    if(!pLibrary->Load(k_LibraryName))
        return FALSE;
    m_pLibrary = std::move(pLibrary);
    // Fetched in order; the first missing name ends the fetch, the library stays loaded.
    size_t fetched = 0;
    bool missing = false;
#define ZUNA_VCIV3_FETCH(name, result, params)                                                   \
    if(!missing)                                                                                 \
    {                                                                                            \
        m_p_##name = reinterpret_cast<VciV3_##name>(m_pLibrary->GetEntryPoint(#name));         \
        missing = m_p_##name == nullptr;                                                         \
        fetched += missing ? 0 : 1;                                                              \
    }
    ZUNA_VCIV3_ENTRY_POINTS(ZUNA_VCIV3_FETCH)
#undef ZUNA_VCIV3_FETCH
    m_loaded = fetched >= k_RequiredEntryPoints ? TRUE : FALSE;
    return m_loaded;
}

void CGatewayIXXATtoVCIV3::UnloadDriver()
{
    m_pLibrary.reset();
    m_loaded = FALSE;
#define ZUNA_VCIV3_CLEAR(name, result, params) m_p_##name = nullptr;
    ZUNA_VCIV3_ENTRY_POINTS(ZUNA_VCIV3_CLEAR)
#undef ZUNA_VCIV3_CLEAR
}

BOOL CGatewayIXXATtoVCIV3::Raise(DWORD errorCode, CErrorInfo* pErrorInfo)
{
    if(CErrorHandling* pHandling = GetErrorHandling())
        pHandling->SetError(errorCode, pErrorInfo);
    else if(pErrorInfo)
        pErrorInfo->SetErrorCode(errorCode);
    return FALSE;
}

BOOL CGatewayIXXATtoVCIV3::RaiseNotLoaded(CErrorInfo* pErrorInfo)
{
    return Raise(k_Error_DriverLibraryNotLoaded, pErrorInfo);
}

// ---- Commands -------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV3::ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                          HANDLE hLowerHandle, HANDLE hTransaction)
{
    if(!CGateway::ProcessCommand(pCommand, pLowerManager, hLowerHandle, hTransaction) ||
       !pCommand || !CheckLayers(pCommand, pLowerManager))
        return FALSE;
    switch(pCommand->GetCommandId())
    {
    case k_CmdTransmit:
        return ProcessTransmit(pCommand);
    case k_CmdReceive:
        return ProcessReceive(pCommand, false);
    case k_CmdReceiveFiltered:
        return ProcessReceive(pCommand, true);
    default:
        return FALSE;
    }
}

BOOL CGatewayIXXATtoVCIV3::ProcessTransmit(CCommandRoot* pCommand)
{
    if(!LockForTransfer(pCommand))
        return FALSE;
    DWORD cobId = 0;
    BYTE rtr = 0;
    BYTE dlc = 0;
    pCommand->GetParameterData(0, &cobId, sizeof(cobId));
    pCommand->GetParameterData(1, &rtr, sizeof(rtr));
    pCommand->GetParameterData(2, &dlc, sizeof(dlc));
    std::vector<BYTE> data(pCommand->GetParameterLength(3));
    if(!data.empty())
        pCommand->GetParameterData(3, data.data(), static_cast<DWORD>(data.size()));
    // The wait for room in the transmit queue is bounded like every other wait of the command.
    const DWORD timeout =
        pCommand->IsTimeoutSet() ? static_cast<DWORD>(pCommand->GetTimeout()) : m_timeout;
    CErrorInfo errorInfo;
    const BOOL result = TransmitFrame(cobId, rtr, dlc, data.data(),
                                      static_cast<DWORD>(data.size()), timeout, &errorInfo);
    pCommand->SetStatus(result, &errorInfo);
    Unlock();
    return result;
}

BOOL CGatewayIXXATtoVCIV3::ProcessReceive(CCommandRoot* pCommand, bool filtered)
{
    if(!LockForTransfer(pCommand))
        return FALSE;
    const DWORD timeout =
        pCommand->IsTimeoutSet() ? static_cast<DWORD>(pCommand->GetTimeout()) : m_timeout;
    DWORD cobIdFilter = 0;
    BYTE rtrFilter = 0;
    if(filtered)
    {
        pCommand->GetParameterData(0, &cobIdFilter, sizeof(cobIdFilter));
        pCommand->GetParameterData(1, &rtrFilter, sizeof(rtrFilter));
    }
    DWORD cobId = 0;
    BOOL rtr = FALSE;
    BYTE dlc = 0;
    BYTE data[8] = {};
    DWORD dataLength = 0;
    CErrorInfo errorInfo;
    const BOOL result = ReceiveFrame(filtered, cobIdFilter, rtrFilter ? TRUE : FALSE, timeout,
                                     &cobId, &rtr, &dlc, data, &dataLength, &errorInfo);
    pCommand->SetStatus(result, &errorInfo);
    if(result)
    {
        pCommand->SetReturnParameterData(0, &cobId, sizeof(cobId));
        pCommand->SetReturnParameterData(1, &rtr, sizeof(rtr));
        pCommand->SetReturnParameterData(2, &dlc, sizeof(dlc));
        if(dataLength)
            pCommand->SetReturnParameterData(3, data, dataLength);
    }
    Unlock();
    return result;
}

BOOL CGatewayIXXATtoVCIV3::TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData,
                                         DWORD dataLength, DWORD timeout, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(!m_hDevice && !m_hControl && !m_hChannel)
        return Raise(k_Error_InterfaceNotOpen, pErrorInfo);
    if(!pData)
        return Raise(k_Error_NullPointer, pErrorInfo);
    if(pErrorInfo)
        pErrorInfo->Reset();

    VciCanMessage message{};
    // A DLC above 8 goes out as 8: no byte past the frame's data is ever taken.
    const DWORD length = std::min<DWORD>({dlc, 8, dataLength});
    message.identifier = cobId;
    message.info = (length << k_VciMsgInfo_DlcShift) | (rtr ? k_VciMsgInfo_Rtr : 0);
    if(!rtr)
        std::memcpy(message.data, pData, length);
    if(m_p_canChannelSendMessage(m_hChannel, timeout, &message) != k_Vci_Ok)
        return Raise(k_Error_TransmittingCanFrame, pErrorInfo);
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::ReceiveFrame(bool filtered, DWORD cobIdFilter, BOOL rtrFilter,
                                        DWORD timeout, DWORD* pCobId, BOOL* pRtr, BYTE* pDlc,
                                        BYTE data[8], DWORD* pDataLength, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(!m_hDevice && !m_hControl && !m_hChannel)
        return Raise(k_Error_InterfaceNotOpen, pErrorInfo);
    if(pErrorInfo)
        pErrorInfo->Reset();

    const UINT64 start = MonotonicMicroseconds();
    // 64-bit, so that long time-outs do not wrap into short ones.
    const UINT64 limit = static_cast<UINT64>(timeout) * 1000;
    if(limit == 0)
        return Raise(k_Error_ReceivingCanFrame, pErrorInfo);
    for(;;)
    {
        VciCanMessage message{};
        if(m_p_canChannelReadMessage(m_hChannel, k_ReadWaitMs, &message) == k_Vci_Ok)
        {
            const BOOL rtr = (message.info & k_VciMsgInfo_Rtr) ? TRUE : FALSE;
            const DWORD cobId = message.identifier & 0x7FF;
            // A filtered receive consumes every frame that does not pass: they are lost for
            // later receives by design, as the stack above waits for one answer only.
            if(!filtered || (rtr == rtrFilter && cobId == cobIdFilter))
            {
                // DLC codes 9 to 15 still carry 8 bytes: the returned DLC and the data stop
                // at 8.
                const BYTE dlc = static_cast<BYTE>(
                    std::min<DWORD>((message.info & k_VciMsgInfo_DlcMask) >> k_VciMsgInfo_DlcShift, 8));
                *pCobId = cobId;
                *pRtr = rtr;
                *pDlc = dlc;
                *pDataLength = (filtered && rtr) ? 0 : dlc;
                std::memcpy(data, message.data, *pDataLength);
                return TRUE;
            }
        }
        if(MonotonicMicroseconds() - start >= limit)
            return Raise(k_Error_ReceivingCanFrame, pErrorInfo);
    }
}

// ---- Adapter --------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV3::WalkDevices(int target, VciDeviceInfo* pInfo, WORD* pCount,
                                       BOOL* pClosed)
{
    *pCount = 0;
    *pClosed = FALSE;
    HANDLE enumerator = nullptr;
    if(m_p_vciEnumDeviceOpen(&enumerator) != k_Vci_Ok)
        return FALSE;
    BOOL found = FALSE;
    VciDeviceInfo info{};
    // Only a successful step yields a device: a failing driver call counts no adapter.
    while(!found && m_p_vciEnumDeviceNext(enumerator, &info) == k_Vci_Ok)
    {
        if(target >= 0 && *pCount == target)
        {
            *pInfo = info;
            found = TRUE;
        }
        ++*pCount;
    }
    *pClosed = m_p_vciEnumDeviceClose(enumerator) == k_Vci_Ok ? TRUE : FALSE;
    return target < 0 ? TRUE : found;
}

WORD CGatewayIXXATtoVCIV3::GetDeviceCount()
{
    if(!IsLoaded())
        return 0;
    WORD count = 0;
    BOOL closed = FALSE;
    VciDeviceInfo info{};
    if(!WalkDevices(-1, &info, &count, &closed) || !closed)
        return 0;
    return count;
}

BOOL CGatewayIXXATtoVCIV3::OpenInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(m_hDevice)
        return TRUE;
    std::string description;
    long number = 0;
    if(!ParseInterfaceName(interfaceName, &description, &number))
        return Raise(k_Error_BadInterfaceName, pErrorInfo);

    HANDLE enumerator = nullptr;
    if(m_p_vciEnumDeviceOpen(&enumerator) != k_Vci_Ok)
        return Raise(k_Error_OpeningInterface, pErrorInfo);
    VciDeviceInfo info{};
    long position = 0;
    while(m_p_vciEnumDeviceNext(enumerator, &info) == k_Vci_Ok)
    {
        if(DescriptionOf(info) == description && position == number - m_nameOffset)
        {
            if(m_p_vciEnumDeviceClose(enumerator) != k_Vci_Ok ||
               m_p_vciDeviceOpen(&info.vciObjectId, &m_hDevice) != k_Vci_Ok)
            {
                m_hDevice = nullptr;
                return Raise(k_Error_OpeningInterface, pErrorInfo);
            }
            return TRUE;
        }
        ++position;
    }
    // No adapter of that name: the name is what is wrong, unless the driver failed as well.
    if(m_p_vciEnumDeviceClose(enumerator) != k_Vci_Ok)
        return Raise(k_Error_OpeningInterface, pErrorInfo);
    return Raise(k_Error_BadInterfaceName, pErrorInfo);
}

BOOL CGatewayIXXATtoVCIV3::CloseInterface(CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(!m_hDevice)
        return Raise(k_Error_InterfaceNotOpen, pErrorInfo);
    if(m_p_vciDeviceClose(m_hDevice) != k_Vci_Ok)
        return Raise(k_Error_ClosingInterface, pErrorInfo);
    m_hDevice = nullptr;
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::InitPortNameSelection(WORD boardNumber, WORD nameOffset)
{
    m_nameOffset = nameOffset;
    if(!IsLoaded())
        return FALSE;
    VciDeviceInfo info{};
    WORD count = 0;
    BOOL closed = FALSE;
    if(!WalkDevices(boardNumber, &info, &count, &closed))
        return FALSE;
    HANDLE device = nullptr;
    if(m_p_vciDeviceOpen(&info.vciObjectId, &device) != k_Vci_Ok)
        return FALSE;
    BOOL added = FALSE;
    VciDeviceCaps caps{};
    if(m_p_vciDeviceGetCaps(device, &caps) == k_Vci_Ok)
    {
        for(DWORD bus = 0; bus < caps.busCtrlCount; ++bus)
        {
            HANDLE channel = nullptr;
            if(m_p_canChannelOpen(device, bus, FALSE, &channel) == k_Vci_Ok)
            {
                AddPortName(FormatString("CAN%i", static_cast<int>(bus)));
                added = TRUE;
                m_p_canChannelClose(channel);
            }
        }
    }
    m_p_vciDeviceClose(device);
    return added;
}

BOOL CGatewayIXXATtoVCIV3::BuildInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset)
{
    m_nameOffset = nameOffset;
    if(!IsLoaded())
        return FALSE;
    VciDeviceInfo info{};
    WORD count = 0;
    BOOL closed = FALSE;
    if(!WalkDevices(boardNumber, &info, &count, &closed))
        return FALSE;
    *pName = "IXXAT_" + DescriptionOf(info) +
             FormatString(" %i", static_cast<int>(boardNumber) + nameOffset);
    return closed;
}

BOOL CGatewayIXXATtoVCIV3::GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset)
{
    std::string name;
    if(!BuildInterfaceName(&name, boardNumber, nameOffset))
        return FALSE;
    m_interfaceName = name;
    if(pName)
        *pName = name;
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::GetPortInterfaceName(std::string* pName, WORD boardNumber,
                                                WORD nameOffset)
{
    std::string name;
    if(!BuildInterfaceName(&name, boardNumber, nameOffset))
        return FALSE;
    m_portInterfaceName = name;
    if(pName)
        *pName = name;
    return TRUE;
}

// ---- Channel --------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV3::ApplyBitTiming(DWORD baudrate)
{
    const CanBitTimingRow* pTiming = FindCanBitTiming(k_IxxatBitTimingTable, baudrate);
    return pTiming &&
           m_p_canControlInitialize(m_hControl, k_VciCanOpMode_Standard, pTiming->btr0,
                                    pTiming->btr1) == k_Vci_Ok &&
           // Standard identifiers, code 0 and mask 0: every frame is accepted.
           m_p_canControlSetAccFilter(m_hControl, FALSE, 0, 0) == k_Vci_Ok &&
           m_p_canControlStart(m_hControl, TRUE) == k_Vci_Ok;
}

BOOL CGatewayIXXATtoVCIV3::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    DWORD number = 0;
    if(!ParseChannelNumber(portName, &number))
        return Raise(k_Error_OpeningPort, pErrorInfo);

    bool opened = m_p_canChannelOpen(m_hDevice, number, FALSE, &m_hChannel) == k_Vci_Ok;
    if(!opened)
        m_hChannel = nullptr;
    opened = opened &&
             m_p_canChannelInitialize(m_hChannel, k_RxFifoSize, 1, k_TxFifoSize, 1) == k_Vci_Ok &&
             m_p_canChannelActivate(m_hChannel, TRUE) == k_Vci_Ok;
    if(opened)
    {
        opened = m_p_canControlOpen(m_hDevice, number, &m_hControl) == k_Vci_Ok;
        if(!opened)
            m_hControl = nullptr;
    }
    // A bit rate outside the timing table fails the open as well.
    opened = opened && ApplyBitTiming(m_baudrate);
    if(opened)
        return TRUE;
    if(m_hControl)
        m_p_canControlClose(m_hControl);
    if(m_hChannel)
        m_p_canChannelClose(m_hChannel);
    m_hControl = nullptr;
    m_hChannel = nullptr;
    return Raise(k_Error_OpeningPort, pErrorInfo);
}

BOOL CGatewayIXXATtoVCIV3::ClosePort(CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(!m_hChannel || !m_hControl)
        return Raise(k_Error_InterfaceNotOpen, pErrorInfo);
    if(m_p_canChannelClose(m_hChannel) != k_Vci_Ok)
        return Raise(k_Error_ClosingInterface, pErrorInfo);
    if(m_p_canControlClose(m_hControl) != k_Vci_Ok)
        return Raise(k_Error_ClosingInterface, pErrorInfo);
    m_hChannel = nullptr;
    m_hControl = nullptr;
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::ResetPort(CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    // A controller left in overrun, warning or bus-off restarts; the outcome does not count.
    VciCanLineStatus status{};
    const VCIHRESULT statusResult = m_p_canControlGetStatus(m_hControl, &status);
    if(statusResult >= 0 &&
       (status.status & (k_VciCanStatus_Overrun | k_VciCanStatus_ErrorWarning | k_VciCanStatus_BusOff)))
    {
        m_p_canControlStart(m_hControl, FALSE);
        m_p_canControlStart(m_hControl, TRUE);
    }
    // Frames that arrived before the request are no answers to it.
    for(int i = 0; i < k_MaxFlushedFrames; ++i)
    {
        VciCanMessage message{};
        if(m_p_canChannelPeekMessage(m_hChannel, &message) != k_Vci_Ok)
            break;
    }
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::IsPortNameValid(const std::string& portName)
{
    std::string name = portName;
    if(name.compare(0, 3, "CAN") == 0)
        name = name.substr(3);
    return CGatewayIToDrv::IsPortNameValid("CAN" + name);
}

BOOL CGatewayIXXATtoVCIV3::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL, CErrorInfo* pErrorInfo)
{
    // Recorded before anything is tried: a rate that is refused below still stays the current
    // one, and the time-out takes effect at the next receive.
    m_baudrate = baudrate;
    m_timeout = timeout;
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(m_p_canControlReset(m_hControl) != k_Vci_Ok || !ApplyBitTiming(baudrate))
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout)
{
    if(pBaudrate)
        *pBaudrate = m_baudrate;
    if(pTimeout)
        *pTimeout = m_timeout;
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV3::SetPortMode(WORD, CErrorInfo* pErrorInfo)
{
    return Raise(k_Error_Internal, pErrorInfo);
}

BOOL CGatewayIXXATtoVCIV3::GetPortMode(WORD*, CErrorInfo* pErrorInfo)
{
    return Raise(k_Error_Internal, pErrorInfo);
}
