/*
 * Translates CANopen commands (SDO transfers, NMT, CAN and LSS frames) into the commands of a
 * device that carries the traffic to the nodes behind it. One shared class does the work for four
 * device kinds. A constant family row gives it the command numbers, field order, addressing and
 * segment size, and the small classes at the end just pick a row. An SDO transfer runs as an
 * initiate, then segments, then the last segment or an abort. Between these requests the gateway
 * keeps the data buffer, device toggle, segment size and target object, so the steps must come in
 * that order.
 */
#include "device/GatewayPStoDCS.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>

#include "commands/CommandIds.h"
#include "commands/Command_DCS.h"
#include "core/CommandParameterAccess.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/LayerManagerBase.h"
#include "core/LayerParameter.h"
#include "device/CANopenGatewayParameters.h"
#include "device/DeviceFunctionCodes.h"
#include "device/GatewayHelpers.h"

// The leaves name CGatewayPStoDCS as their runtime base, although they derive from it through
// CGatewayCANopenToDevice. That class takes a family argument and has no entry here, since dynamic
// creation needs a default constructor.
IMPLEMENT_DYNCREATE(CGatewayPStoDCS, CGateway)
IMPLEMENT_DYNCREATE(CGatewayCANopenToZuna2, CGatewayPStoDCS)
IMPLEMENT_DYNCREATE(CGatewayCANopenToZuna, CGatewayPStoDCS)
IMPLEMENT_DYNCREATE(CGatewayCANopenToOrim2, CGatewayPStoDCS)
IMPLEMENT_DYNCREATE(CGatewayCANopenToOrim, CGatewayPStoDCS)

// ---- Base -------------------------------------------------------------------------------------

CGatewayPStoDCS::CGatewayPStoDCS()
{
    SetLayerIds(PROTOCOL_STACK_LAYER, DEVICE_COMMAND_SET_LAYER);
}

CGatewayPStoDCS::~CGatewayPStoDCS() = default;

// The base has nothing to clone and returns null. A class that is to be cloned must override this,
// as the leaves do through the macro at the end.
CGateway* CGatewayPStoDCS::Clone() { return nullptr; }

// Refuses each command without touching its status, so a caller sees FALSE but finds no error code
// in the command.
BOOL CGatewayPStoDCS::ProcessCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}

BOOL CGatewayPStoDCS::InitSubCommands(CCommandRoot*) { return TRUE; }

// Succeeds without doing anything. The routing override differs: it returns FALSE when it finds no
// object for the time-out.
BOOL CGatewayPStoDCS::SetGatewayTimeout(CDeviceCommandSetManagerBase*, HANDLE, WORD)
{
    return TRUE;
}

// ---- Routing gateways -------------------------------------------------------------------------

// The device kinds that carry CANopen traffic for the nodes behind them.
enum class ERoutingDevice
{
    Zuna,
    Zuna2,
    Orim,
    Orim2,
};

// How a device's commands name the CAN network behind it.
enum class ERoutingAddress
{
    None,
    PortNumber, // ORIM: "PortNumber", 1 byte
    NetworkId,  // ORIM2: "RemoteNetworkId", 2 bytes
};

// Parameter indices of the object commands ("ReadObject", "WriteObject" and the two initiates):
// each family orders them its own way. -1 where the family has no such field.
struct SRoutingObjectFields
{
    int address;
    int node;
    int index;
    int subIndex;
    int value;       // "data" of "WriteObject", "objectLength" of "InitiateSegmentedWrite"
    int readLength;  // the drives' hidden "objectLength" of "ReadObject"
    int writeLength; // the drives' hidden "objectLength" of "WriteObject"
};

// What sets one device kind apart from the others. Most differences are data in this row; the
// layout of segment control bytes is chosen by `device` in the switches of WriteDeviceSegment and
// ReadDeviceSegment, so a new kind needs both.
struct SRoutingFamily
{
    ERoutingDevice device;
    DWORD deviceNumber; // high 16 bits of the device command ids
    ERoutingAddress address;
    SRoutingObjectFields objectFields;
    bool hasLss;
    bool hasReadCanFrame;
    // Restored by OpenTransfer for each transfer. A device that accepts less than it was offered
    // lowers the working size, but just until the next transfer opens.
    size_t defaultSegmentSize; // device segment size at the start of a download

    // The programmable controllers need the node of an SDO COB-ID and tell the length of a
    // segmented upload.
    bool IsController() const
    {
        return device == ERoutingDevice::Orim || device == ERoutingDevice::Orim2;
    }
};

