#pragma once
// The steps that the layer managers with prototypes (the device command set, protocol stack and
// virtual command set managers) take alike: a prototype is the object a manager keeps per name,
// of which every handle it opens gets a copy.

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorCodes.h"
#include "core/LayerManagerBaseOfMap.h"

// The manager of the layer found by find(prototype, name, &manager) on the prototype; null without
// prototype or when the prototype holds none of that name.
template <class TLower, class TPrototype, class Find>
TLower* FindLowerManager(TPrototype* pPrototype, Find find, const std::string& name)
{
    TLower* pLower = nullptr;
    if (!pPrototype || !(pPrototype->*find)(name, &pLower))
        return nullptr;
    return pLower;
}

// A level of a lookup by names: the name that getter gives for the lower handle, which must
// match the wanted one.
template <class TManager>
struct SNameLevel
{
    BOOL (TManager::*getter)(HANDLE, std::string*, CErrorInfo*);
    const std::string* pWanted;
};

// How many of the levels the lower handle's names pass, in order; same(name, wanted) compares.
template <class TManager, class Same>
int PassedNameLevels(TManager& manager, HANDLE hLowerHandle,
                     std::span<const SNameLevel<TManager>> levels, Same&& same)
{
    int passed = 0;
    std::string name;
    for (const SNameLevel<TManager>& level : levels)
    {
        if (!(manager.*level.getter)(hLowerHandle, &name, nullptr) || !same(name, *level.pWanted))
            break;
        ++passed;
    }
    return passed;
}

template <class TLayerBase, class TMap>
class CLayerManagerSteps : public CLayerManagerBaseOfMap<TLayerBase, TMap>
{
public:
    using CLayerManagerBaseOfMap<TLayerBase, TMap>::CLayerManagerBaseOfMap;

protected:
    // Find-or-create of a prototype by name, the body of the managers' CreateDeviceByName,
    // CreateProtocolStackByName and CreateVirtualDeviceByName: the prototype that find(name)
    // gives, else the new one that make(name) gives (null: unknownName, a name no class has),
    // handed out in *pCreated for the caller to keep. Null, reporting nothing, for an empty
    // name.
    template <class TPrototype, class Find, class Make>
    TPrototype* FindOrMakePrototype(const std::string& name, DWORD unknownName,
                                    std::unique_ptr<TPrototype>* pCreated, CErrorInfo* pErrorInfo,
                                    Find&& find, Make&& make)
    {
        if (name.empty())
            return nullptr;
        if (TPrototype* pFound = find(name))
            return pFound;
        *pCreated = make(name);
        if (!*pCreated)
            this->SetError(unknownName, pErrorInfo);
        return pCreated->get();
    }

    // The course of the Init forms: the prototype that create(name, &created) gives (one of the
    // find-or-creates above; a new one in created), then init(prototype). A new prototype is
    // handed to keep only when init went well. Without a prototype it fails.
    template <class TPrototype, class Create, class Init, class Keep>
    BOOL InitPrototypeOfName(const std::string& name, Create&& create, Init&& init, Keep&& keep)
    {
        std::unique_ptr<TPrototype> pNew;
        TPrototype* pPrototype = create(name, &pNew);
        if (!pPrototype)
            return FALSE;
        const BOOL result = init(*pPrototype);
        if (result && pNew)
            keep(std::move(pNew));
        return result;
    }

    // A default set on a prototype: TRUE when there is no such prototype, 0x10000001 when
    // set(prototype) fails.
    template <class TPrototype, class Set>
    BOOL SetOnPrototype(TPrototype* pPrototype, CErrorInfo* pErrorInfo, Set&& set) const
    {
        if (!pPrototype)
            return TRUE;
        if (set(*pPrototype))
            return TRUE;
        this->SetError(k_Error_Internal, pErrorInfo);
        return FALSE;
    }

    // The name selection of a list of prototypes, under the manager lock: add(names, prototype)
    // for each in list order; 0x10000002 for a null pNames.
    template <class TList, class Add>
    BOOL ListPrototypeNames(const TList& prototypes, CStringArray* pNames,
                            CErrorInfo* pErrorInfo, Add&& add)
    {
        std::lock_guard<CCriticalSection> guard(this->m_managerLock);
        if (!pNames)
        {
            this->SetError(k_Error_NullPointer, pErrorInfo);
            return FALSE;
        }
        pNames->clear();
        for (const auto& pPrototype : prototypes)
            add(*pNames, *pPrototype);
        return TRUE;
    }

    // The walk of a lookup by names over the records, read without their locks:
    // passed(record, &handle) gives the record's handle and tells how many of the levels in
    // levelCodes it passes, in order (0 for a free record). The first record that passes all of
    // them wins, or the last one with lastWins; without one the code of the level at which the
    // furthest record failed is reported. *pHandle is the handle found, or 0.
    template <class Passed>
    BOOL FindHandleByLevels(std::span<const DWORD> levelCodes, bool lastWins, HANDLE* pHandle,
                            CErrorInfo* pErrorInfo, Passed&& passed)
    {
        const int levelCount = static_cast<int>(levelCodes.size());
        std::vector<typename TMap::RecordType*> records;
        if (this->m_pHandleMap)
            this->m_pHandleMap->GetRegistrationList(&records);
        HANDLE found = nullptr;
        int furthest = 0;
        for (typename TMap::RecordType* pRecord : records)
        {
            HANDLE handle = nullptr;
            const int levels = passed(*pRecord, &handle);
            furthest = std::max(furthest, levels);
            if (levels >= levelCount)
            {
                found = handle;
                if (!lastWins)
                    break;
            }
        }
        if (pHandle)
            *pHandle = found;
        if (found)
            return TRUE;
        this->SetError(levelCodes[std::min(furthest, levelCount - 1)], pErrorInfo);
        return FALSE;
    }
};

