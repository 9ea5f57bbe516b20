// The simulated ZUNA2 P's routing of an object request by network and node: node 0 of a network
// is the device the controller serves on that network, never one of another network.

#include <gtest/gtest.h>

#include <string>

#include "sim/devices/Orim2Controller.h"

namespace Orim2ControllerTestLocal
{
namespace
{
TEST(Orim2Controller, NodeZeroIsTheDeviceOfItsOwnNetwork)
{
    zsim::Orim2Controller controller;
    zsim::ObjectDictionary drive;
    zsim::ObjectDictionary later;
    // The drive on network 2; network 1 below it and network 3 above it have none.
    controller.AddRemoteNode(2, 5, &drive);
    controller.AddRemoteNode(2, 9, &later);
    const struct
    {
        uint16_t network;
        uint8_t node;
        zsim::ObjectDictionary* reached;
        const char* why;
    } cases[] = {
        {2, 0, &drive, "the network with the drive: the one of the lowest node id"},
        {2, 5, &drive, "the drive by its node id"},
        {2, 9, &later, "the other by its node id"},
        {1, 0, nullptr, "a network without a device, below the drive's"},
        {3, 0, nullptr, "a network without a device, above the drive's"},
        {1, 5, nullptr, "the drive's node id on another network"},
        {0, 0, &controller.Objects(), "network 0: the controller itself"},
        {0, 5, &controller.Objects(), "network 0, whatever the node"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.network) + "/" + std::to_string(c.node) + ": " + c.why);
        EXPECT_EQ(controller.Target(c.network, c.node), c.reached);
    }
}
} // namespace
} // namespace Orim2ControllerTestLocal
