#pragma once
// A host's PLC program download, end to end: "PLC 2" opened through the exports on the
// simulated ORIM2 controller ("ZUNA2 P", node 1) over "CANopen" (the simulated IXXAT adapter)
// or over "TARLO SERIAL V2" (a pseudo-terminal as "COM1", or a simulated FTDI device as
// "USB0"). The user is scripted, the pauses of
// the download and the dialog run on a clock that moves by what is slept, and each project is
// a temporary folder.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZunaPCmd.h"
#include "interface/SerialWorld.h"
#include "interface/UsbHidWorld.h"
#include "platform/Clock.h"
#include "platform/SleptTimeClock.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedUiBackend.h"
#include "plc/ProgramDownload.h"
#include "plc/ProgramDownloadDlg.h"
#include "sim/devices/CanOpenNetwork.h"
#include "sim/devices/Orim2Controller.h"
#include "sim/devices/Orim2ProgramObject.h"
#include "sim/devices/SerialV2LineResponder.h"

namespace downloadtest
{
using Bytes = std::vector<BYTE>;
using Kind = zsim::OdJournalEntry::Kind;

enum class Link
{
    CanOpen,
    SerialV2,
    SerialV2Usb
};

inline std::string LinkName(const ::testing::TestParamInfo<Link>& info)
{
    switch (info.param)
    {
    case Link::CanOpen: return "CANopen";
    case Link::SerialV2: return "SerialV2";
    case Link::SerialV2Usb: return "SerialV2Usb";
    }
    return "";
}

// The scripted user, who also notes the status text a dialog shows when it closes.
class CDownloadUser : public CScriptedUiBackend
{
public:
    explicit CDownloadUser(CClock& clock) : CScriptedUiBackend(clock, 10000) {}
    void DialogClosed(CDialog& dialog) override
    {
        closingStatus = dialog.GetDlgItemText(5126);
        closingPercent = dialog.GetDlgItemText(5121);
        if (auto* bar = dynamic_cast<CProgressCtrl*>(dialog.GetDlgItem(5123)))
            closingPosition = bar->GetPos();
        CScriptedUiBackend::DialogClosed(dialog);
    }
    std::string closingStatus;
    std::string closingPercent;
    int closingPosition = -1;
};

// The controller's versions, as the program file must carry them: hardware, application
// number, software, application version at the offsets 4, 6, 8 and 10.
constexpr WORD kHardware = 0x7010;
constexpr WORD kApplicationNumber = 0x0002;
constexpr WORD kSoftware = 0x1200;
constexpr WORD kApplicationVersion = 0x0103;

inline Bytes ProgramFile(size_t size, WORD hardware = kHardware, WORD software = kSoftware)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<BYTE>(i * 7 + 3);
    const WORD versions[] = {hardware, kApplicationNumber, software, kApplicationVersion};
    for (size_t i = 0; i < 4 && 4 + 2 * i + 1 < size; ++i)
    {
        data[4 + 2 * i] = static_cast<BYTE>(versions[i]);
        data[5 + 2 * i] = static_cast<BYTE>(versions[i] >> 8);
    }
    return data;
}

inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The program's transfer held at its N-th write segment until the test lets it go: the dialog
// so stands within the transfer however fast the machine runs it. Comes(), from the thread of
// the transfer at each segment, waits there at the N-th.
class CSegmentHold
{
public:
    explicit CSegmentHold(size_t segment) : m_segment(segment) {}
    // True once the transfer came to the segment, held or let through.
    bool Reached()
    {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }
    // Lets the held segment go, and the segment through when it comes later.
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    void Comes()
    {
        std::unique_lock lock(m_mutex);
        if (++m_seen != m_segment)
            return;
        m_reached = true;
        // Bounded only so that a test that never lets go still ends, failed.
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
    }

private:
    const size_t m_segment;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_seen = 0;
    bool m_reached = false;
    bool m_released = false;
};

// A hidden window whose timer, run by whatever modal loop the thread is in, presses Stop of the
// dialog that holds the focus once the condition holds: by its command, or as the press asks
// (a click on the screen).
class CStopper : public CWnd
{
public:
    using Press = std::function<void(CDialog& dialog, CWnd& stop)>;
    explicit CStopper(std::function<bool()> when, Press press = nullptr)
        : m_when(std::move(when)), m_press(std::move(press))
    {
        CreateChild(nullptr, 0, CRect(), "stopper", WS_HIDDEN);
        SetTimer(1, 10);
    }

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message != WM_TIMER)
            return CWnd::OnWndMsg(message, w, l, result);
        auto* dialog = dynamic_cast<CDialog*>(GetFocus() ? GetFocus()->GetTopLevel() : nullptr);
        CWnd* stop = dialog ? dialog->GetDlgItem(Orim2::CProgramDownloadDlg::IDC_STOP) : nullptr;
        if (stop && m_when())
        {
            KillTimer(1);
            if (m_press)
                m_press(*dialog, *stop);
            else
                dialog->PostMessage(WM_COMMAND, MAKEWPARAM(Orim2::CProgramDownloadDlg::IDC_STOP, BN_CLICKED));
        }
        return TRUE;
    }

private:
    std::function<bool()> m_when;
    Press m_press;
};

class ProgramDownloadTest : public ::testing::TestWithParam<Link>
{
protected:
    static constexpr BYTE kNode = 1;
    static constexpr DWORD kUntouched = 0xC0FFEE;
    static constexpr DWORD kLinkTimeoutMs = 10000;

