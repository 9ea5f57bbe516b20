/*
 * Lets handle map tests run without real devices by recording what reaches each object and
 * manager. A layer object is set up as a prototype and cloned; clones share its execution log and
 * live-copy counter but own their parameters and abort value. Executing logs the call, runs an
 * optional hook and returns a preset answer. The managers log the calls of the common interface in
 * order and answer TRUE, and the interface and device managers also look up handle names that a
 * test has filled in. Hooks and pointers must be set on the prototype before it is cloned, or the
 * copies lack them.
 */
#pragma once
// Small stand-ins for the layer objects and lower managers that the handle maps work with.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/CommandRoot.h"
#include "core/LayerManagerBase.h"
#include "core/LayerObjectBase.h"

// Turns plain numbers into handles, so tests can choose handle values and print or compare them
// again with AsNumber. Nothing dereferences them here.
inline HANDLE AsHandle(UINT_PTR value) { return reinterpret_cast<HANDLE>(value); }
inline UINT_PTR AsNumber(HANDLE handle) { return reinterpret_cast<UINT_PTR>(handle); }

// Named gateway parameters as a layer object's gateway keeps them: only defined names are taken.
class CStandInGatewayParameters
{
public:
    // The only way a name enters the map. Defining it again replaces its value.
    void Define(const std::string& name, std::vector<BYTE> value) { m_values[name] = value; }
    // The result points into the map, so a later Set on that name shows through it. Null means the
    // name was never defined.
    const std::vector<BYTE>* Find(const std::string& name) const
    {
        auto it = m_values.find(name);
        return it == m_values.end() ? nullptr : &it->second;
    }
    BOOL Set(const std::string& name, const void* pData, DWORD size)
    {
        auto it = m_values.find(name);
        if (it == m_values.end())
            return FALSE;
        const BYTE* pBytes = static_cast<const BYTE*>(pData);
        // The new value also brings its own length: after a one-byte Set on a four-byte value, a
        // two-byte Get is refused.
        it->second.assign(pBytes, pBytes + size);
        return TRUE;
    }
    BOOL SetText(const std::string& name, const std::string& text)
    {
        // Stores the characters without a terminator, so "abc" takes three bytes.
        return Set(name, text.data(), static_cast<DWORD>(text.size()));
    }
    BOOL Get(const std::string& name, void* pBuffer, DWORD size) const
    {
        const std::vector<BYTE>* pValue = Find(name);
        // Asking for fewer bytes than are stored is allowed and gives the leading ones; asking for
        // more is refused with the buffer untouched.
        if (!pValue || size > pValue->size())
            return FALSE;
        std::copy(pValue->begin(), pValue->begin() + size, static_cast<BYTE*>(pBuffer));
        return TRUE;
    }

private:
    std::map<std::string, std::vector<BYTE>> m_values;
};

// What a layer object saw of one execution.
struct SStandInExecution
{
    // Serves to tell a prototype from its copies by address. The object may already be deleted
    // when the record is read, so it should be compared and not dereferenced.
    const void* pObject = nullptr;
    CLayerManagerBase* pLowerManager = nullptr;
    HANDLE hLowerHandle = nullptr;
};

// The parts the stand-in layer objects share.
template <class TBase>
class CStandInLayerObject : public TBase
{
public:
    // Copied by value, so setting a parameter on a clone leaves the prototype as it was.
    CStandInGatewayParameters parameters;
    std::vector<SStandInExecution>* pExecutions = nullptr; // shared by a prototype and its copies
    std::function<void()> onExecute;                       // runs inside each execution
    BOOL executeResult = TRUE;                             // the answer of each execution
    BOOL gatewayLocked = FALSE;
    // An atomic cannot be copied, so the copy constructor leaves it out and a clone starts at 0,
    // whatever the prototype holds.
    std::atomic<LONG> abortValue{0}; // set by other threads, to end their waits
    bool isCopy = false;
    // Counts clones only, not the prototype. The counter must outlive the copies, because their
    // destructors write to it.
    std::atomic<int>* pLiveCopies = nullptr;

