#pragma once
// Nodes that a host program puts on the simulated IXXAT adapter without code of its own: the
// environment variable ZUNASIM_CAN_NODES lists them, comma-separated, as NODE-ID=DEVICE, the
// devices "ZUNA2" (the simulated drive) and "ZUNA2 P" (the simulated controller):
//
//   ZUNASIM_CAN_NODES="1=ZUNA2,2=ZUNA2 P"
//
// The simulated IXXAT VCI V3 driver reads it when it is first called: the nodes sit on the first
// bus ("CAN0") of one simulated adapter, the library's port "IXXAT_USB-to-CAN compact 0", as long
// as the simulation library is loaded. A "ZUNA2 P" holds the variables of the example project
// examples/data/plc-project. The faults of ZUNASIM_FAULTS (EnvironmentFaults.h) are switched on
// for them at the same time.

#include <cstdint>
#include <string>
#include <vector>

namespace zunasim
{
struct SEnvironmentNode
{
    uint8_t nodeId;
    std::string device;
    bool operator==(const SEnvironmentNode&) const = default;
};

// The nodes of a ZUNASIM_CAN_NODES text; an entry that is not understood is left out and
// described in *pErrors.
std::vector<SEnvironmentNode> ParseEnvironmentNodes(const std::string& text, std::vector<std::string>* pErrors);

// Adds the nodes of ZUNASIM_CAN_NODES with the faults of ZUNASIM_FAULTS, once per process;
// nothing when it is not set.
void AddNodesFromEnvironment();
} // namespace zunasim
