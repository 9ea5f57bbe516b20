/*
 * Defines the producer names as character arrays, grouped by layer from the interface up to the
 * virtual command sets; nothing here runs or holds changing state. Except for the two PLC and two
 * drive names, each text is the constant's own name without its k_Producer_ prefix. The texts all
 * differ, so one is enough to tell its producer even without the kind. Being inline constexpr,
 * each array is one object shared by the source files that include it, and its static storage
 * means that a pointer to it needs no owner.
 */
#pragma once
// The names under which each layer object reports its errors. The layer id (CoreTypes.h) goes
// with them as the producer's kind.

// Interface layer.
inline constexpr char k_Producer_InterfaceManager[] = "InterfaceManager";
// The ending after the last underscore keeps the four registration maps apart: _I here, then _PS,
// _DCS and _VCS in the sections below. Without it their errors would carry one and the same name.
inline constexpr char k_Producer_HandleRegistrationMap_I[] = "HandleRegistrationMap_I";
inline constexpr char k_Producer_Interface_HID[] = "Interface_HID";
inline constexpr char k_Producer_Interface_USB[] = "Interface_USB";
inline constexpr char k_Producer_Interface_IXXAT[] = "Interface_IXXAT";
inline constexpr char k_Producer_Interface_Vector[] = "Interface_Vector";
inline constexpr char k_Producer_Interface_NI[] = "Interface_NI";
inline constexpr char k_Producer_Interface_Kvaser[] = "Interface_Kvaser";
inline constexpr char k_Producer_Interface_RS232[] = "Interface_RS232";
inline constexpr char k_Producer_Port_HID[] = "Port_HID";
inline constexpr char k_Producer_Port_USB[] = "Port_USB";
inline constexpr char k_Producer_Port_IXXAT[] = "Port_IXXAT";
inline constexpr char k_Producer_Port_Vector[] = "Port_Vector";
inline constexpr char k_Producer_Port_NI[] = "Port_NI";
inline constexpr char k_Producer_Port_Kvaser[] = "Port_Kvaser";
inline constexpr char k_Producer_Port_RS232[] = "Port_RS232";
// Upper and lower case are not uniform among the gateway names: Usb here but USB in the next one,
// and "to" as well as "To" further down. Use the constant instead of building the text from its
// parts, since an exact comparison would miss the other spelling.
inline constexpr char k_Producer_GatewayUsbToHidDrv[] = "GatewayUsbToHidDrv";
inline constexpr char k_Producer_GatewayUSBToFtd2xxDrv[] = "GatewayUSBToFtd2xxDrv";
inline constexpr char k_Producer_GatewayIXXATtoVCIV3[] = "GatewayIXXATtoVCIV3";
inline constexpr char k_Producer_GatewayIXXATtoVCIV2[] = "GatewayIXXATtoVCIV2";
inline constexpr char k_Producer_GatewayVectorToXLDrvLib[] = "GatewayVectorToXLDrvLib";
inline constexpr char k_Producer_GatewayNItoNiXnetLib[] = "GatewayNItoNiXnetLib";
inline constexpr char k_Producer_GatewayNItoNiCanLib[] = "GatewayNItoNiCanLib";
inline constexpr char k_Producer_GatewayKvaserToKvaserCanLib[] = "GatewayKvaserToKvaserCanLib";
inline constexpr char k_Producer_GatewayRS232ToWin32[] = "GatewayRS232ToWin32";

