#include "core/Gateway.h"

#include "core/CommandRoot.h"
#include "core/CriticalSectionEx.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/HandleRegistrationMapBase.h"
#include "core/LayerManagerBase.h"
#include "core/LayerParameter.h"
#include "platform/Clock.h"

IMPLEMENT_DYNCREATE(CGateway, CObject)

namespace
{
// The lock's caller name, for diagnostics only: the lock does not keep it, so the producer's name
// (GetLockName) is not looked up on every lock.
const char k_GatewayLockName[] = "Gateway";

// The steps of the wait for a covering record, between which it looks at the time and the abort.
constexpr DWORD k_CoverWaitStepMs = 100;
constexpr DWORD k_WaitWithoutEnd = 0xFFFFFFFF;

std::atomic<unsigned long> s_refusedCovers{0};
std::atomic<unsigned long> s_uncoveredEntries{0};
} // namespace

CGateway::CGateway() : m_pLock(std::make_unique<CCriticalSectionEx>())
{
    // The base operations on purpose: a gateway class registers its producer in its own
    // constructor, after this one.
    CGateway::DeleteErrorHandling();
    m_pErrorHandling = std::make_unique<CErrorHandling>();
    CGateway::DeleteParameterSet();
    m_pParameterSet = std::make_unique<CParameterSet>();
}

CGateway::~CGateway()
{
    m_pErrorHandling.reset();
    m_pParameterSet.reset();
    m_pLock.reset();
}

CGateway& CGateway::operator=(const CGateway& other)
{
    if (&other == this)
        return *this;
    m_upperLayerId = other.m_upperLayerId;
    m_lowerLayerId = other.m_lowerLayerId;
    if (m_pParameterSet && other.m_pParameterSet)
        m_pParameterSet->Copy(*other.m_pParameterSet);
    return *this;
}

void CGateway::Serialize(CArchive&)
{
}

CGateway* CGateway::Clone()
{
    return nullptr;
}

BOOL CGateway::ProcessCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return TRUE;
}

BOOL CGateway::SetAbort(LONG abort)
{
    m_abort.store(abort, std::memory_order_relaxed);
    if (m_pLock)
        m_pLock->SetAbort(abort);
    return TRUE;
}

BOOL CGateway::InitErrorHandling()
{
    DeleteErrorHandling();
    m_pErrorHandling = std::make_unique<CErrorHandling>();
    return TRUE;
}

BOOL CGateway::InitParameterSet()
{
    DeleteParameterSet();
    m_pParameterSet = std::make_unique<CParameterSet>();
    return TRUE;
}

BOOL CGateway::InitLock()
{
    if (m_pLock)
        return FALSE;
    m_pLock = std::make_unique<CCriticalSectionEx>();
    return TRUE;
}

BOOL CGateway::DeleteErrorHandling()
{
    m_pErrorHandling.reset();
    return TRUE;
}

BOOL CGateway::DeleteParameterSet()
{
    m_pParameterSet.reset();
    return TRUE;
}

BOOL CGateway::DeleteLock()
{
    if (!m_pLock)
        return FALSE;
    m_pLock.reset();
    return TRUE;
}

BOOL CGateway::InitSubCommands(CCommandRoot*)
{
    return TRUE;
}

void CGateway::SetLayerIds(LayerId upperLayerId, LayerId lowerLayerId)
{
    m_upperLayerId = upperLayerId;
    m_lowerLayerId = lowerLayerId;
}

BOOL CGateway::LowerLayerParameters(CCommandRoot* pCommand, CLayerParameterStack* pStack) const
{
    if (!pCommand || !pCommand->GetLayerParameterStack(pStack))
        return FALSE;
    pStack->PopLayerParameterSet(m_upperLayerId);
    return TRUE;
}