namespace
{

// Not a failure when ORIM2 answers an object read with it: the segmented read is then already
// open, and InitiateUpload goes on from there.
constexpr DWORD k_SegmentedTransferRequired = 0x0F00FFC2;
constexpr size_t k_SdoSegmentSize = 7;

// Order in a drive's command: index, sub-index, node, then data or length. Position 3 appears
// twice because it is the value in a write and the length in a read, which are separate commands.
constexpr SRoutingObjectFields k_DriveObject = {-1, 2, 0, 1, 3, 3, 4};
// The port comes first and the node follows the sub-index. ORIM2 below puts the node directly
// after the network instead, so the two rows can't be exchanged.
constexpr SRoutingObjectFields k_OrimObject = {0, 3, 1, 2, 4, -1, -1};
constexpr SRoutingObjectFields k_Orim2Object = {0, 1, 2, 3, 4, -1, -1};

// The fields after the object layout are LSS support, reading of CAN frames and the segment size.
// The two flags decide both which device commands are built and which requests ProcessCommand lets
// through.
const SRoutingFamily k_Zuna2Routing = {ERoutingDevice::Zuna2, 2, ERoutingAddress::None, k_DriveObject,
                                true, false, 7};
const SRoutingFamily k_ZunaRouting = {ERoutingDevice::Zuna, 0, ERoutingAddress::None, k_DriveObject,
                               false, false, 7};
// The controller takes a download in pieces of 63 bytes.
const SRoutingFamily k_OrimRouting = {ERoutingDevice::Orim, 1, ERoutingAddress::PortNumber,
                               k_OrimObject, true, false, 63};
const SRoutingFamily k_Orim2Routing = {ERoutingDevice::Orim2, 3, ERoutingAddress::NetworkId,
                                k_Orim2Object, true, true, 255};

// The object that takes the routed stack's time-out, by how the device is reached. A null name
// matches any.
const struct
{
    ERoutingDevice device;
    const char* protocolStackName;
    const char* interfaceName;
    // SetGatewayTimeout takes 0 to mean that no row matched, so no row may use index 0. The first
    // matching row wins, which matters if a row with a null name is added above a more specific
    // one.
    WORD index;
} k_TimeoutObjects[] = {
    {ERoutingDevice::Zuna2, nullptr, "RS232", 0x2005},
    {ERoutingDevice::Zuna2, nullptr, "USB", 0x2006},
    {ERoutingDevice::Zuna, nullptr, "RS232", 0x2005},
    {ERoutingDevice::Orim2, "CANopen", nullptr, 0x2007},
    {ERoutingDevice::Orim2, "TARLO SERIAL V2", "RS232", 0x2005},
    {ERoutingDevice::Orim2, "TARLO SERIAL V2", "USB", 0x2006},
    {ERoutingDevice::Orim, nullptr, "RS232", 0x5005},
};

// The comparison is exact, including upper and lower case.
bool NameMatches(const char* pattern, const std::string& name)
{
    return !pattern || name == pattern;
}

// The bytes 10 27 00 00 give 0x2710, which is 10000. The top byte is widened before its shift
// because as a plain int a value from 0x80 up would run into the sign bit.
DWORD LittleEndianValue(const BYTE bytes[4])
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// The inverse of LittleEndianValue: 0x2710 becomes 10 27 00 00, whatever the byte order of the
// host.
std::array<BYTE, 4> LittleEndianBytes(DWORD value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
            static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
}

// Reads a return parameter of up to four bytes as a number. Bytes that the parameter lacks count
// as zero, so a two-byte 34 12 gives 0x1234 and an empty parameter gives 0.
DWORD GetReturnUnsigned(CCommandRoot* pCommand, int index)
{
    BYTE bytes[4] = {};
    const DWORD length = std::min<DWORD>(pCommand->GetReturnParameterLength(index), 4);
    if (length)
        pCommand->GetReturnParameterData(index, bytes, length);
    return LittleEndianValue(bytes);
}

// The value's bytes in the width given (1 to 4), little-endian, in a block as wide as the widest
// parameter copy, which the compiler then sees stay within it.
struct SUnsignedBytes
{
    std::array<BYTE, 8> bytes{};
    DWORD width;
};
// Bytes beyond the width are dropped without an error: 0x1234 for a one-byte parameter is sent as
// 34. Callers that depend on the full value must know that the parameter is wide enough.
SUnsignedBytes UnsignedBytes(DWORD value, DWORD length)
{
    // A parameter that reports length 0 is written with four bytes, and one wider than four also
    // gets four.
    SUnsignedBytes field{{}, std::min<DWORD>(length ? length : 4, 4)};
    const std::array<BYTE, 4> bytes = LittleEndianBytes(value);
    std::copy(bytes.begin(), bytes.end(), field.bytes.begin());
    return field;
}

// Writes an unsigned value in the parameter's own width (little-endian).
void SetUnsigned(CCommandRoot* pCommand, int index, DWORD value)
{
    const SUnsignedBytes field = UnsignedBytes(value, pCommand->GetParameterLength(index));
    pCommand->SetParameterData(index, field.bytes.data(), field.width);
}

void SetReturnUnsigned(CCommandRoot* pCommand, int index, DWORD value)
{
    const SUnsignedBytes field = UnsignedBytes(value, pCommand->GetReturnParameterLength(index));
    pCommand->SetReturnParameterData(index, field.bytes.data(), field.width);
}

// Return parameters from first on, one from each value.
void SetReturnUnsigned(CCommandRoot* pCommand, int first, std::initializer_list<DWORD> values)
{
    // The order of the list is the order of the return parameters: with first = 0, the third value
    // lands in parameter 2.
    for (DWORD value : values)
        SetReturnUnsigned(pCommand, first++, value);
}

// The server-to-client COB-ID, which an SDO answer returns first: the request's own.
DWORD AnswerCobId(CCommandRoot* pCommand)
{
    return ReadUnsigned(pCommand, 1);
}

// The toggle that a segment's answer returns: the request's own.
DWORD AnswerToggle(CCommandRoot* pCommand)
{
    return ReadUnsigned(pCommand, 2);
}

void SetOctets(CCommandRoot* pCommand, int index, const std::vector<BYTE>& data)
{
    // An empty vector may give a null data pointer. The static byte supplies a valid address to go
    // with length 0.
    static const BYTE k_None = 0;
    pCommand->SetParameterData(index, data.empty() ? &k_None : data.data(),
                               static_cast<DWORD>(data.size()));
}

// Writes the target into an object command at the family's own positions. The device commands are
// reused from request to request, so each addressing field has to be set again or the previous
// target would remain.
void SetObjectAddress(CCommandRoot* pDevice, const SRoutingObjectFields& fields, WORD address,
                      BYTE node, WORD index, BYTE subIndex)
{
    // The drives have no network field (-1) and skip this one; the other three positions exist in
    // each family.
    if (fields.address >= 0)
        SetUnsigned(pDevice, fields.address, address);
    SetUnsigned(pDevice, fields.node, node);
    SetUnsigned(pDevice, fields.index, index);
    SetUnsigned(pDevice, fields.subIndex, subIndex);
}
} // namespace

// Builds the device commands once, for the life of the gateway. Later requests fill in and run
// these same objects, which is why ExecuteDevice resets their status first.
CGatewayCANopenToDevice::CGatewayCANopenToDevice(const SRoutingFamily& family)
    : m_family(family), m_segmentSize(family.defaultSegmentSize)
{
    // Codes that each family has. The optional ones below must follow the same flags that
    // ProcessCommand tests, because PassThrough fills in the fields before ExecuteDevice checks
    // for a missing command.
    std::vector<WORD> codes = {FC_WRITE_OBJECT,          FC_READ_OBJECT,
                               FC_INITIATE_SEGMENTED_WRITE, FC_INITIATE_SEGMENTED_READ,
                               FC_SEGMENT_WRITE,         FC_SEGMENT_READ,
                               FC_ABORT_SEGMENTED_TRANSFER, FC_SEND_NMT_SERVICE,
                               FC_SEND_CAN_FRAME,        FC_REQUEST_CAN_FRAME};
    if (family.hasReadCanFrame)
        codes.push_back(FC_READ_CAN_FRAME);
    if (family.hasLss)
    {
        codes.push_back(FC_SEND_LSS_FRAME);
        codes.push_back(FC_READ_LSS_FRAME);
    }
    // The device number forms the upper half of the command id and the function code the lower
    // half: for ORIM2, number 3, the base is 0x00030000.
    const DWORD base = family.deviceNumber << 16;
    for (WORD code : codes)
    {
        std::unique_ptr<CCommand_DCS> pCommand;
        // There is no default branch, so a new device kind needs a case here; without it a null
        // pointer would enter the list and Device would dereference it.
        switch (family.device)
        {
        case ERoutingDevice::Zuna: pCommand = std::make_unique<CCommand_DCS_Zuna>(base | code); break;
        case ERoutingDevice::Zuna2: pCommand = std::make_unique<CCommand_DCS_Zuna2>(base | code); break;
        case ERoutingDevice::Orim: pCommand = std::make_unique<CCommand_DCS_Orim>(base | code); break;
        case ERoutingDevice::Orim2: pCommand = std::make_unique<CCommand_DCS_Orim2>(base | code); break;
        }
        m_commands.push_back(std::move(pCommand));
    }
}

