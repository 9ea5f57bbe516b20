#pragma once
// The record and the map of the layers whose handles each name a copy of one layer object and
// the way down from it: the manager of the layer below and its handle. The device command set
// layer (a device over a protocol stack) and the virtual command set layer (a virtual device
// over a device) are such layers; each is a row: its object class, its lower manager class and
// what its object is told on an abort.

#include <memory>
#include <mutex>
#include <vector>

#include "core/HandleRegistrationMapBase.h"

template <class Record, class Object, class LowerManager>
class THandleRegistrationMapOfObject;

template <class Object, class LowerManager, BOOL (Object::*Abort)(LONG)>
class THandleRegistrationOfObject : public CHandleRegistrationBase
{
public:
    // Every out-argument may be null. The object pointer stays valid while the calling thread
    // holds the record's lock; without it, take ShareRegistration.
    BOOL GetRegistration(Object** ppObject, LowerManager** ppLowerManager,
                         HANDLE* pLowerHandle) const
    {
        return ReadRegistration(nullptr, ppObject, ppLowerManager, pLowerHandle);
    }
    // The whole registration read at once, with the copy kept alive for the caller, for the
    // operations that work without the record lock. Every out-argument may be null; FALSE when
    // the record is free.
    BOOL ShareRegistration(HANDLE* pHandle, std::shared_ptr<Object>* pObject,
                           LowerManager** ppLowerManager, HANDLE* pLowerHandle) const
    {
        return ReadRegistration(pHandle, pObject, ppLowerManager, pLowerHandle);
    }

protected:
    explicit THandleRegistrationOfObject(const char* layerName)
        : CHandleRegistrationBase(layerName)
    {
    }

    // The record's copy, kept alive for the caller; null when free.
    std::shared_ptr<Object> ShareObject() const
    {
        std::lock_guard<std::mutex> guard(FieldGuard());
        return m_pObject;
    }

private:
    template <class, class, class>
    friend class THandleRegistrationMapOfObject;

    static constexpr BOOL (Object::*k_abort)(LONG) = Abort;

    template <class ObjectOut>
    BOOL ReadRegistration(HANDLE* pHandle, ObjectOut* pObject, LowerManager** ppLowerManager,
                          HANDLE* pLowerHandle) const
    {
        std::lock_guard<std::mutex> guard(FieldGuard());
        if (!HoldsRegistration())
            return FALSE;
        if (pHandle)
            *pHandle = GetHandle();
        if (pObject)
            StoreCopy(pObject, m_pObject);
        if (ppLowerManager)
            *ppLowerManager = m_pLowerManager;
        if (pLowerHandle)
            *pLowerHandle = m_hLowerHandle;
        return TRUE;
    }

    bool HoldsRegistration() const override
    {
        return m_pObject && m_pLowerManager && m_hLowerHandle;
    }
    void ClearRegistration(std::vector<std::shared_ptr<CObject>>* pReleased) override
    {
        if (m_pObject)
            pReleased->push_back(std::move(m_pObject));
        // After the copy, whose gateway may still refer to what the owner holds.
        if (m_pLowerManagerOwner)
            pReleased->push_back(std::move(m_pLowerManagerOwner));
        m_pObject.reset();
        m_pLowerManagerOwner.reset();
        m_pLowerManager = nullptr;
        m_hLowerHandle = nullptr;
    }
    void AbortLayerObject(LONG value) override
    {
        if (std::shared_ptr<Object> pObject = ShareObject())
            ((*pObject).*Abort)(value);
    }

    // What owns the lower manager, kept alive while the record holds the registration (and
    // declared first, so that it outlives the copy); null where the layer keeps none.
    std::shared_ptr<CObject> m_pLowerManagerOwner;
    std::shared_ptr<Object> m_pObject;
    LowerManager* m_pLowerManager = nullptr;
    HANDLE m_hLowerHandle = nullptr;
};

template <class Record, class Object, class LowerManager>
class THandleRegistrationMapOfObject : public CHandleRegistrationMapBase<Record>
{
    using Base = CHandleRegistrationMapBase<Record>;

public:
    using ObjectType = Object;
    using LowerManagerType = LowerManager;

