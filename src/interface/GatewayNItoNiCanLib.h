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
    ZUNA_NICAN_ENTRY_POINTS(ZUNA_CAN_ENTRY_POINT_MEMBER)
    template <class Visit>
    void ForEachEntryPoint(Visit visit)
    {
        ZUNA_NICAN_ENTRY_POINTS(ZUNA_CAN_ENTRY_POINT_VISIT)
    }
};

class CGatewayNItoNiCanLib : public TCanDriverGateway<CGatewayNItoNiCanLib, SNiCanEntryPoints>
{
    DECLARE_DYNCREATE(CGatewayNItoNiCanLib)

public:
    // Cards are numbered from 1 in the library; board number i is card i + 1.
    WORD GetDeviceCount() override;
    BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset) override;
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ClosePort(CErrorInfo* pErrorInfo) override;
    BOOL ResetPort(CErrorInfo* pErrorInfo) override;
    // Rates of the offered selection only.
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo) override;
    // "NI_" + the card's form factor + " %i"; also sets the rates its transceiver offers.
    BOOL GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;

    static constexpr char k_LibraryName[] = "NiCan.dll";
    static constexpr SCanDriverRow k_Row{.producerName = k_Producer_GatewayNItoNiCanLib,
                                          .libraryName = k_LibraryName,
                                          .rates = k_CanHighSpeedBitRates,
                                          .extended = true};

protected:
    BOOL TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData, DWORD dataLength,
                       bool extended, CErrorInfo* pErrorInfo) override;
    BOOL ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                      CErrorInfo* pErrorInfo) override;

private:
    BOOL HardwareInfo(DWORD card, DWORD port, DWORD attribute, DWORD* pValue);
    BOOL IsTransceiverSelectable(DWORD card, DWORD port);
    void RecoverController();

    NiCanObject m_object = 0;
};
