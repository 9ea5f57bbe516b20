// Drives the serial device gateways (ZUNA2 and ZUNA2 P over serial V2, ZUNA and ZUNA2 over
// TARLO_RS232, ZUNA P over INFOTEAM SERIAL) with device commands whose ids and parameters come
// from the input, over a stand-in protocol layer that answers every exchange from the input too
// (an answer block, a failure on the line, or a refusal before the protocol gateway took its
// lock) and keeps the protocol gateway's lock as the serial stacks do.
//
// After every command no lock of the protocol layer may outlive the device gateway's: a thread
// that keeps the lower lock without the upper one leaves the protocol stack handle locked while
// the device handle looks free, and the next thread's command deadlocks with the holder's abort.
// An abort of the segmented transfer frees both.
//
// With bit 6 of the first byte set, the commands are those of the "CANopen" stack opened over the
// device, and they go to the device's routing gateway, whose device commands reach the device
// gateway below as the device command set manager would carry them. Then no lock of the device
// gateway may outlive the routing gateway's either, and an SDO abort frees all three.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "commands/Command_DCS.h"
#include "commands/Command_PS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "device/GatewayOrimToInfoteamSerial.h"
#include "device/GatewayPStoDCS.h"
#include "device/GatewaysToTarloSerialV1.h"
#include "device/GatewaysToTarloSerialV2.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Where a protocol command keeps its fields, and what its protocol gateway does with the lock.
struct SProtocolCommand
{
    DWORD id;
    int keepLock;       // parameter index; -1: none, the lock is freed at the command's end
    int returnData;     // return parameter index; -1: the command carries no answer
    bool keptOnFailure; // a failed exchange with keep-lock 1 keeps the lock (else frees it)
};

class CStandInProtocolLayer : public CProtocolStackManagerBase
{
public:
    CStandInProtocolLayer(CInput& input, std::vector<SProtocolCommand> commands, DWORD releaseId)
        : m_input(input), m_commands(std::move(commands)), m_releaseId(releaseId)
    {
    }

    // The protocol gateway's lock, held by the (one) calling thread.
    bool lockHeld = false;

    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE) override
    {
        Check(pCommand && handle);
        if (pCommand->GetCommandId() == m_releaseId)
        {
            lockHeld = false;
            pCommand->SetStatus(TRUE, nullptr);
            return TRUE;
        }
        const SProtocolCommand* pLayout = nullptr;
        for (const SProtocolCommand& layout : m_commands)
            if (layout.id == pCommand->GetCommandId())
                pLayout = &layout;
        Check(pLayout != nullptr);

        const BYTE how = m_input.Byte();
        // Refused before the protocol gateway took its lock: nothing changes.
        if ((how & 0x07) == 0x07)
            return FALSE;
        BYTE keepLock = 0;
        if (pLayout->keepLock >= 0)
            pCommand->GetParameterData(pLayout->keepLock, &keepLock, 1);
        const bool lineFailure = (how & 0x07) == 0x06;
        CErrorInfo error;
        if (lineFailure)
        {
            error.SetErrorCode(k_Error_SerialV2_FailedReadingData);
            if (pLayout->returnData >= 0)
                pCommand->SetReturnParameterData(pLayout->returnData, nullptr, 0);
            lockHeld = keepLock != 0 && pLayout->keptOnFailure && (how & 0x08) != 0;
        }
        else
        {
            std::vector<BYTE> answer;
            // Most answers begin with the device error code 0, so that the gateways go on.
            if (how & 0x10)
                answer.assign(4, 0);
            size_t length = m_input.Byte();
            if (length >= 0xF0)
                length += m_input.Byte();
            const std::vector<BYTE> rest = m_input.Bytes(length);
            answer.insert(answer.end(), rest.begin(), rest.end());
            if (pLayout->returnData >= 0)
                pCommand->SetReturnParameterData(pLayout->returnData,
                                                 answer.empty() ? nullptr : answer.data(),
                                                 static_cast<DWORD>(answer.size()));
            lockHeld = keepLock != 0;
        }
        pCommand->SetStatus(lineFailure ? FALSE : TRUE, &error);
        return lineFailure ? FALSE : TRUE;
    }