BOOL CGateway::HandLayerParametersDown(CCommandRoot* pCommand,
                                       std::span<CCommandRoot* const> lowerCommands) const
{
    CLayerParameterStack stack;
    if (!LowerLayerParameters(pCommand, &stack))
        return FALSE;
    for (CCommandRoot* pLowerCommand : lowerCommands)
    {
        if (pLowerCommand)
            pLowerCommand->SetLayerParameterStack(&stack);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Named parameters

BOOL CGateway::AddParameter(const std::string& name, const void* pInitialData, DWORD size)
{
    if (!m_pParameterSet)
        return FALSE;
    if (!m_pParameterSet->AddParameterEntry(name, pInitialData, size, 0))
        return FALSE;
    // A defined parameter reads back its initial value until it is set: the devices rely on
    // their gateways' defaults (a node id of 1, a network id of 0).
    m_pParameterSet->SetParameterData(name, pInitialData, size);
    return TRUE;
}

BOOL CGateway::SetParameter(const std::string& name, const void* pData, DWORD size,
                            CErrorInfo* pErrorInfo)
{
    return AccessOrMarkBadParameter(m_pParameterSet.get(), pErrorInfo, [&](CParameterSet& set) {
        return set.SetParameterData(name, pData, size);
    });
}

BOOL CGateway::SetParameterString(const std::string& name, const std::string& text,
                                  CErrorInfo* pErrorInfo)
{
    return AccessOrMarkBadParameter(m_pParameterSet.get(), pErrorInfo, [&](CParameterSet& set) {
        return set.SetParameterString(name, text);
    });
}

BOOL CGateway::GetParameter(const std::string& name, void* pData, DWORD size,
                            CErrorInfo* pErrorInfo)
{
    return AccessOrMarkBadParameter(m_pParameterSet.get(), pErrorInfo, [&](CParameterSet& set) {
        return set.GetParameterData(name, pData, size);
    });
}

BOOL CGateway::GetParameterString(const std::string& name, std::string* pText, CErrorInfo* pErrorInfo)
{
    return AccessOrMarkBadParameter(m_pParameterSet.get(), pErrorInfo, [&](CParameterSet& set) {
        return set.GetParameterString(name, pText);
    });
}

BOOL CGateway::DeleteAllParameters()
{
    if (!m_pParameterSet)
        return FALSE;
    return m_pParameterSet->RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Lock

BOOL CGateway::GetLockName(std::string* pName) const
{
    if (!m_pLock || !m_pErrorHandling)
        return FALSE;
    LayerId kind = NO_LAYER;
    std::string name;
    std::string commandName;
    if (!m_pErrorHandling->GetErrorProducer(&kind, &name, &commandName))
        return FALSE;
    if (pName)
        *pName = name;
    return TRUE;
}

BOOL CGateway::Lock(DWORD timeout)
{
    if (!m_pLock)
        return FALSE;
    if (m_pLock->IsLocked())
        return m_pLock->LockTimed(timeout, k_GatewayLockName);
    for (;;)
    {
        CHandleRegistrationBase* pRecord = m_pCoveringRecord.load();
        if (pRecord && !pRecord->IsLocked() && !WaitOutCover(*pRecord, &timeout))
            return FALSE;
        if (!m_pLock->LockTimed(timeout, k_GatewayLockName))
            return FALSE;
        // A record named while this thread took the lock: its holder may have found the lock
        // still free and gone in without it. The naming comes before the holder's look at the
        // lock, this take before this look at the record, all four sequentially consistent: of
        // the two threads at least one sees the other.
        CHandleRegistrationBase* pNamed = m_pCoveringRecord.load();
        if (pNamed == pRecord || pNamed->IsLocked() || m_coverDrained.load())
            return TRUE;
        m_pLock->Unlock(k_GatewayLockName);
    }
}

BOOL CGateway::WaitOutCover(CHandleRegistrationBase& record, DWORD* pTimeout)
{
    s_uncoveredEntries.fetch_add(1, std::memory_order_relaxed);
    if (m_coverDrained.load(std::memory_order_acquire))
        return TRUE;
    m_coverEnded.store(true);
    // The record's holder may be inside without the lock: wait until it has let go of the record
    // once; whoever takes the record next finds the cover ended and takes the lock too. Timed as
    // the lock's own waits are: 0 makes no attempt, and the abort is first looked at after a step.
    if (!record.TryLock())
    {
        if (*pTimeout == 0)
            return FALSE;
        const DWORD start = TickCountMilliseconds();
        while (!record.Lock(k_CoverWaitStepMs))
        {
            if (TickCountMilliseconds() - start >= *pTimeout || IsAborted())
                return FALSE;
        }
        const DWORD spent = TickCountMilliseconds() - start;
        if (*pTimeout != k_WaitWithoutEnd)
            *pTimeout = *pTimeout > spent ? *pTimeout - spent : 1;
    }
    record.Unlock();
    m_coverDrained.store(true, std::memory_order_release);
    return TRUE;
}

BOOL CGateway::IsLocked() const
{
    if (!m_pLock)
        return FALSE;
    return m_pLock->IsLocked(k_GatewayLockName);
}

BOOL CGateway::Unlock()
{
    if (!m_pLock)
        return FALSE;
    return m_pLock->Unlock(k_GatewayLockName);
}

BOOL CGateway::LockForCommand(CCommandRoot* pCommand)
{
    if (!m_pLock || !pCommand)
        return FALSE;
    // A time-out of -1 becomes 0xFFFFFFFF: wait until the lock is free or an abort is set.
    if (!Lock(static_cast<DWORD>(pCommand->GetTimeout())))
        return FALSE;
    InitSubCommands(pCommand);
    return TRUE;
}

BOOL CGateway::CheckLockForCommand(CCommandRoot* pCommand)
{
    if (!m_pLock || !IsLocked())
        return FALSE;
    InitSubCommands(pCommand);
    return TRUE;
}

BOOL CGateway::IsLockFree() const
{
    return m_pLock && m_pLock->IsFree();
}

BOOL CGateway::SetCoveringRecord(CHandleRegistrationBase* pRecord)
{
    // Named before every command: the common case reads and writes nothing shared.
    CHandleRegistrationBase* pHeld = m_pCoveringRecord.load(std::memory_order_relaxed);
    if (pHeld == pRecord || !pRecord)
        return TRUE;
    if (!pHeld && m_pCoveringRecord.compare_exchange_strong(pHeld, pRecord))
        return TRUE;
    if (pHeld == pRecord)
        return TRUE;
    m_coverEnded.store(true);
    s_refusedCovers.fetch_add(1, std::memory_order_relaxed);
    return FALSE;
}

BOOL CGateway::IsCoveredForThread() const
{
    // The record's lock orders the end of the cover before every later hold of the record.
    const CHandleRegistrationBase* pRecord = m_pCoveringRecord.load(std::memory_order_relaxed);
    return pRecord && !m_coverEnded.load(std::memory_order_relaxed) && pRecord->IsLocked();
}

BOOL CGateway::MaySkipLock() const
{
    return IsCoveredForThread() && IsLockFree();
}

unsigned long CGateway::RefusedCoverCount()
{
    return s_refusedCovers.load(std::memory_order_relaxed);
}

unsigned long CGateway::UncoveredEntryCount()
{
    return s_uncoveredEntries.load(std::memory_order_relaxed);
}

BOOL CGateway::BeginExchange(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager)
{
    if (!pCommand || !pLowerManager)
        return FALSE;
    return CheckLockForCommand(pCommand) || LockForCommand(pCommand);
}

BOOL CGateway::EndExchange(BOOL keepLock, BOOL succeeded)
{
    if (keepLock && succeeded)
        return TRUE;
    return Unlock();
}

BOOL CGateway::BeginOperation(CCommandRoot* pCommand)
{
    const bool held = IsLocked() != FALSE;
    if (!LockForCommand(pCommand))
        return FALSE;
    m_insideTransfer = held;
    return TRUE;
}

BOOL CGateway::BeginSingleOperation(CCommandRoot* pCommand)
{
    if (!pCommand || !MaySkipLock())
        return BeginOperation(pCommand);
    m_insideTransfer = false;
    InitSubCommands(pCommand);
    return TRUE;
}

BOOL CGateway::BeginTransferStep(CCommandRoot* pCommand)
{
    if (!CheckLockForCommand(pCommand))
        return FALSE;
    m_insideTransfer = false;
    return TRUE;
}

BOOL CGateway::CheckLayers(const CCommandRoot* pCommand, const CLayerManagerBase* pLowerManager) const
{
    if (pCommand && pCommand->GetLayerId() != m_upperLayerId)
        return FALSE;
    if (pLowerManager && !pLowerManager->IsLayer(m_lowerLayerId))
        return FALSE;
    return TRUE;
}

BOOL CGateway::SetGatewayTimeout(CDeviceCommandSetManagerBase*, HANDLE, WORD) { return FALSE; }