CGatewayCANopenToDevice::~CGatewayCANopenToDevice() = default;

// Searches by the lower 16 bits alone, as the list holds commands of a single device number.
// Returns null for a function that the family lacks; the gateway keeps ownership of the command
// returned.
CCommand_DCS* CGatewayCANopenToDevice::Device(WORD functionCode) const
{
    for (const auto& pCommand : m_commands)
        if ((pCommand->GetCommandId() & 0xFFFF) == functionCode)
            return pCommand.get();
    return nullptr;
}

// Hands the layer parameters of the incoming command to all device commands at once, since one
// request may run several of them: an upload can use a read, an initiate and later an abort. Null
// is the one input refused here.
BOOL CGatewayCANopenToDevice::InitSubCommands(CCommandRoot* pCommand)
{
    if (!pCommand)
        return FALSE;
    std::vector<CCommandRoot*> devices;
    for (const auto& pDevice : m_commands)
        devices.push_back(pDevice.get());
    // A command without layer parameters leaves the device commands' own as they are.
    HandLayerParametersDown(pCommand, devices);
    return TRUE;
}

// Runs one device command and leaves its outcome in m_error, from which the callers fill the error
// code of their answer. Whatever m_error held before is lost, so a caller that needs an earlier
// error must save it, as AbortDeviceTransfer does.
BOOL CGatewayCANopenToDevice::ExecuteDevice(const Call& call, CCommand_DCS* pDevice)
{
    m_error.Reset();
    if (!pDevice)
        return Raise(k_Error_Internal);
    pDevice->ResetStatus();
    const BOOL result = call.pManager->ExecuteCommand(pDevice, call.hDevice, call.hTransaction);
    pDevice->GetErrorInfo(&m_error);
    return result;
}

// Returns FALSE in each case, so that a caller can set the error and fail in a single statement.
BOOL CGatewayCANopenToDevice::Raise(DWORD errorCode)
{
    m_error.Reset();
    // The gateway's own errors carry no producer name.
    m_error.SetErrorCode(errorCode);
    return FALSE;
}

// The common end of a request. keepLock is TRUE after a successful segmented initiate and after a
// segment that isn't the last, so that the transfer stays open for the next request; otherwise the
// transfer state is dropped.
BOOL CGatewayCANopenToDevice::Finish(CCommandRoot* pCommand, BOOL result, BOOL keepLock)
{
    pCommand->SetStatus(result, &m_error);
    // The device's own locks of an open transfer went with the device command that succeeded
    // inside it (the device gateways follow the same rule), or with the device's abort.
    if (!keepLock)
        EndOperation(result, [this](bool) { EndTransfer(); });
    return result;
}

// Called after the device has accepted the initiate, so a refused one leaves no open transfer
// behind. The target is kept because segment requests carry just a COB-ID, while the device's
// abort has to name node, index and sub-index.
void CGatewayCANopenToDevice::OpenTransfer(const STransferTarget& target)
{
    m_buffer.Clear();
    m_transferOpen = true;
    m_target = target;
    m_deviceToggle = 0;
    m_segmentSize = m_family.defaultSegmentSize;
}

// Forgets the indicated network and node along with the data, so that they don't leak into a
// later, unrelated request. m_target keeps its old value and has meaning just while m_transferOpen
// is set.
void CGatewayCANopenToDevice::EndTransfer()
{
    m_buffer.Clear();
    m_transferOpen = false;
    m_hasOwner = false;
}

// A client-to-server SDO COB-ID is 0x600 plus the node, so 0x605 gives node 5 and 0x67F gives 127.
// Outside that range a controller request fails, while a drive goes on with node 0.
BOOL CGatewayCANopenToDevice::NodeOf(DWORD cobId, BYTE* pNode)
{
    if (cobId >= 0x600 && cobId <= 0x67F)
    {
        *pNode = static_cast<BYTE>(cobId - 0x600);
        return TRUE;
    }
    *pNode = 0;
    if (m_family.IsController())
        return Raise(k_Error_BadParameter);
    return TRUE;
}

// Finds the port or network number, first in the command's own layer parameters, then in the lower
// manager's setting for this handle. With zeroOnFailure a failed search counts as number 0 and
// success. Drives have no such number and succeed at once with 0.
BOOL CGatewayCANopenToDevice::AddressOf(const Call& call, WORD* pAddress, bool zeroOnFailure)
{
    *pAddress = 0;
    if (m_family.address == ERoutingAddress::None)
        return TRUE;
    const bool port = m_family.address == ERoutingAddress::PortNumber;
    const char* name = port ? "PortNumber" : "RemoteNetworkId";
    const DWORD size = port ? 1 : 2;
    // A one-byte port leaves the second byte zero, so both widths combine the same way: port 1
    // gives 1, and network bytes 02 01 give 0x0102.
    BYTE bytes[2] = {};
    // A miss in the command isn't an error yet, as the manager is asked next; its error therefore
    // stays out of m_error.
    CErrorInfo ignored;
    BOOL found = call.pCommand->GetLayerParameter(DEVICE_COMMAND_SET_LAYER, name, bytes, size,
                                                  &ignored);
    if (!found)
    {
        // Clears what a failed first search may have left in the buffer.
        bytes[0] = bytes[1] = 0;
        found = call.pManager->GetParameter(DEVICE_COMMAND_SET_LAYER, call.hDevice, name, bytes,
                                            size, &m_error);
    }
    if (found)
    {
        *pAddress = static_cast<WORD>(bytes[0] | bytes[1] << 8);
        return TRUE;
    }
    if (zeroOnFailure)
    {
        // Without this reset the request would succeed and yet carry the error code of the failed
        // search.
        m_error.Reset();
        return TRUE;
    }
    // Makes sure that a failure doesn't reach the answer with error code 0, which would read as
    // success.
    if (!m_error.GetErrorCode())
        Raise(k_Error_Internal);
    return FALSE;
}

// True just for the thread that sent the last network indication, and until its operation ends.
// Other threads fall back to the COB-ID and the configured network.
bool CGatewayCANopenToDevice::IsOwnerThread() const
{
    return m_hasOwner && m_ownerThread == std::this_thread::get_id();
}

