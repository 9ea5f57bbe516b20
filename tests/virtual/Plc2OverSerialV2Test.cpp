// "PLC 2" opened by the names of all layers on the simulated ORIM2 controller ("ZUNA2 P") over
// "TARLO SERIAL V2" on RS-232: a pseudo-terminal is the port "COM1", the controller answers on
// its master side.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/Command_DCS.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/SerialWorld.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"
#include "virtual/VirtualCommandSetManager.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Plc2OverSerialV2TestLocal
{
namespace
{
using Bytes = std::vector<BYTE>;

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

class Plc2OverSerialV2Test : public ::testing::Test
{
protected:
    Plc2OverSerialV2Test()
    {
        objects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020193, "Device type");
        node = std::make_shared<zsim::Orim2SerialV2Node>(&objects);
        line = std::make_shared<zsim::SerialV2LineResponder>(node);
        pDevice = &world.AddDevice("COM1", line);
    }
    ~Plc2OverSerialV2Test() override
    {
        manager.CloseAllVirtualDevicesAndLowerLayers(nullptr);
        pDevice->Stop();
    }

    CSerialWorld world;
    zsim::ObjectDictionary objects;
    std::shared_ptr<zsim::Orim2SerialV2Node> node;
    std::shared_ptr<zsim::SerialV2LineResponder> line;
    zsim::PtyDevice* pDevice = nullptr;
    CVirtualCommandSet_Manager manager;
};
} // namespace

TEST_F(Plc2OverSerialV2Test, OpensRunsALowerLayerCommandAndClosesThePort)
{
    CErrorInfo error;
    ASSERT_TRUE(manager.InitVirtualDevice("PLC 2", "ZUNA2 P", "TARLO SERIAL V2", "RS232", &error))
        << std::hex << error.GetErrorCode();
    const HANDLE handle =
        manager.OpenVirtualDevice("PLC 2", "ZUNA2 P", "TARLO SERIAL V2", "RS232", "COM1", &error);
    ASSERT_EQ(reinterpret_cast<UINT_PTR>(handle), 0x40001u) << std::hex << error.GetErrorCode();
    std::string name;
    ASSERT_TRUE(manager.GetPortName(handle, &name, nullptr));
    EXPECT_EQ(name, "COM1");

    // "ReadObject": 0 networkId, 1 nodeId, 2 index, 3 subIndex.
    CCommand_DCS_Orim2 read(0x30010);
    Set<WORD>(read, 0, 0);
    Set<BYTE>(read, 1, 1);
    Set<WORD>(read, 2, 0x1000);
    Set<BYTE>(read, 3, 0);
    ASSERT_TRUE(manager.ExecuteCommand(&read, handle, nullptr));
    Bytes data(read.GetReturnParameterLength(1));
    ASSERT_EQ(data.size(), 4u);
    read.GetReturnParameterData(1, data.data(), 4);
    EXPECT_EQ(data, (Bytes{0x93, 0x01, 0x02, 0x00}));
    const std::vector<zsim::OdJournalEntry> journal = objects.Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].kind, zsim::OdJournalEntry::Kind::Read);
    EXPECT_EQ(journal[0].index, 0x1000);
    EXPECT_EQ(journal[0].subIndex, 0);

    // The port is given back with the last handle: the stack manager below holds none.
    CLayerManagerBase* pStacks = nullptr;
    ASSERT_TRUE(manager.GetLayerManager(handle, PROTOCOL_STACK_LAYER, &pStacks));
    ASSERT_TRUE(manager.CloseVirtualDeviceAndLowerLayers(handle, &error));
    EXPECT_TRUE(static_cast<CProtocolStackManagerBase*>(pStacks)->AreAllHandlesFree());
    EXPECT_FALSE(manager.ExecuteCommand(&read, handle, nullptr));
    EXPECT_EQ(objects.Journal().size(), 1u);
}
} // namespace Plc2OverSerialV2TestLocal
} // namespace