    BOOL Execute(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle)
    {
        // The record is made before the hook runs, so the hook can already see its own execution
        // in the log. The answer is read after the hook, which may therefore still change it.
        if (pExecutions)
            pExecutions->push_back({this, pLowerManager, hLowerHandle});
        if (onExecute)
            onExecute();
        return executeResult;
    }

    BOOL SetGatewayParameter(const std::string& name, const void* pData, DWORD size) override
    {
        return parameters.Set(name, pData, size);
    }
    BOOL SetGatewayParameterString(const std::string& name, const std::string& text) override
    {
        return parameters.SetText(name, text);
    }
    BOOL GetGatewayParameter(const std::string& name, void* pBuffer, DWORD size) override
    {
        return parameters.Get(name, pBuffer, size);
    }

protected:
    CStandInLayerObject() = default;
    // Written by hand because of the atomic member and because a copy has to mark and count
    // itself. A new member must be added to this list, or clones silently get its default.
    CStandInLayerObject(const CStandInLayerObject& other)
        : TBase(other), parameters(other.parameters), pExecutions(other.pExecutions),
          onExecute(other.onExecute), executeResult(other.executeResult),
          gatewayLocked(other.gatewayLocked), isCopy(true),
          pLiveCopies(other.pLiveCopies)
    {
        if (pLiveCopies)
            ++*pLiveCopies;
    }
    ~CStandInLayerObject() override
    {
        // Mirrors the copy constructor. After two clones the count is 2; deleting one gives 1, and
        // deleting the prototype changes nothing.
        if (isCopy && pLiveCopies)
            --*pLiveCopies;
    }
};

// A protocol stack whose lock state and answers a test sets directly. Its copy constructor is
// private, so outside code can copy it only through Clone, which returns a new object for the
// caller to delete.
class CStandInStack : public CStandInLayerObject<CProtocolStackBase>
{
public:
    explicit CStandInStack(const std::string& name, LONG instanceKey = 0)
    {
        m_name = name;
        m_instanceKey = instanceKey;
    }
    CProtocolStackBase* Clone() const override { return new CStandInStack(*this); }
    // The command and the last handle are ignored, so the command's status and error stay as the
    // caller left them. Only the lower manager and its handle are logged.
    BOOL ExecuteCommand(CCommandRoot*, CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                        HANDLE) override
    {
        return Execute(pLowerManager, hLowerHandle);
    }
    BOOL IsGatewayLocked() const override { return gatewayLocked; }
    BOOL SetAbort(LONG value) override
    {
        // Only stores the value. A hook waiting in another thread has to poll it to end its wait.
        abortValue = value;
        return TRUE;
    }

private:
    CStandInStack(const CStandInStack& other) = default;
};

class CStandInVirtualDevice : public CStandInLayerObject<CVirtualDeviceBase>
{
public:
    explicit CStandInVirtualDevice(const std::string& name) { m_name = name; }
    CVirtualDeviceBase* Clone() const override { return new CStandInVirtualDevice(*this); }
    BOOL ExecuteCommand(CCommandRoot*, CLayerManagerBase* pDeviceManager, HANDLE hDeviceHandle,
                        HANDLE) override
    {
        return Execute(pDeviceManager, hDeviceHandle);
    }
    BOOL IsGatewayLocked() const override { return gatewayLocked; }
    BOOL SetAbort(LONG value) override
    {
        abortValue = value;
        return TRUE;
    }

private:
    CStandInVirtualDevice(const CStandInVirtualDevice& other) = default;
};

class CStandInDevice : public CStandInLayerObject<CDeviceBase>
{
public:
    explicit CStandInDevice(const std::string& name) { m_name = name; }
    CDeviceBase* Clone() const override { return new CStandInDevice(*this); }
    // The handle map hands a device its abort as the gateway's lock time-out.
    BOOL SetLockTimeout(LONG value) override
    {
        abortValue = value;
        return TRUE;
    }

private:
    CStandInDevice(const CStandInDevice& other) = default;
};

