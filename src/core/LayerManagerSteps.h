#pragma once
// The steps that the layer managers with prototypes (the device command set, protocol stack and
// virtual command set managers) take alike: a prototype is the object a manager keeps per name,
// of which every handle it opens gets a copy.

#include <memory>
#include <mutex>
#include <string>
#include <utility>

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

template <class TLayerBase, class TMap>
class CLayerManagerSteps : public CLayerManagerBaseOfMap<TLayerBase, TMap>
{
public:
    using CLayerManagerBaseOfMap<TLayerBase, TMap>::CLayerManagerBaseOfMap;

protected:
    // The course of the Init forms: the prototype that find(name) gives, or the new one that
    // make(name) gives (null: unknownName, a name no class has); then init(prototype). A new
    // prototype is handed to keep only when init went well. An empty name fails, reporting
    // nothing.
    template <class Find, class Make, class Init, class Keep>
    BOOL InitPrototypeOfName(const std::string& name, DWORD unknownName, CErrorInfo* pErrorInfo,
                             Find&& find, Make&& make, Init&& init, Keep&& keep)
    {
        if (name.empty())
            return FALSE;
        auto* pPrototype = find(name);
        decltype(make(name)) pNew;
        if (!pPrototype)
        {
            pNew = make(name);
            if (!pNew)
            {
                this->SetError(unknownName, pErrorInfo);
                return FALSE;
            }
            pPrototype = pNew.get();
        }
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
};
