#pragma once
// The driver gateway of Kvaser CAN adapters through CANlib ("canlib32.dll"), which lists all CAN
// channels of all adapters as one numbered list: the gateway groups that list into adapters by
// serial number and names each channel by its number on its adapter. The interface's gateway only
// remembers the adapter's name; each port's clone opens one channel.

#include <string>
#include <vector>

#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "interface/CanDriverGateway.h"
#include "interface/KvaserCanLibApi.h"

// The CANlib library's entry points, in its list's order.
struct SKvaserEntryPoints
{
    ZUNA_CAN_ENTRY_POINTS_OF(ZUNA_KVASER_ENTRY_POINTS)
    // The library is usable once it has been initialised.
    bool StartLibrary() { return m_p_canInitializeLibrary() == 0; }
};

class CGatewayKvaserToKvaserCanLib : public TCanDriverGateway<CGatewayKvaserToKvaserCanLib, SKvaserEntryPoints>
{
    DECLARE_DYNCREATE(CGatewayKvaserToKvaserCanLib)

public:
    // The gateway's row: its library and the entry-point rule of its load (LoadCanLibDriver),
    // the rates it offers.
    static constexpr SCanDriverRow k_Row{.producerName = k_Producer_GatewayKvaserToKvaserCanLib,
                                          .libraryName = "canlib32.dll",
                                          .rates = k_CanStandardBitRates,
                                          .bareChannelNumbers = true};
    static constexpr DWORD k_ReadWaitMs = 100;

    // Here:
    // - a clone works on the same channel and adapter name as this one;
    // - SetPortSettings takes the nine rates of CANlib's bus parameters (10000 to 1000000
    //   bit/s); another rate fails and the current settings stay;
    // - the port interface name is "Kvaser_" + the adapter's description (without a leading
    //   "Kvaser ") + " %i".
    ZUNA_CAN_DRIVER_ADAPTER_OVERRIDES
    ZUNA_CAN_DRIVER_OVERRIDES

private:
    // A channel of the library's list that counts: a real channel with a readable serial number.
    struct SChannel
    {
        INT32 position = 0;     // in the library's list
        WORD adapter = 0;       // adapters numbered from 0 by change of serial number
        UINT64 serial = 0;
        DWORD numberOnAdapter = 0;
        std::string description;
    };
    // FALSE when the library cannot tell its channel count. needNumber and needDescription make
    // channels without those items not count.
    BOOL ListChannels(bool needNumber, bool needDescription, std::vector<SChannel>* pChannels);

    KvaserHandle m_channelHandle = -1;
    std::string m_openedInterfaceName;
};
