#pragma once
// The driver gateway of National Instruments CAN cards through the older NI-CAN library
// ("NiCan.dll"): one network-interface object per port. Naming a card sets the offered rates to
// those of its transceiver. It also serves the 29-bit commands 0x10004-0x10006.

#include <string>

#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "interface/CanDriverGateway.h"
#include "interface/NiCanApi.h"

// The NI-CAN library's entry points, in its list's order.
struct SNiCanEntryPoints
{
    ZUNA_CAN_ENTRY_POINTS_OF(ZUNA_NICAN_ENTRY_POINTS)
};

class CGatewayNItoNiCanLib : public TCanDriverGateway<CGatewayNItoNiCanLib, SNiCanEntryPoints>
{
    DECLARE_DYNCREATE(CGatewayNItoNiCanLib)

public:
    // The gateway's row: its library and the entry-point rule of its load (LoadNiCanDriver),
    // the rates it offers.
    static constexpr SCanDriverRow k_Row{.producerName = k_Producer_GatewayNItoNiCanLib,
                                          .libraryName = "NiCan.dll",
                                          .rates = k_CanHighSpeedBitRates,
                                          .extended = true};

    // Here:
    // - cards are numbered from 1 in the library; board number i is card i + 1;
    // - SetPortSettings takes rates of the offered selection only;
    // - the port interface name is "NI_" + the card's form factor + " %i"; naming a card also
    //   sets the rates its transceiver offers.
    ZUNA_CAN_DRIVER_OVERRIDES

private:
    BOOL HardwareInfo(DWORD card, DWORD port, DWORD attribute, DWORD* pValue);
    BOOL IsTransceiverSelectable(DWORD card, DWORD port);
    void RecoverController();

    NiCanObject m_object = 0;
};
