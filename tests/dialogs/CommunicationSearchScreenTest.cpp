// The search dialog once on the display module, under Xvfb, while a search runs.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdlib>

#include "ZunaPCmd.h"
#include "dialogs/CommunicationSearchDlg.h"
#include "dialogs/SearchDeviceCommunicationDlg.h"
#include "dialogs/InstantClock.h"
#include "interface/SerialWorld.h"
#include "platform/MessageService.h"
#include "platform/ui/ScreenReading.h"
#include "platform/ui/ScreenTestSupport.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/SerialV2Nodes.h"

namespace
{
class CResultTextDlg : public CSearchDeviceCommunicationDlg
{
public:
    using CSearchDeviceCommunicationDlg::GetResultText;
};

// Where the value of each line of a box's text starts: the ink after the first gap wider than
// a blank or two, right of the icon and above the buttons; -1 for a line without one.
std::vector<int> ValueStarts(const CRasterImage& box)
{
    const int left = 64, right = box.width - 8, bottom = box.height - 50;
    const auto ink = [&](int x, int y) {
        const COLORREF p = box.Pixel(x, y);
        return GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 128;
    };
    std::vector<int> starts;
    for (int y = 0; y < bottom;)
    {
        const auto inkInRow = [&](int row) {
            for (int x = left; x < right; ++x)
                if (ink(x, row))
                    return true;
            return false;
        };
        if (!inkInRow(y))
        {
            ++y;
            continue;
        }
        int end = y;
        while (end < bottom && inkInRow(end))
            ++end;
        std::vector<bool> column(static_cast<size_t>(right), false);
        for (int x = left; x < right; ++x)
            for (int row = y; row < end && !column[static_cast<size_t>(x)]; ++row)
                column[static_cast<size_t>(x)] = ink(x, row);
        int start = -1, gap = 0;
        bool inked = false;
        for (int x = left; x < right && start < 0; ++x)
        {
            if (column[static_cast<size_t>(x)])
            {
                if (inked && gap > 10)
                    start = x;
                inked = true;
                gap = 0;
            }
            else
                ++gap;
        }
        starts.push_back(start);
        y = end;
    }
    return starts;
}
} // namespace

TEST(CommunicationSearchScreen, TheResultBoxLinesUpItsValues)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    // Nothing given: every row of the setting found is named.
    CResultTextDlg dialog;
    dialog.SetSearchSetting(nullptr, nullptr, "", "", "", "", "");
    CDriveCommunicationSetting found;
    found.SetDevice(nullptr, "DRIVE 2", "ZUNA2", 1);
    found.SetCommunication(nullptr, "CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0");
    found.SetBaudrateAndTimeout(1000000, 100);
    dialog.SetFoundSetting(&found);
    screen_test::CBoxCapture capture("Result");
    MessageBox(dialog.GetResultText(), "Result", MB_OK | MB_ICONINFORMATION);
    const CRasterImage box = capture.Result();
    ASSERT_FALSE(box.pixels.empty()) << "the box was never shown";
    // The heading has no value; the six named rows start theirs at one place (within the
    // letters' own margins: a stop missed is a tab's width off).
    std::vector<int> starts = ValueStarts(box);
    ASSERT_EQ(starts.size(), 7u) << "lines of text";
    EXPECT_EQ(starts[0], -1);
    for (size_t line = 2; line < starts.size(); ++line)
        EXPECT_NEAR(starts[line], starts[1], 2) << "line " << line;
    EXPECT_GT(starts[1], 0);
}

namespace
{
// What the search dialog shows of its first candidate once drawn: the labels of the rows shown
// and the labels and values that are cut or lie over another. The probe then presses Exit.
struct SSearchLook
{
    size_t colours = 0;
    std::vector<std::string> rows;
    std::vector<std::string> cut;
};

// One CAN adapter with nothing on its bus, and a search clock that does not wait.
class CSimulatedBus
{
public:
    CSimulatedBus()
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_DRIVER_PATH, 1);
        zunasim::CanOpenNetwork::Instance().Reset();
        zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
        CCommunicationThreadBase::SetClock(&m_clock);
    }
    ~CSimulatedBus() { CCommunicationThreadBase::SetClock(nullptr); }

private:
    CInstantClock m_clock;
};

