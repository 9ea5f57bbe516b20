#pragma once
// A simulated ZUNA drive, the first generation: the simulation's CiA 402 drive (device state
// machine, NMT reset, boot silence, bit-rate index; Zuna2Drive) with the objects of a ZUNA
// (identity, versions, serial number, the data recorder 0x2010 to 0x201B), reached over
// "CANopen" as the drive's SDO server (Zuna2CanNode on Machine()) and over "TARLO_RS232" on a
// byte stream (ZunaSerialV1Drive, served on a pseudo-terminal), where it also speaks the first
// generation's OD transfer.
//
//   zsim::ZunaDrive drive;
//   auto node = zsim::Zuna2CanNode::Create(drive.Machine(), 1);
//   auto line = std::make_shared<zsim::ZunaSerialV1Drive>(drive);
//
// Written from what a drive must do, apart from the library.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/core/ByteResponder.h"
#include "sim/devices/SerialNodeResponders.h"
#include "sim/devices/SerialV1ZunaNode.h"
#include "sim/devices/Zuna2Drive.h"

namespace zsim
{
class ZunaDrive
{
public:
    // The recorder status 0x2017:00: bit 0 running, bit 1 triggered.
    static constexpr uint16_t k_RecorderRunning = 0x0001;
    static constexpr uint16_t k_RecorderTriggered = 0x0002;

    ZunaDrive();
    ZunaDrive(const ZunaDrive&) = delete;
    ZunaDrive& operator=(const ZunaDrive&) = delete;

    // The state machine, NMT and knobs of the drive; its dictionary holds the ZUNA's objects.
    Zuna2Drive& Machine() { return m_machine; }
    ObjectDictionary& Objects() { return m_machine.Objects(); }

private:
    Zuna2Drive m_machine;
};

// The two ways a ZUNA moves an object over "TARLO_RS232".
enum class ZunaTransfer
{
    Object,    // 0x10 to 0x15
    OdTransfer // 0x0A to 0x0D
};

// One segment of the first generation's OD transfer as the line carried it: the data words of
// a write (the pad byte of an odd count shows the sign the PC gave), or of a read's answer.
struct OdTransferEntry
{
    uint8_t opCode = 0;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    // "WriteODObject": the object's size in words as announced.
    uint16_t totalWords = 0;
    std::vector<uint8_t> words;
    bool more = false;
};

// The drive behind a "TARLO_RS232" line: the first generation's serial node over the drive's
// objects, with the drive's NMT and boot silence, and segment notes in the dictionary's journal
// (object transfer) or in OdTransfers() (OD transfer).
class ZunaSerialV1Drive final : public ByteResponder
{
public:
    explicit ZunaSerialV1Drive(ZunaDrive& drive);

    void OnBytes(const uint8_t* data, size_t size, ByteSink& out) override;

    // A node that lacks one way (none: both work); its services answer "Illegal Command".
    void RefuseTransfer(std::optional<ZunaTransfer> transfer);
    std::vector<OdTransferEntry> OdTransfers() const;
    void ClearOdTransfers();

    // Runs f(node) under the node's lock: its fault knobs and the requests it got.
    template <typename F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_node);
    }

private:
    void OnServed(const std::vector<uint8_t>& request, uint8_t opCode,
                  const std::vector<uint8_t>& reply);

    ZunaDrive& m_drive;
    DictionaryObjectAccess m_objects;
    mutable std::mutex m_mutex;
    SerialV1ZunaNode m_node;
    std::vector<OdTransferEntry> m_odTransfers;
    // The object of the transfer the segments belong to.
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
};
} // namespace zsim
