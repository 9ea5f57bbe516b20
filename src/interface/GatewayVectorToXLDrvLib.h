#pragma once
// The driver gateway of Vector CAN hardware through the Vector XL driver library. Here an adapter
// is one channel of the driver's channel configuration: the interface of board n is the channel
// at position n, named "Vector_" + the channel's name, and its port opens the channel that its
// interface name carries. The library is opened by each counting or naming call and by OpenPort
// (until ClosePort), under the application name of the build's width.

#include <string>

#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "interface/CanDriverGateway.h"
#include "interface/VectorXlApi.h"

// The XL library's entry points, in its list's order.
struct SVectorXlEntryPoints
{
    ZUNA_CAN_ENTRY_POINTS_OF(ZUNA_VECTOR_XL_ENTRY_POINTS)
};

class CGatewayVectorToXLDrvLib : public TCanDriverGateway<CGatewayVectorToXLDrvLib, SVectorXlEntryPoints>
{
    DECLARE_DYNCREATE(CGatewayVectorToXLDrvLib)

public:
    // The library and the name the driver sees this library under follow the build's width.
    static constexpr bool k_Is64Bit = sizeof(void*) == 8;
    // The gateway's row: its library and the entry-point rule of its load (LoadXLDriver),
    // the rates it offers.
    static constexpr SCanDriverRow k_Row{.producerName = k_Producer_GatewayVectorToXLDrvLib,
                                          .libraryName = k_Is64Bit ? "vxlapi64.dll" : "vxlapi.dll",
                                          .rates = k_CanStandardBitRates,
                                          .bareChannelNumbers = true,
                                          .rule = {.fetchEvery = true}};
    static constexpr const char* k_ApplicationName =
        k_Is64Bit ? "tarlo Device 64-Bit" : "tarlo Device 32-Bit";
    static constexpr char k_InterfaceNamePrefix[] = "Vector_";
    // How long a reset waits for the controller's chip state.
    static constexpr UINT64 k_ChipStateWaitUs = 100000;

    // Here:
    // - GetDeviceCount gives the channel count of the driver configuration;
    // - the port name is "CAN%i" with the hardware index of the channel at that position, when
    //   the channel can be opened as a CAN port; FALSE (no name) otherwise;
    // - OpenPort opens and activates the channel named by the port interface name; the port
    //   name is not used. The current bit rate becomes the one configured for the channel;
    // - ResetPort restarts a controller that reports bus-off or error-passive, then flushes the
    //   receive queue;
    // - SetPortSettings takes the seven rates of the standard list. Bit rate and time-out are
    //   recorded whatever follows;
    // - the port interface name is "Vector_" + the name of the channel at that position.
    ZUNA_CAN_DRIVER_OVERRIDES

private:
    // Opens the driver and reads its configuration; the driver stays open only on success.
    BOOL OpenDriverConfig(XlDriverConfig* pConfig);
    // Opens the driver, reads the channel at that position and closes the driver again.
    BOOL ReadChannel(WORD position, XlChannelConfig* pChannel);
    BOOL IsPortOpen() const { return m_portHandle >= 0; }
    void RecoverController();
    BOOL Reactivate();

    XlAccess m_accessMask = 0;
    XlAccess m_permissionMask = 0;
    XlPortHandle m_portHandle = k_Xl_InvalidPortHandle;
    // Off for the hardware types that cannot report their chip state.
    BOOL m_chipStateCheck = TRUE;
};