// An indicated target takes precedence over the COB-ID, which then isn't looked at, so even one
// outside the SDO range passes. Without an indication both parts must be found, and the first that
// fails leaves its error in m_error.
BOOL CGatewayCANopenToDevice::SdoTarget(const Call& call, DWORD cobId, WORD* pAddress,
                                        BYTE* pNode)
{
    *pAddress = 0;
    if (IsOwnerThread())
    {
        *pAddress = m_ownerNetwork;
        *pNode = m_ownerNode;
        return TRUE;
    }
    return NodeOf(cobId, pNode) && AddressOf(call, pAddress);
}

// A network indication returns with the gateway still locked for its thread. The initiate that
// follows from that thread therefore joins as a further step instead of beginning a new operation.
BOOL CGatewayCANopenToDevice::BeginInitiate(CCommandRoot* pCommand)
{
    if (IsOwnerThread() && !m_transferOpen)
        return BeginTransferStep(pCommand);
    return BeginOperation(pCommand);
}

// Checks the layers, then sends each request to its handler. A request that the family doesn't
// support returns FALSE without a status, before any handler locks the gateway.
BOOL CGatewayCANopenToDevice::ProcessCommand(CCommandRoot* pCommand,
                                             CLayerManagerBase* pLowerManager,
                                             HANDLE hLowerHandle, HANDLE hTransaction)
{
    if (!pCommand || !pLowerManager || !CheckLayers(pCommand, pLowerManager))
        return FALSE;
    const Call call{pCommand, pLowerManager, hLowerHandle, hTransaction};
    switch (pCommand->GetCommandId())
    {
    case CommandIds::Ps::k_InitiateSdoDownload: return InitiateDownload(call);
    case CommandIds::Ps::k_DownloadSdoSegment: return DownloadSegment(call);
    case CommandIds::Ps::k_InitiateSdoUpload: return InitiateUpload(call);
    case CommandIds::Ps::k_UploadSdoSegment: return UploadSegment(call);
    case CommandIds::Ps::k_AbortSdoTransfer: return AbortTransfer(call);
    // Just ORIM2 records the indication. The other kinds accept it and do nothing, so they hold no
    // lock afterwards and have no owner thread.
    case CommandIds::Ps::k_NetworkIndication:
        return m_family.device == ERoutingDevice::Orim2 ? NetworkIndication(call) : TRUE;
    case CommandIds::Ps::k_SendNmtService: return SendNmt(call);
    case CommandIds::Ps::k_SendCanFrame: return SendCanFrame(call);
    case CommandIds::Ps::k_RequestCanFrame: return RequestCanFrame(call, FALSE);
    case CommandIds::Ps::k_ReadCanFrame:
        return m_family.hasReadCanFrame ? RequestCanFrame(call, TRUE) : FALSE;
    case CommandIds::Ps::k_SendLssFrame: return m_family.hasLss ? SendLss(call) : FALSE;
    case CommandIds::Ps::k_ReadLssFrame: return m_family.hasLss ? ReadLss(call) : FALSE;
    default: return FALSE;
    }
}

// Starts a write. Up to four bytes of data go out at once as a complete object write; otherwise
// the four data bytes are the object's total length and open a segmented write on the device.
BOOL CGatewayCANopenToDevice::InitiateDownload(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    if (!BeginInitiate(p))
        return FALSE;
    const DWORD cobId = ReadUnsigned(p, 0);
    const BOOL expedited = ReadUnsigned(p, 2) != 0;
    const BOOL sizeIndicated = ReadUnsigned(p, 3) != 0;
    const DWORD nonValid = ReadUnsigned(p, 4);
    const WORD index = static_cast<WORD>(ReadUnsigned(p, 5));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(p, 6));
    std::vector<BYTE> data = ReadOctets(p, 7);
    size_t count = std::min<size_t>(data.size(), 4);
    // The request states how many of its four data bytes are unused: 1 leaves three valid bytes,
    // and a number above 4 leaves none. Without the size flag, up to four of the bytes present are
    // taken.
    if (sizeIndicated)
        count = std::min<size_t>(count, nonValid <= 4 ? 4 - nonValid : 0);
    data.resize(count);

    const SRoutingObjectFields& fields = m_family.objectFields;
    BOOL result = FALSE;
    BOOL segmented = FALSE;
    WORD address = 0;
    BYTE node = 0;
    if (!SdoTarget(call, cobId, &address, &node))
        result = FALSE;
    else if (expedited)
    {
        // The whole object fits into this request, so no transfer is opened and Finish ends the
        // operation straight away.
        CCommand_DCS* pDevice = Device(FC_WRITE_OBJECT);
        SetObjectAddress(pDevice, fields, address, node, index, subIndex);
        SetOctets(pDevice, fields.value, data);
        // The drives carry the byte count in a field of its own; the controllers' commands have no
        // such field.
        if (fields.writeLength >= 0)
            SetUnsigned(pDevice, fields.writeLength, static_cast<DWORD>(count));
        result = ExecuteDevice(call, pDevice);
    }
    else if (sizeIndicated && count >= 4)
    {
        // Here the data is a length, not content: 00 01 00 00 announces 256 bytes. The device has
        // to be told the length in advance, so a request that lacks it, or has fewer than four
        // valid bytes, ends in the error branch below.
        CCommand_DCS* pDevice = Device(FC_INITIATE_SEGMENTED_WRITE);
        SetObjectAddress(pDevice, fields, address, node, index, subIndex);
        SetUnsigned(pDevice, fields.value, LittleEndianValue(data.data()));
        result = ExecuteDevice(call, pDevice);
        segmented = result;
        if (segmented)
            OpenTransfer({address, node, index, subIndex});
    }
    else
        result = Raise(k_Error_Internal);

    // Filled in on failure too, so that the client finds the error code together with the COB-ID
    // and object of its request.
    SetReturnUnsigned(p, 0, {AnswerCobId(p), index, subIndex, m_error.GetErrorCode()});
    return Finish(p, result, segmented);
}