    void SetUp() override
    {
        setenv("ZUNAPCMD_DRIVER_PATH", ZUNA_DRIVER_PATH, 1);
        DWORD code = 0;
        if (GetParam() == Link::CanOpen)
        {
            auto& network = zunasim::CanOpenNetwork::Instance();
            network.Reset();
            network.AddAdapter("USB-to-CAN compact", 1);
            canNode = zsim::Orim2CanNode::Create(controller, kNode);
            auto bus = network.GetBus(0, 0);
            ASSERT_TRUE(bus);
            bus->Attach(canNode);
            hCommunication = VCM_OpenCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
        }
        else
        {
            line = std::make_shared<zsim::SerialV2LineResponder>(
                std::make_shared<zsim::Orim2SerialV2Controller>(controller, kNode));
            if (GetParam() == Link::SerialV2)
            {
                device = &serial.AddDevice("COM1", line);
                hCommunication = VCM_OpenCommunication("TARLO SERIAL V2", "RS232", "COM1", &code);
            }
            else
            {
                usb = std::make_unique<CUsbHidWorld>();
                usb->AddFtdi("usb-a", "FT000003", 0x1011, line);
                hCommunication = VCM_OpenCommunication("TARLO SERIAL V2", "USB", "USB0", &code);
            }
        }
        ASSERT_NE(hCommunication, nullptr) << std::hex << code;
        // The link's default time-out is shorter than a busy machine can delay an answer (the
        // start's version check then fails); no test here waits for an answer that never comes.
        // The controller's own time-out object holds the same, as a download puts the link's
        // time-out back there when it ends.
        DWORD baudrate = 0;
        DWORD timeout = 0;
        ASSERT_TRUE(VCM_GetProtocolStackSettings(hCommunication, &baudrate, &timeout, &code)) << std::hex << code;
        ASSERT_TRUE(VCM_SetProtocolStackSettings(hCommunication, baudrate, kLinkTimeoutMs, &code)) << std::hex << code;
        Objects().SetUnsigned(TimeoutObject(), 0, kLinkTimeoutMs);
        hPlc = VCM_OpenPlc("ZUNA2 P", hCommunication, &code);
        ASSERT_NE(hPlc, nullptr) << std::hex << code;
        ASSERT_TRUE(VCM_SetPlcSettings(hPlc, kNode, &code)) << std::hex << code;

        user = std::make_shared<CDownloadUser>(clock);
        previousBackend = SetUiBackend(user);
        Orim2::CProgramDownload::SetClock(&clock);
        char pattern[] = "/tmp/zuna-download-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
        controller.Objects().ClearJournal();
    }

    void TearDown() override
    {
        DWORD code = 0;
        VCM_CloseAllPlc(&code);
        VCM_CloseAllCommunication(&code);
        Orim2::CProgramDownload::SetClock(nullptr);
        SetUiBackend(previousBackend);
        if (device)
            device->Stop();
        if (canNode)
            if (auto bus = canNode->Bus())
                bus->Detach(canNode.get());
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    // A compiled project holding the data; its path, as a host names it.
    std::string Project(const Bytes& data)
    {
        const std::filesystem::path resource = std::filesystem::path(folder) / "$GEN$" / "Resource";
        std::filesystem::create_directories(resource);
        std::ofstream(resource / "ProgramData.mem", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return folder + "/Test.var";
    }

    zsim::ObjectDictionary& Objects() { return controller.Objects(); }
    void SetProgramState(BYTE state) { Objects().SetUnsigned(0x1F51, 1, state); }
    Bytes Kept() { return Objects().Get(zsim::k_ProgramDataIndex, zsim::k_ProgramDataSubIndex).value_or(Bytes{}); }

    std::vector<zsim::OdJournalEntry> Entries(Kind kind, WORD index)
    {
        std::vector<zsim::OdJournalEntry> entries;
        for (const auto& entry : Objects().Journal())
            if (entry.kind == kind && entry.index == index)
                entries.push_back(entry);
        return entries;
    }
    size_t Segments() { return Entries(Kind::WriteSegment, zsim::k_ProgramDataIndex).size(); }

    // The device's time-out object of the link.
    WORD TimeoutObject() const
    {
        switch (GetParam())
        {
        case Link::CanOpen: return 0x2007;
        case Link::SerialV2: return 0x2005;
        case Link::SerialV2Usb: return 0x2006;
        }
        return 0;
    }
    DWORD LinkTimeout()
    {
        DWORD baudrate = 0;
        DWORD timeout = 0;
        DWORD code = 0;
        EXPECT_TRUE(VCM_GetProtocolStackSettings(hCommunication, &baudrate, &timeout, &code)) << std::hex << code;
        return timeout;
    }

    zsim::Orim2Controller controller;
    std::shared_ptr<zsim::Orim2CanNode> canNode;
    CSerialWorld serial;
    std::unique_ptr<CUsbHidWorld> usb;
    std::shared_ptr<zsim::SerialV2LineResponder> line;
    zsim::PtyDevice* device = nullptr;
    HANDLE hCommunication = nullptr;
    HANDLE hPlc = nullptr;
    CSleptTimeClock clock;
    std::shared_ptr<CDownloadUser> user;
    std::shared_ptr<IUiBackend> previousBackend;
    std::string folder;
};
} // namespace downloadtest
