#pragma once
// What the communication and device facades share: the facade lock, the share of the model that
// the application object owns (made on first need, released when none of its handles is left),
// the frame of a close, and the small steps their operations are made of.

#include <memory>
#include <mutex>
#include <string>

#include "api/ExportSupport.h"
#include "api/ModelShare.h"
#include "api/ZunaPCmdApp.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "core/NonCopyable.h"
#include "platform/CriticalSection.h"
#include "platform/Types.h"

// The model of the call, or null with 0x10000001 written.
template <class ModelPtr>
ModelPtr RequireModel(ModelPtr model, DWORD* pErrorCode)
{
    if (!model)
        WriteErrorCode(pErrorCode, k_Error_Internal);
    return model;
}

// One layer-3 parameter of the handle, set or read by the model's parameter operation
// (SetParameter or GetParameter). The layers fail without a code for a handle that no record
// holds: the handle's name query (a model operation BOOL(HANDLE, std::string*, CErrorInfo*)) then
// tells that case apart and gives its code.
template <class Model, class Operation, class Value, class NameQuery>
BOOL DeviceLayerParameter(Model& model, Operation operation, HANDLE handle, const char* pName, Value* pValue,
                          NameQuery nameQuery, CErrorInfo* pError)
{
    if ((model.*operation)(DEVICE_COMMAND_SET_LAYER, handle, pName, pValue, sizeof(*pValue), pError))
        return TRUE;
    std::string name;
    if (pError->GetErrorCode() == k_Error_NoError)
        (model.*nameQuery)(handle, &name, pError);
    return FALSE;
}

// A layer parameter stack of one layer-3 set with one byte under the name: how a handle query, a
// service for one node and the recorder name the node they are meant for.
inline CLayerParameterStack ByteOnDeviceLayer(const char* pName, BYTE value)
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    set.AddParameter(pName, &value, sizeof(value), 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    return stack;
}

template <class Model>
class CModelFacade : private CNonCopyable
{
public:
    // The model, ensured first; null when none can be made.
    std::shared_ptr<Model> GetModel()
    {
        EnsureModel();
        return CurrentModel();
    }
    // The model as it is, without making one.
    std::shared_ptr<Model> CurrentModel() const { return m_model.Current(); }
    // The release rule: the model goes when it is still the facade's and holds no handle.
    void ReleaseIfAllHandlesFree(const std::shared_ptr<Model>& model)
    {
        m_model.ReleaseIfAllHandlesFree(model, [this] { (TheApp().*m_delete)(); });
    }

protected:
    // The application object's operations that make (when there is none) and delete the model.
    using MakeModel = std::shared_ptr<Model> (CZunaPCmdApp::*)();
    using DeleteModel = BOOL (CZunaPCmdApp::*)();
    CModelFacade(MakeModel make, DeleteModel erase) : m_make(make), m_delete(erase) {}
    ~CModelFacade() = default;

    // When the facade has none: takes the application's model and initialises it (the result is
    // the initialisation's); the model is kept whatever the result. FALSE when a model is held
    // already or none can be made. Callers look at the model afterwards, not at the result.
    BOOL EnsureModel()
    {
        return m_model.Ensure([this] { return (TheApp().*m_make)(); });
    }
    // Lets the application delete the model; calls running on it finish first.
    void ReleaseModel()
    {
        m_model.Release([this] { (TheApp().*m_delete)(); });
    }

    // A close under the facade lock on the model as it is (without one noModel, 0x10000001 for
    // a close of all: a close of one handle gives 0x10000003, as nothing is open): a failure of
    // close(Model&, CErrorInfo*) writes its code; a success leaves the code to the close and
    // releases the model when no handle is left.
    template <class Close>
    BOOL CloseAndRelease(DWORD* pErrorCode, Close&& close, DWORD noModel = k_Error_Internal)
    {
        std::shared_ptr<Model> model; // before the lock (see m_lock)
        std::lock_guard<CCriticalSection> lock(m_lock);
        model = CurrentModel();
        if (!model)
            return Fail(pErrorCode, noModel);
        CErrorInfo error;
        if (!close(*model, &error))
            return Fail(pErrorCode, error.GetErrorCode());
        ReleaseIfAllHandlesFree(model);
        return TRUE;
    }

    // The facade lock. A call that may release the model keeps its share in a variable declared
    // before the lock, so that the model's end (which closes what it still holds and joins its
    // device watch threads) comes after the lock is let go and holds up no call on another thread.
    CCriticalSection m_lock;

private:
    const MakeModel m_make;
    const DeleteModel m_delete;
    CModelShare<Model> m_model;
};