private:
    CInput& m_input;
    std::vector<SProtocolCommand> m_commands;
    DWORD m_releaseId;
};

std::unique_ptr<CCommandRoot> MakeCommand(DWORD family, WORD functionCode)
{
    const DWORD id = (family << 16) | functionCode;
    switch (family)
    {
    case 0: return std::make_unique<CCommand_DCS_Zuna>(id);
    case 1: return std::make_unique<CCommand_DCS_Orim>(id);
    case 2: return std::make_unique<CCommand_DCS_Zuna2>(id);
    default: return std::make_unique<CCommand_DCS_Orim2>(id);
    }
}

// The drive family's function codes, then each family's own; 0x99 is no command at all.
const std::vector<WORD> k_DriveCodes = {0x0E, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                        0x16, 0x20, 0x21, 0x22, 0x30, 0x31, 0x99};
constexpr WORD k_Abort = 0x16;

struct SGatewayKind
{
    DWORD family;
    std::vector<WORD> extraCodes;
    std::vector<SProtocolCommand> protocolCommands;
    DWORD releaseId;
    std::unique_ptr<CGatewayDCStoPS> (*make)();
    // The gateway of the "CANopen" stack opened over the device.
    std::unique_ptr<CGatewayPStoDCS> (*makeRouting)();
};

template <class TGateway, class TBase>
std::unique_ptr<TBase> Make()
{
    return std::make_unique<TGateway>();
}

using DeviceGateway = CGatewayDCStoPS;
using RoutingGateway = CGatewayPStoDCS;

const SGatewayKind k_Gateways[] = {
    {2, {}, {{0x30001, 4, 2, false}}, 0x30002,
     Make<CGatewayZuna2ToTarloSerialV2, DeviceGateway>, Make<CGatewayCANopenToZuna2, RoutingGateway>},
    {3, {0x40, 0x41}, {{0x30001, 4, 2, false}}, 0x30002,
     Make<CGatewayOrim2ToTarloSerialV2, DeviceGateway>, Make<CGatewayCANopenToOrim2, RoutingGateway>},
    {0, {0x0A, 0x0B, 0x0C, 0x0D}, {{0x10001, 4, 2, true}, {0x10002, -1, -1, false}}, 0x10003,
     Make<CGatewayZunaToTarloSerialV1, DeviceGateway>, Make<CGatewayCANopenToZuna, RoutingGateway>},
    {2, {}, {{0x10001, 4, 2, true}, {0x10002, -1, -1, false}}, 0x10003,
     Make<CGatewayZuna2ToTarloSerialV1, DeviceGateway>, Make<CGatewayCANopenToZuna2, RoutingGateway>},
    {1, {0x40, 0x41, 0x42}, {{0x20002, 7, 3, true}, {0x20001, -1, 2, false}}, 0x20003,
     Make<CGatewayOrimToInfoteamSerial, DeviceGateway>, Make<CGatewayCANopenToOrim, RoutingGateway>},
};

const HANDLE k_ProtocolStackHandle = reinterpret_cast<HANDLE>(0x20001);
const HANDLE k_DeviceHandle = reinterpret_cast<HANDLE>(0x30001);

// The device below a routing gateway: its commands run on the device gateway over the stand-in
// protocol layer, and its port number and network id are 0.
class CStandInDeviceLayer : public CDeviceCommandSetManagerBase
{
public:
    CStandInDeviceLayer(CGatewayDCStoPS& gateway, CStandInProtocolLayer& protocolLayer)
        : m_gateway(gateway), m_protocolLayer(protocolLayer)
    {
    }

    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE) override
    {
        Check(pCommand && handle == k_DeviceHandle);
        return m_gateway.ProcessCommand(pCommand, &m_protocolLayer, k_ProtocolStackHandle,
                                        nullptr);
    }
    BOOL GetParameter(LayerId, HANDLE handle, const std::string&, void* pData, DWORD size,
                      CErrorInfo*) override
    {
        Check(handle == k_DeviceHandle && pData);
        std::memset(pData, 0, size);
        return TRUE;
    }

