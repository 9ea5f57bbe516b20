// A segmented SDO transfer that ends early sends the drive one abort at most, as CiA 301 has it:
// one where the library ends the transfer itself, none after the drive's own abort (an abort is
// not answered). Read against the frames the host sent on the simulated bus.

#include <cstring>
#include <string>
#include <vector>

#include "DriveWorld.h"

namespace
{
using apitest::ApiTest;
using apitest::Bus;
using apitest::DriveApiTest;
using apitest::kDriveNode;
using apitest::kUntouched;

constexpr DWORD kGeneralError = 0x08000000;
constexpr DWORD kLengthMismatch = 0x06070010;

// The codes of the aborts among the frames the host sent to the drive's SDO server.
std::vector<DWORD> AbortsIn(const std::vector<zunasim::CanFrame>& frames)
{
    std::vector<DWORD> codes;
    for (const zunasim::CanFrame& frame : frames)
        if (frame.id == 0x600u + kDriveNode && frame.dlc == 8 && frame.data[0] == 0x80)
            codes.push_back(DWORD{frame.data[4]} | DWORD{frame.data[5]} << 8 | DWORD{frame.data[6]} << 16 |
                            DWORD{frame.data[7]} << 24);
    return codes;
}

// The plain ZUNA2 node of the api world, whose device name (0x1008) takes 28 bytes: a segmented
// upload.
class ObjectTransferAbortTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        hCan = OpenCan();
        DWORD code = 0;
        hDrive = VCM_OpenDrive("ZUNA2", hCan, &code);
        ASSERT_NE(hDrive, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetDriveSettings(hDrive, kDriveNode, &code)) << std::hex << code;
        TakeSentFrames();
    }
    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        ApiTest::TearDown();
    }
    zunasim::CanOpenNode& Node() { return *Bus().GetNode(0, 0, kDriveNode); }

    HANDLE hCan = nullptr;
    HANDLE hDrive = nullptr;
};

const std::string kDeviceName = "ZUNA2 simulated CANopen node";

// A read of 1 to 4 bytes goes in one expedited request: the drive's segmented answer does not
// fit, and the read fails with the code of a buffer too small, its transfer ended by one abort.
// From 5 bytes on the read takes segments up to the full buffer and ends the rest by one abort.
TEST_F(ObjectTransferAbortTest, AReadIntoTooSmallABufferEndsTheDrivesTransferWithOneAbort)
{
    const struct
    {
        DWORD size;
        BOOL result;
        DWORD code;
        DWORD read;
    } cases[] = {
        {1, FALSE, ZUNAPCMD_ERROR_BUFFER_TOO_SMALL, 0},
        {4, FALSE, ZUNAPCMD_ERROR_BUFFER_TOO_SMALL, 0},
        {5, TRUE, 0, 5},
        {20, TRUE, 0, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        char data[32];
        std::memset(data, '#', sizeof data);
        DWORD read = 0xEEEE;
        DWORD code = kUntouched;
        EXPECT_EQ(VCM_GetObject(hDrive, 0x1008, 0, data, c.size, &read, &code), c.result);
        EXPECT_EQ(code, c.code) << std::hex << code;
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(std::string(data, c.read), kDeviceName.substr(0, c.read));
        EXPECT_EQ(data[c.read], '#') << "nothing behind what was read";
        EXPECT_EQ(AbortsIn(TakeSentFrames()), std::vector<DWORD>{kGeneralError});
        EXPECT_FALSE(Node().IsTransferOpen());
    }
    // The whole name needs no abort.
    char data[32] = "";
    DWORD read = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_GetObject(hDrive, 0x1008, 0, data, sizeof data, &read, &code)) << std::hex << code;
    EXPECT_EQ(std::string(data, read), kDeviceName);
    EXPECT_TRUE(AbortsIn(TakeSentFrames()).empty());
}

// An upload whose last segment comes before the size its start gave: the library tells the drive
// so, with the code of a length that does not match, and sends nothing after it.
TEST_F(ObjectTransferAbortTest, AnUploadThatEndsShortGetsTheLibrarysAbortAlone)
{
    Node().SetUploadEndsAfter(14);
    char data[64] = "";
    DWORD read = 0;
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_GetObject(hDrive, 0x1008, 0, data, sizeof data, &read, &code));
    Node().SetUploadEndsAfter(std::nullopt);
    EXPECT_EQ(code, kLengthMismatch) << std::hex << code;
    EXPECT_EQ(AbortsIn(TakeSentFrames()), std::vector<DWORD>{kLengthMismatch});
}

// A download whose last segment the drive answers with its abort: the transfer is over at the
// drive, and the library sends no abort of its own.
TEST_F(DriveApiTest, ADownloadTheDriveAbortsGetsNoAbortBack)
{
    constexpr WORD kBuffer = 0x5000;
    drive.Objects().AddDomain(kBuffer, 0, zsim::OdAccess::ReadWrite, {});
    drive.Objects().FailNext(kBuffer, 0, 0x06090030, 1, zsim::OdJournalEntry::Kind::Write);
    TakeSentFrames();
    const BYTE data[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    DWORD written = 0;
    DWORD code = kUntouched;
    EXPECT_FALSE(VCM_SetObject(hDrive, kBuffer, 0, data, sizeof data, &written, &code));
    EXPECT_EQ(code, 0x06090030u) << std::hex << code;
    EXPECT_TRUE(AbortsIn(TakeSentFrames()).empty());
    EXPECT_FALSE(node->IsTransferOpen());
}
} // namespace
