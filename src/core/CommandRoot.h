#pragma once
// The base of every command object of every layer: identity, typed parameters, the addressing
// values for the layers below, status and error of the last execution, and its journal time.
// A layer object binds its gateway and runs Execute, which hands the command to the gateway.

#include <atomic>
#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/ParameterInfo.h"
#include "core/XXMLFile.h"
#include "platform/Object.h"

class CErrorInfo;
class CGateway;
class CJournalManagerBase;
class CJournalTime;
class CLayerManagerBase;
class CLayerParameterStack;

class CCommandRoot : public CObject
{
    DECLARE_SERIAL(CCommandRoot)

public:
    CCommandRoot();
    CCommandRoot(const CCommandRoot& other);
    CCommandRoot& operator=(const CCommandRoot& other);
    ~CCommandRoot() override;

    void Serialize(CArchive& ar) override;
    // Runs the command through the bound gateway; FALSE at once, changing nothing, without one.
    virtual BOOL Execute(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                         HANDLE hTransaction);

    // A new CCommandRoot (not of the derived class) assigned from this one; the caller owns it.
    CCommandRoot* Clone() const;
    // Brings a command that ran back to the state of `pristine`, a command of the same class and
    // id that never ran: its values, status, error, bindings, time-out and layer parameters,
    // without building anything anew. FALSE, changing nothing, when the two define different
    // parameters.
    BOOL RestoreFrom(const CCommandRoot& pristine);

    // Identity
    void ResetCommand();
    BOOL SetCommandInfo(const std::string& name, LayerId layerId, DWORD commandId);
    BOOL SetCommandName(const std::string& name);
    const std::string& GetCommandName() const { return m_name; }
    LayerId GetLayerId() const { return m_layerId; }
    DWORD GetCommandId() const { return m_commandId; }

    // Parameter definitions (a definition of an existing index replaces it)
    BOOL AddParameter(int index, const std::string& name, DataType type);
    BOOL AddParameterEx(int index, const std::string& name, DataType type, BOOL visible,
                        BOOL editable);
    BOOL AddArrayParameter(int index, const std::string& name, DataType type, DWORD elementCount);
    BOOL AddReturnParameter(int index, const std::string& name, DataType type);
    BOOL AddReturnParameterEx(int index, const std::string& name, DataType type, BOOL visible);
    BOOL AddArrayReturnParameter(int index, const std::string& name, DataType type,
                                 DWORD elementCount);

    // Parameter values by index
    BOOL SetParameterData(int index, const void* pData, DWORD size)
    {
        return m_pParameterInfo ? m_pParameterInfo->SetParameterData(index, pData, size) : FALSE;
    }
    BOOL SetReturnParameterData(int index, const void* pData, DWORD size)
    {
        return m_pParameterInfo ? m_pParameterInfo->SetReturnParameterData(index, pData, size) : FALSE;
    }
    // A string parameter that refers to the caller's bytes where they lie (CParameterBase).
    BOOL SetParameterDataInPlace(int index, const void* pData, DWORD size)
    {
        return m_pParameterInfo ? m_pParameterInfo->SetParameterDataInPlace(index, pData, size) : FALSE;
    }
    BOOL GetParameterData(int index, void* pData, DWORD size)
    {
        return m_pParameterInfo ? m_pParameterInfo->GetParameterData(index, pData, size) : FALSE;
    }
    BOOL GetReturnParameterData(int index, void* pData, DWORD size)
    {
        return m_pParameterInfo ? m_pParameterInfo->GetReturnParameterData(index, pData, size) : FALSE;
    }
    DWORD GetParameterLength(int index)
    {
        return m_pParameterInfo ? m_pParameterInfo->GetParameterLength(index) : 0;
    }
    DWORD GetReturnParameterLength(int index)
    {
        return m_pParameterInfo ? m_pParameterInfo->GetReturnParameterLength(index) : 0;
    }
    CParameterInfo* GetParameterInfo() { return m_pParameterInfo.get(); }

    // Status and error
    BOOL SetStatus(BOOL success, const CErrorInfo* pErrorInfo);
    void ResetStatus();
    CommandStatus GetStatus() const { return m_status; }
    BOOL GetErrorInfo(CErrorInfo* pErrorInfo) const;
    BOOL GetErrorCode(DWORD* pErrorCode) const;
    // The held error record, or null; owned by the command.
    const CErrorInfo* GetHeldErrorInfo() const { return m_pErrorInfo.get(); }

    // Execution bindings
    BOOL SetGateway(CGateway* pGateway);
    void ResetGateway() { m_pGateway = nullptr; }
    CGateway* GetGateway() const { return m_pGateway; }
    void SetJournalManager(CJournalManagerBase* pJournalManager);
    void ResetJournalManager() { m_pJournalManager.store(nullptr, std::memory_order_relaxed); }
    CJournalManagerBase* GetJournalManager() const { return m_pJournalManager.load(std::memory_order_relaxed); }
    BOOL SetTimeout(LONG timeout);
    LONG GetTimeout() const { return m_timeout; }
    BOOL ResetTimeout();
    BOOL IsTimeoutSet() const { return m_timeout != -1; }
    BOOL SetJournalEnabled(BOOL enabled);
    BOOL IsJournalEnabled() const { return m_journalEnabled; }
    BOOL IsGatewayLocked() const { return m_gatewayLocked; }
    CJournalTime* GetJournalTime() { return m_pJournalTime.get(); }

    // Layer parameters
    BOOL SetLayerParameterStack(const CLayerParameterStack* pStack);
    BOOL GetLayerParameterStack(CLayerParameterStack* pStack) const;
    BOOL GetLayerParameter(LayerId layerId, const std::string& name, void* pData, DWORD size,
                           CErrorInfo* pErrorInfo) const;

    // The "Command" element of a command description
    CXXMLFile::CElement* WriteCommandXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent,
                                         BOOL visibleOnly) const;
    BOOL ReadCommandXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pElement);
    BOOL ReadCommandXmlString(const std::string& text);

    static std::string GetLayerText(LayerId layerId);
    static std::string GetStatusText(CommandStatus status);

private:
    // The held record, emptied, becomes the spare; none is held afterwards.
    void KeepSpareErrorInfo();

    // A port binds its own commands' journal while one of them may run.
    std::atomic<CJournalManagerBase*> m_pJournalManager{nullptr};
    std::unique_ptr<CParameterInfo> m_pParameterInfo;
    std::unique_ptr<CLayerParameterStack> m_pLayerParameterStack;
    CGateway* m_pGateway = nullptr;
    std::unique_ptr<CJournalTime> m_pJournalTime;
    std::string m_name;
    LayerId m_layerId = NO_LAYER;
    DWORD m_commandId = 0;
    LONG m_timeout = -1;
    CommandStatus m_status = COMMAND_IDLE;
    std::unique_ptr<CErrorInfo> m_pErrorInfo;
    // An emptied record that the next status takes instead of a new one.
    std::unique_ptr<CErrorInfo> m_pSpareErrorInfo;
    BOOL m_gatewayLocked = FALSE;
    BOOL m_journalEnabled = TRUE;
};
