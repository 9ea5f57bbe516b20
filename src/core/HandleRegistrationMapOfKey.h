#pragma once
// The process-wide table of the maps of one map class by instance key, and the statics through
// which a map class reaches it.

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "core/CoreTypes.h"
#include "core/LayerManagerBase.h"
#include "core/NonCopyable.h"

// The process-wide table of one map class: one map per instance key, shared by the managers
// that obtained it and deleted with the release of its last user.
template <class TMap>
class CHandleRegistrationSingleton : private CNonCopyable
{
public:
    CHandleRegistrationSingleton() : m_pMap(std::make_unique<TMap>()) {}
    virtual ~CHandleRegistrationSingleton() = default;

    // The key's map, made on first use; the manager becomes one of its users. Null for a null
    // manager or when memory runs out.
    static TMap* GetHandleRegistrationMap(LONG instanceKey, const CLayerManagerBase* pManager);
    // TRUE when the manager was a user. The last user's release deletes the map with all its
    // records.
    static BOOL ReleaseHandleRegistrationMap(LONG instanceKey, const CLayerManagerBase* pManager);

private:
    using Table = std::map<LONG, std::unique_ptr<CHandleRegistrationSingleton>>;

    std::unique_ptr<TMap> m_pMap;
    std::vector<const CLayerManagerBase*> m_users;

    // Neither is ever destroyed: a manager kept in static storage may release its map while the
    // program's statics are destroyed, after these would be. The table itself goes with its last
    // user.
    inline static std::mutex s_tableGuard;
    inline static Table* s_pTable = nullptr;
};

// The statics through which the managers and the tests reach the map of an instance key; TMap
// is the map class, which derives from it.
template <class TMap>
class CHandleRegistrationMapOfKey
{
public:
    using CSingleton = CHandleRegistrationSingleton<TMap>;

    static TMap* GetHandleRegistrationMap(LONG instanceKey, const CLayerManagerBase* pManager)
    {
        return CSingleton::GetHandleRegistrationMap(instanceKey, pManager);
    }
    static BOOL ReleaseHandleRegistrationMap(LONG instanceKey, const CLayerManagerBase* pManager)
    {
        return CSingleton::ReleaseHandleRegistrationMap(instanceKey, pManager);
    }
};

// ---- CHandleRegistrationSingleton -----------------------------------------------------------

template <class TMap>
TMap* CHandleRegistrationSingleton<TMap>::GetHandleRegistrationMap(
    LONG instanceKey, const CLayerManagerBase* pManager)
{
    if (!pManager)
        return nullptr;
    std::lock_guard<std::mutex> guard(s_tableGuard);
    try
    {
        if (!s_pTable)
            s_pTable = new Table;
        std::unique_ptr<CHandleRegistrationSingleton>& pSingleton = (*s_pTable)[instanceKey];
        if (!pSingleton)
            pSingleton = std::make_unique<CHandleRegistrationSingleton>();
        std::vector<const CLayerManagerBase*>& users = pSingleton->m_users;
        if (std::find(users.begin(), users.end(), pManager) == users.end())
            users.push_back(pManager);
        return pSingleton->m_pMap.get();
    }
    catch (const std::bad_alloc&)
    {
        // A key left without a singleton or a singleton without users must not stay behind.
        if (s_pTable)
        {
            auto it = s_pTable->find(instanceKey);
            if (it != s_pTable->end() && (!it->second || it->second->m_users.empty()))
                s_pTable->erase(it);
            if (s_pTable->empty())
            {
                delete s_pTable;
                s_pTable = nullptr;
            }
        }
        return nullptr;
    }
}

template <class TMap>
BOOL CHandleRegistrationSingleton<TMap>::ReleaseHandleRegistrationMap(
    LONG instanceKey, const CLayerManagerBase* pManager)
{
    std::unique_ptr<CHandleRegistrationSingleton> pDeleted; // destroyed after the guard is left
    std::unique_ptr<Table> pDeletedTable;
    BOOL wasUser = FALSE;
    {
        std::lock_guard<std::mutex> guard(s_tableGuard);
        if (!s_pTable)
            return FALSE;
        auto it = s_pTable->find(instanceKey);
        if (it == s_pTable->end())
            return FALSE;
        std::vector<const CLayerManagerBase*>& users = it->second->m_users;
        auto user = std::find(users.begin(), users.end(), pManager);
        if (user != users.end())
        {
            users.erase(user);
            wasUser = TRUE;
        }
        if (users.empty())
        {
            pDeleted = std::move(it->second);
            s_pTable->erase(it);
            if (s_pTable->empty())
            {
                pDeletedTable.reset(s_pTable);
                s_pTable = nullptr;
            }
        }
    }
    return wasUser;
}
