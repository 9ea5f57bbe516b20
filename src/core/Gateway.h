#pragma once
// The base of every gateway: the object that turns a command of one layer into commands of the
// layer below, or into calls of a driver library. It keeps the gateway's error handling, its
// named parameters, the ids of the layers it joins, an abort flag and the "Gateway" lock, which
// a gateway holds for a whole exchange, possibly across several commands of the same thread.

#include <atomic>
#include <memory>
#include <span>
#include <string>

#include "core/CoreTypes.h"
#include "platform/Object.h"

class CCommandRoot;
class CCriticalSectionEx;
class CDeviceCommandSetManagerBase;
class CErrorHandling;
class CErrorInfo;
class CHandleRegistrationBase;
class CLayerManagerBase;
class CLayerParameterStack;
class CParameterSet;

class CGateway : public CObject
{
    DECLARE_DYNCREATE(CGateway)

public:
    CGateway();
    ~CGateway() override;
    // Copies the layer ids and the parameter values; error handling, abort flag and lock stay
    // each gateway's own.
    CGateway& operator=(const CGateway& other);
    CGateway(const CGateway&) = delete;

    void Serialize(CArchive& ar) override;
    // A new gateway of the object's own class, copied from this one; null in the base.
    virtual CGateway* Clone();
    virtual BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                                HANDLE hLowerHandle, HANDLE hTransaction);
    virtual BOOL SetAbort(LONG abort);
    virtual BOOL InitErrorHandling();
    virtual BOOL InitParameterSet();
    virtual BOOL InitLock();
    virtual BOOL DeleteErrorHandling();
    virtual BOOL DeleteParameterSet();
    virtual BOOL DeleteLock();
    // Prepares the gateway's own lower commands for the incoming command.
    virtual BOOL InitSubCommands(CCommandRoot* pCommand);
    // A stack opened over a device hands its new time-out to its gateway through the device;
    // FALSE for every other gateway.
    virtual BOOL SetGatewayTimeout(CDeviceCommandSetManagerBase* pManager, HANDLE hDeviceHandle,
                                   WORD timeout);

    // Named gateway parameters
    BOOL AddParameter(const std::string& name, const void* pInitialData, DWORD size);
    BOOL SetParameter(const std::string& name, const void* pData, DWORD size,
                      CErrorInfo* pErrorInfo);
    BOOL SetParameterString(const std::string& name, const std::string& text,
                            CErrorInfo* pErrorInfo);
    BOOL GetParameter(const std::string& name, void* pData, DWORD size, CErrorInfo* pErrorInfo);
    // The value's bytes as a text (what SetParameterString stored).
    BOOL GetParameterString(const std::string& name, std::string* pText, CErrorInfo* pErrorInfo);
    BOOL DeleteAllParameters();

    LayerId GetUpperLayerId() const { return m_upperLayerId; }
    LayerId GetLowerLayerId() const { return m_lowerLayerId; }
    // FALSE when the command is not of the upper layer or the manager not of the lower one; a null
    // argument skips its test.
    BOOL CheckLayers(const CCommandRoot* pCommand, const CLayerManagerBase* pLowerManager) const;
    LONG GetAbort() const { return m_abort.load(std::memory_order_relaxed); }
    BOOL IsAborted() const { return GetAbort() != 0; }
    CErrorHandling* GetErrorHandling() { return m_pErrorHandling.get(); }

    // The "Gateway" lock
    BOOL GetLockName(std::string* pName) const;
    // Takes the lock within the time-out (-1: until it is free or an abort is set); a thread
    // without the record that covers the gateway first waits out the cover.
    BOOL Lock(DWORD timeout);
    BOOL IsLocked() const;
    BOOL Unlock();
    // Takes the lock within the command's time-out, then prepares the lower commands.
    BOOL LockForCommand(CCommandRoot* pCommand);
    // Prepares the lower commands when this thread already holds the lock; never locks.
    BOOL CheckLockForCommand(CCommandRoot* pCommand);
    // TRUE when no thread holds the lock.
    BOOL IsLockFree() const;

    // The handle record whose lock every command of the gateway holds (the manager names it
    // before it runs a command): while the calling thread holds it, the record lock keeps every
    // other thread out of the gateway, which then skips its own lock. That holds only while one
    // record reaches the gateway (each record holds its own copy of the layer object and of its
    // gateway), so a gateway takes the first record it is named and keeps it. A second,
    // different record means that two records share the gateway: it is refused (FALSE), counted
    // (RefusedCoverCount), and the cover ends: the gateway takes its own lock for every
    // operation from then on.
    BOOL SetCoveringRecord(CHandleRegistrationBase* pRecord);
    BOOL IsCoveredForThread() const;
    // TRUE when the calling thread may run an operation without the gateway lock: it holds the
    // covering record, the cover stands, and no thread holds the lock (its own open transfer
    // included).
    BOOL MaySkipLock() const;
    // The covers refused in this process so far.
    static unsigned long RefusedCoverCount();
    // The takes of a covered gateway's lock by threads that did not hold the covering record, in
    // this process so far: each a way in that skipped the record (a refused second record's
    // commands among them). Such a take ends the cover too, and waits until the record's holder
    // has let go of it once, so that no operation that went in without the lock still runs.
    static unsigned long UncoveredEntryCount();

