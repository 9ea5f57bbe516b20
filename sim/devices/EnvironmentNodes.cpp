/*
 * Builds simulated drives and controllers from one environment variable, attaches them to a bus of
 * a simulated adapter, and then lays the faults of a second variable on them. The setup runs once
 * and fills a static world that owns the devices and their nodes, next to a temporary map from
 * node id to what a fault needs of that node. Faults come last, because they are checked against
 * that map. A bad node entry costs only itself, whereas a bad fault entry cancels all faults.
 */
#include "sim/devices/EnvironmentNodes.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/EnvironmentFaults.h"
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
    // A character that is not blank exists here, so the second search cannot fail. Blanks inside
    // the text stay, which keeps "ZUNA2 P" whole.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The devices and controllers of the environment's nodes, as long as the simulation library is
// loaded. The bus lets go of the nodes before their devices go.
struct SEnvironmentWorld
{
    // The body runs before the members are destroyed, so the devices still exist while their nodes
    // are detached. A node without a bus is skipped.
    ~SEnvironmentWorld()
    {
        for (const auto& node : nodes)
            if (const auto bus = node->Bus())
                bus->Detach(node.get());
    }
    // Members are destroyed in reverse order, so the world gives up its nodes before the
    // controllers and drives they were created on.
    std::vector<std::unique_ptr<zsim::Zuna2Drive>> drives;
    std::vector<std::unique_ptr<zsim::Orim2Controller>> controllers;
    std::vector<std::shared_ptr<zsim::CanNode>> nodes;
};

// A node as the faults name it.
struct SFaultTarget
{
    std::shared_ptr<zsim::CanNode> node;
    zsim::ObjectDictionary* pObjects;
    zsim::Zuna2Drive* pDrive; // null for a controller
};

