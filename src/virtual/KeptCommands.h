#pragma once
// The device commands that the middle classes of the families keep for their object transfers,
// CAN frames, NMT and LSS: thirteen, one per role below and in this order, each family's made of
// its own command class with its own ids. They run through KeptCommand (device/KeptCommand.h)
// on the device side of the call.

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>

#include "core/CommandRoot.h"
#include "device/KeptCommand.h"
#include "virtual/DeviceObjectAccess.h"

class CKeptCommands
{
public:
    enum Role : size_t
    {
        k_WriteObject,
        k_InitiateSegmentedWrite,
        k_SegmentWrite,
        k_ReadObject,
        k_InitiateSegmentedRead,
        k_SegmentRead,
        k_AbortSegmentedTransfer,
        k_SendCANFrame,
        k_RequestCANFrame,
        k_ReadCANFrame,
        k_SendNMTService,
        k_SendLSSFrame,
        k_ReadLSSFrame,
        k_RoleCount
    };
    using Commands = std::array<std::unique_ptr<CCommandRoot>, k_RoleCount>;

    // The ids of the commands in role order, the same in every family's command set below the
    // family's prefix (0 for ZUNA, 0x10000 ORIM, 0x20000 ZUNA2, 0x30000 ORIM2).
    static constexpr DWORD k_RoleIds[k_RoleCount] = {0x11, 0x13, 0x15, 0x10, 0x12, 0x14, 0x16,
                                                     0x20, 0x21, 0x22, 0x0E, 0x30, 0x31};

    // The family's commands of its command class.
    template <class TCommand> static Commands Make(DWORD familyPrefix)
    {
        Commands commands;
        for (size_t i = 0; i < commands.size(); ++i)
            commands[i] = std::make_unique<TCommand>(familyPrefix | k_RoleIds[i]);
        return commands;
    }

    explicit CKeptCommands(Commands commands) : m_commands(std::move(commands)) {}

    CCommandRoot* Command(Role role) const { return m_commands[role].get(); }
    // All of them, for the hand-down of the layer parameters.
    std::array<CCommandRoot*, k_RoleCount> All() const
    {
        std::array<CCommandRoot*, k_RoleCount> commands{};
        for (size_t i = 0; i < m_commands.size(); ++i)
            commands[i] = m_commands[i].get();
        return commands;
    }
    // The command of the role on the device side of the call.
    KeptCommand::SRun On(Role role, const SDeviceCall& call) const
    {
        return {Command(role), call.pManager, call.hDevice, call.hTransaction};
    }
    BOOL Run(Role role, const SDeviceCall& call,
             std::initializer_list<KeptCommand::SArgument> arguments,
             CErrorInfo* pErrorInfo) const
    {
        return KeptCommand::Run(On(role, call), arguments, pErrorInfo);
    }
    DWORD CopyReturned(Role role, int index, void* pBuffer, DWORD capacity) const
    {
        return KeptCommand::CopyReturned(Command(role), index, pBuffer, capacity);
    }
    // After "InitiateSegmentedRead": a node over CANopen may answer expedited what fits into one
    // answer, and then the bytes of the return parameter at dataIndex are the object (at most
    // the buffer's limit of them go to the buffer, *pCount tells how many; none when a buffer of
    // its own cannot take them) and no transfer is open. False when the device opened the
    // transfer.
    bool TakeExpeditedRead(int dataIndex, CReadBuffer& buffer, DWORD* pCount) const
    {
        CCommandRoot* pInitiate = Command(k_InitiateSegmentedRead);
        const DWORD length = pInitiate ? pInitiate->GetReturnParameterLength(dataIndex) : 0;
        if (length == 0)
            return false;
        const DWORD capacity = std::min(length, buffer.Limit());
        BYTE* pPlace = buffer.Room(0, capacity);
        const DWORD count = buffer.OutOfMemory() ? 0 : CopyReturned(k_InitiateSegmentedRead, dataIndex, pPlace, capacity);
        if (pCount)
            *pCount = count;
        return true;
    }

private:
    Commands m_commands;
};
