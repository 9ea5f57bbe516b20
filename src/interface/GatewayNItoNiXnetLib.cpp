#include "interface/GatewayNItoNiXnetLib.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "platform/DriverLibrary.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CGatewayNItoNiXnetLib, CGatewayCanDriver)

namespace
{
constexpr NiXnetStatus k_Success = 0;
constexpr DWORD k_StandardIdMask = 0x7FF;
constexpr DWORD k_ExtendedIdMask = 0x1FFFFFFF;
} // namespace

// ---- System, devices, interfaces ------------------------------------------------------------

template <class Body>
BOOL CGatewayNItoNiXnetLib::WithSystem(Body body)
{
    if(!IsLoaded())
        return FALSE;
    NiXnetRef system = 0;
    const bool opened = m_p_nxSystemOpen(&system) == k_Success;
    const BOOL result = opened ? body(system) : FALSE;
    if(system)
        m_p_nxSystemClose(system);
    return result;
}

BOOL CGatewayNItoNiXnetLib::ReadProperty(NiXnetRef ref, DWORD property, std::vector<BYTE>* pValue)
{
    DWORD size = 0;
    // The size comes from the driver: it bounds the buffer, so it is bounded itself.
    if(m_p_nxGetPropertySize(ref, property, &size) != k_Success || size > k_MaxPropertySize)
        return FALSE;
    pValue->assign(size, 0);
    return size == 0 || m_p_nxGetProperty(ref, property, size, pValue->data()) == k_Success;
}

BOOL CGatewayNItoNiXnetLib::ReadReferences(NiXnetRef ref, DWORD property,
                                           std::vector<NiXnetRef>* pRefs)
{
    std::vector<BYTE> value;
    if(!ReadProperty(ref, property, &value))
        return FALSE;
    pRefs->assign(value.size() / sizeof(NiXnetRef), 0);
    if(!pRefs->empty())
        std::memcpy(pRefs->data(), value.data(), pRefs->size() * sizeof(NiXnetRef));
    return TRUE;
}

BOOL CGatewayNItoNiXnetLib::ReadText(NiXnetRef ref, DWORD property, std::string* pText)
{
    std::vector<BYTE> value;
    if(!ReadProperty(ref, property, &value))
        return FALSE;
    // Up to the first zero, and never beyond what the driver wrote.
    const auto end = std::find(value.begin(), value.end(), BYTE{0});
    pText->assign(value.begin(), end);
    return TRUE;
}

WORD CGatewayNItoNiXnetLib::GetDeviceCount()
{
    DWORD count = 0;
    WithSystem([&](NiXnetRef system) {
        DWORD size = 0;
        if(m_p_nxGetPropertySize(system, k_NiXnetProp_SystemDevices, &size) != k_Success)
            return FALSE;
        count = std::min<DWORD>(size / sizeof(NiXnetRef), 0xFFFF);
        return TRUE;
    });
    return static_cast<WORD>(count);
}

BOOL CGatewayNItoNiXnetLib::InitPortNameSelection(WORD boardNumber, WORD)
{
    return WithSystem([&](NiXnetRef system) {
        DWORD size = 0;
        if(m_p_nxGetPropertySize(system, k_NiXnetProp_SystemDevices, &size) != k_Success ||
           size / sizeof(NiXnetRef) == 0 || boardNumber >= size / sizeof(NiXnetRef))
            return FALSE;
        std::vector<NiXnetRef> interfaces;
        if(!ReadReferences(system, k_NiXnetProp_SystemInterfaces, &interfaces))
            return FALSE;
        // Every interface of the system is a port of every board.
        BOOL result = TRUE;
        for(const NiXnetRef ref : interfaces)
        {
            std::string name;
            if(ReadText(ref, k_NiXnetProp_InterfaceName, &name))
                AddPortName(name);
            else
                result = FALSE;
        }
        return result;
    });
}

