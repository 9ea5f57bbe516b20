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
    ZUNA_VCIV2_ENTRY_POINTS(ZUNA_CAN_ENTRY_POINT_MEMBER)
    template <class Visit>
    void ForEachEntryPoint(Visit visit)
    {
        ZUNA_VCIV2_ENTRY_POINTS(ZUNA_CAN_ENTRY_POINT_VISIT)
    }
};

class CGatewayIXXATtoVCIV2 : public TCanDriverGateway<CGatewayIXXATtoVCIV2, SVciV2EntryPoints>
{
    DECLARE_DYNCREATE(CGatewayIXXATtoVCIV2)

public:
    // Works on this one's prepared board.
    CGateway* Clone() override;

    // The registered boards, disabled ones included; needs no library.
    WORD GetDeviceCount() override;
    BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset) override;
    BOOL OpenInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo) override;
    BOOL CloseInterface(CErrorInfo* pErrorInfo) override;
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;
    BOOL ClosePort(CErrorInfo* pErrorInfo) override;
    BOOL ResetPort(CErrorInfo* pErrorInfo) override;
    // Seven rates: 10000 and 100000 bit/s are refused here although a port opens at them.
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo) override;
    // "IXXAT_" + the board type + " " + the device number.
    BOOL GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;
    BOOL GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;

    static constexpr char k_LibraryName[] = "Vci11un6.dll";
    static constexpr SCanDriverRow k_Row{.producerName = k_Producer_GatewayIXXATtoVCIV2,
                                          .libraryName = k_LibraryName,
                                          .rates = k_CanStandardBitRates,
                                          .bareChannelNumbers = true};
    static constexpr char k_BoardsKey[] = "SOFTWARE\\IXXAT\\HW";
    // Objects read per call when a reset empties the receive queue.
    static constexpr WORD k_DrainChunk = 13;

protected:
    BOOL TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData, DWORD dataLength,
                       bool extended, CErrorInfo* pErrorInfo) override;
    BOOL ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                      CErrorInfo* pErrorInfo) override;

private:
    bool HasBoard() const { return m_board >= 0; }
    BOOL ControllerCount(BYTE* pCount);

    SHORT m_board = -1;
    BYTE m_can = 0;
    WORD m_receiveQueue = 0;
    WORD m_transmitQueue = 0;
};