// Adds only cloning to the shared parts. It does not route ExecuteCommand into the shared Execute,
// so it logs nothing by itself.
class CStandInInterface : public CStandInLayerObject<CInterfaceBase>
{
public:
    explicit CStandInInterface(const std::string& name) { m_name = name; }
    CInterfaceBase* Clone() const override { return new CStandInInterface(*this); }

private:
    CStandInInterface(const CStandInInterface& other) = default;
};

class CStandInPort : public CStandInLayerObject<CPortBase>
{
public:
    explicit CStandInPort(const std::string& portName) { m_portName = portName; }
    CPortBase* Clone() const override { return new CStandInPort(*this); }

private:
    CStandInPort(const CStandInPort& other) = default;
};

// One call that reached a lower manager.
struct SStandInCall
{
    // Fields that a call does not carry keep neutral values: SetAbort has no layer and logs
    // NO_LAYER, and the parameter calls log 0 as value.
    std::string operation;
    LayerId layerId = NO_LAYER;
    HANDLE handle = nullptr;
    std::string name;
    LONG value = 0;
};

// A lower manager that records the calls of the common interface and answers them with TRUE,
// and gives each of its handles a name.
template <class TBase>
class CStandInManager : public TBase
{
public:
    std::vector<SStandInCall> calls;
    std::map<HANDLE, std::string> names;

    BOOL ExecuteCommand(CCommandRoot*, HANDLE handle, HANDLE) override
    {
        calls.push_back({"ExecuteCommand", NO_LAYER, handle, "", 0});
        return TRUE;
    }
    BOOL SetAbort(HANDLE handle, LONG value) override
    {
        calls.push_back({"SetAbort", NO_LAYER, handle, "", value});
        return TRUE;
    }
    BOOL SetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                            const std::string&, CErrorInfo*) override
    {
        // The text itself is not logged, only which parameter was addressed at which layer and
        // handle.
        calls.push_back({"SetParameterString", layerId, handle, name, 0});
        return TRUE;
    }
    BOOL SetParameter(LayerId layerId, HANDLE handle, const std::string& name, const void*, DWORD,
                      CErrorInfo*) override
    {
        calls.push_back({"SetParameter", layerId, handle, name, 0});
        return TRUE;
    }
    BOOL SetParameterStringReentrant(LayerId layerId, HANDLE handle, const std::string& name,
                                     const std::string&, CErrorInfo*) override
    {
        calls.push_back({"SetParameterStringReentrant", layerId, handle, name, 0});
        return TRUE;
    }
    BOOL GetParameter(LayerId layerId, HANDLE handle, const std::string& name, void*, DWORD,
                      CErrorInfo*) override
    {
        // Answers TRUE without writing to the buffer, so a test must not expect data from it.
        calls.push_back({"GetParameter", layerId, handle, name, 0});
        return TRUE;
    }

protected:
    // Refuses an unknown handle and a null output alike, and writes only on success.
    BOOL NameOf(HANDLE handle, std::string* pName) const
    {
        auto it = names.find(handle);
        if (it == names.end() || !pName)
            return FALSE;
        *pName = it->second;
        return TRUE;
    }
};

class CStandInInterfaceManager : public CStandInManager<CInterfaceManagerBase>
{
public:
    // A slow answer widens the window between a registration's search and its allocation.
    std::atomic<int> nameDelayMs{0};

    BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        // Loaded once, so the test for zero and the sleep use the same number even if another
        // thread changes the delay in between.
        if (const int delay = nameDelayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return NameOf(handle, pName);
    }
};

class CStandInDeviceManager : public CStandInManager<CDeviceCommandSetManagerBase>
{
public:
    BOOL GetDeviceName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        return NameOf(handle, pName);
    }
};

// Only records. It does not override the name queries, so entries in its names map are not handed
// out by them.
class CStandInProtocolStackManager : public CStandInManager<CProtocolStackManagerBase>
{
};

// A command of the given layer.
inline void MakeCommand(CCommandRoot& command, LayerId layerId)
{
    // Name and number are fixed, so commands made here differ only in their layer.
    command.SetCommandInfo("StandIn", layerId, 1);
}

inline DWORD ErrorCodeOf(const CCommandRoot& command)
{
    // Starts at 0, which is what the caller gets if GetErrorCode writes nothing.
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}
