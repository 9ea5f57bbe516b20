#pragma once
// What the layer managers that keep their handles in a handle map share: the map of their
// instance key (which every manager of the layer with that key uses) and the calls that the map
// serves alone. TLayerBase is the layer's manager base, TMap the layer's map class.
//
// The members are defined below, outside the class: each manager's header declares its
// instantiation extern, and its source, which sees the whole map class, instantiates it. So the
// headers need the map class only by name.

#include <string>

#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"

template <class TLayerBase, class TMap>
class CLayerManagerBaseOfMap : public TLayerBase
{
public:
    using TLayerBase::TLayerBase;

    // Takes no lock, so that another thread can end a wait on the handle with it.
    BOOL SetAbort(HANDLE handle, LONG value) override;
    BOOL SetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                            const std::string& text, CErrorInfo* pErrorInfo) override;
    BOOL SetParameter(LayerId layerId, HANDLE handle, const std::string& name, const void* pData,
                      DWORD size, CErrorInfo* pErrorInfo) override;
    BOOL SetParameterStringReentrant(LayerId layerId, HANDLE handle, const std::string& name,
                                     const std::string& text, CErrorInfo* pErrorInfo) override;
    BOOL GetParameter(LayerId layerId, HANDLE handle, const std::string& name, void* pBuffer,
                      DWORD size, CErrorInfo* pErrorInfo) override;
    BOOL GetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                            std::string* pText, CErrorInfo* pErrorInfo) override;

protected:
    // The map of the instance key, this manager one of its users.
    void AcquireHandleMap();
    // Gives this manager's use of the map back; the last user's release deletes it.
    void ReleaseHandleMap();
    // A new error handling with the manager's producer, of the manager's layer.
    BOOL InitErrorHandlingWithProducer(const char* producerName);
    void SetError(DWORD code, CErrorInfo* pErrorInfo) const;

    TMap* m_pHandleMap = nullptr;
};

template <class TLayerBase, class TMap>
BOOL CLayerManagerBaseOfMap<TLayerBase, TMap>::SetAbort(HANDLE handle, LONG value)
{
    return m_pHandleMap ? m_pHandleMap->SetAbort(handle, value) : FALSE;
}

template <class TLayerBase, class TMap>
BOOL CLayerManagerBaseOfMap<TLayerBase, TMap>::SetParameterString(LayerId layerId, HANDLE handle,
                                                                  const std::string& name,
                                                                  const std::string& text,
                                                                  CErrorInfo* pErrorInfo)
{
    return m_pHandleMap ? m_pHandleMap->SetParameterString(layerId, handle, name, text, pErrorInfo)
                        : FALSE;
}

template <class TLayerBase, class TMap>
BOOL CLayerManagerBaseOfMap<TLayerBase, TMap>::SetParameter(LayerId layerId, HANDLE handle,
                                                            const std::string& name,
                                                            const void* pData, DWORD size,
                                                            CErrorInfo* pErrorInfo)
{
    return m_pHandleMap
               ? m_pHandleMap->SetParameter(layerId, handle, name, pData, size, pErrorInfo)
               : FALSE;
}

template <class TLayerBase, class TMap>
BOOL CLayerManagerBaseOfMap<TLayerBase, TMap>::SetParameterStringReentrant(
    LayerId layerId, HANDLE handle, const std::string& name, const std::string& text,
    CErrorInfo* pErrorInfo)
{
    return m_pHandleMap ? m_pHandleMap->SetParameterStringReentrant(layerId, handle, name, text,
                                                                    pErrorInfo)
                        : FALSE;
}

template <class TLayerBase, class TMap>
BOOL CLayerManagerBaseOfMap<TLayerBase, TMap>::GetParameter(LayerId layerId, HANDLE handle,
                                                            const std::string& name,
                                                            void* pBuffer, DWORD size,
                                                            CErrorInfo* pErrorInfo)
{
    return m_pHandleMap
               ? m_pHandleMap->GetParameter(layerId, handle, name, pBuffer, size, pErrorInfo)
               : FALSE;
}

template <class TLayerBase, class TMap>
BOOL CLayerManagerBaseOfMap<TLayerBase, TMap>::GetParameterString(LayerId layerId, HANDLE handle,
                                                                  const std::string& name,
                                                                  std::string* pText,
                                                                  CErrorInfo* pErrorInfo)
{
    return m_pHandleMap
               ? m_pHandleMap->GetParameterString(layerId, handle, name, pText, pErrorInfo)
               : FALSE;
}

template <class TLayerBase, class TMap>
void CLayerManagerBaseOfMap<TLayerBase, TMap>::AcquireHandleMap()
{
    m_pHandleMap = TMap::GetHandleRegistrationMap(this->m_instanceKey, this);
}

template <class TLayerBase, class TMap>
void CLayerManagerBaseOfMap<TLayerBase, TMap>::ReleaseHandleMap()
{
    if (m_pHandleMap)
        TMap::ReleaseHandleRegistrationMap(this->m_instanceKey, this);
    m_pHandleMap = nullptr;
}

template <class TLayerBase, class TMap>
BOOL CLayerManagerBaseOfMap<TLayerBase, TMap>::InitErrorHandlingWithProducer(
    const char* producerName)
{
    CLayerManagerBase::InitErrorHandling();
    if (!this->m_pErrorHandling)
        return FALSE;
    CErrorProducer producer;
    producer.Init(this->m_layerId, producerName);
    return this->m_pErrorHandling->SetErrorProducer(&producer);
}

template <class TLayerBase, class TMap>
void CLayerManagerBaseOfMap<TLayerBase, TMap>::SetError(DWORD code, CErrorInfo* pErrorInfo) const
{
    if (this->m_pErrorHandling)
        this->m_pErrorHandling->SetError(code, pErrorInfo);
}