BOOL CGatewayNItoNiXnetLib::GetPortInterfaceName(std::string* pName, WORD boardNumber,
                                                 WORD nameOffset)
{
    std::string product;
    const BOOL found = WithSystem([&](NiXnetRef system) {
        std::vector<NiXnetRef> devices;
        return ReadReferences(system, k_NiXnetProp_SystemDevices, &devices) &&
               boardNumber < devices.size() &&
               ReadText(devices[boardNumber], k_NiXnetProp_DeviceProductName, &product);
    });
    if(!found)
        return FALSE;
    // "NI PCI-8512" is shown as "NI_PCI-8512 0".
    if(product.compare(0, 2, "NI") == 0)
    {
        const size_t blank = product.find(' ');
        if(blank != std::string::npos)
            product.erase(0, blank + 1);
    }
    return KeepName("NI_" + product +
                        FormatString(" %i", static_cast<int>(boardNumber) + nameOffset),
                    &m_portInterfaceName, pName);
}

// ---- Port -----------------------------------------------------------------------------------

BOOL CGatewayNItoNiXnetLib::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(portName.size() >= k_PortNameBufferSize)
        return Raise(k_Error_OpeningPort, pErrorInfo);
    char name[k_PortNameBufferSize] = {};
    std::memcpy(name, portName.data(), portName.size());

    NiXnetRef receive = 0;
    if(m_p_nxCreateSession(k_NiXnet_MemoryDatabase, "", nullptr, name, k_NiXnetMode_Receive,
                           &receive) != k_Success)
        return Raise(k_Error_OpeningPort, pErrorInfo);
    NiXnetRef transmit = 0;
    if(m_p_nxCreateSession(k_NiXnet_MemoryDatabase, "", "", name, k_NiXnetMode_Transmit,
                           &transmit) != k_Success)
    {
        // A port half open would hold the interface until the process ends, and a second
        // attempt could not open it again.
        m_p_nxClear(receive);
        return Raise(k_Error_OpeningPort, pErrorInfo);
    }
    m_receiveSession = receive;
    m_transmitSession = transmit;
    return TRUE;
}

void CGatewayNItoNiXnetLib::ClearSession(NiXnetRef* pSession, BOOL* pCleared)
{
    if(!*pSession)
        return;
    if(m_p_nxClear(*pSession) != k_Success)
        *pCleared = FALSE;
    // The session is given up whatever the driver says: it is not used again.
    *pSession = 0;
}

BOOL CGatewayNItoNiXnetLib::ClosePort(CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    RecoverController();
    const bool bothOpen = m_receiveSession && m_transmitSession;
    BOOL cleared = TRUE;
    ClearSession(&m_receiveSession, &cleared);
    ClearSession(&m_transmitSession, &cleared);
    if(!bothOpen)
        return Raise(k_Error_PortNotOpen, pErrorInfo);
    if(!cleared)
        return Raise(k_Error_ClosingPort, pErrorInfo);
    return TRUE;
}

void CGatewayNItoNiXnetLib::RecoverSession(NiXnetRef session)
{
    DWORD state = 0;
    NiXnetStatus fault = 0;
    if(!session ||
       m_p_nxReadState(session, k_NiXnetState_Controller, sizeof(state), &state, &fault) != k_Success)
        return;
    if(state & k_NiXnetStateBit_Flush)
        m_p_nxFlush(session);
    else if(state & k_NiXnetStateBit_Stopped)
        m_p_nxStart(session, k_NiXnetScope_Normal);
    else if(state != 0)
    {
        m_p_nxFlush(session);
        m_p_nxStop(session, k_NiXnetScope_Normal);
        m_p_nxStart(session, k_NiXnetScope_Normal);
        m_p_nxFlush(session);
    }
}

void CGatewayNItoNiXnetLib::RecoverController()
{
    RecoverSession(m_receiveSession);
    RecoverSession(m_transmitSession);
}

BOOL CGatewayNItoNiXnetLib::ResetPort(CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    RecoverController();
    return TRUE;
}

BOOL CGatewayNItoNiXnetLib::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL,
                                            CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    if(!IsOfferedRate(baudrate))
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    // The driver is not handed sessions that do not exist.
    if(!m_receiveSession || !m_transmitSession)
        return Raise(k_Error_PortNotOpen, pErrorInfo);
    // The rate the sessions run at, to go back to when the new one cannot be applied: until the
    // first settings they run at the interface's own rate, not the gateway's default.
    DWORD previous = m_baudrate;
    m_p_nxGetProperty(m_receiveSession, k_NiXnetProp_SessionBitRate, sizeof(previous), &previous);
    if(!RunSessionsAt(baudrate))
    {
        // Neither stopped nor half changed: both sessions run again at the previous rate.
        RunSessionsAt(previous);
        return Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
    }
    m_baudrate = baudrate;
    m_timeout = timeout;
    return TRUE;
}

