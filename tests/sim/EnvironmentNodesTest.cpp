// The nodes a host names in ZUNASIM_CAN_NODES: NODE-ID=DEVICE entries, comma-separated; what is
// not understood is left out and said.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices/EnvironmentNodes.h"

namespace EnvironmentNodesTestLocal
{
namespace
{
using zunasim::ParseEnvironmentNodes;
using zunasim::SEnvironmentNode;

TEST(EnvironmentNodes, EntriesAreNodeIdsWithTheirDevices)
{
    struct Case
    {
        const char* text;
        std::vector<SEnvironmentNode> nodes;
        size_t errors;
    };
    const Case cases[] = {
        {"1=ZUNA2", {{1, "ZUNA2"}}, 0},
        {" 1 = ZUNA2 , 2=ZUNA2 P,, 127=ZUNA2", {{1, "ZUNA2"}, {2, "ZUNA2 P"}, {127, "ZUNA2"}}, 0},
        {"", {}, 0},
        // Out of range, not a number, no device, an unknown device, a node id taken twice.
        {"0=ZUNA2,128=ZUNA2,x=ZUNA2,3,4=ZUNA,5=ZUNA2,5=ZUNA2 P", {{5, "ZUNA2"}}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::string> errors;
        EXPECT_EQ(ParseEnvironmentNodes(c.text, &errors), c.nodes);
        EXPECT_EQ(errors.size(), c.errors);
    }
    std::vector<std::string> errors;
    ParseEnvironmentNodes("9=ZUNA3", &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"9=ZUNA3\""), std::string::npos) << errors[0];
}
} // namespace
} // namespace EnvironmentNodesTestLocal