// Sends one piece to the device and reports how many bytes it took, which may be fewer than
// offered. Each device kind packs count, toggle and end flag in its own way.
BOOL CGatewayCANopenToDevice::WriteDeviceSegment(const Call& call, BYTE node, WORD address,
                                                 const std::vector<BYTE>& piece, BOOL last,
                                                 size_t* pAccepted)
{
    CCommand_DCS* pDevice = Device(FC_SEGMENT_WRITE);
    const DWORD count = static_cast<DWORD>(piece.size());
    switch (m_family.device)
    {
    case ERoutingDevice::Orim:
        // The count in bits 0-6, and bit 7 on the last piece: only then does the controller
        // store the object and end its side of the transfer.
        SetUnsigned(pDevice, 0, address);
        // A full piece of 63 bytes is sent with 0x3F, or with 0xBF when it is the last.
        SetUnsigned(pDevice, 1, (count & 0x7F) | (last ? 0x80 : 0));
        break;
    case ERoutingDevice::Orim2:
        SetUnsigned(pDevice, 0, count);
        // The count has a field of its own, leaving bit 0 for the toggle and bit 1 for the end:
        // the last piece with toggle 1 is sent with 0x03.
        SetUnsigned(pDevice, 1, static_cast<DWORD>(m_deviceToggle | (last ? 0x02 : 0)));
        break;
    default:
        SetUnsigned(pDevice, 0, node);
        // Count in bits 0-5, toggle in bit 6. Bit 7 means that more follows, the opposite of
        // ORIM's flag: seven bytes with toggle 0 give 0x87 in mid-transfer and 0x07 at the end.
        SetUnsigned(pDevice, 1,
                    static_cast<DWORD>((count & 0x3F) | m_deviceToggle << 6 | (last ? 0 : 0x80)));
        break;
    }
    SetOctets(pDevice, 2, piece);
    // Flipped before the outcome is known. That does no harm, since a failed write ends the
    // transfer and the next one starts again at 0.
    m_deviceToggle ^= 1;
    if (!ExecuteDevice(call, pDevice))
        return FALSE;
    switch (m_family.device)
    {
    case ERoutingDevice::Orim: *pAccepted = count; break; // its answer carries no count
    case ERoutingDevice::Orim2: *pAccepted = GetReturnUnsigned(pDevice, 1); break;
    // The drives answer with a control byte as well, so the count has to be cut out of it.
    default: *pAccepted = GetReturnUnsigned(pDevice, 1) & 0x3F; break;
    }
    return TRUE;
}

// Collects the SDO segments, at most seven bytes each, and passes them on in pieces of the
// device's size. A segment may lead to no device write, to one or to several: ORIM's 63 bytes
// correspond to nine full segments.
BOOL CGatewayCANopenToDevice::DownloadSegment(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    if (!BeginTransferStep(p))
        return FALSE;
    const DWORD cobId = ReadUnsigned(p, 0);
    const DWORD nonValid = ReadUnsigned(p, 3);
    const BOOL noMoreSegments = ReadUnsigned(p, 4) != 0;
    const std::vector<BYTE> segment = ReadOctets(p, 5);
    // With two unused bytes a segment holds five. A number above 7 counts as no data, and the
    // segment's real size is the upper limit in any case.
    const size_t count =
        std::min<size_t>(nonValid <= k_SdoSegmentSize ? k_SdoSegmentSize - nonValid : 0,
                         segment.size());

    m_error.Reset();
    BOOL result = TRUE;
    // Set once the transfer is over, by success or failure. It decides whether Finish closes the
    // transfer, and together with deviceTransferOpen whether the device must be told.
    BOOL ended = FALSE;
    // The device ends its side itself with its last segment or a failed one.
    bool deviceTransferOpen = true;
    BYTE node = 0;
    WORD address = 0;
    if (!m_buffer.Append(segment.data(), count, noMoreSegments))
    {
        result = Raise(k_Error_Internal);
        ended = TRUE;
    }
    else if (!m_family.IsController())
        NodeOf(cobId, &node); // the drives take node 0 outside the SDO range
    else if (m_family.device == ERoutingDevice::Orim && !AddressOf(call, &address))
    {
        result = FALSE;
        ended = TRUE;
    }
    // ORIM takes one 63-byte piece per SDO segment; the rest of the last one goes on at once
    // rather than staying behind.
    while (result && !ended && m_segmentSize > 0)
    {
        // When the buffer has no piece to give, the loop stops with result still TRUE: the SDO
        // segment is answered as taken and its bytes wait for the next one.
        std::vector<BYTE> piece;
        BOOL last = FALSE;
        if (!m_buffer.Take(m_segmentSize, &piece, &last))
            break;
        // A user's abort is noticed between pieces, before the next one goes out. ORIM is left out
        // of this check and finishes the pieces at hand.
        if (m_family.device != ERoutingDevice::Orim && IsAborted())
        {
            result = Raise(k_Error_CommandAbortedByUser);
            ended = TRUE;
            break;
        }
        size_t accepted = 0;
        if (!WriteDeviceSegment(call, node, address, piece, last, &accepted))
        {
            // The device has already closed its side after a failed write, so no abort follows.
            result = FALSE;
            ended = TRUE;
            deviceTransferOpen = false;
            break;
        }
        if (accepted == 0 && !piece.empty())
        {
            // A device that takes nothing would hold the data back for ever and the last
            // segment would be answered as if it had been stored.
            result = Raise(k_Error_Internal);
            ended = TRUE;
            break;
        }
        // If ORIM2 takes 100 bytes of a 255-byte piece, 155 go back into the buffer and later
        // pieces hold 100. The end flag is withdrawn because the returned bytes still have to be
        // sent.
        if (accepted < piece.size())
        {
            // The device keeps its segment size from now on; the rest goes first next time.
            m_buffer.GiveBack(piece.size() - accepted);
            last = FALSE;
            m_segmentSize = accepted;
        }
        if (last)
        {
            ended = TRUE;
            deviceTransferOpen = false;
            break;
        }
    }
    // Without this the device would keep waiting for segments of a transfer that the gateway has
    // given up.
    if (ended && deviceTransferOpen)
        AbortDeviceTransfer(call, k_Error_SdoGeneral);
    SetReturnUnsigned(p, 0, {AnswerCobId(p), AnswerToggle(p), m_error.GetErrorCode()});
    return Finish(p, result, !ended);
}