    // Every out-argument may be null (see THandleRegistrationOfObject).
    BOOL GetRegistration(HANDLE handle, Object** ppObject, LowerManager** ppLowerManager,
                         HANDLE* pLowerHandle) const
    {
        typename Base::SPinned pinned;
        if (!this->Pin(handle, &pinned))
            return FALSE;
        return pinned.record->GetRegistration(ppObject, ppLowerManager, pLowerHandle);
    }
    // The same without the record lock (see THandleRegistrationOfObject::ShareRegistration).
    BOOL ShareRegistration(HANDLE handle, std::shared_ptr<Object>* pObject,
                           LowerManager** ppLowerManager, HANDLE* pLowerHandle) const
    {
        typename Base::SPinned pinned;
        if (!this->Pin(handle, &pinned))
            return FALSE;
        return pinned.record->ShareRegistration(nullptr, pObject, ppLowerManager, pLowerHandle);
    }
    // No record other than the handle's own names the lower handle.
    BOOL IsLowerHandleUnshared(HANDLE handle, HANDLE hLowerHandle) const
    {
        return this->IsLowerHandleUnsharedIn(&Record::m_hLowerHandle, handle, hLowerHandle);
    }

    // Hands an abort value to the object copy, to the lower manager when no other record uses
    // the lower handle, and to the record lock; takes no lock.
    BOOL SetAbort(HANDLE handle, LONG value)
    {
        typename Base::SPinned pinned;
        if (!this->Pin(handle, &pinned))
            return FALSE;
        std::shared_ptr<Object> pObject;
        LowerManager* pLowerManager = nullptr;
        HANDLE hLowerHandle = nullptr;
        if (!pinned.record->ShareRegistration(nullptr, &pObject, &pLowerManager, &hLowerHandle))
            return FALSE;
        if (!((*pObject).*Record::k_abort)(value))
            return FALSE;
        // A lower handle that other handles of this layer share is not aborted for one of them.
        if (IsLowerHandleUnshared(handle, hLowerHandle) &&
            !pLowerManager->SetAbort(hLowerHandle, value))
            return FALSE;
        return pinned.record->SetLockAbort(value);
    }

protected:
    THandleRegistrationMapOfObject(UINT_PTR handleBase, LayerId ownLayer, const char* producerName)
        : Base(handleBase, ownLayer, producerName), m_ownLayer(ownLayer)
    {
    }

    // Always a new handle holding a copy of the object; the record keeps pOwner (may be null)
    // alive until it is closed. 0 for a null argument or when no record can be made.
    HANDLE RegisterCopy(const Object* pObject, LowerManager* pLowerManager, HANDLE hLowerHandle,
                        std::shared_ptr<CObject> pOwner)
    {
        if (!pObject || !pLowerManager || !hLowerHandle)
            return nullptr;
        std::shared_ptr<Object> pCopy(pObject->Clone());
        return this->Allocate([&](Record& record) {
            record.m_pObject = pCopy;
            record.m_pLowerManager = pLowerManager;
            record.m_hLowerHandle = hLowerHandle;
            record.m_pLowerManagerOwner = std::move(pOwner);
        });
    }

    // The own layer on the object's gateway; the layers up to the device command set layer
    // below; any other refused.
    BOOL ApplyParameter(Record& record, const typename Base::SParameterRequest& request) override
    {
        std::shared_ptr<Object> pObject;
        LowerManager* pLowerManager = nullptr;
        HANDLE hLowerHandle = nullptr;
        if (!record.ShareRegistration(nullptr, &pObject, &pLowerManager, &hLowerHandle))
            return FALSE;
        if (request.layerId == m_ownLayer)
            return this->ApplyToGateway(*pObject, request);
        if (request.layerId > DEVICE_COMMAND_SET_LAYER)
            return FALSE;
        return Base::ForwardParameter(*pLowerManager, hLowerHandle, request);
    }

private:
    const LayerId m_ownLayer;
};
