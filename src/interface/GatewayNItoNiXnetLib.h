#pragma once
// The driver gateway of National Instruments CAN interfaces through NI-XNET ("nixnet.dll"): one
// receive and one transmit session per port, the port named by the interface's own name. The bit
// rate is applied by the settings, not by the open. It also serves the 29-bit commands
// 0x10004-0x10006.

#include <string>
#include <vector>

#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "interface/CanDriverGateway.h"
#include "interface/NiXnetApi.h"

// The NI-XNET library's entry points, in its list's order.
struct SNiXnetEntryPoints
{
    ZUNA_CAN_ENTRY_POINTS_OF(ZUNA_NIXNET_ENTRY_POINTS)
};

class CGatewayNItoNiXnetLib : public TCanDriverGateway<CGatewayNItoNiXnetLib, SNiXnetEntryPoints>
{
    DECLARE_DYNCREATE(CGatewayNItoNiXnetLib)

public:
    // The gateway's row: its library and the entry-point rule of its load (LoadNiXnetDriver),
    // the rates it offers.
    static constexpr SCanDriverRow k_Row{.producerName = k_Producer_GatewayNItoNiXnetLib,
                                          .libraryName = "nixnet.dll",
                                          .rates = k_CanHighSpeedBitRates,
                                          .extended = true};
    // A port name must fit a buffer of this size with its terminating zero.
    static constexpr size_t k_PortNameBufferSize = 10;
    // How long a transmit waits for the driver, in seconds.
    static constexpr double k_TransmitWaitSeconds = 10.0;
    // Property sizes a driver reports are not believed beyond this.
    static constexpr DWORD k_MaxPropertySize = 0x10000;

    // Here:
    // - GetDeviceCount counts the devices of the system;
    // - the port names are those of all interfaces of the system, for any board that exists;
    // - SetPortSettings takes rates of the offered selection only; a refused or failed rate
    //   keeps the current settings, and a rate the sessions cannot be started at leaves them
    //   running at the previous one;
    // - the port interface name is "NI_" + the device's product name (without a leading "NI ")
    //   + " %i" with board number plus name offset.
    ZUNA_CAN_DRIVER_OVERRIDES

private:
    // A property of the system or of one of its objects, read at the size the driver reports.
    BOOL ReadProperty(NiXnetRef ref, DWORD property, std::vector<BYTE>* pValue);
    BOOL ReadReferences(NiXnetRef ref, DWORD property, std::vector<NiXnetRef>* pRefs);
    BOOL ReadText(NiXnetRef ref, DWORD property, std::string* pText);
    // Runs body(system) between nxSystemOpen and nxSystemClose; FALSE without a system.
    template <class Body>
    BOOL WithSystem(Body body);

    // Stops both sessions, sets the rate on both and starts them; FALSE at the first failure.
    BOOL RunSessionsAt(DWORD baudrate);
    void RecoverController();
    void RecoverSession(NiXnetRef session);
    void ClearSession(NiXnetRef* pSession, BOOL* pCleared);

    NiXnetRef m_receiveSession = 0;
    NiXnetRef m_transmitSession = 0;
};