// Starts a read by first trying a plain object read, which answers small objects at once. If that
// fails, a segmented read is opened, and the data field of the answer then holds the object's
// length where the device tells it.
BOOL CGatewayCANopenToDevice::InitiateUpload(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    if (!BeginInitiate(p))
        return FALSE;
    const DWORD cobId = ReadUnsigned(p, 0);
    const WORD index = static_cast<WORD>(ReadUnsigned(p, 2));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(p, 3));
    const SRoutingObjectFields& fields = m_family.objectFields;

    BOOL result = FALSE;
    BOOL segmented = FALSE;
    DWORD expedited = 0;
    DWORD sizeIndicated = 0;
    // Four zero bytes from the start, since the answer always returns four: a two-byte object 34
    // 12 is answered as 34 12 00 00.
    std::vector<BYTE> data(4, 0);
    WORD address = 0;
    BYTE node = 0;
    if (SdoTarget(call, cobId, &address, &node))
    {
        CCommand_DCS* pRead = Device(FC_READ_OBJECT);
        SetObjectAddress(pRead, fields, address, node, index, subIndex);
        if (fields.readLength >= 0)
            SetUnsigned(pRead, fields.readLength, 4);
        if (ExecuteDevice(call, pRead))
        {
            const std::vector<BYTE> read = GetReturnOctets(pRead, 1);
            std::copy_n(read.begin(), std::min<size_t>(read.size(), 4), data.begin());
            expedited = 1;
            result = TRUE;
        }
        else if (m_family.device == ERoutingDevice::Orim2 &&
                 m_error.GetErrorCode() == k_SegmentedTransferRequired)
        {
            // The controller opened the segmented read itself; its first data bytes hold the
            // object's length.
            const std::vector<BYTE> read = GetReturnOctets(pRead, 1);
            // Opening the read a second time is not needed here; the length is taken from the
            // failed read's data and its error is cleared.
            std::copy_n(read.begin(), std::min<size_t>(read.size(), 4), data.begin());
            m_error.Reset();
            sizeIndicated = 1;
            segmented = result = TRUE;
        }
        else
        {
            // Tried after any other read error. As ExecuteDevice resets m_error, the client sees
            // the error of this attempt, not that of the plain read.
            CCommand_DCS* pInitiate = Device(FC_INITIATE_SEGMENTED_READ);
            SetObjectAddress(pInitiate, fields, address, node, index, subIndex);
            if (ExecuteDevice(call, pInitiate))
            {
                // The drives don't tell a length, so for them the size flag stays 0 and the data
                // stays zero.
                if (m_family.IsController())
                {
                    const std::array<BYTE, 4> length =
                        LittleEndianBytes(GetReturnUnsigned(pInitiate, 1));
                    sizeIndicated = 1;
                    std::copy(length.begin(), length.end(), data.begin());
                }
                segmented = result = TRUE;
            }
        }
    }
    if (segmented)
        OpenTransfer({address, node, index, subIndex});
    // Parameter 3, the number of unused bytes, is 0 in each case, in keeping with the four bytes
    // returned below.
    SetReturnUnsigned(p, 0, {AnswerCobId(p), expedited, sizeIndicated, 0, index, subIndex});
    SetReturnOctets(p, 6, data);
    SetReturnUnsigned(p, 7, m_error.GetErrorCode());
    return Finish(p, result, segmented);
}

// Fetches the device's next segment into the buffer. An end flag is reported to the caller as
// well, so that it knows whether the device still has a transfer to abort.
BOOL CGatewayCANopenToDevice::ReadDeviceSegment(const Call& call, BYTE node, WORD address,
                                                BOOL* pLast)
{
    CCommand_DCS* pDevice = Device(FC_SEGMENT_READ);
    int dataField = 2;
    switch (m_family.device)
    {
    case ERoutingDevice::Orim:
        SetUnsigned(pDevice, 0, address);
        break;
    case ERoutingDevice::Orim2:
        SetUnsigned(pDevice, 0, static_cast<DWORD>(m_deviceToggle));
        SetUnsigned(pDevice, 1, 0);
        // ORIM2 returns count and control in two separate fields, which moves the data one place
        // further back.
        dataField = 3;
        break;
    default:
        SetUnsigned(pDevice, 0, node);
        SetUnsigned(pDevice, 1, static_cast<DWORD>(m_deviceToggle << 6));
        SetUnsigned(pDevice, 2, 0);
        break;
    }
    if (!ExecuteDevice(call, pDevice))
        return FALSE;
    // Flipped after success, because the device expects the other toggle just for the segment that
    // follows a completed one.
    m_deviceToggle ^= 1;
    const std::vector<BYTE> read = GetReturnOctets(pDevice, dataField);
    size_t count = 0;
    BOOL last = FALSE;
    switch (m_family.device)
    {
    case ERoutingDevice::Orim:
    {
        const DWORD control = GetReturnUnsigned(pDevice, 1);
        // 0xBF means 63 bytes and the end. Limiting the count to the bytes received keeps the copy
        // inside the data if the device states more than it sent.
        count = std::min<size_t>(read.size(), control & 0x7F);
        last = (control & 0x80) != 0;
        break;
    }
    case ERoutingDevice::Orim2:
        count = std::min<size_t>(read.size(), GetReturnUnsigned(pDevice, 1));
        last = (GetReturnUnsigned(pDevice, 2) & 0x02) != 0;
        break;
    default:
    {
        const DWORD control = GetReturnUnsigned(pDevice, 1);
        count = std::min<size_t>(read.size(), control & 0x3F);
        // As in the write direction, bit 7 means that more follows, so its absence marks the end:
        // 0x87 continues after seven bytes, 0x07 stops.
        last = (control & 0x80) == 0;
        break;
    }
    }
    // An empty piece adds nothing; the take that follows then fails the request.
    if (count > 0)
        m_buffer.Append(read.data(), count, last);
    *pLast = last;
    return TRUE;
}

// Sends the device's own abort for the given target. The field counter lets ORIM2 put its network
// in front, while the other kinds start with the node.
BOOL CGatewayCANopenToDevice::AbortDevice(const Call& call, const STransferTarget& target,
                                          DWORD abortCode)
{
    CCommand_DCS* pDevice = Device(FC_ABORT_SEGMENTED_TRANSFER);
    if (!pDevice)
        return Raise(k_Error_Internal);
    int field = 0;
    if (m_family.device == ERoutingDevice::Orim2)
        SetUnsigned(pDevice, field++, target.address);
    SetUnsigned(pDevice, field++, target.node);
    SetUnsigned(pDevice, field++, target.index);
    SetUnsigned(pDevice, field++, target.subIndex);
    SetUnsigned(pDevice, field, abortCode);
    return ExecuteDevice(call, pDevice);
}

void CGatewayCANopenToDevice::AbortDeviceTransfer(const Call& call, DWORD abortCode)
{
    // The abort would overwrite the error that caused it. The saved copy is put back, so the
    // client learns the original reason, and the outcome of the abort itself is dropped.
    const CErrorInfo failure = m_error;
    AbortDevice(call, m_target, abortCode);
    m_error = failure;
}

