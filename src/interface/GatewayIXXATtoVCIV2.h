#pragma once
// The driver gateway of IXXAT CAN boards of the older driver generation, through the VCI V2
// library ("Vci11un6.dll"). The boards are those registered under HKEY_LOCAL_MACHINE
// "SOFTWARE\IXXAT\HW"; the interface's gateway prepares its board, each port's clone configures
// one CAN controller of it with a transmit and a receive queue.

#include <string>

#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "interface/CanDriverGateway.h"
#include "interface/VciV2Api.h"

// The VCI V2 library's entry points, in its list's order.
struct SVciV2EntryPoints
{
    ZUNA_CAN_ENTRY_POINTS_OF(ZUNA_VCIV2_ENTRY_POINTS)
};

class CGatewayIXXATtoVCIV2 : public TCanDriverGateway<CGatewayIXXATtoVCIV2, SVciV2EntryPoints>
{
    DECLARE_DYNCREATE(CGatewayIXXATtoVCIV2)

public:
    BOOL GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;

    // The gateway's row: its library and the entry-point rule of its load (LoadVciV2Driver),
    // the rates it offers.
    static constexpr SCanDriverRow k_Row{.producerName = k_Producer_GatewayIXXATtoVCIV2,
                                          .libraryName = "Vci11un6.dll",
                                          .rates = k_CanStandardBitRates,
                                          .bareChannelNumbers = true};
    static constexpr char k_BoardsKey[] = "SOFTWARE\\IXXAT\\HW";
    // Objects read per call when a reset empties the receive queue.
    static constexpr WORD k_DrainChunk = 13;

    // Here:
    // - a clone works on this one's prepared board;
    // - GetDeviceCount counts the registered boards, disabled ones included, and needs no
    //   library;
    // - SetPortSettings takes seven rates: 10000 and 100000 bit/s are refused here although a
    //   port opens at them;
    // - the port interface name is "IXXAT_" + the board type + " " + the device number.
    ZUNA_CAN_DRIVER_ADAPTER_OVERRIDES
    ZUNA_CAN_DRIVER_OVERRIDES

private:
    bool HasBoard() const { return m_board >= 0; }
    BOOL ControllerCount(BYTE* pCount);

    SHORT m_board = -1;
    BYTE m_can = 0;
    WORD m_receiveQueue = 0;
    WORD m_transmitQueue = 0;
};
