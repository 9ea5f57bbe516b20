#pragma once
// A host's view of one simulated ZUNA2 drive (node 1) on the simulated IXXAT adapter, opened as
// "DRIVE 2" over "CANopen" through the exports, and of one simulated ZUNA2 P controller behind
// "TARLO SERIAL V2" on a pseudo-terminal ("COM1"), opened as "PLC 2". The dictionaries' journals
// tell what reached each node: an access per entry, with the bytes written or read.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "ApiWorld.h"
#include "sim/core/CanBus.h"
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"
#include "sim/devices/Orim2Controller.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/Zuna2Drive.h"

namespace apitest
{
using Bytes = std::vector<BYTE>;
using zsim::OdJournalEntry;

// One whole access of a node's dictionary: read or written, the object and its bytes (for a
// read, those the node answered with), so the width shows as the number of bytes.
struct SNodeAccess
{
    bool write;
    WORD index;
    BYTE subIndex;
    Bytes bytes;
    bool operator==(const SNodeAccess&) const = default;
};

inline void PrintTo(const SNodeAccess& a, std::ostream* pOut)
{
    *pOut << (a.write ? "W " : "R ") << std::hex << "0x" << a.index << ":" << int(a.subIndex) << " [";
    for (BYTE b : a.bytes)
        *pOut << " " << int(b);
    *pOut << " ]" << std::dec;
}

// Writes with their bytes; a read compares by object only when its bytes are left empty.
inline SNodeAccess Wr(WORD index, BYTE subIndex, Bytes bytes)
{
    return {true, index, subIndex, std::move(bytes)};
}
inline SNodeAccess Rd(WORD index, BYTE subIndex)
{
    return {false, index, subIndex, {}};
}

inline std::vector<SNodeAccess> AccessesIn(const std::vector<OdJournalEntry>& journal, bool withReadBytes = false)
{
    std::vector<SNodeAccess> accesses;
    for (const OdJournalEntry& entry : journal)
        if (entry.kind == OdJournalEntry::Kind::Write || entry.kind == OdJournalEntry::Kind::Read)
        {
            const bool write = entry.kind == OdJournalEntry::Kind::Write;
            accesses.push_back({write, entry.index, entry.subIndex,
                                write || withReadBytes ? Bytes(entry.bytes.begin(), entry.bytes.end()) : Bytes{}});
        }
    return accesses;
}

template <class T>
Bytes BytesOf(T value)
{
    Bytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// A write of a count far beyond the object (16 MiB, and nearly 4 GiB, to an object of a few
// bytes), from a readable region that large: the library sends from the host's buffer, copying
// none of the count, and the device refuses the transfer at its start as announced larger than
// the object (0x06070012), as a CiA 301 server does. Nothing reaches the object (stored() reads
// it), and the process does not grow by the count.
inline void ExpectWritesFarBeyondRefused(HANDLE hDevice, WORD index,
                                         const std::function<std::optional<uint64_t>()>& stored)
{
    const std::optional<uint64_t> before = stored();
    for (const DWORD said : {DWORD{16} << 20, DWORD{0xFFFFFFF0}})
    {
        SCOPED_TRACE(said);
        const CHostRegion region(said);
        ASSERT_NE(region.Data(), nullptr);
        DWORD written = 0xEEEE;
        DWORD code = kUntouched;
        const long peakBefore = PeakResidentKib();
        EXPECT_FALSE(VCM_SetObject(hDevice, index, 0, region.Data(), said, &written, &code));
        EXPECT_LT(PeakResidentKib() - peakBefore, 200 * 1024) << "KiB more at the peak";
        EXPECT_EQ(code, 0x06070012u) << std::hex << code;
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(stored(), before);
    }
}

class DriveApiTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The bus gets the full drive in place of the plain nodes of the api world.
        Bus().Reset();
        Bus().AddAdapter("USB-to-CAN compact", 1);
        node = zsim::Zuna2CanNode::Create(drive, kDriveNode);
        Bus().GetBus(0, 0)->Attach(node);
        hCan = OpenCan();
        DWORD code = 0;
        // A node that stops answering fails soon.
        ASSERT_TRUE(VCM_SetProtocolStackSettings(hCan, 1000000, 50, &code)) << std::hex << code;
        hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
        ASSERT_NE(hDrive, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetDriveSettings(hDrive, kDriveNode, &code)) << std::hex << code;
        drive.Objects().ClearJournal();
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        ApiTest::TearDown();
        if (auto bus = node->Bus())
            bus->Detach(node.get());
    }

