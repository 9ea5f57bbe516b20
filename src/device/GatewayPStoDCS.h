#pragma once
// The gateways of the "CANopen" stack opened over a device: the CANopen traffic for the nodes on
// a device's CAN network is carried by that device. Each CANopen command (SDO transfer, NMT, CAN
// frame, LSS frame) becomes device commands executed through the device command set manager with
// the device handle. Towards the stack the gateway acts as an SDO server: expedited requests map
// onto the device's object commands, and the 7-byte SDO segments are buffered and passed on in
// the device's own segment size, in both directions.
//
// A segmented transfer keeps the gateway lock, and the device's locks below it, from its initiate
// to its last piece (or a failing segment, or an abort) on the thread that opened it; only that
// thread can send its segments. Commands inside an open transfer follow the lock rule of
// CGateway::BeginOperation.

#include <memory>
#include <thread>
#include <vector>

#include "core/CoreTypes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "device/RoutedTransferBuffer.h"

class CCommand_DCS;

class CGatewayPStoDCS : public CGateway
{
    DECLARE_DYNCREATE(CGatewayPStoDCS)

public:
    CGatewayPStoDCS();
    ~CGatewayPStoDCS() override;

    // Null in the base.
    CGateway* Clone() override;
    // FALSE in the base.
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    // TRUE in the base.
    BOOL InitSubCommands(CCommandRoot* pCommand) override;
    // TRUE in the base.
    BOOL SetGatewayTimeout(CDeviceCommandSetManagerBase* pManager, HANDLE hDeviceHandle,
                           WORD timeout) override;
};

// What the device kinds differ in (defined with the gateways).
struct SRoutingFamily;

// The shared implementation of the routing gateways; the leaves give the family.
class CGatewayCANopenToDevice : public CGatewayPStoDCS
{
public:
    ~CGatewayCANopenToDevice() override;

    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitSubCommands(CCommandRoot* pCommand) override;
    BOOL SetGatewayTimeout(CDeviceCommandSetManagerBase* pManager, HANDLE hDeviceHandle,
                           WORD timeout) override;

protected:
    explicit CGatewayCANopenToDevice(const SRoutingFamily& family);

private:
    struct Call
    {
        CCommandRoot* pCommand;
        CLayerManagerBase* pManager;
        HANDLE hDevice;
        HANDLE hTransaction;
    };
    // Where the open transfer's object is, for the device's abort.
    struct STransferTarget
    {
        WORD address = 0;
        BYTE node = 0;
        WORD index = 0;
        BYTE subIndex = 0;
    };

    CCommand_DCS* Device(WORD functionCode) const;
    BOOL ExecuteDevice(const Call& call, CCommand_DCS* pDevice);
    // The node of a client->server COB-ID; FALSE with "Bad Parameter" where the family needs it.
    BOOL NodeOf(DWORD cobId, BYTE* pNode);
    // Where the device's CAN network is: the port number (ORIM) or the network id (ORIM2) of
    // the command, else of the device handle; 0 for the drives. With zeroOnFailure a failed
    // lookup gives 0 instead of failing.
    BOOL AddressOf(const Call& call, WORD* pAddress, bool zeroOnFailure = false);
    // Sets the first field of a pass-through device command to the network (or port) where the
    // family's commands name one; the index of the field that follows.
    int SetNetworkField(CCommand_DCS* pDevice, WORD address) const;
    // Address and node of an object command; the owner of an ORIM2 network indication
    // replaces the command's own.
    BOOL SdoTarget(const Call& call, DWORD cobId, WORD* pAddress, BYTE* pNode);
    bool IsOwnerThread() const;
    // One device segment of a download; the count the device took.
    BOOL WriteDeviceSegment(const Call& call, BYTE node, WORD address,
                            const std::vector<BYTE>& piece, BOOL last, size_t* pAccepted);
    // One device segment of an upload, appended to the buffer; *pLast: the device's last one.
    BOOL ReadDeviceSegment(const Call& call, BYTE node, WORD address, BOOL* pLast);
    // The device's "AbortSegmentedTransfer" of the object at the target.
    BOOL AbortDevice(const Call& call, const STransferTarget& target, DWORD abortCode);
    // The open transfer ends without a device segment that failed (the gateway's own failure,
    // or an abort that names no node): the device's abort ends it there and frees the device's
    // locks before the gateway's go. The request's error stays.
    void AbortDeviceTransfer(const Call& call, DWORD abortCode);
    BOOL Raise(DWORD errorCode);
    // Status, then, unless keepLock, the end of the operation by the lock rule; its release
    // step forgets the routed transfer.
    BOOL Finish(CCommandRoot* pCommand, BOOL result, BOOL keepLock);
    void OpenTransfer(const STransferTarget& target);
    void EndTransfer();
    // An initiate of the thread that a network indication named goes on under the lock the
    // indication kept, as a step of that exchange, unless a transfer is open; any other is an
    // operation of its own.
    BOOL BeginInitiate(CCommandRoot* pCommand);

