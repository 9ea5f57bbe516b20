#pragma once
// A simulated ORIM2 programmable controller ("ZUNA2 P"), written once and reached over every
// transport it speaks: its object dictionary (whose journal records every access, and from the
// transports every segment and abort), the nodes on its CAN networks that it routes object
// requests to, its NMT with the silence of a reboot, the store and restore signatures, the
// bit-rate objects 0x2001 and 0x2002, the communication time-outs 0x2005 (RS-232), 0x2006 (USB)
// and 0x2007 (CAN), and the knobs of a controller that misbehaves. Orim2CanNode serves it over
// CANopen on a simulated CAN bus, Orim2SerialV2Controller over "TARLO SERIAL V2" on a byte
// stream (a pseudo-terminal).
//
//   zsim::Orim2Controller controller;
//   controller.AddRemoteNode(2, 5, &drive.Objects());
//   auto node = zsim::Orim2CanNode::Create(controller, 1);
//   zunasim::CanOpenNetwork::Instance().GetBus(0, 0)->Attach(node);
//
// A long object read with an expedited request is answered with "Segmented Transfer Required"
// and the object's length, and the transfer is open for segment reads at once. Network 0 is the
// controller's own dictionary, whatever the node; node 0 on a network behind it is the device it
// serves there (the one of the lowest node id). Written from what a controller must do, apart
// from the library.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sim/core/CanBus.h"
#include "sim/core/RecordRing.h"
#include "sim/devices/CanOpenNode.h"
#include "sim/devices/ObjectDictionary.h"
#include "sim/devices/Orim2PlcObjects.h"
#include "sim/devices/SerialV2Nodes.h"

namespace zsim
{
class Orim2Controller
{
public:
    Orim2Controller();
    Orim2Controller(const Orim2Controller&) = delete;
    Orim2Controller& operator=(const Orim2Controller&) = delete;

    ObjectDictionary& Objects() { return m_objects; }
    // Its programmable side: program control, process images, variables (Orim2PlcObjects.h).
    Orim2PlcObjects& Plc() { return m_plc; }

    // ---- The CAN networks behind the controller (ids from 1)
    void AddRemoteNode(uint16_t networkId, uint8_t nodeId, ObjectDictionary* pObjects);
    // The node falls silent: from now on the controller answers a request for it as for a node
    // it does not reach.
    void RemoveRemoteNode(uint16_t networkId, uint8_t nodeId);
    // The dictionary an object request addressed so reaches: the controller's own on network
    // 0, a remote node's (node 0: the one of the lowest node id on that network), or null for a
    // node the controller does not know.
    ObjectDictionary* Target(uint16_t networkId, uint8_t nodeId);

    // ---- NMT
    struct NmtService
    {
        uint16_t networkId;
        uint8_t node;
        uint8_t commandSpecifier;
        bool operator==(const NmtService&) const = default;
    };
    // An NMT service that reached the controller. A reset (0x81, 0x82) of the controller itself
    // (network 0, node 0 or its own) makes it leave object requests unanswered while it boots
    // (SetBootSilence); one for a remote network it passes on.
    void OnNmt(const NmtService& service, uint8_t ownNodeId);
    // The newest services that reached it, oldest first.
    std::vector<NmtService> NmtServices() const;
    static constexpr size_t k_NmtRecordCapacity = 1024;
    // Waits until `count` services have reached it since it was made (kept or not); false when
    // they have not within timeoutMs. An NMT service gets no answer: the call that sent it may
    // return before the controller has taken it.
    bool WaitNmtServices(size_t count, int timeoutMs) const;
    // The object requests after a reset that go unanswered (-1: it never answers again).
    void SetBootSilence(int requests);
    // Leaves the next object requests unanswered (-1: all), from now on.
    void StartSilence(int requests);
    // Asked by a transport before it serves an object request: true, it gets no answer.
    bool TakeSilence();

