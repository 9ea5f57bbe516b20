#pragma once
// The world of the api tests: the library as a host sees it (only the public header), the
// simulated IXXAT adapter with a ZUNA2 drive and a ZUNA2 P controller on its bus, and a private
// registry folder in which pseudo-terminals get COM port names.
//
// Every test leaves the library as it found it: whatever it opened is closed at its end, so the
// library holds no model between tests.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ZunaPCmd.h"
#include "interface/SerialWorld.h"
#include "sim/devices/CanOpenNetwork.h"

namespace apitest
{
constexpr const char* kIxxat = "IXXAT_USB-to-CAN compact 0";
constexpr const char* kCan0 = "CAN0";
constexpr BYTE kDriveNode = 1;
constexpr BYTE kControllerNode = 2;
// A code no call writes, to see whether a call wrote one.
constexpr DWORD kUntouched = 0xC0DEC0DE;
// The code of a call with a handle that no open gave, and a handle that none gave.
constexpr DWORD kHandleNotValid = 0x10000003;
const HANDLE kClosedHandle = reinterpret_cast<HANDLE>(0x4FFFF);

// The peak resident size of the process so far, in KiB: what a call allocated and touched shows
// in it once it exceeds every earlier peak.
inline long PeakResidentKib()
{
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

// A readable region of a host's of the given size, of zero pages (which take no memory until
// written): mapped whole where the address space has room for it; where it has not (near 4 GiB
// in a 32-bit process), one readable page with pages behind it that fault when read, so that a
// library that read past the start of what it is to send would end the test.
class CHostRegion
{
public:
    explicit CHostRegion(size_t size)
    {
        m_pBase = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        m_size = size;
        if (m_pBase != MAP_FAILED)
            return;
        m_size = 16 * kPage;
        m_pBase = mmap(nullptr, m_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m_pBase != MAP_FAILED)
            mprotect(m_pBase, kPage, PROT_READ);
    }
    ~CHostRegion()
    {
        if (m_pBase != MAP_FAILED)
            munmap(m_pBase, m_size);
    }
    CHostRegion(const CHostRegion&) = delete;
    CHostRegion& operator=(const CHostRegion&) = delete;

    const void* Data() const { return m_pBase == MAP_FAILED ? nullptr : m_pBase; }

private:
    static constexpr size_t kPage = 4096;
    void* m_pBase = MAP_FAILED;
    size_t m_size = 0;
};

inline zunasim::CanOpenNetwork& Bus()
{
    return zunasim::CanOpenNetwork::Instance();
}

class ApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_DRIVER_PATH, 1);
        // The hosts run as servers do, without a display: no dialog waits for a user.
        unsetenv("DISPLAY");
        Bus().Reset();
        Bus().AddAdapter("USB-to-CAN compact", 1);
        Bus().AddNode(0, 0, zunasim::NodeFamily::Zuna2, kDriveNode);
        Bus().AddNode(0, 0, zunasim::NodeFamily::Orim2, kControllerNode);
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllGateways(nullptr, &code);
        VCM_CloseAllCommunication(&code);
        EXPECT_FALSE(HasCommunicationModel()) << "a test left a communication open";
    }

    // "CANopen" on the simulated IXXAT adapter.
    static HANDLE OpenCan()
    {
        DWORD code = 0;
        HANDLE handle = VCM_OpenCommunication("CANopen", kIxxat, kCan0, &code);
        EXPECT_NE(handle, nullptr) << std::hex << code;
        return handle;
    }

    // The frames that hosts sent on the bus since the last call.
    static std::vector<zunasim::CanFrame> TakeSentFrames()
    {
        auto frames = Bus().GetSentFrames(0, 0);
        Bus().ClearSentFrames(0, 0);
        return frames;
    }

    static std::vector<BYTE> Data(const zunasim::CanFrame& frame)
    {
        return {frame.data, frame.data + frame.dlc};
    }

    // Only a library without a communication model answers a settings query with 0x10000001.
    static bool HasCommunicationModel()
    {
        DWORD baudrate = 0;
        DWORD timeout = 0;
        DWORD code = 0;
        VCM_GetProtocolStackSettings(nullptr, &baudrate, &timeout, &code);
        return code != ZUNAPCMD_ERROR_INTERNAL;
    }

    CSerialWorld serial;
};
} // namespace apitest
