#pragma once
// A simulated CANopen node: one SDO server over an object dictionary (expedited and segmented
// transfers both ways, aborts), the NMT slave state machine with its boot-up message, node
// guarding and a status PDO on remote requests, and the LSS slave services the hosts use. It is
// pure: a frame in, the frames it answers with out. The bus that carries them lives elsewhere.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zunasim
{
struct CanFrame
{
    uint32_t id = 0;
    bool rtr = false;
    // A 29-bit identifier; CANopen nodes answer standard frames only.
    bool extended = false;
    uint8_t dlc = 0;
    uint8_t data[8] = {};
};

// SDO abort codes the server answers with.
constexpr uint32_t k_SdoAbort_ToggleNotAlternated = 0x05030000;
constexpr uint32_t k_SdoAbort_CommandSpecifier = 0x05040001;
constexpr uint32_t k_SdoAbort_UnsupportedAccess = 0x06010000;
constexpr uint32_t k_SdoAbort_WriteOnly = 0x06010001;
constexpr uint32_t k_SdoAbort_ReadOnly = 0x06010002;
constexpr uint32_t k_SdoAbort_ObjectMissing = 0x06020000;
constexpr uint32_t k_SdoAbort_LengthMismatch = 0x06070010;
constexpr uint32_t k_SdoAbort_LengthTooHigh = 0x06070012;
constexpr uint32_t k_SdoAbort_SubIndexMissing = 0x06090011;
constexpr uint32_t k_SdoAbort_General = 0x08000000;

// The dictionary as the server sees it: a read gives the object's bytes, a write takes them;
// both return 0 or an SDO abort code.
class SdoDictionary
{
public:
    virtual ~SdoDictionary() = default;
    virtual uint32_t Read(uint16_t index, uint8_t subIndex, std::vector<uint8_t>* pValue) = 0;
    virtual uint32_t Write(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value) = 0;
    // At the start of a segmented download that announces size bytes: the abort code with which
    // the server refuses it there (a size larger than the object), 0 to go on.
    virtual uint32_t DownloadSizeCode(uint16_t, uint8_t, size_t) { return 0; }
};

// A dictionary of fixed-size and string entries, each readable, writable or both.
class TableDictionary : public SdoDictionary
{
public:
    enum Access
    {
        ReadOnly,
        WriteOnly,
        ReadWrite
    };
    void Add(uint16_t index, uint8_t subIndex, Access access, std::vector<uint8_t> value,
             bool variableSize = false);
    void AddUnsigned(uint16_t index, uint8_t subIndex, Access access, uint32_t value,
                     int byteCount);
    void AddString(uint16_t index, uint8_t subIndex, Access access, const std::string& text);

    uint32_t Read(uint16_t index, uint8_t subIndex, std::vector<uint8_t>* pValue) override;
    uint32_t Write(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value) override;
    // A fixed-size entry takes no more than its size.
    uint32_t DownloadSizeCode(uint16_t index, uint8_t subIndex, size_t size) override;

    // Direct access for tests, bypassing access rights.
    std::optional<std::vector<uint8_t>> Peek(uint16_t index, uint8_t subIndex) const;
    bool Poke(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value);

private:
    struct Entry
    {
        Access access;
        std::vector<uint8_t> value;
        bool variableSize;
    };
    std::map<std::pair<uint16_t, uint8_t>, Entry> m_entries;
};

// The dictionaries of the simulated device families.
enum class NodeFamily
{
    Zuna,
    Zuna2,
    Orim2
};
void FillDictionary(NodeFamily family, TableDictionary* pDictionary);

class CanOpenNode
{
public:
    enum class NmtState : uint8_t
    {
        Initialising = 0x00,
        Stopped = 0x04,
        Operational = 0x05,
        PreOperational = 0x7F,
    };

    CanOpenNode(uint8_t nodeId, SdoDictionary* pDictionary);

    // The boot-up message a node sends when it starts or resets.
    CanFrame BootUp() const;
    // Every frame the node answers with for one frame it received.
    std::vector<CanFrame> OnFrame(const CanFrame& frame);

    uint8_t GetNodeId() const { return m_nodeId; }
    NmtState GetNmtState() const { return m_nmtState; }
    bool IsTransferOpen() const { return m_transfer != Transfer::Idle; }

    // Fault knobs: the server stops answering SDO requests; answers come from another object
    // (as a confused server would); every SDO answer is replaced by an abort with the code.
    void SetSdoSilent(bool silent) { m_sdoSilent = silent; }
    void SetAnswerIndexOffset(uint16_t offset) { m_answerIndexOffset = offset; }
    void SetForcedAbort(uint32_t abortCode) { m_forcedAbort = abortCode; }
    // Segment answers carry the other toggle than the request's; segmented upload answers
    // indicate no size.
    void SetWrongToggle(bool wrong) { m_wrongToggle = wrong; }
    void SetUploadSizeIndicated(bool indicated) { m_uploadSizeIndicated = indicated; }
    // A segmented upload ends (its last segment says so) once this many bytes went, whatever
    // size its initiate answer indicated; nullopt: at the object's end.
    void SetUploadEndsAfter(std::optional<size_t> bytes) { m_uploadEndsAfter = bytes; }

    // A controller with networks behind it: a network indication naming this network and node
    // is accepted, and the SDO transfer that follows goes to that node's dictionary. Any other
    // indication is answered with an abort.
    void RouteNetworkNode(uint16_t networkId, uint8_t nodeId, SdoDictionary* pDictionary)
    {
        m_routes[{networkId, nodeId}] = pDictionary;
    }

private:
    std::optional<CanFrame> OnSdoRequest(const CanFrame& request);
    std::optional<CanFrame> OnNetworkIndication(const uint8_t* in);
    std::optional<CanFrame> ServeSdo(const uint8_t* in, SdoDictionary* pDictionary);
    CanFrame SdoAnswer(const uint8_t bytes[8]) const;
    CanFrame SdoAbort(uint16_t index, uint8_t subIndex, uint32_t code);
    std::vector<CanFrame> OnNmt(const CanFrame& frame);
    std::optional<CanFrame> OnLss(const CanFrame& frame);

    enum class Transfer
    {
        Idle,
        Download,
        Upload
    };

    uint8_t m_nodeId;
    SdoDictionary* m_pDictionary;
    NmtState m_nmtState = NmtState::PreOperational;
    bool m_guardToggle = false;

    Transfer m_transfer = Transfer::Idle;
    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
    bool m_toggle = false;
    std::vector<uint8_t> m_buffer;
    size_t m_position = 0;
    size_t m_indicatedSize = 0;
    bool m_sizeIndicated = false;
    std::map<std::pair<uint16_t, uint8_t>, SdoDictionary*> m_routes;
    SdoDictionary* m_pIndicated = nullptr;

    bool m_lssConfiguration = false;
    uint8_t m_pendingNodeId = 0;

    bool m_sdoSilent = false;
    uint16_t m_answerIndexOffset = 0;
    uint32_t m_forcedAbort = 0;
    bool m_wrongToggle = false;
    bool m_uploadSizeIndicated = true;
    std::optional<size_t> m_uploadEndsAfter;
};
} // namespace zunasim