    // ---- Knobs; each transport applies what its protocol can carry
    // The next long read (its "Segmented Transfer Required" answer or its initiate) declares
    // this length instead of the object's (-1: the object's).
    std::atomic<int64_t> declaredLength{-1};
    // The next read segments carry no byte yet do not end the transfer.
    std::atomic<int> emptyReadSegments{0};
    // The next read segment's length byte claims this many bytes more than it carries
    // ("TARLO SERIAL V2").
    std::atomic<int> overstatedReadSegment{0};
    // A write segment takes at most this many bytes ("TARLO SERIAL V2").
    std::atomic<size_t> writeSegmentCapacity{Orim2SerialV2Node::k_MaxSegment};
    // The next write segments are answered as if more bytes were taken than were sent
    // ("TARLO SERIAL V2").
    std::atomic<int> overclaimedWriteSegments{0};

    // The declared length a transport answers with, taking the knob.
    uint32_t TakeDeclaredLength(uint32_t objectLength);

private:
    ObjectDictionary m_objects;
    Orim2PlcObjects m_plc{m_objects, *this};
    mutable std::mutex m_mutex;
    std::map<std::pair<uint16_t, uint8_t>, ObjectDictionary*> m_remotes;
    RecordRing<NmtService> m_nmtServices{k_NmtRecordCapacity};
    mutable std::condition_variable m_nmtTaken;
    int m_bootSilence = 0;
    int m_silenceLeft = 0;
};

// The controller on a CAN bus as the CANopen node of the node id: its SDO server with network
// indications to the remote nodes, NMT slave and LSS slave, with the controller's boot silence,
// knobs and segment notes in the journal of the dictionary a transfer reaches. Frames of other
// nodes pass it by.
class Orim2CanNode : public CanNode
{
public:
    static std::shared_ptr<Orim2CanNode> Create(Orim2Controller& controller, uint8_t nodeId);
    ~Orim2CanNode() override;

    bool IsTransferOpen() const;

protected:
    void OnReceive(const CanFrame& frame) override;

private:
    Orim2CanNode(Orim2Controller& controller, uint8_t nodeId);
    void OnSdoRequest(const zunasim::CanFrame& request);
    // The answer of the SDO server with the declared-length knob applied; the journal notes of
    // segments.
    void Note(const zunasim::CanFrame& request, zunasim::CanFrame& answer);

    class DictionaryServer;
    DictionaryServer* ServerOf(ObjectDictionary* pObjects);

    Orim2Controller& m_controller;
    const uint8_t m_nodeId;
    mutable std::mutex m_mutex;
    std::map<ObjectDictionary*, std::unique_ptr<DictionaryServer>> m_servers;
    zunasim::CanOpenNode m_node;
    // The dictionary the last network indication named, and that of the open transfer.
    ObjectDictionary* m_pIndicated = nullptr;
    ObjectDictionary* m_pTransfer = nullptr;
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
};

// The controller behind a "TARLO SERIAL V2" line: the ORIM2 serial node over the dictionary
// each request is addressed to, with the controller's NMT, boot silence, knobs and segment notes
// in the journal of that dictionary. Serve it with a SerialV2LineResponder.
class Orim2SerialV2Controller : public SerialV2Handler
{
public:
    explicit Orim2SerialV2Controller(Orim2Controller& controller, uint8_t ownNodeId = 1);
    ~Orim2SerialV2Controller() override;

    std::optional<std::vector<uint8_t>> Answer(uint8_t opCode,
                                               const std::vector<uint8_t>& request) override;

private:
    struct Target
    {
        ObjectDictionary* pObjects;
        Orim2SerialV2Node* pNode;
    };
    std::optional<Target> TargetOf(uint16_t networkId, uint8_t nodeId);
    std::optional<std::vector<uint8_t>> AnswerNmt(const std::vector<uint8_t>& request);
    std::optional<std::vector<uint8_t>> AnswerAddressed(uint8_t opCode,
                                                        const std::vector<uint8_t>& request);
    std::optional<std::vector<uint8_t>> AnswerSegmentRead(const std::vector<uint8_t>& request);
    std::optional<std::vector<uint8_t>> AnswerSegmentWrite(const std::vector<uint8_t>& request);

    Orim2Controller& m_controller;
    const uint8_t m_ownNodeId;
    std::map<ObjectDictionary*, std::unique_ptr<Orim2SerialV2Node>> m_nodes;
    // The dictionary of the open transfer and the object it is of.
    std::optional<Target> m_transfer;
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
};
} // namespace zsim