protected:
    // Entry of an exchange in ProcessCommand: FALSE for a null command or lower manager, or when
    // the lock is neither held nor obtained within the command's time-out (or an abort is set).
    BOOL BeginExchange(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager);
    // End of an exchange: releases the lock unless the command asked to keep it for the next
    // command of the same exchange and this one went through. A failed exchange never keeps
    // it: the caller's sequence is broken, and other threads must not wait for it.
    BOOL EndExchange(BOOL keepLock, BOOL succeeded);

    // The lock rule of the gateways that keep their lock across the commands of a segmented
    // transfer. A transfer keeps the gateway lock, and the locks of the layers below it, on the
    // thread that opened it; an operation that finds the lock already held by its thread runs
    // inside that open transfer. When such an operation fails or is refused, it leaves every
    // lock as it stands: the transfer stays open, and its owner goes on with its segments or
    // aborts it. Ending the transfer instead would free locks the failed operation did not take.
    // When it succeeds, it ends the transfer: the gateway's release step runs before the gateway
    // lock goes, so that no lock below outlives the gateway's (a lower lock held by the thread
    // would keep the lower handle from every other upper handle, while the upper handle itself
    // looked free, and deadlock the owner's abort with the next thread's command). A failing
    // step of the transfer itself (a segment) ends the transfer.
    //
    // Every operation begins with one of the two: an operation of its own takes the gateway lock
    // within the command's time-out, a step of an open transfer requires that the thread holds
    // it. FALSE: the operation ends at once, setting nothing.
    BOOL BeginOperation(CCommandRoot* pCommand);
    // The beginning of an operation that never keeps the lock: under the covering record's lock,
    // with no transfer open, it takes none (no other thread can reach the gateway); else as
    // BeginOperation.
    BOOL BeginSingleOperation(CCommandRoot* pCommand);
    BOOL BeginTransferStep(CCommandRoot* pCommand);
    // The end of an operation that does not keep the lock for a transfer: nothing where the rule
    // leaves the open transfer as it stands; else the gateway's release step,
    // releaseStep(insideTransfer) (insideTransfer: the operation ends an open transfer, whose
    // locks below must go too), then the gateway lock.
    template <class ReleaseStep>
    void EndOperation(BOOL success, ReleaseStep&& releaseStep)
    {
        const bool insideTransfer = m_insideTransfer;
        m_insideTransfer = false;
        if (insideTransfer && !success)
            return;
        releaseStep(insideTransfer);
        Unlock();
    }

    void SetLayerIds(LayerId upperLayerId, LayerId lowerLayerId);

    // Copies the command's layer parameter stack, drops its top set when it belongs to this
    // gateway's upper layer, and hands the rest to each given lower command (null ones are
    // skipped). FALSE, touching nothing, when the command carries no stack.
    BOOL HandLayerParametersDown(CCommandRoot* pCommand,
                                 std::span<CCommandRoot* const> lowerCommands) const;
    // The stack that HandLayerParametersDown hands down, into *pStack; FALSE when the command
    // carries none.
    BOOL LowerLayerParameters(CCommandRoot* pCommand, CLayerParameterStack* pStack) const;

private:
    std::unique_ptr<CErrorHandling> m_pErrorHandling;
    std::unique_ptr<CParameterSet> m_pParameterSet;
    LayerId m_upperLayerId = NO_LAYER;
    LayerId m_lowerLayerId = NO_LAYER;
    // Written by an aborting thread, read by the working thread between its steps.
    std::atomic<LONG> m_abort{0};
    std::unique_ptr<CCriticalSectionEx> m_pLock;
    // The running operation found the gateway lock held by its thread (written only by the
    // holder of the lock).
    bool m_insideTransfer = false;
    // Named once, from null; sequentially consistent (see Lock).
    std::atomic<CHandleRegistrationBase*> m_pCoveringRecord{nullptr};
    // A second record was refused or a thread came in without the record: no record covers the
    // gateway any more.
    std::atomic<bool> m_coverEnded{false};
    // And since then the record's holder has let go of it: no operation that skipped the lock
    // under it runs any more.
    std::atomic<bool> m_coverDrained{false};

    // The wait of a thread without the covering record before it takes the lock: it ends the
    // cover, then waits until the record is free once, within *pTimeout (which loses the time
    // spent) and while no abort is set. FALSE when that did not come.
    BOOL WaitOutCover(CHandleRegistrationBase& record, DWORD* pTimeout);
};
