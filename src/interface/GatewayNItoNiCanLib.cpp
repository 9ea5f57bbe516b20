/*
 * Names the ports of National Instruments CAN cards and runs one port through the NI-CAN library.
 * The card methods turn a board number from 0 into a card number from 1 and query the hardware;
 * GetPortInterfaceName also chooses the bit rates on offer, which SetPortSettings later checks
 * against. OpenPort configures and opens a port and keeps its object in m_object, which resetting,
 * sending and receiving need to be non-zero until ClosePort clears it. Most library results count
 * as failed when negative, so positive ones pass.
 */
#include "interface/GatewayNItoNiCanLib.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "platform/Clock.h"
#include "platform/DriverLibrary.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CGatewayNItoNiCanLib, CGatewayCanDriver)

namespace
{
// Transceiver types of a port.
constexpr DWORD k_TransceiverLowSpeed = 1;
// Together with the low-speed type, this decides in GetPortInterfaceName which rates are offered;
// types without a branch of their own get the high-speed rates.
constexpr DWORD k_TransceiverSingleWire = 2;
constexpr DWORD k_TransceiverUnknown = 5;

// A reset gives up when frames keep arriving this long.
constexpr UINT64 k_DrainLimitMs = 100;
// Frames taken by one read of the drain; a longer queue is emptied by repeating the read.
constexpr DWORD k_DrainFrames = 50;

// The text becomes part of the interface name, so changing one renames the interface. Values
// outside 0 to 3 share the plain "CAN".
const char* FormFactorText(DWORD formFactor)
{
    switch(formFactor)
    {
    case 0:
        return "PCI-CAN";
    case 1:
        return "PXI-CAN";
    case 2:
        return "PCMCIA-CAN";
    case 3:
        return "AT-CAN";
    default:
        return "CAN";
    }
}
} // namespace

// ---- Cards ----------------------------------------------------------------------------------

BOOL CGatewayNItoNiCanLib::HardwareInfo(DWORD card, DWORD port, DWORD attribute, DWORD* pValue)
{
    // Cards and ports are both numbered from 1 here. The value is meaningful only when this
    // returns TRUE, which is why callers set theirs to 0 first.
    return m_p_ncGetHardwareInfo(card, port, attribute, sizeof(*pValue), pValue) >= 0;
}

WORD CGatewayNItoNiCanLib::GetDeviceCount()
{
    DWORD count = 0;
    // The number of cards is asked of card 1, port 1, so if that query fails the count is 0.
    if(!IsLoaded() || !HardwareInfo(1, 1, k_NiCanHw_CardCount, &count))
        return 0;
    return static_cast<WORD>(count);
}

BOOL CGatewayNItoNiCanLib::InitPortNameSelection(WORD boardNumber, WORD)
{
    // Boards count from 0 and the library's cards from 1: board 0 is card 1.
    const DWORD card = boardNumber + 1u;
    DWORD ports = 0;
    if(!IsLoaded() || !HardwareInfo(card, 1, k_NiCanHw_PortCount, &ports))
        return FALSE;
    BOOL result = TRUE;
    // The port index only addresses the query; the name uses the port number that the library
    // reports, which need not equal the index. At most 255 ports are asked.
    for(DWORD port = 1; port <= std::min<DWORD>(ports, 0xFF); ++port)
    {
        DWORD number = 0;
        // One unreadable port makes the result FALSE, but the names of the other ports are still
        // added.
        if(HardwareInfo(card, port, k_NiCanHw_PortNumber, &number))
            AddPortName(FormatString("CAN%i", static_cast<int>(number)));
        else
            result = FALSE;
    }
    return result;
}

BOOL CGatewayNItoNiCanLib::IsTransceiverSelectable(DWORD card, DWORD port)
{
    DWORD number = 0;
    if(!HardwareInfo(card, port, k_NiCanHw_PortNumber, &number))
        return FALSE;
    const std::string name = FormatString("CAN%i", static_cast<int>(number));
    const DWORD attributes[] = {k_NiCanAttr_BaudRate,          k_NiCanAttr_StartOnOpen,
                                k_NiCanAttr_ReadQueueLength,   k_NiCanAttr_WriteQueueLength,
                                k_NiCanAttr_ComparatorStandard, k_NiCanAttr_MaskStandard,
                                k_NiCanAttr_ComparatorExtended, k_NiCanAttr_MaskExtended};
    // Paired with the attributes by index, and the count of 8 passed to ncConfig must match both
    // arrays. The probe opens the port at 125000 bit/s whatever rate is set in the gateway.
    const DWORD values[] = {125000, 1, 10, 10, 0, 0, 0, 0};
    NiCanObject object = 0;
    if(m_p_ncConfig(name.c_str(), 8, attributes, values) < 0 ||
       m_p_ncOpenObject(name.c_str(), &object) < 0)
        return FALSE;
    DWORD type = 0;
    // The port counts as selectable if the library accepts a write of the transceiver type. The
    // attempt needs an open object, which is closed again whatever the outcome.
    const bool selectable = m_p_ncSetAttribute(object, k_NiCanHw_TransceiverType, sizeof(type), &type) >= 0;
    m_p_ncCloseObject(object);
    return selectable ? TRUE : FALSE;
}