void LookAtSearch(screen_test::CScreenScope& scope, screen_test::CProbe& probe, SSearchLook& look)
{
    probe.step = [&scope, &look] {
        // The gateway search leaves the focus where it is.
        CWnd* focus = CWnd::GetFocus();
        CWnd* shown = focus ? focus->GetTopLevel() : CWnd::GetFirstVisibleTopLevel();
        auto* dialog = dynamic_cast<CDialog*>(shown);
        if (!dialog || dialog->GetTemplate().id != CCommunicationSearchDlg::IDD)
            return false;
        const CRasterImage screen = scope.backend->CaptureWindow(*dialog);
        CWnd* value = dialog->GetDlgItem(CCommunicationSearchDlg::valueIds[0]);
        if (screen.pixels.empty() || !value)
            return false;
        look.colours = screen_test::ColourCount(screen, value->GetWindowRect());
        if (look.colours <= 2)
            return false;
        // The rows as the candidate fills them in: every label and value whole.
        look.cut = screen_test::CutLabels(*dialog);
        for (const std::string& overlap : screen_test::OverlappingControls(*dialog))
            look.cut.push_back(overlap);
        for (int id : CCommunicationSearchDlg::labelIds)
            if (CWnd* label = dialog->GetDlgItem(id); label && label->IsWindowVisible())
                look.rows.push_back(label->GetWindowText());
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return true;
    };
    probe.Start();
}
} // namespace

TEST(CommunicationSearchScreen, DeviceSearchShowsTheCandidateWholeWhileItSweeps)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CSimulatedBus bus;
    DWORD code = 0;
    HANDLE hCommunication = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
    ASSERT_NE(hCommunication, nullptr) << std::hex << code;
    ASSERT_TRUE(VCM_SetProtocolStackSettings(hCommunication, 1000000, 2, &code));

    // Nothing answers on the bus: the sweep runs until the probe presses Exit.
    screen_test::CProbe probe;
    SSearchLook look;
    LookAtSearch(scope, probe, look);
    HANDLE hDrive = nullptr;
    char device[32] = "ZUNA2", stack[32] = "CANopen", interfaceName[64] = "", port[32] = "";
    EXPECT_FALSE(VCM_FindCommunicationSettings(&hDrive, device, stack, interfaceName, port, 32, &hCommunication, 0,
                                               &code));
    EXPECT_EQ(code, 0x1000000Fu);
    EXPECT_GT(look.colours, 2u) << "the candidate's interface was drawn";
    EXPECT_EQ(look.rows, (std::vector<std::string>{"Interface", "Port", "Baudrate", "Timeout"}));
    for (const std::string& label : look.cut)
        ADD_FAILURE() << label;
    EXPECT_TRUE(VCM_CloseCommunication(hCommunication, &code));
}

TEST(CommunicationSearchScreen, GatewaySearchShowsItsProtocolStackRowWhole)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CSimulatedBus bus;
    screen_test::CProbe probe;
    SSearchLook look;
    LookAtSearch(scope, probe, look);
    // No stack given: the rows name the stack of each candidate, and what lies below it.
    HANDLE hGateway = nullptr, hCommunication = nullptr;
    char gatewayStack[32] = "", gateway[32] = "", stack[32] = "", interfaceName[64] = "", port[32] = "";
    DWORD code = 0;
    EXPECT_FALSE(VCM_FindGatewayCommunicationSettings(&hGateway, gatewayStack, gateway, stack, interfaceName, port,
                                                      32, &hCommunication, 0, &code));
    EXPECT_GT(look.colours, 2u) << "the candidate was drawn";
    ASSERT_GE(look.rows.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(look.rows.end() - 5, look.rows.end()),
              (std::vector<std::string>{"ProtocolStack", "Interface", "Port", "Baudrate", "Timeout"}));
    for (const std::string& label : look.cut)
        ADD_FAILURE() << label;
}