// Answers from the buffer first and asks the device when the buffer can't supply a segment. One
// device segment of 63 bytes can thus serve nine SDO segments of seven bytes.
BOOL CGatewayCANopenToDevice::UploadSegment(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    if (!BeginTransferStep(p))
        return FALSE;
    const DWORD cobId = ReadUnsigned(p, 0);
    m_error.Reset();

    std::vector<BYTE> piece;
    BOOL last = FALSE;
    BOOL result = m_buffer.Take(k_SdoSegmentSize, &piece, &last);
    if (!result)
    {
        BYTE node = 0;
        WORD address = 0;
        // The segment command of the drives needs the node and that of ORIM needs the port. ORIM2
        // identifies its segment by the toggle alone, so both values stay 0 for it.
        if (!m_family.IsController())
            NodeOf(cobId, &node);
        else if (m_family.device == ERoutingDevice::Orim)
            AddressOf(call, &address, true); // a segment is read from port 0 when none is found
        BOOL deviceLast = FALSE;
        if (ReadDeviceSegment(call, node, address, &deviceLast))
        {
            // A second try after the device has delivered. If there is still nothing to give, the
            // request fails rather than returning an empty segment as if it were data.
            result = m_buffer.Take(k_SdoSegmentSize, &piece, &last);
            if (!result)
            {
                Raise(k_Error_Internal);
                // If the device has just sent its last segment, its side is closed and there is
                // nothing to abort.
                if (!deviceLast)
                    AbortDeviceTransfer(call, k_Error_SdoGeneral);
            }
        }
    }
    const BOOL ended = !result || last;
    const size_t count = result ? piece.size() : 0;
    piece.resize(count);
    // The third value is the number of unused bytes: a last segment of three bytes returns 4 and
    // an end flag of 1. A failed request returns 7 and no data.
    SetReturnUnsigned(p, 0,
                      {AnswerCobId(p), AnswerToggle(p),
                       static_cast<DWORD>(k_SdoSegmentSize - count), last ? 1u : 0u});
    SetReturnOctets(p, 4, piece);
    SetReturnUnsigned(p, 5, m_error.GetErrorCode());
    return Finish(p, result, !ended);
}

// Passes the client's abort on for the object that the client names, not for the one remembered at
// the initiate. It doesn't begin a transfer step first, so it can also reach the device when no
// transfer is open.
BOOL CGatewayCANopenToDevice::AbortTransfer(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    const DWORD cobId = ReadUnsigned(p, 0);
    const WORD index = static_cast<WORD>(ReadUnsigned(p, 1));
    const BYTE subIndex = static_cast<BYTE>(ReadUnsigned(p, 2));
    const DWORD abortCode = ReadUnsigned(p, 3);
    WORD address = 0;
    BYTE node = 0;
    // ORIM's abort names no port.
    const BOOL addressed = m_family.device == ERoutingDevice::Orim
                               ? NodeOf(cobId, &node)
                               : SdoTarget(call, cobId, &address, &node);
    BOOL result = FALSE;
    if (addressed)
        result = AbortDevice(call, {address, node, index, subIndex}, abortCode);
    else if (m_transferOpen && IsLocked())
        AbortDeviceTransfer(call, abortCode); // the request fails, but the transfer still ends
    // Cleared after SdoTarget has used it above; clearing it earlier would send the abort to the
    // configured network instead of the indicated one.
    m_hasOwner = false;
    p->SetStatus(result, &m_error);
    // Nothing is held when the abort comes from another thread or after the transfer ended.
    if (IsLocked())
    {
        // Bytes left in the buffer stay there for now; the next OpenTransfer clears them.
        m_transferOpen = false;
        Unlock();
    }
    return result;
}

// Remembers network and node for the requests that follow from the same thread. It returns without
// Finish, so the gateway stays locked and the sequence has to be closed by a later request, such
// as a completed transfer or an abort.
BOOL CGatewayCANopenToDevice::NetworkIndication(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    if (!LockForCommand(p))
        return FALSE;
    m_error.Reset();
    m_hasOwner = true;
    m_ownerThread = std::this_thread::get_id();
    m_ownerNetwork = static_cast<WORD>(ReadUnsigned(p, 2));
    m_ownerNode = static_cast<BYTE>(ReadUnsigned(p, 3));
    SetReturnUnsigned(p, 0, {AnswerCobId(p), m_ownerNetwork, m_ownerNode, 0});
    p->SetStatus(TRUE, &m_error);
    return TRUE;
}

// Writes the network field where the family has one and returns the position of the next field, 1
// for the controllers and 0 for the drives, so the callers can number their own fields from there.
int CGatewayCANopenToDevice::SetNetworkField(CCommand_DCS* pDevice, WORD address) const
{
    if (m_family.address == ERoutingAddress::None)
        return 0;
    SetUnsigned(pDevice, 0, address);
    return 1;
}

// The common course of requests that need a single device command: find the network, fill in the
// fields, execute, copy the answer, finish. If no network is found the device isn't called, but
// takeAnswer still runs with FALSE, so the return data is set in that case too.
template <class SetFields, class TakeAnswer>
BOOL CGatewayCANopenToDevice::PassThrough(const Call& call, WORD functionCode,
                                          ENetworkRule rule, SetFields setFields,
                                          TakeAnswer takeAnswer)
{
    CCommandRoot* p = call.pCommand;
    if (!BeginOperation(p))
        return FALSE;
    m_error.Reset();
    CCommand_DCS* pDevice = Device(functionCode);
    WORD address = 0;
    BOOL result = TRUE;
    // Among the rules, just OwnerFirst heeds a network indication. ReadOnZero forgives a missing
    // network for ORIM2 alone; ORIM's port must be found under each rule.
    if (rule == ENetworkRule::OwnerFirst && IsOwnerThread())
        address = m_ownerNetwork;
    else
        result = AddressOf(call, &address,
                           rule == ENetworkRule::ReadOnZero &&
                               m_family.address == ERoutingAddress::NetworkId);
    setFields(pDevice, SetNetworkField(pDevice, address));
    if (result)
        result = ExecuteDevice(call, pDevice);
    takeAnswer(pDevice, result);
    return Finish(p, result, FALSE);
}

namespace
{
void NoAnswer(CCommand_DCS*, BOOL) {}

// The device's data (return parameter 1) as the command's data, sized by the rule.
template <class Size>
auto ReturnDeviceData(CCommandRoot* pCommand, Size size)
{
    // The size rule also applies to the empty data of a failed request, so it alone decides
    // whether a failure returns nothing or a block of zeros.
    return [pCommand, size](CCommand_DCS* pDevice, BOOL result) {
        std::vector<BYTE> data = result ? GetReturnOctets(pDevice, 1) : std::vector<BYTE>{};
        size(&data);
        SetReturnOctets(pCommand, 0, data);
    };
}
} // namespace