    std::vector<SNodeAccess> Journaled() { return AccessesIn(drive.Objects().Journal()); }
    // What the drive reports of its last recording: samples per channel, samples recorded, the
    // oldest sample's position, the period in units of 100 µs, and the buffer's first bytes
    // (the rest of its 1024 zero).
    void SetRecording(WORD samplesPerChannel, WORD recorded, WORD startOffset, WORD periodUnits, Bytes buffer)
    {
        zsim::ObjectDictionary& od = drive.Objects();
        od.SetUnsigned(0x2018, 0, samplesPerChannel);
        od.SetUnsigned(0x2019, 0, recorded);
        od.SetUnsigned(0x201A, 0, startOffset);
        od.SetUnsigned(0x2012, 0, periodUnits);
        buffer.resize(1024);
        zsim::SetRecordedData(od, std::vector<uint8_t>(buffer.begin(), buffer.end()));
    }
    std::vector<SNodeAccess> JournaledWrites()
    {
        std::vector<SNodeAccess> writes;
        for (const SNodeAccess& a : Journaled())
            if (a.write)
                writes.push_back(a);
        return writes;
    }
    void StopAnswering()
    {
        if (auto bus = node->Bus())
            bus->Detach(node.get());
    }
    // Every every-th frame on the drive's bus from now on lost or corrupted, as ZUNASIM_FAULTS's
    // "drop every K" and "corrupt every K" do; ClearFaults ends it, the drive's refusals and its
    // silence too.
    void HarmFrames(zsim::FrameFault::Kind kind, int every)
    {
        zsim::FrameFault fault;
        fault.kind = kind;
        fault.count = -1;
        fault.every = every;
        Bus().GetBus(0, 0)->AddFault(fault);
    }
    void ClearFaults()
    {
        drive.Objects().ClearFaults();
        Bus().GetBus(0, 0)->ClearFaults();
        node->SetSilent(false);
    }

    zsim::Zuna2Drive drive;
    std::shared_ptr<zsim::Zuna2CanNode> node;
    HANDLE hCan = nullptr;
    HANDLE hDrive = nullptr;
};

// The simulated ZUNA2 P behind "TARLO SERIAL V2" on a pseudo-terminal ("COM1"), its node id 1,
// and the communication to it, whose time-out gives a loaded machine room (the simulated line
// answers from a thread of its own).
class CSerialControllerWorld
{
protected:
    void OpenSerialController(CSerialWorld& serial, DWORD timeoutMs)
    {
        line = std::make_shared<zsim::SerialV2LineResponder>(
            std::make_shared<zsim::Orim2SerialV2Controller>(controller, kPlcNode));
        device = &serial.AddDevice("COM1", line);
        DWORD code = 0;
        hSerial = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM1", &code);
        ASSERT_NE(hSerial, nullptr) << std::hex << code;
        DWORD baudrate = 0, timeout = 0;
        ASSERT_TRUE(VCM_GetProtocolStackSettings(hSerial, &baudrate, &timeout, &code));
        ASSERT_TRUE(VCM_SetProtocolStackSettings(hSerial, baudrate, std::max<DWORD>(timeout, timeoutMs), &code));
    }

    static constexpr BYTE kPlcNode = 1;
    zsim::Orim2Controller controller;
    std::shared_ptr<zsim::SerialV2LineResponder> line;
    zsim::PtyDevice* device = nullptr;
    HANDLE hSerial = nullptr;
};

class PlcApiTest : public ApiTest, protected CSerialControllerWorld
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        OpenSerialController(serial, 2000);
        if (HasFatalFailure())
            return;
        DWORD code = 0;
        hPlc = VCM_OpenPlc("ZUNA2 P", hSerial, &code);
        ASSERT_NE(hPlc, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetPlcSettings(hPlc, kPlcNode, &code)) << std::hex << code;
        controller.Objects().ClearJournal();
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllPlc(&code);
        ApiTest::TearDown();
        device->Stop();
    }

    // The requests that reached the controller's line so far.
    size_t LineRequests() const { return line->Requests().size(); }

    HANDLE hPlc = nullptr;
};
} // namespace apitest
