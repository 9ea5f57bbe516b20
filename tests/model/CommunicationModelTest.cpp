// The communication model's default handle over the simulated CAN adapter: the operations on the
// default handle reach the same communication as those given its handle.

#include <string>

#include "api/ApiWorld.h"
#include "api/CommunicationModelComm.h"
#include "core/ErrorInfo.h"

namespace
{
using apitest::ApiTest;

class CommunicationModelTest : public ApiTest
{
protected:
    CCommunicationModelComm model;
};

TEST_F(CommunicationModelTest, TheDefaultHandleIsTheOpenedCommunicationUntilItIsClosed)
{
    ASSERT_TRUE(model.Init());
    CErrorInfo error;
    ASSERT_TRUE(model.OpenCurrentProtocolStack("CANopen", apitest::kIxxat, apitest::kCan0, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_FALSE(model.OpenCurrentProtocolStack("CANopen", apitest::kIxxat, apitest::kCan0, &error))
        << "only while none is set";
    HANDLE current = nullptr;
    ASSERT_TRUE(model.GetCurrentHandle(&current));
    ASSERT_NE(current, nullptr);

    std::string names[3];
    EXPECT_TRUE(model.GetCurrentProtocolStackName(&names[0], &error));
    EXPECT_TRUE(model.GetCurrentInterfaceName(&names[1], &error));
    EXPECT_TRUE(model.GetCurrentPortName(&names[2], &error));
    EXPECT_EQ(names[0], "CANopen");
    EXPECT_EQ(names[1], apitest::kIxxat);
    EXPECT_EQ(names[2], apitest::kCan0);

    // The searches reach the default handle's settings through the interface they hold.
    ISearchCommunicationModel& search = model;
    DWORD baudrate = 0;
    DWORD timeout = 0;
    DWORD byHandle[2] = {1, 1};
    EXPECT_TRUE(search.GetCurrentProtocolStackSettings(&baudrate, &timeout, &error));
    EXPECT_TRUE(model.GetProtocolStackSettings(current, &byHandle[0], &byHandle[1], &error));
    EXPECT_EQ(baudrate, byHandle[0]);
    EXPECT_EQ(timeout, byHandle[1]);

    EXPECT_TRUE(model.CloseCurrentProtocolStack(&error)) << std::hex << error.GetErrorCode();
    EXPECT_FALSE(model.IsCurrentHandleSet());
    EXPECT_TRUE(model.GetCurrentHandle(&current));
    EXPECT_EQ(current, nullptr);
    EXPECT_FALSE(model.GetCurrentPortName(&names[2], &error)) << "no default handle";
    EXPECT_TRUE(model.AreAllHandlesFree());
}
} // namespace
