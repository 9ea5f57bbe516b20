#include "core/HandleRegistrationMapBase.h"

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"

void SetCommandHandleNotValid(CCommandRoot* pCommand)
{
    if (!pCommand)
        return;
    CErrorInfo errorInfo;
    errorInfo.SetErrorCode(k_Error_HandleNotValid);
    pCommand->SetStatus(FALSE, &errorInfo);
}

CHandleRegistrationBase::CHandleRegistrationBase(const char* layerTag)
    : m_layerTag(layerTag), m_pLock(std::make_unique<CCriticalSectionEx>())
{
}

CHandleRegistrationBase::~CHandleRegistrationBase() = default;

HANDLE CHandleRegistrationBase::GetHandle() const
{
    return reinterpret_cast<HANDLE>(m_handle.load());
}

// The lock takes a caller name for diagnostics and does not keep it, so the layer's tag serves:
// formatting the full "HandleRegistration PS 0x00040001" on every lock cost more than the rest
// of a command's way down to the driver.
BOOL CHandleRegistrationBase::Lock(DWORD timeout)
{
    if (!m_pLock)
        return FALSE;
    return m_pLock->LockTimed(timeout, m_layerTag);
}

BOOL CHandleRegistrationBase::TryLock()
{
    return m_pLock && m_pLock->TryLock() ? TRUE : FALSE;
}

BOOL CHandleRegistrationBase::SetLockAbort(LONG value)
{
    if (!m_pLock)
        return FALSE;
    return m_pLock->SetAbort(value);
}

void CHandleRegistrationBase::BreakLockWaits(bool breaking)
{
    if (!m_pLock)
        return;
    if (breaking)
        m_pLock->BeginBreakingWaits();
    else
        m_pLock->EndBreakingWaits();
}

BOOL CHandleRegistrationBase::IsFree() const
{
    std::lock_guard<std::mutex> guard(m_fieldGuard);
    return HoldsRegistration() ? FALSE : TRUE;
}