private:
    CGatewayDCStoPS& m_gateway;
    CStandInProtocolLayer& m_protocolLayer;
};

// Fills a command's parameters from the input: fixed-size ones keep their size, octet strings
// take what the input gives.
void FillParameters(CInput& input, CCommandRoot& command)
{
    for (int index = 0; index < 8; ++index)
    {
        DWORD length = command.GetParameterLength(index);
        if (length == 0)
            length = input.Byte() % 80;
        const std::vector<BYTE> value = input.Bytes(length);
        if (value.size() == length)
            command.SetParameterData(index, value.data(), length);
    }
}

// The stack's commands; 0x99 is no command at all.
const std::vector<DWORD> k_RoutedIds = {1, 2, 3, 4, 5, 6, 16, 32, 33, 34, 48, 49, 0x99};
constexpr DWORD k_RoutedAbort = 5;

void RunRouted(CInput& input, const SGatewayKind& kind)
{
    CStandInProtocolLayer protocolLayer(input, kind.protocolCommands, kind.releaseId);
    std::unique_ptr<CGatewayDCStoPS> pDevice = kind.make();
    CStandInDeviceLayer deviceLayer(*pDevice, protocolLayer);
    std::unique_ptr<CGatewayPStoDCS> pRouting = kind.makeRouting();
    auto noLockOutlivesTheOneAbove = [&] {
        Check(!protocolLayer.lockHeld || pDevice->IsLocked());
        Check(!pDevice->IsLocked() || pRouting->IsLocked());
    };
    auto allFree = [&] {
        return !protocolLayer.lockHeld && !pDevice->IsLocked() && !pRouting->IsLocked();
    };

    for (int commands = 0; commands < 64 && !input.Empty(); ++commands)
    {
        const DWORD id = k_RoutedIds[input.Byte() % k_RoutedIds.size()];
        CCommand_PS_CANopen command(id);
        command.SetTimeout(100);
        FillParameters(input, command);
        pRouting->ProcessCommand(&command, &deviceLayer, k_DeviceHandle, nullptr);
        noLockOutlivesTheOneAbove();
        if (id == k_RoutedAbort)
            Check(allFree());
    }
    CCommand_PS_CANopen abort(k_RoutedAbort);
    pRouting->ProcessCommand(&abort, &deviceLayer, k_DeviceHandle, nullptr);
    Check(allFree());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput input(data, size);
    const BYTE first = input.Byte();
    const SGatewayKind& kind = k_Gateways[first % (sizeof(k_Gateways) / sizeof(k_Gateways[0]))];
    if (first & 0x40)
    {
        RunRouted(input, kind);
        return 0;
    }
    std::vector<WORD> codes = k_DriveCodes;
    codes.insert(codes.end(), kind.extraCodes.begin(), kind.extraCodes.end());

    CStandInProtocolLayer protocolLayer(input, kind.protocolCommands, kind.releaseId);
    std::unique_ptr<CGatewayDCStoPS> pGateway = kind.make();
    const HANDLE handle = k_ProtocolStackHandle;

    for (int commands = 0; commands < 64 && !input.Empty(); ++commands)
    {
        const WORD functionCode = codes[input.Byte() % codes.size()];
        std::unique_ptr<CCommandRoot> pCommand = MakeCommand(kind.family, functionCode);
        pCommand->SetTimeout(100);
        FillParameters(input, *pCommand);
        pGateway->ProcessCommand(pCommand.get(), &protocolLayer, handle, nullptr);
        Check(!protocolLayer.lockHeld || pGateway->IsLocked());
        if (functionCode == k_Abort)
            Check(!protocolLayer.lockHeld && !pGateway->IsLocked());
    }
    // Ends whatever transfer is left open, as a host closing the device would.
    std::unique_ptr<CCommandRoot> pAbort = MakeCommand(kind.family, k_Abort);
    pGateway->ProcessCommand(pAbort.get(), &protocolLayer, handle, nullptr);
    Check(!protocolLayer.lockHeld && !pGateway->IsLocked());
    return 0;
}
