#pragma once
// What a progress dialog shows on the screen while it holds its final frame: the display
// module's backend, whose clock does not really wait but notes the screen at the start of the
// wait. Three pictures of the dialog are kept: before it brings its final state to the screen,
// at the start of the wait, and after one more round that brings whatever was still missing.
// The final frame is on the screen for the whole wait when the last two agree. Every other time
// the dialog brings itself to the screen at once (before its thread blocks), the screen before
// and after and the model then are kept too.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DisplayModuleBackend.h"

namespace screen_test
{
class CFinalFrameBackend : public CDisplayModuleBackend
{
public:
    struct SHold
    {
        DWORD milliseconds = 0;
        CRasterImage before; // the screen as the run left it
        CRasterImage atWait; // at the start of the wait
        CRasterImage after;  // after one more round of bringing the dialog to the screen
        // The model at the start of the wait: the controls' texts, enabled states and places.
        std::vector<std::pair<int, std::string>> texts;
        std::vector<std::pair<int, bool>> enabled;
        std::vector<std::pair<int, CRect>> rects;
    };

    CClock& Clock() override { return m_clock; }
    // The hold as a plain wait on that clock, not the display's pumped one.
    void HoldFrame(CDialog& dialog, DWORD milliseconds) override { IUiBackend::HoldFrame(dialog, milliseconds); }
    void ShowNow(CDialog& dialog) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_before = CaptureWindow(dialog);
        m_dialog = &dialog;
        CDisplayModuleBackend::ShowNow(dialog);
        SHold shown;
        shown.before = m_before;
        shown.atWait = CaptureWindow(dialog);
        NoteModel(dialog, shown);
        m_shows.push_back(std::move(shown));
    }
    std::vector<SHold> Holds()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holds;
    }
    // Each ShowNow, the final frame's included: the screen before it and right after it.
    std::vector<SHold> Shows()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shows;
    }

private:
    class CHoldClock : public CClock
    {
    public:
        explicit CHoldClock(CFinalFrameBackend& owner) : m_owner(owner) {}
        UINT64 NowMicroseconds() override { return SystemClock().NowMicroseconds() + m_advanced; }
        void Sleep(DWORD milliseconds) override
        {
            m_owner.Held(milliseconds);
            m_advanced += UINT64{milliseconds} * 1000;
        }

    private:
        CFinalFrameBackend& m_owner;
        UINT64 m_advanced = 0;
    };

    void Held(DWORD milliseconds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_dialog)
            return;
        SHold hold;
        hold.milliseconds = milliseconds;
        hold.before = m_before;
        hold.atWait = CaptureWindow(*m_dialog);
        NoteModel(*m_dialog, hold);
        CDisplayModuleBackend::ShowNow(*m_dialog);
        hold.after = CaptureWindow(*m_dialog);
        m_holds.push_back(std::move(hold));
        m_dialog = nullptr;
    }

    static void NoteModel(CDialog& dialog, SHold& hold)
    {
        for (CWnd* child : dialog.GetChildren())
        {
            const int id = static_cast<int>(child->GetDlgCtrlID());
            hold.texts.emplace_back(id, child->GetWindowText());
            hold.enabled.emplace_back(id, child->IsWindowEnabled());
            hold.rects.emplace_back(id, child->GetWindowRect());
        }
    }

    std::mutex m_mutex;
    std::vector<SHold> m_shows;
    CHoldClock m_clock{*this};
    CDialog* m_dialog = nullptr;
    CRasterImage m_before;
    std::vector<SHold> m_holds;
};

// The pixels of the picture inside the rectangle, row by row.
inline std::vector<COLORREF> Pixels(const CRasterImage& image, const CRect& rect)
{
    std::vector<COLORREF> pixels;
    for (int y = std::max<LONG>(rect.top, 0); y < std::min<LONG>(rect.bottom, image.height); ++y)
        for (int x = std::max<LONG>(rect.left, 0); x < std::min<LONG>(rect.right, image.width); ++x)
            pixels.push_back(image.Pixel(x, y));
    return pixels;
}

template <class T>
T ValueOf(const std::vector<std::pair<int, T>>& values, int id)
{
    for (const auto& [key, value] : values)
        if (key == id)
            return value;
    return T{};
}

// The one hold of a progress dialog's end: its final text and a disabled Stop in the model, both
// on the screen from the start of the wait, where the run had shown other pixels.
inline void ExpectFinalFrameHeld(const std::vector<CFinalFrameBackend::SHold>& holds, DWORD milliseconds,
                                 int statusId, const std::string& finalText, int stopId)
{
    ASSERT_EQ(holds.size(), 1u) << "one wait after the end, with the final state brought to the screen first";
    const CFinalFrameBackend::SHold& hold = holds.front();
    EXPECT_EQ(hold.milliseconds, milliseconds);
    EXPECT_EQ(ValueOf(hold.texts, statusId), finalText);
    EXPECT_FALSE(ValueOf(hold.enabled, stopId));
    ASSERT_FALSE(hold.atWait.pixels.empty());
    ASSERT_FALSE(hold.before.pixels.empty());
    for (const int id : {statusId, stopId})
    {
        SCOPED_TRACE(id);
        const CRect rect = ValueOf(hold.rects, id);
        EXPECT_EQ(Pixels(hold.atWait, rect), Pixels(hold.after, rect)) << "the wait shows a stale frame";
        EXPECT_NE(Pixels(hold.atWait, rect), Pixels(hold.before, rect)) << "the end is not drawn";
    }
}
} // namespace screen_test