BOOL CGatewayNItoNiCanLib::GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD)
{
    if(!IsLoaded())
        return FALSE;
    const DWORD card = boardNumber + 1u;
    DWORD formFactor = 0;
    DWORD ports = 0;
    DWORD transceiver = 0;
    // All three values are read before any rates are offered, so a failed query leaves the offered
    // rates alone.
    if(!HardwareInfo(card, 1, k_NiCanHw_FormFactor, &formFactor) ||
       !HardwareInfo(card, 1, k_NiCanHw_PortCount, &ports) ||
       !HardwareInfo(card, 1, k_NiCanHw_TransceiverType, &transceiver))
        return FALSE;
    // A transceiver of unknown kind keeps the offered rates as they were.
    if(transceiver == k_TransceiverUnknown)
        return FALSE;
    // Being selectable outranks the reported type: a port that reports low speed but accepts the
    // write gets the high-speed rates. The probe opens port 1 for a moment, so asking for the name
    // is not a mere query.
    if(IsTransceiverSelectable(card, 1))
        OfferRates(k_CanHighSpeedBitRates);
    else if(transceiver == k_TransceiverLowSpeed)
        OfferRates(k_CanLowSpeedBitRates);
    else if(transceiver == k_TransceiverSingleWire)
        OfferRates(k_CanSingleWireBitRates);
    else
        OfferRates(k_CanHighSpeedBitRates);
    // Form factor 0 on board 0 gives "NI_PCI-CAN 0".
    return KeepName(std::string("NI_") + FormFactorText(formFactor) +
                        FormatString(" %i", static_cast<int>(boardNumber)),
                    &m_portInterfaceName, pName);
}

// ---- Port -----------------------------------------------------------------------------------

BOOL CGatewayNItoNiCanLib::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    const DWORD attributes[] = {k_NiCanAttr_BaudRate,           k_NiCanAttr_StartOnOpen,
                                k_NiCanAttr_ReadQueueLength,    k_NiCanAttr_WriteQueueLength,
                                k_NiCanAttr_ComparatorStandard, k_NiCanAttr_MaskStandard,
                                k_NiCanAttr_ComparatorExtended, k_NiCanAttr_MaskExtended,
                                k_NiCanAttr_ListenOnly,         k_NiCanAttr_SelfReception};
    // Paired with the attributes by index, ten of each. The object starts as it opens, at the rate
    // in m_baudrate, and the zero masks let every identifier through, standard or extended.
    const DWORD values[] = {m_baudrate, 1, 20, 20, 0, 0, 0, 0, 0, 0};
    NiCanObject object = 0;
    if(m_p_ncConfig(portName.c_str(), 10, attributes, values) < 0 ||
       m_p_ncOpenObject(portName.c_str(), &object) < 0)
        return Raise(k_Error_OpeningPort, pErrorInfo);
    // Stored only after both calls succeed, so a failed open does not change m_object.
    m_object = object;
    return TRUE;
}

BOOL CGatewayNItoNiCanLib::ClosePort(CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    // No open object and a refused close give the same error; after a refused close the object is
    // kept.
    if(!m_object || m_p_ncCloseObject(m_object) < 0)
        return Raise(k_Error_PortNotOpen, pErrorInfo);
    m_object = 0;
    return TRUE;
}

void CGatewayNItoNiCanLib::RecoverController()
{
    DWORD state = 0;
    // Only a controller in bus-off or warning state is stopped and started again; a healthy one
    // keeps running. The results of both actions are ignored, and ResetPort goes on to empty the
    // queue either way.
    if(m_object && m_p_ncGetAttribute(m_object, k_NiCanAttr_State, sizeof(state), &state) >= 0 &&
       (state & (k_NiCanState_BusOff | k_NiCanState_Warning)))
    {
        m_p_ncAction(m_object, k_NiCanAction_Stop, 0);
        m_p_ncAction(m_object, k_NiCanAction_Start, 0);
    }
}

