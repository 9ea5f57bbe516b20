/*
 * Puts the recorder dialogs in front of a simulated drive without a screen. The fixture owns the
 * drive, a recorder manager initialised on its model, the layer stack that addresses its node, and
 * a scope that swaps in the scripted backend for the test's lifetime. A test activates channels
 * through the manager, writes a finished recording straight into the object dictionary, then opens
 * a dialog and inspects message boxes, layout or the access journal.
 */
#pragma once
// The recorder dialogs on the scripted backend, in front of the simulated ZUNA2 of
// CRecorderWorld and a recorder manager that knows it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RecorderWorld.h"
#include "core/LayerParameter.h"
#include "platform/MessageService.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedUiBackend.h"
#include "recorder/DataRecorderManager.h"
#include "recorder/RecorderConfiguration.h"
#include "sim/devices/DriveRecorderAndConfigurationObjects.h"

namespace rectest
{
class CScriptedScope
{
public:
    // The initialisers run in declaration order, so the backend exists before it is installed, and
    // the backend it replaces is kept for the destructor.
    CScriptedScope() : backend(std::make_shared<CScriptedUiBackend>(SystemClock(), 300)), m_previous(SetUiBackend(backend))
    {
        m_previousHandler = SetMessageBoxHandler(nullptr);
    }
    ~CScriptedScope()
    {
        SetMessageBoxHandler(m_previousHandler);
        SetUiBackend(m_previous);
    }
    // A copy would put the previous backend and handler back a second time.
    CScriptedScope(const CScriptedScope&) = delete;
    CScriptedScope& operator=(const CScriptedScope&) = delete;

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : backend->MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    std::shared_ptr<CScriptedUiBackend> backend;

private:
    std::shared_ptr<IUiBackend> m_previous;
    MessageBoxHandler m_previousHandler;
};

// The shown controls of the dialog, group boxes aside, lie inside it and apart.
inline void ExpectShownControlsApart(const CDialog& dialog)
{
    // Hidden controls may share a place, and a group box encloses others by design, so neither is
    // compared.
    std::vector<CWnd*> shown;
    for (CWnd* child : dialog.GetChildren())
    {
        const auto* button = dynamic_cast<CButton*>(child);
        if (child->IsWindowVisible() && !(button && button->GetKind() == EButtonKind::groupBox))
            shown.push_back(child);
    }
    const CRect client = dialog.GetClientRect();
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const CRect a = shown[i]->GetWindowRect();
        // A rectangle equals its intersection with the client area only if it lies wholly inside.
        EXPECT_EQ(a.Intersect(client), a) << shown[i]->GetDlgCtrlID() << " leaves the dialog";
        // Starting at i + 1 checks each pair once and no control against itself.
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_TRUE(a.Intersect(shown[j]->GetWindowRect()).IsRectEmpty())
                << shown[i]->GetDlgCtrlID() << " and " << shown[j]->GetDlgCtrlID() << " overlap";
    }
}

inline CLayerParameterStack NodeStack(BYTE nodeId)
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    set.AddParameter("NodeId", &nodeId, 1, 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    return stack;
}

class RecorderDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(world.Handle(), nullptr);
        ASSERT_TRUE(manager.Init(&world.Model()));
    }
    CRecorderConfiguration& Configuration()
    {
        CRecorderConfiguration* pConfiguration = nullptr;
        EXPECT_TRUE(manager.ConfigurationMap().GetConfiguration(world.Handle(), stack, &pConfiguration));
        return *pConfiguration;
    }
    // Channel k (1-based) records a 16-bit object.
    void Activate(BYTE k, WORD index)
    {
        DWORD code = 0;
        // The 2 is the object's size in bytes. A failed assertion leaves only this helper; the
        // calling test goes on.
        ASSERT_TRUE(manager.ActivateChannel(world.Handle(), stack, k, index, 0, 2, &code)) << std::hex << code;
    }
    // What the drive reports of a recording of 16-bit channels, each `samples` long, one sample
    // every `periodUnits` × 100 µs, oldest first.
    void Record(const std::vector<std::vector<SHORT>>& channels, WORD periodUnits = 1)
    {
        zsim::ObjectDictionary& od = world.Objects();
        // The first channel sets the length for all, so the others must be equally long.
        const WORD samples = channels.empty() ? 0 : static_cast<WORD>(channels[0].size());
        od.SetUnsigned(0x2014, 0, channels.size());
        od.SetUnsigned(0x2018, 0, samples);
        od.SetUnsigned(0x2019, 0, samples);
        od.SetUnsigned(0x201A, 0, 0);
        od.SetUnsigned(0x2012, 0, periodUnits);
        // All channels together must fit these 1024 bytes, 512 values; the rest stays zero.
        std::vector<uint8_t> bytes(1024);
        size_t at = 0;
        for (const std::vector<SHORT>& values : channels)
        {
            // Channels lie one after another, not interleaved: with two of 10 samples, the second
            // starts at byte 20.
            std::memcpy(bytes.data() + at, values.data(), values.size() * 2);
            at += values.size() * 2;
        }
        zsim::SetRecordedData(od, bytes);
    }
    bool Accessed(WORD index)
    {
        // Only the index is compared, so any subindex counts.
        for (const zsim::OdJournalEntry& entry : world.Objects().Journal())
            if (entry.index == index)
                return true;
        return false;
    }

    // Declared before the manager, which is given a pointer to its model, and so destroyed after
    // it.
    CRecorderWorld world;
    CDataRecorderManager manager;
    const CLayerParameterStack stack = NodeStack(CRecorderWorld::k_NodeId);
    CScriptedScope scope;
};
} // namespace rectest