// The one pass-through request that goes to the indicated network, so an NMT service after a
// network indication reaches the same network as an SDO would.
BOOL CGatewayCANopenToDevice::SendNmt(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    return PassThrough(
        call, FC_SEND_NMT_SERVICE, ENetworkRule::OwnerFirst,
        [p](CCommand_DCS* pDevice, int field) {
            SetUnsigned(pDevice, field++, ReadUnsigned(p, 1)); // node
            SetUnsigned(pDevice, field, ReadUnsigned(p, 0));   // command specifier
        },
        NoAnswer);
}

BOOL CGatewayCANopenToDevice::SendCanFrame(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    return PassThrough(
        call, FC_SEND_CAN_FRAME, ENetworkRule::Required,
        [p](CCommand_DCS* pDevice, int field) {
            std::vector<BYTE> data = ReadOctets(p, 2);
            // The stated length is limited to the data present: 8 stated with 5 bytes given sends
            // 5, and the device receives the corrected length.
            const size_t length = std::min<size_t>(ReadUnsigned(p, 1), data.size());
            data.resize(length);
            SetUnsigned(pDevice, field++, static_cast<WORD>(ReadUnsigned(p, 0)));
            SetUnsigned(pDevice, field++, static_cast<DWORD>(length));
            SetOctets(pDevice, field, data);
        },
        NoAnswer);
}

// Serves both CAN requests, which differ in the function code and in one more field for the read,
// copied from parameter 2. The answer is cut to the requested length but not filled up when the
// device returns less.
BOOL CGatewayCANopenToDevice::RequestCanFrame(const Call& call, BOOL read)
{
    CCommandRoot* p = call.pCommand;
    const DWORD length = ReadUnsigned(p, 1);
    return PassThrough(
        call, read ? FC_READ_CAN_FRAME : FC_REQUEST_CAN_FRAME, ENetworkRule::ReadOnZero,
        [p, read, length](CCommand_DCS* pDevice, int field) {
            SetUnsigned(pDevice, field++, static_cast<WORD>(ReadUnsigned(p, 0)));
            SetUnsigned(pDevice, field++, length);
            if (read)
                SetUnsigned(pDevice, field, ReadUnsigned(p, 2));
        },
        ReturnDeviceData(p, [length](std::vector<BYTE>* pData) {
            pData->resize(std::min<size_t>(pData->size(), length));
        }));
}

BOOL CGatewayCANopenToDevice::SendLss(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    return PassThrough(
        call, FC_SEND_LSS_FRAME, ENetworkRule::Required,
        [p](CCommand_DCS* pDevice, int field) { SetOctets(pDevice, field, ReadOctets(p, 0)); },
        NoAnswer);
}

// The answer is brought to exactly eight bytes, the size of an LSS frame. Missing bytes become
// zero, so a failed read returns eight zeros and has to be recognised by its status.
BOOL CGatewayCANopenToDevice::ReadLss(const Call& call)
{
    CCommandRoot* p = call.pCommand;
    return PassThrough(
        call, FC_READ_LSS_FRAME, ENetworkRule::ReadOnZero,
        [p](CCommand_DCS* pDevice, int field) { SetUnsigned(pDevice, field, ReadUnsigned(p, 0)); },
        ReturnDeviceData(p, [](std::vector<BYTE>* pData) { pData->resize(8, 0); }));
}

// Stores the time-out in the device's own object dictionary. The object depends on how the device
// is connected, so interface and, for ORIM2, protocol stack are asked for first.
BOOL CGatewayCANopenToDevice::SetGatewayTimeout(CDeviceCommandSetManagerBase* pManager,
                                                HANDLE hDeviceHandle, WORD timeout)
{
    if (!pManager)
        return FALSE;
    std::string interfaceName;
    if (!pManager->GetInterfaceName(hDeviceHandle, &interfaceName, nullptr))
        return FALSE;
    // Asked for ORIM2 alone, as the rows of the other kinds accept any stack name.
    std::string stackName;
    if (m_family.device == ERoutingDevice::Orim2 &&
        !pManager->GetProtocolStackName(hDeviceHandle, &stackName, nullptr))
        return FALSE;
    WORD index = 0;
    for (const auto& row : k_TimeoutObjects)
        if (row.device == m_family.device && NameMatches(row.protocolStackName, stackName) &&
            NameMatches(row.interfaceName, interfaceName))
        {
            index = row.index;
            break;
        }
    // A connection without a row, such as ORIM over USB, can't take the time-out this way.
    if (index == 0)
        return FALSE;
    BYTE ownNode = 0;
    if (!pManager->GetParameter(DEVICE_COMMAND_SET_LAYER, hDeviceHandle, "NodeId", &ownNode, 1,
                                nullptr))
        return FALSE;
    // Written on port or network 0, to the device's own node.
    CCommand_DCS* pDevice = Device(FC_WRITE_OBJECT);
    const SRoutingObjectFields& fields = m_family.objectFields;
    SetObjectAddress(pDevice, fields, 0, ownNode, index, 0);
    // The value goes out as two bytes, low byte first: 500 is 0x01F4 and is sent as F4 01.
    SetOctets(pDevice, fields.value,
              {static_cast<BYTE>(timeout), static_cast<BYTE>(timeout >> 8)});
    if (fields.writeLength >= 0)
        SetUnsigned(pDevice, fields.writeLength, 2);
    // Run directly on the manager instead of through ExecuteDevice, so m_error isn't changed. The
    // status reset is needed here as well, since InitiateDownload uses the same command object.
    pDevice->ResetStatus();
    return pManager->ExecuteCommand(pDevice, hDeviceHandle, nullptr);
}

// ---- Leaves -----------------------------------------------------------------------------------

#define ZUNA_ROUTING_LEAF(ClassName, family)                                                       \
    ClassName::ClassName() : CGatewayCANopenToDevice(family) {}                                    \
    CGateway* ClassName::Clone()                                                                   \
    {                                                                                              \
        auto* pClone = new ClassName();                                                            \
        static_cast<CGateway&>(*pClone) = *this;                                                   \
        return pClone;                                                                             \
    }

// Each leaf binds the shared class to one family row. Its Clone builds a new gateway with its own
// device commands and copies just the CGateway part, so an open transfer, buffered data or an
// indicated network doesn't pass to the clone.
ZUNA_ROUTING_LEAF(CGatewayCANopenToZuna2, k_Zuna2Routing)
ZUNA_ROUTING_LEAF(CGatewayCANopenToZuna, k_ZunaRouting)
ZUNA_ROUTING_LEAF(CGatewayCANopenToOrim2, k_Orim2Routing)
ZUNA_ROUTING_LEAF(CGatewayCANopenToOrim, k_OrimRouting)

#undef ZUNA_ROUTING_LEAF
