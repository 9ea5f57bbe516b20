/*
 * Describes the commands of four protocol stacks as constant tables and builds command objects
 * from them. Each row holds an id, a name, the parameters to send and the parameters that come
 * back. A leaf class made with an id first runs the base constructor, which stamps the layer id,
 * and then InitCommand, which hands its own table and the id to InitTransportCommand. The tables
 * are read-only and have internal linkage, so the leaf classes that use them have to be
 * implemented here, below the tables. The order and spelling of parameters belong to a command's
 * description, so changing either affects code that addresses them by position or name.
 */
#include "commands/Command_PS.h"

#include "commands/CommandDataTypes.h"
#include "commands/CommandIds.h"
#include "commands/TransportCommandDefinition.h"

// The serial base named here is CCommandRoot, not the direct C++ base: the TLayerCommand template
// in between declares no runtime class, so the macro could not refer to it. Raising the schema
// number 1 makes archives written with the old number unreadable unless versioned loading is
// added.
IMPLEMENT_SERIAL(CCommand_PS, CCommandRoot, 1)

namespace
{
using P = TransportParameterDefinition;
using namespace CommandIds::Ps;

// The flag parameters of the SDO commands are the fields of the SDO command byte: e, s, n, t, c.
// The server-to-client COB-ID and the echoed object address are hidden: the stack fills them in.
constexpr TransportCommandDefinition s_canOpenCommands[] = {
    {k_InitiateSdoDownload, "Initiate SDO Download",
        {P{"cobId Client->Server", UNSIGNED32}, P{"cobId Server->Client", UNSIGNED32}.Hidden(),
         P{"expeditedTransfer", BOOLEAN}.Preset(1), P{"sizeIndicated", BOOLEAN},
         P{"nonValidNbOfBytes", UNSIGNED8}, P{"index", UNSIGNED16}, P{"subIndex", UNSIGNED8},
         P{"data", UNSIGNED8}.Elements(4)},
        {P{"cobId Server->Client", UNSIGNED32}, P{"index", UNSIGNED16}.Hidden(),
         P{"subIndex", UNSIGNED8}.Hidden(), P{"abortCode", UNSIGNED32}}},
    {k_DownloadSdoSegment, "Download SDO Segment",
        {P{"cobId Client->Server", UNSIGNED32}, P{"cobId Server->Client", UNSIGNED32}.Hidden(),
         P{"toggle", BOOLEAN}.Preset(1), P{"nonValidNbOfBytes", UNSIGNED8}, P{"noMoreSegments", BOOLEAN},
         P{"segData", UNSIGNED8}.Elements(7)},
        {P{"cobId Server->Client", UNSIGNED32}, P{"toggle", BOOLEAN}.Preset(1), P{"abortCode", UNSIGNED32}}},
    {k_InitiateSdoUpload, "Initiate SDO Upload",
        {P{"cobId Client->Server", UNSIGNED32}, P{"cobId Server->Client", UNSIGNED32}.Hidden(),
         P{"index", UNSIGNED16}, P{"subIndex", UNSIGNED8}},
        {P{"cobId Server->Client", UNSIGNED32}, P{"expeditedTransfer", BOOLEAN}.Preset(1),
         P{"sizeIndicated", BOOLEAN}, P{"nonValidNbOfBytes", UNSIGNED8}, P{"index", UNSIGNED16}.Hidden(),
         P{"subIndex", UNSIGNED8}.Hidden(), P{"data", UNSIGNED8}.Elements(4), P{"abortCode", UNSIGNED32}}},
    // The first return parameter is spelled "cob-Id" here, unlike in the other SDO commands.
    {k_UploadSdoSegment, "Upload SDO Segment",
        {P{"cobId Client->Server", UNSIGNED32}, P{"cobId Server->Client", UNSIGNED32}.Hidden(),
         P{"toggle", BOOLEAN}.Preset(1)},
        {P{"cob-Id Server->Client", UNSIGNED32}, P{"toggle", BOOLEAN}.Preset(1),
         P{"nonValidNbOfBytes", UNSIGNED8}, P{"noMoreSegments", BOOLEAN}, P{"segData", UNSIGNED8}.Elements(7),
         P{"abortCode", UNSIGNED32}}},
    {k_AbortSdoTransfer, "Abort SDO Transfer",
        {P{"cobId Client->Server", UNSIGNED32}, P{"index", UNSIGNED16}, P{"subIndex", UNSIGNED8},
         P{"abortCode", UNSIGNED32}},
        {}},
    {k_NetworkIndication, "Network Indication",
        {P{"cobId Client->Server", UNSIGNED32}, P{"cobId Server->Client", UNSIGNED32}.Hidden(),
         P{"targetNetworkId", UNSIGNED16}, P{"targetNodeId", UNSIGNED8}},
        {P{"cobId Server->Client", UNSIGNED32}, P{"targetNetworkId", UNSIGNED16}, P{"targetNodeId", UNSIGNED8},
         P{"abortCode", UNSIGNED32}}},
    {k_SendNmtService, "Send NMT Service",
        {P{"commandSpecifier", UNSIGNED8}, P{"nodeId", UNSIGNED8}},
        {}},
    {k_SendCanFrame, "Send CAN Frame",
        {P{"cobId", UNSIGNED32}, P{"length", UNSIGNED8}, P{"data", OCTET_STRING}},
        {}},
    {k_RequestCanFrame, "Request CAN Frame",
        {P{"cobId", UNSIGNED32}, P{"length", UNSIGNED8}},
        {P{"data", OCTET_STRING}}},
    {k_ReadCanFrame, "Read CAN Frame",
        {P{"cobId", UNSIGNED32}, P{"length", UNSIGNED8}, P{"timeout", UNSIGNED32}},
        {P{"data", OCTET_STRING}}},
    {k_SendLssFrame, "Send LSS Frame",
        {P{"data", OCTET_STRING}},
        {}},
    {k_ReadLssFrame, "Read LSS Frame",
        {P{"timeout", UNSIGNED16}.Preset(100)},
        {P{"data", OCTET_STRING}}},
};

// The stack computes the checksum itself; "KeepLock" is a request to its gateway, not frame content.
constexpr TransportCommandDefinition s_tarloSerialV1Commands[] = {
    {k_TarloSerialV1Protocol, "Tarlo Serial V1 Protocol",
        {P{"OpCode", UNSIGNED8}, P{"Len-1", UNSIGNED8}, P{"Data", OCTET_STRING}, P{"Crc", UNSIGNED16}.Fixed(),
         P{"KeepLock", UNSIGNED8}.Hidden().Fixed()},
        {P{"OpCode", UNSIGNED8}, P{"Len-1", UNSIGNED8}, P{"Data", OCTET_STRING}, P{"Crc", UNSIGNED16}}},
    {k_TarloSerialV1SendFrame, "Tarlo Serial V1 SendFrame",
        {P{"OpCode", UNSIGNED8}, P{"Len-1", UNSIGNED8}, P{"Data", OCTET_STRING}, P{"Crc", UNSIGNED16}.Fixed()},
        {}},
    {k_TarloSerialV1AbortProtocol, "Tarlo Serial V1 Abort Protocol", {}, {}},
};

// A chunk as it is sent, and a whole package as it comes back.
constexpr std::initializer_list<P> s_infoteamChunk = {
    P{"PackageSize", UNSIGNED32}, P{"ChunkSize", UNSIGNED16}, P{"LastChunkFlag", UNSIGNED8},
    P{"Checksum", UNSIGNED32}, P{"Data", OCTET_STRING}};
// Serves as the return list of both the package command and ReceiveData, so an edit here changes
// both rows. It has no ChunkSize or LastChunkFlag, which exist only on the sending side. The
// protocol operation returns a PackageType between Checksum and Data and therefore spells out its
// own list.
constexpr std::initializer_list<P> s_infoteamPackage = {
    P{"PackageSize", UNSIGNED32}, P{"Checksum", UNSIGNED32}, P{"Data", OCTET_STRING}};

// 0x20001 and 0x20002 share their name; only the id tells them apart.
constexpr TransportCommandDefinition s_infoteamSerialCommands[] = {
    {k_InfoteamSerialProtocolPackage, "Infoteam Serial Protocol", s_infoteamChunk, s_infoteamPackage},
    {k_InfoteamSerialProtocolOperation, "Infoteam Serial Protocol",
        {P{"PackageSize", UNSIGNED32}, P{"ChunkSize", UNSIGNED16}, P{"LastChunkFlag", UNSIGNED8},
         P{"Checksum", UNSIGNED32}, P{"PackageType", UNSIGNED8}, P{"OpCode", UNSIGNED8}, P{"Data", OCTET_STRING},
         P{"KeepLock", UNSIGNED8}.Hidden().Fixed()},
        {P{"PackageSize", UNSIGNED32}, P{"Checksum", UNSIGNED32}, P{"PackageType", UNSIGNED8},
         P{"Data", OCTET_STRING}}},
    {k_InfoteamSerialAbortProtocol, "Infoteam Serial Abort Protocol", {}, {}},
    {k_InfoteamSerialProtocolSendChunk, "Infoteam Serial Protocol SendChunk", s_infoteamChunk, {}},
    {k_InfoteamSerialProtocolReceiveData, "Infoteam Serial Protocol ReceiveData", {}, s_infoteamPackage},
};

// Close to the V1 table but not interchangeable with it: the length parameter is named "Len" here
// and "Len-1" there, and there is no SendFrame row. Crc is fixed among the parameters but plain
// among the return parameters, where it arrives with the answer. KeepLock appears only on the
// sending side, after the frame fields.
constexpr TransportCommandDefinition s_tarloSerialV2Commands[] = {
    {k_TarloSerialV2Protocol, "Tarlo Serial V2 Protocol",
        {P{"OpCode", UNSIGNED8}, P{"Len", UNSIGNED8}, P{"Data", OCTET_STRING}, P{"Crc", UNSIGNED16}.Fixed(),
         P{"KeepLock", UNSIGNED8}.Hidden().Fixed()},
        {P{"OpCode", UNSIGNED8}, P{"Len", UNSIGNED8}, P{"Data", OCTET_STRING}, P{"Crc", UNSIGNED16}}},
    {k_TarloSerialV2AbortProtocol, "Tarlo Serial V2 Abort Protocol", {}, {}},
};
} // namespace

// ResetCommand resolves to the layer's version, which clears the root and then sets an empty name,
// PROTOCOL_STACK_LAYER and command id 0. Every leaf constructor passes through here first, so even
// a leaf made without an id knows its layer. A defaulted constructor would leave the layer id at
// 0, as in CCommand_VCS.
CCommand_PS::CCommand_PS() { ResetCommand(); }

// For example, CCommand_PS_CANopen(k_SendNmtService) resets the command, finds the row "Send NMT
// Service" and gets commandSpecifier and nodeId, with nothing to return. The constructor drops the
// result of InitCommand, so a caller that must notice an id the stack lacks should construct
// without an id and check what InitCommand returns. Pairing a class with another stack's table
// would still compile.
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_PS_CANopen, CCommand_PS, InitTransportCommand, s_canOpenCommands)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_PS_TarloSerialV1, CCommand_PS, InitTransportCommand, s_tarloSerialV1Commands)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_PS_TarloSerialV2, CCommand_PS, InitTransportCommand, s_tarloSerialV2Commands)
ZUNA_IMPLEMENT_LAYER_COMMAND(CCommand_PS_InfoteamSerial, CCommand_PS, InitTransportCommand, s_infoteamSerialCommands)
