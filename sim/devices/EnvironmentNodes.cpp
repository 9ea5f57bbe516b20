#include "sim/devices/EnvironmentNodes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/Orim2Controller.h"
#include "sim/devices/Zuna2Drive.h"

namespace zunasim
{
namespace
{
const char* const k_Variable = "ZUNASIM_CAN_NODES";
const char* const k_Adapter = "USB-to-CAN compact";

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The devices and controllers of the environment's nodes, as long as the simulation library is
// loaded. The bus lets go of the nodes before their devices go.
struct SEnvironmentWorld
{
    ~SEnvironmentWorld()
    {
        for (const auto& node : nodes)
            if (const auto bus = node->Bus())
                bus->Detach(node.get());
    }
    std::vector<std::unique_ptr<zsim::Zuna2Drive>> drives;
    std::vector<std::unique_ptr<zsim::Orim2Controller>> controllers;
    std::vector<std::shared_ptr<zsim::CanNode>> nodes;
};
} // namespace

std::vector<SEnvironmentNode> ParseEnvironmentNodes(const std::string& text, std::vector<std::string>* pErrors)
{
    std::vector<SEnvironmentNode> nodes;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t comma = text.find(',', start);
        const std::string entry =
            Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (entry.empty())
            continue;
        const size_t equals = entry.find('=');
        const std::string id = Trimmed(entry.substr(0, equals));
        const std::string device = equals == std::string::npos ? "" : Trimmed(entry.substr(equals + 1));
        char* end = nullptr;
        const unsigned long number = std::strtoul(id.c_str(), &end, 10);
        const bool idOk = !id.empty() && *end == '\0' && number >= 1 && number <= 127;
        bool known = device == "ZUNA2" || device == "ZUNA2 P";
        for (const SEnvironmentNode& node : nodes)
            if (idOk && node.nodeId == number)
                known = false;
        if (!idOk || !known)
        {
            if (pErrors)
                pErrors->push_back("\"" + entry + "\" is not NODE-ID=DEVICE with a free node id from 1 to 127 and "
                                   "the device \"ZUNA2\" or \"ZUNA2 P\"");
            continue;
        }
        nodes.push_back({static_cast<uint8_t>(number), device});
    }
    return nodes;
}

void AddNodesFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* text = std::getenv(k_Variable);
        if (!text || !*text)
            return;
        std::vector<std::string> errors;
        const std::vector<SEnvironmentNode> nodes = ParseEnvironmentNodes(text, &errors);
        for (const std::string& error : errors)
            std::fprintf(stderr, "zunasim: %s: %s\n", k_Variable, error.c_str());
        CanOpenNetwork& network = CanOpenNetwork::Instance();
        const int adapter = network.AddAdapter(k_Adapter, 1);
        const auto bus = network.GetBus(adapter, 0);
        // Made after the network, so destroyed before it.
        static SEnvironmentWorld world;
        for (const SEnvironmentNode& node : nodes)
        {
            if (node.device == "ZUNA2")
            {
                world.drives.push_back(std::make_unique<zsim::Zuna2Drive>());
                world.nodes.push_back(zsim::Zuna2CanNode::Create(*world.drives.back(), node.nodeId));
            }
            else
            {
                world.controllers.push_back(std::make_unique<zsim::Orim2Controller>());
                world.nodes.push_back(zsim::Orim2CanNode::Create(*world.controllers.back(), node.nodeId));
            }
            bus->Attach(world.nodes.back());
        }
    });
}
} // namespace zunasim
