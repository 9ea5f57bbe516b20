// The standalone simulator's ZUNA2 on both serial stacks it speaks, reached through the library's
// device layer as the port a private serial-port list names: a read of the device type and a
// segmented read of the device name.

#include <gtest/gtest.h>

#include <string>

#include "core/ErrorInfo.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/SerialWorld.h"
#include "sim/ZunasimPtyProgram.h"
#include "Zuna2ObjectAccess.h"

namespace ZunasimPtyDeviceTestLocal
{
namespace
{
TEST(ZunasimPtyDevice, TheSimulatedDriveAnswersOnEachOfItsSerialStacks)
{
    LONG key = 0x5E00;
    for (const char* stack : {"TARLO SERIAL V2", "TARLO_RS232"})
    {
        SCOPED_TRACE(stack);
        CSerialWorld world;
        zunasim_test::ZunasimPty program({"--port", "COM3", "--stack", stack, "ZUNA2"});
        const std::string path = program.ReadLine(10000);
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

        CDeviceCommandSetManager manager(++key);
        CErrorInfo error;
        ASSERT_TRUE(manager.InitDevice("ZUNA2", stack, "RS232", &error)) << std::hex << error.GetErrorCode();
        const HANDLE handle = manager.OpenDevice("ZUNA2", stack, "RS232", "COM3", &error);
        ASSERT_NE(handle, nullptr) << std::hex << error.GetErrorCode();
        zuna2::Bytes value;
        EXPECT_EQ(zuna2::ReadObject(manager, handle, 0x1000, 0, &value), 0u);
        EXPECT_EQ(value, (zuna2::Bytes{0x92, 0x01, 0x02, 0x00}));
        value.clear();
        EXPECT_EQ(zuna2::ReadSegmented(manager, handle, 0x1008, 0, &value), 0u);
        EXPECT_EQ(std::string(value.begin(), value.end()), "ZUNA2");
        manager.CloseAllDevicesAndProtocolStacks(nullptr);
        program.CloseInput();
        EXPECT_TRUE(program.Exited(10000));
    }
}
} // namespace
} // namespace ZunasimPtyDeviceTestLocal
