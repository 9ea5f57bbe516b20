#include "core/HandleRegistrationMapBase.h"

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "platform/StringFormat.h"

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

std::string CHandleRegistrationBase::LockCallerName() const
{
    return FormatString("HandleRegistration %s 0x%.8x", m_layerTag,
                        static_cast<unsigned>(m_handle.load()));
}

BOOL CHandleRegistrationBase::Lock(DWORD timeout)
{
    if (!m_pLock)
        return FALSE;
    return m_pLock->LockTimed(timeout, LockCallerName());
}

BOOL CHandleRegistrationBase::Unlock()
{
    if (!m_pLock)
        return FALSE;
    return m_pLock->Unlock(LockCallerName());
}

BOOL CHandleRegistrationBase::IsLocked() const
{
    if (!m_pLock)
        return FALSE;
    return m_pLock->IsLocked(LockCallerName());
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
