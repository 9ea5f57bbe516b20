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
// out of a visible-only description. A serial port and a USB device move their bytes alike.
constexpr std::initializer_list<P> s_data = {P{"data", OCTET_STRING}};
constexpr std::initializer_list<P> s_bytesWritten = {P{"nbOfBytesWritten", UNSIGNED32}.Hidden()};
constexpr std::initializer_list<P> s_bytesToRead = {P{"nbOfBytesToRead", UNSIGNED32}.Hidden()};

constexpr TransportCommandDefinition s_rs232Commands[] = {
    {k_RS232WriteData, "RS232 WriteData", s_data, s_bytesWritten},
    {k_RS232ReadData, "RS232 ReadData", s_bytesToRead, s_data},
};

// What the EEPROM of a USB device holds, read and programmed alike.
constexpr std::initializer_list<P> s_usbIdentification = {
    P{"vendorId", UNSIGNED16}, P{"productId", UNSIGNED16}, P{"manufacturer", OCTET_STRING},
    P{"description", OCTET_STRING}, P{"serialNumber", OCTET_STRING}, P{"useVcpDriver", BOOLEAN}};

constexpr TransportCommandDefinition s_usbCommands[] = {
    {k_UsbWriteData, "USB WriteData", s_data, s_bytesWritten},
    {k_UsbReadData, "USB ReadData", s_bytesToRead, s_data},
    {k_UsbEepromRead, "USB_EE_Read", {}, s_usbIdentification},
    {k_UsbEepromProgram, "USB_EE_Program", s_usbIdentification, {}},
    {k_UsbRescan, "USB_Rescan", {}, {}},
    {k_UsbReload, "USB_Reload",
        {P{"vendorId", UNSIGNED16}, P{"productId", UNSIGNED16}},
        {}},
};

// The frame's data is always eight bytes; "dlc" tells how many of them count. Every CAN command
// sends or receives one frame; the filtered receive commands share their names with the
// unfiltered ones.
constexpr std::initializer_list<P> s_canFrame = {
    P{"cobId", UNSIGNED32}, P{"rtr", BOOLEAN}, P{"dlc", UNSIGNED8}, P{"data", UNSIGNED8}.Elements(8)};
constexpr std::initializer_list<P> s_canFilter = {
    P{"cobIdFilter", UNSIGNED32}.Hidden(), P{"rtrFilter", BOOLEAN}.Hidden()};

constexpr TransportCommandDefinition s_canCommands[] = {
    {k_TransmitCanFrame, "Transmit CAN-Frame", s_canFrame, {}},
    {k_ReceiveCanFrame, "Receive CAN-Frame", {}, s_canFrame},
    {k_ReceiveCanFrameFiltered, "Receive CAN-Frame", s_canFilter, s_canFrame},
    {k_TransmitCanFrameEx, "Transmit CAN-FrameEx", s_canFrame, {}},
    {k_ReceiveCanFrameEx, "Receive CAN-FrameEx", {}, s_canFrame},
    {k_ReceiveCanFrameFilteredEx, "Receive CAN-FrameEx", s_canFilter, s_canFrame},
};
} // namespace

CCommand_I::CCommand_I() { ResetCommand(); }

ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_I_RS232, CCommand_I, InitTransportCommand, s_rs232Commands)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_I_CAN, CCommand_I, InitTransportCommand, s_canCommands)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_I_USB, CCommand_I, InitTransportCommand, s_usbCommands)
