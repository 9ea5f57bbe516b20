#pragma once
// A tooltip: texts shown for tools (windows of its parent) after the mouse rests on them. The
// model keeps the texts and the delays; a backend may show them.

#include <map>
#include <string>

#include "platform/ui/Window.h"

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;
constexpr DWORD TTDT_RESHOW = 1;

class CToolTipCtrl
{
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    bool IsCreated() const { return m_parent != nullptr; }
    void Activate(BOOL active) { m_active = active != FALSE; }
    bool IsActive() const { return m_active; }
    void SetDelayTime(DWORD kind, int milliseconds) { m_delays[kind] = milliseconds; }
    // -1 for a delay never set.
    int GetDelayTime(DWORD kind) const;
    BOOL AddTool(CWnd* tool, const std::string& text);
    void UpdateTipText(const std::string& text, CWnd* tool);
    // Empty for a window that is no tool.
    std::string GetToolText(CWnd* tool) const;
    // Messages the owner relays before it handles them itself (the mouse moves that time a tip);
    // the model shows no tip, so it takes them without effect.
    void RelayEvent(UINT) {}
    void DestroyWindow();

private:
    CWnd* m_parent = nullptr;
    DWORD m_style = 0;
    bool m_active = false;
    std::map<DWORD, int> m_delays;
    std::map<HWND, std::string> m_tools;
};
