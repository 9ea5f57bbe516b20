#pragma once
// The driver gateway of IXXAT CAN adapters through the VCI V3 library ("vcinpl.dll"). The
// interface's gateway counts, names, opens and closes the adapter; each port's clone opens one
// CAN channel (a message channel and the controller of the same bus number) on the adapter that
// the interface's gateway opened, and moves frames through the CAN commands 0x10001-0x10003.

#include <string>

#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "interface/CanDriverGateway.h"
#include "interface/VciV3Api.h"

struct CanBitTimingRow;
struct VciDeviceInfo;

// The VCI V3 library's entry points, in its list's order.
struct SVciV3EntryPoints
{
    ZUNA_CAN_ENTRY_POINTS_OF(ZUNA_VCIV3_ENTRY_POINTS)
};

class CGatewayIXXATtoVCIV3 : public TCanDriverGateway<CGatewayIXXATtoVCIV3, SVciV3EntryPoints>
{
    DECLARE_DYNCREATE(CGatewayIXXATtoVCIV3)

public:
    // The gateway's row: its library and the entry-point rule of its load (LoadVciV3Driver),
    // the rates it offers.
    static constexpr SCanDriverRow k_Row{.producerName = k_Producer_GatewayIXXATtoVCIV3,
                                          .libraryName = "vcinpl.dll",  // as the system names it
                                          .rates = k_CanStandardBitRates,
                                          .bareChannelNumbers = true,
                                          .rule = {.optionalAtEnd = 1, .releaseWhenShort = false}};

    // How long one read of a receive waits in the driver.
    static constexpr DWORD k_ReadWaitMs = 100;

    // Here:
    // - a clone is a new gateway (which loads the library for itself) working on this one's
    //   adapter;
    // - SetPortSettings takes the nine rates of the timing table; a refused rate still becomes
    //   the current one;
    // - the port interface name is "IXXAT_" + the adapter's description + " %i" with board
    //   number + name offset; the interface's name as well;
    // - TransmitFrame waits for room in the transmit queue up to the command's time-out.
    ZUNA_CAN_DRIVER_ADAPTER_OVERRIDES
    ZUNA_CAN_DRIVER_OVERRIDES

private:
    // Channel and controller are opened and closed together; the channel operations need both.
    bool HasChannel() const { return m_hChannel && m_hControl; }

    // Walks the library's device list up to the device at position target (to its end when
    // target is negative); *pCount gets the number of devices seen, *pInfo the target's record.
    // TRUE when the target was found (or, for a full walk, always); *pClosed tells whether the
    // enumerator closed cleanly.
    BOOL WalkDevices(int target, VciDeviceInfo* pInfo, WORD* pCount, BOOL* pClosed);
    // Stores the name offset and walks to the device at the board number.
    BOOL FindBoard(WORD boardNumber, WORD nameOffset, VciDeviceInfo* pInfo, BOOL* pClosed);
    // Initialises the controller with the rate's timing (null: refused), opens its filter and
    // starts it.
    BOOL ApplyBitTiming(DWORD baudrate);
    BOOL ApplyBitTiming(const CanBitTimingRow* pTiming);

    HANDLE m_hDevice = nullptr;
    HANDLE m_hControl = nullptr;
    HANDLE m_hChannel = nullptr;
    WORD m_nameOffset = 0;
};
