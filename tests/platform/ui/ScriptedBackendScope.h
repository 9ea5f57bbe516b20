#pragma once
// Installs a scripted UI backend for the life of the object and restores the previous one.

#include <memory>

#include "platform/ui/ScriptedUiBackend.h"

class CScriptedBackendScope
{
public:
    explicit CScriptedBackendScope(CClock& clock = SystemClock(), DWORD idleLimitMs = 300)
        : m_backend(std::make_shared<CScriptedUiBackend>(clock, idleLimitMs)), m_previous(SetUiBackend(m_backend))
    {
    }
    // Installs a scripted backend of the test's own (one that also notes what it is shown).
    explicit CScriptedBackendScope(std::shared_ptr<CScriptedUiBackend> backend)
        : m_backend(std::move(backend)), m_previous(SetUiBackend(m_backend))
    {
    }
    ~CScriptedBackendScope() { SetUiBackend(m_previous); }
    CScriptedBackendScope(const CScriptedBackendScope&) = delete;
    CScriptedBackendScope& operator=(const CScriptedBackendScope&) = delete;

    CScriptedUiBackend& operator*() { return *m_backend; }
    CScriptedUiBackend* operator->() { return m_backend.get(); }

private:
    std::shared_ptr<CScriptedUiBackend> m_backend;
    std::shared_ptr<IUiBackend> m_previous;
};
