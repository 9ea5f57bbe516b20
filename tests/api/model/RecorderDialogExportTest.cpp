// The Display Data window as a host opens it through the export, on "DRIVE 2" over "CANopen" on
// the simulated ZUNA2 (from inside, where the scripted user can be installed): the user looks at
// the recording, saves it and closes the window; without a display the export answers FALSE.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "DriveWorld.h"
#include "platform/MessageService.h"
#include "platform/ui/ScriptedUiBackend.h"
#include "recorder/DisplayChannelDataDlg.h"
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"

namespace apitest
{
namespace
{
class RecorderDialogExportTest : public DriveApiTest
{
protected:
    void SetUp() override
    {
        DriveApiTest::SetUp();
        m_previousBackend = SetUiBackend(user);
        m_previousHandler = SetMessageBoxHandler(nullptr);
        char pattern[] = "/tmp/zuna-recorder-dialog-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousHandler);
        SetUiBackend(m_previousBackend);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        DriveApiTest::TearDown();
    }
    // Channel 1 records 0x6064 (16-bit): four samples 100 µs apart, oldest first.
    void Record()
    {
        DWORD code = 0;
        ASSERT_TRUE(VCM_ActivateChannel(hDrive, 1, 0x6064, 0, 2, &code)) << std::hex << code;
        zsim::ObjectDictionary& od = drive.Objects();
        od.SetUnsigned(0x2014, 0, 1);
        od.SetUnsigned(0x2018, 0, 4);
        od.SetUnsigned(0x2019, 0, 4);
        od.SetUnsigned(0x201A, 0, 0);
        od.SetUnsigned(0x2012, 0, 1);
        std::vector<uint8_t> recorded(1024);
        const SHORT samples[] = {0, 10, 20, -30};
        std::memcpy(recorded.data(), samples, sizeof(samples));
        zsim::SetRecordedData(od, recorded);
        od.ClearJournal();
    }
    bool BufferRead()
    {
        for (const SNodeAccess& a : Journaled())
            if (a.index == 0x201B)
                return true;
        return false;
    }

    std::shared_ptr<CScriptedUiBackend> user = std::make_shared<CScriptedUiBackend>(SystemClock(), 300);
    std::string folder;

private:
    std::shared_ptr<IUiBackend> m_previousBackend;
    MessageBoxHandler m_previousHandler;
};

TEST_F(RecorderDialogExportTest, TheWindowShowsTheRecordingAndSavesIt)
{
    Record();
    const std::string file = folder + "/shown.csv";
    user->Do([](CDialog& d) {
        auto& dialog = dynamic_cast<CDisplayChannelDataDlg&>(d);
        ASSERT_EQ(dialog.Graph().GetCurves().size(), 1u);
        EXPECT_EQ(dialog.Graph().GetCurves()[0]->GetSamples().size(), 4u);
        double maximum = 0, minimum = 0;
        dialog.Graph().GetScale(maximum, minimum, 1);
        EXPECT_EQ(maximum, 25.0); // 20 and -30 with a tenth of the span beyond
        EXPECT_EQ(minimum, -35.0);
    });
    user->AnswerMenu(CDisplayChannelDataContextMenu::ID_SAVE_RECORDED_DATA);
    user->AnswerFileDialog(file, 2);
    user->ContextMenu(CDisplayChannelDataDlg::IDC_GRAPH, CPoint(50, 50));
    user->Click(IDOK);
    DWORD code = 0xC0DE;
    EXPECT_TRUE(VCM_ShowChannelDataDlg(hDrive, &code));
    EXPECT_TRUE(BufferRead());
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Time;0x6064-00;\r\n"
                          "0.000000e+00;0.000000e+00;\r\n"
                          "1.000000e-04;1.000000e+01;\r\n"
                          "2.000000e-04;2.000000e+01;\r\n"
                          "3.000000e-04;-3.000000e+01;\r\n");
    ASSERT_EQ(user->MessageBoxes().size(), 1u);
    EXPECT_EQ(user->MessageBoxes()[0].text, "RecordedData saved to CSV File");

    // Closed by its close box, the window was still shown.
    user->CloseWindow();
    EXPECT_TRUE(VCM_ShowChannelDataDlg(hDrive, &code));
}

TEST_F(RecorderDialogExportTest, TheWindowKeepsItsDriveModelWhileAnotherThreadClosesTheDrive)
{
    Record();
    const std::string file = folder + "/after-close.csv";
    // The drive, and with it the last device model of the library, is closed from another thread
    // while the window is up: the window goes on with the model it holds.
    user->Do([this](CDialog&) {
        BOOL closed = FALSE;
        DWORD closeCode = 0;
        std::thread closer([&] { closed = VCM_CloseDrive(hDrive, &closeCode); });
        closer.join();
        EXPECT_TRUE(closed) << std::hex << closeCode;
    });
    user->AnswerMenu(CDisplayChannelDataContextMenu::ID_SAVE_RECORDED_DATA);
    user->AnswerFileDialog(file, 2);
    user->ContextMenu(CDisplayChannelDataDlg::IDC_GRAPH, CPoint(50, 50));
    user->Click(IDOK);
    DWORD code = 0;
    EXPECT_TRUE(VCM_ShowChannelDataDlg(hDrive, &code));
    EXPECT_TRUE(std::filesystem::exists(file));
    BYTE nodeId = 0;
    EXPECT_FALSE(VCM_GetDriveSettings(hDrive, &nodeId, &code)) << "the drive is closed";
}

TEST_F(RecorderDialogExportTest, WithoutADisplayNothingIsReadAndTheAnswerIsFalse)
{
    Record();
    const char* display = std::getenv("DISPLAY");
    const std::optional<std::string> saved = display ? std::optional<std::string>(display) : std::nullopt;
    unsetenv("DISPLAY");
    SetUiBackend(nullptr); // whatever the screen offers
    DWORD code = 0;
    EXPECT_FALSE(VCM_ShowChannelDataDlg(hDrive, &code));
    EXPECT_FALSE(BufferRead());
    EXPECT_TRUE(Journaled().empty());
    if (saved)
        setenv("DISPLAY", saved->c_str(), 1);
}
} // namespace
} // namespace apitest
