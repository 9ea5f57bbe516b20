#include "commands/Command_I.h"

#include "commands/CommandDataTypes.h"
#include "commands/CommandIds.h"
#include "commands/TransportCommandDefinition.h"

IMPLEMENT_SERIAL(CCommand_I, CCommandRoot, 1)

namespace
{
using P = TransportParameterDefinition;
using namespace CommandIds::I;

// The byte counts are filled in by the protocol stacks and the driver gateways, so they stay
// out of a visible-only description.
constexpr TransportCommandDefinition s_rs232Commands[] = {
    {k_RS232WriteData, "RS232 WriteData",
        {P{"data", OCTET_STRING}},
        {P{"nbOfBytesWritten", UNSIGNED32}.Hidden()}},
    {k_RS232ReadData, "RS232 ReadData",
        {P{"nbOfBytesToRead", UNSIGNED32}.Hidden()},
        {P{"data", OCTET_STRING}}},
};

constexpr TransportCommandDefinition s_usbCommands[] = {
    {k_UsbWriteData, "USB WriteData",
        {P{"data", OCTET_STRING}},
        {P{"nbOfBytesWritten", UNSIGNED32}.Hidden()}},
    {k_UsbReadData, "USB ReadData",
        {P{"nbOfBytesToRead", UNSIGNED32}.Hidden()},
        {P{"data", OCTET_STRING}}},
    {k_UsbEepromRead, "USB_EE_Read",
        {},
        {P{"vendorId", UNSIGNED16}, P{"productId", UNSIGNED16}, P{"manufacturer", OCTET_STRING},
         P{"description", OCTET_STRING}, P{"serialNumber", OCTET_STRING}, P{"useVcpDriver", BOOLEAN}}},
    {k_UsbEepromProgram, "USB_EE_Program",
        {P{"vendorId", UNSIGNED16}, P{"productId", UNSIGNED16}, P{"manufacturer", OCTET_STRING},
         P{"description", OCTET_STRING}, P{"serialNumber", OCTET_STRING}, P{"useVcpDriver", BOOLEAN}},
        {}},
    {k_UsbRescan, "USB_Rescan", {}, {}},
    {k_UsbReload, "USB_Reload",
        {P{"vendorId", UNSIGNED16}, P{"productId", UNSIGNED16}},
        {}},
};

// The frame's data is always eight bytes; "dlc" tells how many of them count. The filtered
// receive commands share their names with the unfiltered ones.
constexpr TransportCommandDefinition s_canCommands[] = {
    {k_TransmitCanFrame, "Transmit CAN-Frame",
        {P{"cobId", UNSIGNED32}, P{"rtr", BOOLEAN}, P{"dlc", UNSIGNED8}, P{"data", UNSIGNED8}.Elements(8)},
        {}},
    {k_ReceiveCanFrame, "Receive CAN-Frame",
        {},
        {P{"cobId", UNSIGNED32}, P{"rtr", BOOLEAN}, P{"dlc", UNSIGNED8}, P{"data", UNSIGNED8}.Elements(8)}},
    {k_ReceiveCanFrameFiltered, "Receive CAN-Frame",
        {P{"cobIdFilter", UNSIGNED32}.Hidden(), P{"rtrFilter", BOOLEAN}.Hidden()},
        {P{"cobId", UNSIGNED32}, P{"rtr", BOOLEAN}, P{"dlc", UNSIGNED8}, P{"data", UNSIGNED8}.Elements(8)}},
    {k_TransmitCanFrameEx, "Transmit CAN-FrameEx",
        {P{"cobId", UNSIGNED32}, P{"rtr", BOOLEAN}, P{"dlc", UNSIGNED8}, P{"data", UNSIGNED8}.Elements(8)},
        {}},
    {k_ReceiveCanFrameEx, "Receive CAN-FrameEx",
        {},
        {P{"cobId", UNSIGNED32}, P{"rtr", BOOLEAN}, P{"dlc", UNSIGNED8}, P{"data", UNSIGNED8}.Elements(8)}},
    {k_ReceiveCanFrameFilteredEx, "Receive CAN-FrameEx",
        {P{"cobIdFilter", UNSIGNED32}.Hidden(), P{"rtrFilter", BOOLEAN}.Hidden()},
        {P{"cobId", UNSIGNED32}, P{"rtr", BOOLEAN}, P{"dlc", UNSIGNED8}, P{"data", UNSIGNED8}.Elements(8)}},
};
} // namespace

CCommand_I::CCommand_I() { ResetCommand(); }

ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_I_RS232, CCommand_I, InitTransportCommand, s_rs232Commands)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_I_CAN, CCommand_I, InitTransportCommand, s_canCommands)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_I_USB, CCommand_I, InitTransportCommand, s_usbCommands)