// Protocol stack layer.
inline constexpr char k_Producer_ProtocolStackManager[] = "ProtocolStackManager";
inline constexpr char k_Producer_HandleRegistrationMap_PS[] = "HandleRegistrationMap_PS";
inline constexpr char k_Producer_ProtocolStack_InfoteamSerial[] = "ProtocolStack_InfoteamSerial";
inline constexpr char k_Producer_ProtocolStack_TarloSerialV2[] = "ProtocolStack_TarloSerialV2";
inline constexpr char k_Producer_ProtocolStack_TarloSerialV1[] = "ProtocolStack_TarloSerialV1";
inline constexpr char k_Producer_ProtocolStack_CANopen[] = "ProtocolStack_CANopen";
// Three gateways of this section end in ToRS232, so only the part before it tells them apart; a
// shortened name would be ambiguous.
inline constexpr char k_Producer_GatewayInfoteamSerialToRS232[] = "GatewayInfoteamSerialToRS232";
inline constexpr char k_Producer_GatewayTarloSerialV2ToHID[] = "GatewayTarloSerialV2ToHID";
inline constexpr char k_Producer_GatewayTarloSerialV2ToUSB[] = "GatewayTarloSerialV2ToUSB";
inline constexpr char k_Producer_GatewayTarloSerialV2ToRS232[] = "GatewayTarloSerialV2ToRS232";
inline constexpr char k_Producer_GatewayTarloSerialV1ToRS232[] = "GatewayTarloSerialV1ToRS232";
inline constexpr char k_Producer_GatewayCANopenToKvaser[] = "GatewayCANopenToKvaser";
inline constexpr char k_Producer_GatewayCANopenToNI[] = "GatewayCANopenToNI";
inline constexpr char k_Producer_GatewayCANopenToVector[] = "GatewayCANopenToVector";
inline constexpr char k_Producer_GatewayCANopenToIXXAT[] = "GatewayCANopenToIXXAT";

// Device command set layer.
inline constexpr char k_Producer_DeviceCommandSetManager[] = "DeviceCommandSetManager";
inline constexpr char k_Producer_HandleRegistrationMap_DCS[] = "HandleRegistrationMap_DCS";
inline constexpr char k_Producer_DeviceOrim2[] = "DeviceOrim2";
inline constexpr char k_Producer_DeviceOrim[] = "DeviceOrim";
// This text has an underscore after Device, which the other three device names lack, so a search
// for the prefix DeviceZuna finds the next text but not this one.
inline constexpr char k_Producer_Device_Zuna2[] = "Device_Zuna2";
inline constexpr char k_Producer_DeviceZuna[] = "DeviceZuna";
inline constexpr char k_Producer_GatewayOrim2ToTarloSerialV2[] = "GatewayOrim2ToTarloSerialV2";
inline constexpr char k_Producer_GatewayOrim2ToCANopen[] = "GatewayOrim2ToCANopen";
inline constexpr char k_Producer_GatewayOrimToInfoteamSerial[] = "GatewayOrimToInfoteamSerial";
inline constexpr char k_Producer_GatewayOrimToCANopen[] = "GatewayOrimToCANopen";
inline constexpr char k_Producer_GatewayZuna2ToTarloSerialV2[] = "GatewayZuna2ToTarloSerialV2";
inline constexpr char k_Producer_GatewayZuna2ToTarloSerialV1[] = "GatewayZuna2ToTarloSerialV1";
inline constexpr char k_Producer_GatewayZuna2ToCANopen[] = "GatewayZuna2ToCANopen";
inline constexpr char k_Producer_GatewayZunaToTarloSerialV1[] = "GatewayZunaToTarloSerialV1";
inline constexpr char k_Producer_GatewayZunaToCANopen[] = "GatewayZunaToCANopen";

// Virtual command set layer.
inline constexpr char k_Producer_VirtualCommandSetManager[] = "VirtualCommandSetManager";
inline constexpr char k_Producer_HandleRegistrationMap_VCS[] = "HandleRegistrationMap_VCS";
// The four names from here to DRIVE cannot be derived from their constants: they are in capitals,
// with a space before the 2. "PLC" is also the start of "PLC 2", so a comparison must cover the
// whole text; a prefix test for the shorter one would accept both.
inline constexpr char k_Producer_Plc2[] = "PLC 2";
inline constexpr char k_Producer_Plc[] = "PLC";
inline constexpr char k_Producer_Drive2[] = "DRIVE 2";
inline constexpr char k_Producer_Drive[] = "DRIVE";
inline constexpr char k_Producer_GatewayPlc2ToOrim2[] = "GatewayPlc2ToOrim2";
inline constexpr char k_Producer_GatewayPlcToOrim[] = "GatewayPlcToOrim";
inline constexpr char k_Producer_GatewayDrive2ToZuna2[] = "GatewayDrive2ToZuna2";
inline constexpr char k_Producer_GatewayDrive2ToZuna[] = "GatewayDrive2ToZuna";
inline constexpr char k_Producer_GatewayDriveToOrim[] = "GatewayDriveToOrim";
inline constexpr char k_Producer_GatewayDriveToZuna[] = "GatewayDriveToZuna";