// The managers of the layers whose records hold a copy of the layer's own object (class TOwn)
// and the way down from it, a lower manager and handle: the device command set and the virtual
// command set managers.
template <class TLayerBase, class TMap, class TOwn>
class CLayerManagerOfCopies : public CLayerManagerSteps<TLayerBase, TMap>
{
public:
    using CLayerManagerSteps<TLayerBase, TMap>::CLayerManagerSteps;

    // A command by handle, run by the map on the record's copy or below it.
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction) override;
    // The journal binding by handle, without the record lock: on the record's copy when it is
    // of the layer's own class, then on the lower handle. FALSE when no record holds the handle.
    BOOL InitJournalManager(HANDLE handle, CJournalManagerBase* pJournalManager) override;
    BOOL ResetJournalManager(HANDLE handle) override;
    // The command description by handle: for the manager's own layer that of the record's copy
    // (FALSE when it is not of the layer's own class), for a lower layer the lower handle's.
    BOOL GetCommandInfo(HANDLE handle, LayerId layerId, std::string* pCommandInfo) override;

protected:
    // The operations by handle: the record held (locked unless the calling thread holds it), then
    // call(copy, lower manager, lower handle). "Handle is not valid" when no record holds the
    // handle, lockFailure when the wait for its lock was aborted, 0x10000001 for a record
    // without lower manager.
    template <class Call>
    BOOL OnHeldRegistration(HANDLE handle, CErrorInfo* pErrorInfo, DWORD lockFailure, Call&& call)
    {
        if (!this->m_pHandleMap)
            return FALSE;
        typename TMap::CRecordHold hold(*this->m_pHandleMap);
        if (const DWORD error = hold.AcquireOrError(handle, lockFailure))
        {
            this->SetError(error, pErrorInfo);
            return FALSE;
        }
        typename TMap::ObjectType* pCopy = nullptr;
        typename TMap::LowerManagerType* pLowerManager = nullptr;
        HANDLE hLowerHandle = nullptr;
        if (!hold.Record().GetRegistration(&pCopy, &pLowerManager, &hLowerHandle) ||
            !pLowerManager)
        {
            this->SetError(k_Error_Internal, pErrorInfo);
            return FALSE;
        }
        return call(*pCopy, *pLowerManager, hLowerHandle);
    }

    // The same without the record lock, reporting nothing, for the journal binding and the
    // command info: step(copy, lower manager, lower handle) on the registration read at once,
    // with the copy kept alive for the step. FALSE when no record holds the handle.
    template <class Step>
    BOOL ThroughRegistration(HANDLE handle, Step&& step)
    {
        std::shared_ptr<typename TMap::ObjectType> pCopy;
        typename TMap::LowerManagerType* pLowerManager = nullptr;
        HANDLE hLowerHandle = nullptr;
        if (!this->m_pHandleMap ||
            !this->m_pHandleMap->ShareRegistration(handle, &pCopy, &pLowerManager, &hLowerHandle))
            return FALSE;
        return step(*pCopy, *pLowerManager, hLowerHandle);
    }
};

// Defined here, outside the class: each manager's header declares its instantiation extern and
// its source, which sees the map and the layer's object class, instantiates it.

template <class TLayerBase, class TMap, class TOwn>
BOOL CLayerManagerOfCopies<TLayerBase, TMap, TOwn>::ExecuteCommand(CCommandRoot* pCommand,
                                                                   HANDLE handle,
                                                                   HANDLE hTransaction)
{
    return this->m_pHandleMap ? this->m_pHandleMap->ExecuteCommand(pCommand, handle, hTransaction)
                              : FALSE;
}

template <class TLayerBase, class TMap, class TOwn>
BOOL CLayerManagerOfCopies<TLayerBase, TMap, TOwn>::InitJournalManager(
    HANDLE handle, CJournalManagerBase* pJournalManager)
{
    return ThroughRegistration(handle, [&](auto& copy, auto& lowerManager,
                                           HANDLE hLowerHandle) -> BOOL {
        if (TOwn* pOwn = dynamic_cast<TOwn*>(&copy))
            pOwn->InitJournalManager(pJournalManager);
        lowerManager.InitJournalManager(hLowerHandle, pJournalManager);
        return TRUE;
    });
}

template <class TLayerBase, class TMap, class TOwn>
BOOL CLayerManagerOfCopies<TLayerBase, TMap, TOwn>::ResetJournalManager(HANDLE handle)
{
    return ThroughRegistration(handle, [&](auto& copy, auto& lowerManager,
                                           HANDLE hLowerHandle) -> BOOL {
        if (TOwn* pOwn = dynamic_cast<TOwn*>(&copy))
            pOwn->ResetJournalManager();
        lowerManager.ResetJournalManager(hLowerHandle);
        return TRUE;
    });
}

template <class TLayerBase, class TMap, class TOwn>
BOOL CLayerManagerOfCopies<TLayerBase, TMap, TOwn>::GetCommandInfo(HANDLE handle, LayerId layerId,
                                                                   std::string* pCommandInfo)
{
    return ThroughRegistration(handle, [&](auto& copy, auto& lowerManager,
                                           HANDLE hLowerHandle) -> BOOL {
        if (!this->IsLayer(layerId))
            return lowerManager.GetCommandInfo(hLowerHandle, layerId, pCommandInfo);
        TOwn* pOwn = dynamic_cast<TOwn*>(&copy);
        return pOwn ? pOwn->WriteCommandInfo(pCommandInfo) : FALSE;
    });
}