BOOL CGatewayNItoNiCanLib::ResetPort(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(m_object != 0, k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    RecoverController();
    const UINT64 start = MonotonicMilliseconds();
    NiCanReceivedFrame frames[k_DrainFrames] = {};
    for(;;)
    {
        // Judged by when the read began: frames that a read begun after the limit still finds
        // are still arriving; a slow read that took the frames queued before is no such sign.
        const bool late = MonotonicMilliseconds() - start >= k_DrainLimitMs;
        DWORD actual = 0;
        // The library reports the amount read in bytes, so less than the size of one frame means
        // that the queue is empty. A full or partly full read is followed by another one until
        // that happens or the limit has passed.
        if(m_p_ncReadMult(m_object, sizeof(frames), frames, &actual) < 0)
            return Raise(k_Error_ResettingPort, pErrorInfo);
        if(actual < sizeof(NiCanReceivedFrame))
            return TRUE;
        // A bus that never falls silent cannot be emptied.
        if(late)
            return Raise(k_Error_ResettingPort, pErrorInfo);
    }
}

BOOL CGatewayNItoNiCanLib::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    // The offered rates are those chosen by GetPortInterfaceName, so a rate valid for one
    // transceiver can be refused for another.
    if(!IsOfferedRate(baudrate))
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    if(!m_object)
        return Raise(k_Error_PortNotOpen, pErrorInfo);
    // The rate is changed while the object is stopped; each path from here on ends with a start.
    m_p_ncAction(m_object, k_NiCanAction_Stop, 0);
    DWORD rate = baudrate;
    if(m_p_ncSetAttribute(m_object, k_NiCanAttr_BaudRate, sizeof(rate), &rate) < 0)
    {
        // The object keeps its rate and must not stay stopped.
        m_p_ncAction(m_object, k_NiCanAction_Start, 0);
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    }
    if(m_p_ncAction(m_object, k_NiCanAction_Start, 0) < 0)
    {
        // It runs again at the rate it was opened or last set with.
        m_p_ncAction(m_object, k_NiCanAction_Stop, 0);
        // m_baudrate still holds the previous rate here, because it is updated only after a
        // successful start. Moving that assignment up would break this way back.
        rate = m_baudrate;
        m_p_ncSetAttribute(m_object, k_NiCanAttr_BaudRate, sizeof(rate), &rate);
        m_p_ncAction(m_object, k_NiCanAction_Start, 0);
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    }
    m_baudrate = baudrate;
    m_timeout = timeout;
    return TRUE;
}

// ---- Frames ---------------------------------------------------------------------------------

BOOL CGatewayNItoNiCanLib::TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData,
                                         DWORD dataLength, bool extended, CErrorInfo* pErrorInfo)
{
    if(!CheckTransmit(m_object != 0, k_Error_PortNotOpen, pData, pErrorInfo))
        return FALSE;
    NiCanTransmitFrame frame{};
    // An extended identifier keeps 29 bits and gets the library's extended flag; a standard one
    // keeps 11, so 0x1234 goes out as 0x234.
    frame.arbitrationId = extended ? ((cobId & 0x1FFFFFFF) | k_NiCan_ExtendedId) : (cobId & 0x7FF);
    frame.isRemote = rtr ? 1 : 0;
    frame.dataLength = static_cast<BYTE>(std::min<DWORD>({dlc, 8, dataLength}));
    if(!rtr)
        std::memcpy(frame.data, pData, frame.dataLength);
    // Stricter than the other calls: a positive result fails the transmission as well.
    if(m_p_ncWrite(m_object, sizeof(frame), &frame) != 0)
        return Raise(k_Error_ExecutingCommand, pErrorInfo);
    return TRUE;
}

BOOL CGatewayNItoNiCanLib::ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                                        CErrorInfo* pErrorInfo)
{
    if(!CheckReady(m_object != 0, k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    // Used both to cut the received identifier and as the loop's filter mask, so the two compare
    // the same bits.
    const DWORD mask = request.extended ? 0x1FFFFFFF : 0x7FF;
    const SReceivePolicy policy{.timeoutError = k_Error_ExecutingCommand, .filterMask = mask};
    // A failed wait, a wait that ends without the read-available bit and a failed read all count
    // as no frame.
    auto poll = [&](SCanFrame* pReceived) {
        DWORD state = 0;
        NiCanReceivedFrame frame{};
        // Waits in the driver for data, up to the whole time-out.
        if(m_p_ncWaitForState(m_object, k_NiCanState_ReadAvailable, request.timeout, &state) < 0 ||
           !(state & k_NiCanState_ReadAvailable) || m_p_ncRead(m_object, sizeof(frame), &frame) < 0)
            return false;
        pReceived->cobId = frame.arbitrationId & mask;
        pReceived->rtr = frame.frameType;
        pReceived->dlc = frame.dataLength;
        // A non-zero frame type is delivered as a remote frame: it keeps its DLC but has no data.
        // Otherwise at most 8 bytes are copied.
        pReceived->dataLength = frame.frameType != 0 ? 0 : std::min<DWORD>(frame.dataLength, 8);
        std::memcpy(pReceived->data, frame.data, pReceived->dataLength);
        return true;
    };
    return ReceiveLoop(request, policy, poll, pFrame, pErrorInfo);
}