    BOOL InitiateDownload(const Call& call);
    BOOL DownloadSegment(const Call& call);
    BOOL InitiateUpload(const Call& call);
    BOOL UploadSegment(const Call& call);
    BOOL AbortTransfer(const Call& call);
    BOOL NetworkIndication(const Call& call);
    // Where a pass-through command finds the device's network.
    enum class ENetworkRule
    {
        Required,   // the command's, else the device handle's; failing without one
        // As Required, but ORIM2 only reads frames there, so a network it cannot find is
        // network 0.
        ReadOnZero,
        OwnerFirst, // the network a network indication named for this thread, else Required
    };
    // The frame of a command that passes straight through to one device command: the lock,
    // the device command of the function code with the network field first where the family
    // has one, then setFields(pDevice, index of the next field), the execution,
    // takeAnswer(pDevice, result) and the status.
    template <class SetFields, class TakeAnswer>
    BOOL PassThrough(const Call& call, WORD functionCode, ENetworkRule rule, SetFields setFields,
                     TakeAnswer takeAnswer);
    BOOL SendNmt(const Call& call);
    BOOL SendCanFrame(const Call& call);
    BOOL RequestCanFrame(const Call& call, BOOL read);
    BOOL SendLss(const Call& call);
    BOOL ReadLss(const Call& call);

    const SRoutingFamily& m_family;
    std::vector<std::unique_ptr<CCommand_DCS>> m_commands;
    CErrorInfo m_error; // the device error, or the gateway's own
    CRoutedTransferBuffer m_buffer;
    // A segmented transfer is open (the lock is held for it).
    bool m_transferOpen = false;
    STransferTarget m_target;
    int m_deviceToggle = 0;
    size_t m_segmentSize = 0;
    // ORIM2: the target of a network indication, for its thread's next transfer.
    bool m_hasOwner = false;
    std::thread::id m_ownerThread;
    WORD m_ownerNetwork = 0;
    BYTE m_ownerNode = 0;
};

class CGatewayCANopenToZuna2 : public CGatewayCANopenToDevice
{
    DECLARE_DYNCREATE(CGatewayCANopenToZuna2)

public:
    CGatewayCANopenToZuna2();
    CGateway* Clone() override;
};

class CGatewayCANopenToZuna : public CGatewayCANopenToDevice
{
    DECLARE_DYNCREATE(CGatewayCANopenToZuna)

public:
    CGatewayCANopenToZuna();
    CGateway* Clone() override;
};

class CGatewayCANopenToOrim2 : public CGatewayCANopenToDevice
{
    DECLARE_DYNCREATE(CGatewayCANopenToOrim2)

public:
    CGatewayCANopenToOrim2();
    CGateway* Clone() override;
};

class CGatewayCANopenToOrim : public CGatewayCANopenToDevice
{
    DECLARE_DYNCREATE(CGatewayCANopenToOrim)

public:
    CGatewayCANopenToOrim();
    CGateway* Clone() override;
};
