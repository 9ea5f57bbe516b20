#pragma once
// The answers of a simulated ZUNA2 drive and of a simulated ORIM2 programmable controller
// ("ZUNA2 P") to the requests that reach them over "TARLO SERIAL V2": an op-code and a request
// block in, a reply block out, whose first field is the device's 32-bit error code. Blocks are
// packed and little-endian. The framing of the line is not theirs: a serial V2 device serves
// them on the byte stream. Written from what a device must answer, apart from the library.
//
// Objects live in the node's ObjectDictionary (with its hooks, faults and access journal); each
// node keeps the state of the one segmented transfer it serves at a time.

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
constexpr uint32_t k_DeviceToggleError = 0x05030000;
constexpr uint32_t k_DeviceIllegalCommand = 0x0F00FFBF;
constexpr uint32_t k_DeviceSegmentedTransferRequired = 0x0F00FFC2;
constexpr uint32_t k_DeviceNoMoreSegments = 0x0F00FFBB;
constexpr uint32_t k_DeviceLength = 0x0F00FFBD;

// What a serial V2 device does with one request.
class SerialV2Handler
{
public:
    virtual ~SerialV2Handler() = default;
    // The reply block; nullopt when the device does not answer (it resets, say).
    virtual std::optional<std::vector<uint8_t>> Answer(uint8_t opCode,
                                                       const std::vector<uint8_t>& request) = 0;
};

// The nodes on a device's own CAN network that it forwards object requests to: a request whose
// node id is neither 0 nor the device's own goes to the dictionary of that node.
class ForwardingTable
{
public:
    void Route(uint8_t node, ObjectDictionary* pObjects) { m_routes[node] = pObjects; }
    uint8_t ownNodeId = 1;

protected:
    ObjectDictionary* Select(ObjectDictionary* pOwn, uint8_t node) const
    {
        if (node == 0 || node == ownNodeId)
            return pOwn;
        auto it = m_routes.find(node);
        return it == m_routes.end() ? pOwn : it->second;
    }

private:
    std::map<uint8_t, ObjectDictionary*> m_routes;
};

// The transfer state the two families share.
struct SegmentedTransfer
{
    bool open = false;
    bool reading = false;
    uint8_t node = 0;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    std::vector<uint8_t> data;  // read: the object; write: what arrived so far
    size_t position = 0;        // read: next byte to send
    uint32_t announced = 0;     // write: the length the initiate gave
    int expectedToggle = 0;
};

class Zuna2SerialV2Node : public SerialV2Handler, public ForwardingTable
{
public:
    explicit Zuna2SerialV2Node(ObjectDictionary* pObjects) : m_pObjects(pObjects) {}

    std::optional<std::vector<uint8_t>> Answer(uint8_t opCode,
                                               const std::vector<uint8_t>& request) override;

    // The largest segment the drive sends (control byte bits 0 to 5).
    static constexpr size_t k_MaxSegment = 63;
    // Knob: the next segment read announces this many bytes more than it carries. Set from a
    // test's thread, read on the device's.
    std::atomic<size_t> overstateNextSegment{0};
    // Knob: a segment write takes at most this many bytes and answers the count it took.
    std::atomic<size_t> acceptAtMost{k_MaxSegment};
    // Knob: the next segment read carries no bytes and says that more follow.
    std::atomic<bool> emptyNextSegment{false};
    // The NMT services received, as (node, command specifier).
    std::vector<std::pair<uint16_t, uint16_t>> nmtServices;

private:
    ObjectDictionary* m_pObjects;
    SegmentedTransfer m_transfer;
};

class Orim2SerialV2Node : public SerialV2Handler, public ForwardingTable
{
public:
    explicit Orim2SerialV2Node(ObjectDictionary* pObjects) : m_pObjects(pObjects) {}

    std::optional<std::vector<uint8_t>> Answer(uint8_t opCode,
                                               const std::vector<uint8_t>& request) override;

    // The largest segment the controller sends (its length byte).
    static constexpr size_t k_MaxSegment = 255;
    // The history buffer that OpcsHistGetRange selects from: its bytes as the range result
    // reads them.
    std::vector<uint8_t> history;
    std::vector<std::pair<uint8_t, uint8_t>> nmtServices;

private:
    ObjectDictionary* m_pObjects;
    SegmentedTransfer m_transfer;
};
} // namespace zsim
