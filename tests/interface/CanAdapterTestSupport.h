/*
 * Turns CAN commands into plain calls: arguments go into numbered command parameters, the gateway
 * processes the command, and its result, error code and returned data come back in a struct, so a
 * refused command is a value to check and not a test failure. Frames go through the one simulated
 * network instance, which tests share. The drive check works a level higher, through a device
 * command set manager, and reports its failures as test assertions.
 */
#pragma once
// Helpers of the CAN adapter tests: CAN commands run on a driver gateway, frames of the simulated
// network, and a ZUNA2 drive reached over "CANopen" through one interface end to end.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "commands/Command_DCS.h"
#include "commands/Command_I.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SimDriverPath.h"

namespace cantest
{
using Bytes = std::vector<BYTE>;
using zunasim::CanFrame;
using zunasim::CanOpenNetwork;

inline CanOpenNetwork& Net() { return CanOpenNetwork::Instance(); }

inline CanFrame Frame(uint32_t id, Bytes data, bool rtr = false, bool extended = false)
{
    CanFrame frame;
    frame.id = id;
    frame.rtr = rtr;
    frame.extended = extended;
    // The DLC takes the full size even beyond 8, while at most 8 bytes are copied: ten bytes give
    // DLC 10 and the first eight of them.
    frame.dlc = static_cast<uint8_t>(data.size());
    for(size_t i = 0; i < data.size() && i < 8; ++i)
        frame.data[i] = data[i];
    return frame;
}

inline Bytes Data(const CanFrame& frame)
{
    // A remote frame may have a nonzero DLC but carries no data, so it yields nothing. The limit
    // of 8 keeps the read inside the frame's array when the DLC is larger.
    return frame.rtr ? Bytes{} : Bytes(frame.data, frame.data + std::min<uint8_t>(frame.dlc, 8));
}

struct Sent
{
    BOOL result = FALSE;
    DWORD error = 0;
};

// 0x10001, or 0x10004 with extended.
inline Sent Transmit(CGateway& port, DWORD cobId, BOOL rtr, BYTE dlc, Bytes data,
                     bool extended = false)
{
    CCommand_I_CAN command(extended ? 0x10004 : 0x10001);
    // Parameter 3 is written as 8 bytes whatever the DLC, so the buffer must hold that many:
    // {0x11} with DLC 1 goes in as 0x11 and seven zeros.
    data.resize(8, 0);
    command.SetParameterData(0, &cobId, 4);
    command.SetParameterData(1, &rtr, 4);
    command.SetParameterData(2, &dlc, 1);
    command.SetParameterData(3, data.data(), 8);
    Sent s;
    s.result = port.ProcessCommand(&command, nullptr, nullptr, nullptr);
    // Read after success and failure alike, so that a test can compare the code of a refusal.
    command.GetErrorCode(&s.error);
    return s;
}

struct Received
{
    BOOL result = FALSE;
    DWORD error = 0;
    DWORD cobId = 0;
    BOOL rtr = FALSE;
    BYTE dlc = 0;
    Bytes data;
};

// 0x10002 (0x10003 filtered), or 0x10005 (0x10006) with extended.
inline Received Receive(CGateway& port, LONG timeout, bool filtered = false, DWORD cobIdFilter = 0,
                        BOOL rtrFilter = FALSE, bool extended = false)
{
    CCommand_I_CAN command((extended ? 0x10005 : 0x10002) + (filtered ? 1 : 0));
    if(filtered)
    {
        command.SetParameterData(0, &cobIdFilter, 4);
        command.SetParameterData(1, &rtrFilter, 4);
    }
    command.SetTimeout(timeout);
    Received r;
    r.result = port.ProcessCommand(&command, nullptr, nullptr, nullptr);
    command.GetErrorCode(&r.error);
    command.GetReturnParameterData(0, &r.cobId, 4);
    command.GetReturnParameterData(1, &r.rtr, 4);
    command.GetReturnParameterData(2, &r.dlc, 1);
    r.data.resize(command.GetReturnParameterLength(3));
    if(!r.data.empty())
        command.GetReturnParameterData(3, r.data.data(), static_cast<DWORD>(r.data.size()));
    // The data parameter is 8 bytes long: the DLC tells how many count.
    if(r.data.size() > r.dlc)
        r.data.resize(r.dlc);
    return r;
}

inline LONG NextKey()
{
    // Being static in an inline function, the counter is one for the whole program, and the atomic
    // increment gives each caller its own key, the first being 0x7A01.
    static std::atomic<LONG> key{0x7A00};
    return ++key;
}

// Opens a ZUNA2 (node 1) over "CANopen" on the interface and port named, writes and reads back
// its target position, and closes everything again.
inline void ExpectZuna2AnswersOverCanOpen(const std::string& kind, const std::string& interfaceName,
                                          const std::string& portName)
{
    CDeviceCommandSetManager manager(NextKey());
    CErrorInfo error;
    ASSERT_TRUE(manager.InitDevice("ZUNA2", "CANopen", kind, &error))
        << std::hex << error.GetErrorCode();
    const HANDLE handle = manager.OpenDevice("ZUNA2", "CANopen", interfaceName, portName, &error);
    ASSERT_NE(handle, nullptr) << std::hex << error.GetErrorCode();

    // Read and write share parameters 0 to 2; the write adds its data and length as 3 and 4.
    auto command = [](DWORD id, WORD index) {
        CCommand_DCS_Zuna2 c(id);
        BYTE subIndex = 0;
        BYTE node = 1;
        c.SetParameterData(0, &index, 2);
        c.SetParameterData(1, &subIndex, 1);
        c.SetParameterData(2, &node, 1);
        c.SetTimeout(500);
        return c;
    };
    CCommand_DCS_Zuna2 write = command(0x20011, 0x607A);
    // 10000 (0x2710) in CANopen's order, lowest byte first.
    const Bytes target = {0x10, 0x27, 0x00, 0x00};
    DWORD length = 4;
    write.SetParameterData(3, target.data(), 4);
    write.SetParameterData(4, &length, 4);
    // Not fatal, so the closing call at the end is still reached.
    EXPECT_TRUE(manager.ExecuteCommand(&write, handle, nullptr));

    CCommand_DCS_Zuna2 read = command(0x20010, 0x607A);
    EXPECT_TRUE(manager.ExecuteCommand(&read, handle, nullptr));
    // Sized from the answer, so a value of the wrong length fails the comparison too.
    Bytes value(read.GetReturnParameterLength(1));
    if(!value.empty())
        read.GetReturnParameterData(1, value.data(), static_cast<DWORD>(value.size()));
    EXPECT_EQ(value, target);
    manager.CloseAllDevicesAndProtocolStacks(nullptr);
}
} // namespace cantest