BOOL CGatewayNItoNiXnetLib::RunSessionsAt(DWORD baudrate)
{
    DWORD rate = baudrate;
    return m_p_nxStop(m_receiveSession, k_NiXnetScope_Normal) == k_Success &&
           m_p_nxStop(m_transmitSession, k_NiXnetScope_Normal) == k_Success &&
           m_p_nxSetProperty(m_receiveSession, k_NiXnetProp_SessionBitRate, sizeof(rate),
                             &rate) == k_Success &&
           m_p_nxSetProperty(m_transmitSession, k_NiXnetProp_SessionBitRate, sizeof(rate),
                             &rate) == k_Success &&
           m_p_nxStart(m_receiveSession, k_NiXnetScope_Normal) == k_Success &&
           m_p_nxStart(m_transmitSession, k_NiXnetScope_Normal) == k_Success;
}

// ---- Frames ---------------------------------------------------------------------------------

BOOL CGatewayNItoNiXnetLib::TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData,
                                          DWORD dataLength, bool extended, CErrorInfo* pErrorInfo)
{
    if(!CheckReady(m_transmitSession != 0, k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    ResetError(pErrorInfo);
    NiXnetFrame frame{};
    // Only the identifier's own bits reach the driver: a caller's stray high bits must not turn
    // a standard frame into an extended one or set the driver's other flags.
    frame.identifier = extended ? ((cobId & k_ExtendedIdMask) | k_NiXnet_ExtendedId)
                                : (cobId & k_StandardIdMask);
    frame.type = rtr ? k_NiXnetFrame_Remote : k_NiXnetFrame_Data;
    frame.payloadLength = static_cast<BYTE>(std::min<DWORD>(dlc, 8));
    if(pData)
        std::memcpy(frame.payload, pData, std::min<DWORD>(dataLength, sizeof(frame.payload)));
    if(m_p_nxWriteFrame(m_transmitSession, &frame, sizeof(frame), k_TransmitWaitSeconds) !=
       k_Success)
        return Raise(k_Error_TransmittingCanFrame, pErrorInfo);
    return TRUE;
}

BOOL CGatewayNItoNiXnetLib::ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                                         CErrorInfo* pErrorInfo)
{
    if(!CheckReady(m_receiveSession != 0, k_Error_PortNotOpen, pErrorInfo))
        return FALSE;
    // A standard filter compares the low 11 bits, so it also passes extended frames that end
    // in them; those are reported with their full identifier.
    const SReceivePolicy policy{.timeoutError = k_Error_ReceivingCanFrame,
                                .filterMask = request.extended ? k_ExtendedIdMask
                                                               : k_StandardIdMask};
    auto poll = [this](SCanFrame* pReceived) {
        // Room for one frame only: the driver hands out as many as fit, and the ones beyond the
        // first would be lost.
        NiXnetFrame frame{};
        DWORD bytes = 0;
        if(m_p_nxReadFrame(m_receiveSession, &frame, sizeof(frame), 0.0, &bytes) != k_Success ||
           bytes < sizeof(frame))
            return false;
        pReceived->cobId = (frame.identifier & k_NiXnet_ExtendedId)
                               ? (frame.identifier & k_ExtendedIdMask)
                               : (frame.identifier & k_StandardIdMask);
        pReceived->rtr = (frame.type & k_NiXnetFrame_Remote) ? TRUE : FALSE;
        pReceived->dlc = frame.payloadLength;
        pReceived->dataLength = pReceived->rtr ? 0 : std::min<DWORD>(frame.payloadLength, 8);
        std::memcpy(pReceived->data, frame.payload, pReceived->dataLength);
        return true;
    };
    return ReceiveLoop(request, policy, poll, pFrame, pErrorInfo);
}