namespace
{
constexpr const char* kIxxatChannel = "IXXAT_USB-to-CAN compact 0";

// What each search finds at once: on the simulated CAN adapter a ZUNA2 at node 1 and a ZUNA2 P
// at node 2, and as COM1 a ZUNA2 P that answers as the drive behind it; the search clock does not
// wait.
class CFindableWorld
{
public:
    CFindableWorld()
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_DRIVER_PATH, 1);
        auto& network = zunasim::CanOpenNetwork::Instance();
        network.Reset();
        network.AddAdapter("USB-to-CAN compact", 1);
        network.AddNode(0, 0, zunasim::NodeFamily::Zuna2, 1);
        network.AddNode(0, 0, zunasim::NodeFamily::Orim2, 2);
        m_objects.Add(0x1000, 0, zsim::OdAccess::ReadOnly, 4, 0x00020192);
        m_objects.Add(0x2000, 0, zsim::OdAccess::ReadWrite, 1, 1);
        m_line = &m_serial.AddDevice("COM1", std::make_shared<zsim::SerialV2LineResponder>(
                                                 std::make_shared<zsim::Orim2SerialV2Node>(&m_objects)));
        CCommunicationThreadBase::SetClock(&m_clock);
    }
    ~CFindableWorld()
    {
        CCommunicationThreadBase::SetClock(nullptr);
        DWORD code = 0;
        VCM_CloseAllDrives(&code);
        VCM_CloseAllPlc(&code);
        VCM_CloseAllGateways(nullptr, &code);
        VCM_CloseAllCommunication(&code);
        // The device stops before the dictionary it answers from goes.
        m_line->Stop();
    }

private:
    CInstantClock m_clock;
    zsim::ObjectDictionary m_objects;
    CSerialWorld m_serial;
    zsim::PtyDevice* m_line = nullptr;
};
} // namespace

// A search in mode 3 maps no window onto the screen while it runs, one in mode 2 only its result
// box: the X server's own reports of every window mapped, for each search a host names its mode.
TEST(CommunicationSearchScreen, HiddenSearchesMapNoWindowButTheResultBoxOfMode2)
{
    ZUNA_ON_SCREEN();
    screen_test::CScreenScope scope;
    ASSERT_TRUE(scope.backend->IsAvailable()) << scope.backend->GetUnavailableReason();
    CFindableWorld world;
    DWORD code = 0;
    const HANDLE hCan = VCM_OpenCommunication("CANopen", kIxxatChannel, "CAN0", &code);
    ASSERT_NE(hCan, nullptr) << std::hex << code;
    using Find = std::function<BOOL(DWORD mode, DWORD* pCode)>;
    // A search for the device on the CAN channel, and the close of what it found.
    const auto onCan = [hCan](decltype(&VCM_FindDriveCommunicationSettings) find,
                              decltype(&VCM_CloseDrive) close) -> Find {
        return [hCan, find, close](DWORD mode, DWORD* pCode) {
            HANDLE hDevice = nullptr;
            char device[32] = "";
            const BOOL found = find(&hDevice, hCan, device, sizeof device, mode, pCode);
            DWORD code = 0;
            close(hDevice, &code);
            return found;
        };
    };
    const struct
    {
        const char* search;
        Find find;
    } searches[] = {
        {"gateway",
         [](DWORD mode, DWORD* pCode) {
             HANDLE hGateway = nullptr, hCommunication = nullptr;
             char gatewayStack[32] = "", gateway[32] = "", stack[32] = "TARLO SERIAL V2", interfaceName[64] = "RS232",
                  port[32] = "COM1";
             const BOOL found = VCM_FindGatewayCommunicationSettings(&hGateway, gatewayStack, gateway, stack,
                                                                     interfaceName, port, 32, &hCommunication, mode,
                                                                     pCode);
             DWORD code = 0;
             VCM_CloseGateway(hGateway, &code);
             VCM_CloseCommunication(hCommunication, &code);
             return found;
         }},
        {"drive", onCan(VCM_FindDriveCommunicationSettings, VCM_CloseDrive)},
        {"PLC", onCan(VCM_FindPlcCommunicationSettings, VCM_ClosePlc)},
    };
    for (const auto& search : searches)
        for (const DWORD mode : {3u, 2u})
        {
            SCOPED_TRACE(testing::Message() << search.search << " search, mode " << mode);
            const std::string box = ApplicationTitle();
            screen_test::CMapLog mapped(box);
            code = 0;
            EXPECT_TRUE(search.find(mode, &code)) << std::hex << code;
            EXPECT_EQ(mapped.Stop(), mode == 2 ? std::vector<std::string>{box} : std::vector<std::string>{});
        }
}