// Switches the faults of ZUNASIM_FAULTS on, all of them or, when a part of the text is wrong,
// none; says what is wrong on standard error.
void AddFaultsFromEnvironment(const std::map<uint8_t, SFaultTarget>& targets, zsim::CanBus* pBus)
{
    const char* text = std::getenv(k_FaultsVariable);
    if (!text || !*text)
        return;
    std::vector<std::string> errors;
    const std::vector<SEnvironmentFault> faults = ParseEnvironmentFaults(text, &errors);
    for (const SEnvironmentFault& fault : faults)
    {
        // For drop and corrupt the search may find nothing, which is no error. The branches below
        // use the target only for kinds whose missing node the first branch has already caught.
        const auto target = targets.find(fault.nodeId);
        const bool onNode = fault.kind != SEnvironmentFault::Kind::Drop && fault.kind != SEnvironmentFault::Kind::Corrupt;
        if (onNode && target == targets.end())
            errors.push_back("node " + std::to_string(fault.nodeId) + " is not one of " + k_Variable);
        else if (fault.kind == SEnvironmentFault::Kind::Fault && !target->second.pDrive)
            errors.push_back("node " + std::to_string(fault.nodeId) + " is no \"ZUNA2\": only a drive faults");
        else if (fault.kind == SEnvironmentFault::Kind::NoSwitch && !target->second.pDrive)
            errors.push_back("node " + std::to_string(fault.nodeId) + " is no \"ZUNA2\": only a drive homes");
    }
    // Without a bus, a text such as "drop every 50" would pass the checks above, since it names no
    // node. This error makes the function return before pBus is used.
    if (!pBus)
        errors.push_back(std::string("it works on the nodes of ") + k_Variable + ", which is not set");
    if (!errors.empty())
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "zunasim: %s: %s\n", k_FaultsVariable, error.c_str());
        std::fprintf(stderr, "zunasim: %s: ignored, no fault is switched on\n", k_FaultsVariable);
        return;
    }
    for (const SEnvironmentFault& fault : faults)
    {
        switch (fault.kind)
        {
        case SEnvironmentFault::Kind::Silent:
        {
            zsim::CanNode* pNode = targets.at(fault.nodeId).node.get();
            // The action holds a plain pointer: the static world owns the node, and the target map
            // is gone by the time a later frame runs the action.
            pNode->AfterFrames(fault.frames, [pNode] { pNode->SetSilent(true); });
            break;
        }
        case SEnvironmentFault::Kind::Drop:
        case SEnvironmentFault::Kind::Corrupt:
        {
            zsim::FrameFault frameFault;
            frameFault.kind = fault.kind == SEnvironmentFault::Kind::Drop ? zsim::FrameFault::Kind::Lose
                                                                           : zsim::FrameFault::Kind::Corrupt;
            frameFault.count = -1;
            frameFault.every = fault.frames;
            pBus->AddFault(frameFault);
            break;
        }
        case SEnvironmentFault::Kind::Abort:
        case SEnvironmentFault::Kind::Fault:
        case SEnvironmentFault::Kind::NoSwitch:
        {
            // This refers into the caller's map, so the callback below may be used only while the
            // call lasts.
            const SFaultTarget& target = targets.at(fault.nodeId);
            SwitchOnNodeFault(fault, *target.pObjects, target.pDrive,
                              [&](int frames, std::function<void()> action) {
                                  target.node->AfterFrames(frames, std::move(action));
                              });
            break;
        }
        }
    }
}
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
        // Without a further comma the start moves past the end, which ends the loop. In
        // "1=ZUNA2,2=ZUNA2 P", 17 characters long, it goes 0, 8, 18. A trailing comma gives one
        // more, empty entry, which is skipped without an error.
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (entry.empty())
            continue;
        const size_t equals = entry.find('=');
        // Without an equals sign the whole entry becomes the id and the device stays empty, so the
        // entry is refused below.
        const std::string id = Trimmed(entry.substr(0, equals));
        const std::string device = equals == std::string::npos ? "" : Trimmed(entry.substr(equals + 1));
        char* end = nullptr;
        const unsigned long number = std::strtoul(id.c_str(), &end, 10);
        // An empty id needs its own test, since strtoul then stops at the terminator as it does
        // after a complete number. "0x1" stops at the x and is refused, and "-1" wraps to a huge
        // value above 127.
        const bool idOk = !id.empty() && *end == '\0' && number >= 1 && number <= 127;
        bool known = device == "ZUNA2" || device == "ZUNA2 P";
        // A repeated id makes the later entry fail and the first one stand. Only accepted entries
        // are compared, so a refused one does not occupy its id.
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
    // Callers that arrive during the setup wait until it is done; later ones return at once.
    std::call_once(once, [] {
        const char* text = std::getenv(k_Variable);
        if (!text || !*text)
        {
            // The fault text is still looked at, so that a user who set faults but no nodes is
            // told why nothing happens.
            AddFaultsFromEnvironment({}, nullptr);
            return;
        }
        std::vector<std::string> errors;
        const std::vector<SEnvironmentNode> nodes = ParseEnvironmentNodes(text, &errors);
        // The entries that were understood are still added. If none was, the adapter is there with
        // no nodes on its bus.
        for (const std::string& error : errors)
            std::fprintf(stderr, "zunasim: %s: %s\n", k_Variable, error.c_str());
        CanOpenNetwork& network = CanOpenNetwork::Instance();
        const int adapter = network.AddAdapter(k_Adapter, 1);
        const auto bus = network.GetBus(adapter, 0);
        // Made after the network, so destroyed before it.
        static SEnvironmentWorld world;
        std::map<uint8_t, SFaultTarget> targets;
        for (const SEnvironmentNode& node : nodes)
        {
            if (node.device == "ZUNA2")
            {
                world.drives.push_back(std::make_unique<zsim::Zuna2Drive>());
                // The drive is held by a unique_ptr, so this reference and the pointers in targets
                // stay valid when the vector grows.
                zsim::Zuna2Drive& drive = *world.drives.back();
                world.nodes.push_back(zsim::Zuna2CanNode::Create(drive, node.nodeId));
                targets[node.nodeId] = {world.nodes.back(), &drive.Objects(), &drive};
            }
            else
            {
                world.controllers.push_back(std::make_unique<zsim::Orim2Controller>());
                zsim::Orim2Controller& controller = *world.controllers.back();
                controller.Plc().AddExampleProjectVariables();
                world.nodes.push_back(zsim::Orim2CanNode::Create(controller, node.nodeId));
                targets[node.nodeId] = {world.nodes.back(), &controller.Objects(), nullptr};
            }
            bus->Attach(world.nodes.back());
        }
        AddFaultsFromEnvironment(targets, bus.get());
    });
}
} // namespace zunasim
