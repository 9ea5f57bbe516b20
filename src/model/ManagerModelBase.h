#pragma once
// What the two models' forwarding layers have in common: each owns the manager it forwards to
// (the protocol stack manager, the virtual command set manager), that manager's dialog manager
// and a journal manager, and both managers answer a set of operations alike, written here once.
// Each forwards to the manager operation of the same name and answers FALSE (no handle), leaving
// the error info untouched, while the model has no manager (no journal manager for the
// transactions).
//
// The members are defined out of the class, so that only the model's own source, which knows
// its managers, instantiates them (the explicit instantiations there; declared at the end).

#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/ErrorTexts.h"
#include "core/NonCopyable.h"
#include "dialogs/SearchModels.h"
#include "platform/Types.h"

class CCommandRoot;
class CErrorInfo;
class CJournalManager;
class CJournalManagerBase;
class CProtocolStackDialogManager;
class CProtocolStackManager;
class CVirtualCommandSet_DialogManager;
class CVirtualCommandSet_Manager;

// TInterface: what the model's searches hold it as.
template <class TInterface, class TManager, class TDialogManager, class TJournalManager>
class TManagerModelBase : public TInterface, private CNonCopyable
{
public:
    TManagerModelBase();
    virtual ~TManagerModelBase();

    virtual BOOL AreAllHandlesFree();
    // The error-text lookup; needs no manager.
    virtual BOOL GetErrorText(DWORD errorCode, std::string* pText);

    // ---- By handle
    virtual BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    virtual BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo);
    // The result, the return parameters and the error stay in the command.
    virtual BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction);
    virtual BOOL GetCommandInfo(HANDLE handle, LayerId layerId, std::string* pCommandInfo);

    // ---- Journal
    virtual BOOL InitJournalManager(HANDLE handle, CJournalManagerBase* pJournalManager);
    virtual HANDLE BeginTransaction(HANDLE handle, HANDLE hJournal);
    virtual BOOL EndTransaction(HANDLE hTransaction);

    // ---- Layer parameters of a handle
    virtual BOOL SetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                                    const std::string& text, CErrorInfo* pErrorInfo);
    virtual BOOL SetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                              const void* pData, DWORD size, CErrorInfo* pErrorInfo);
    // The value's bytes as a text (what a text set stored).
    virtual BOOL GetParameterString(LayerId layerId, HANDLE handle, const std::string& name,
                                    std::string* pText, CErrorInfo* pErrorInfo);
    virtual BOOL GetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                              void* pBuffer, DWORD size, CErrorInfo* pErrorInfo);

protected:
    std::unique_ptr<TManager> m_pManager;
    std::unique_ptr<TDialogManager> m_pDialogManager;
    std::unique_ptr<TJournalManager> m_pJournalManager;
};

template <class I, class M, class D, class J>
TManagerModelBase<I, M, D, J>::TManagerModelBase() = default;

template <class I, class M, class D, class J>
TManagerModelBase<I, M, D, J>::~TManagerModelBase() = default;

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::AreAllHandlesFree()
{
    return m_pManager ? m_pManager->AreAllHandlesFree() : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::GetErrorText(DWORD errorCode, std::string* pText)
{
    return ::GetErrorText(errorCode, pText);
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::GetProtocolStackName(HANDLE handle, std::string* pName,
                                              CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetProtocolStackName(handle, pName, pErrorInfo) : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::GetInterfaceName(HANDLE handle, std::string* pName,
                                          CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetInterfaceName(handle, pName, pErrorInfo) : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::GetPortName(HANDLE handle, std::string* pName, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetPortName(handle, pName, pErrorInfo) : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE hTransaction)
{
    return m_pManager ? m_pManager->ExecuteCommand(pCommand, handle, hTransaction) : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::GetCommandInfo(HANDLE handle, LayerId layerId, std::string* pCommandInfo)
{
    return m_pManager ? m_pManager->GetCommandInfo(handle, layerId, pCommandInfo) : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::InitJournalManager(HANDLE handle, CJournalManagerBase* pJournalManager)
{
    return m_pManager ? m_pManager->InitJournalManager(handle, pJournalManager) : FALSE;
}

template <class I, class M, class D, class J>
HANDLE TManagerModelBase<I, M, D, J>::BeginTransaction(HANDLE handle, HANDLE hJournal)
{
    return m_pJournalManager ? m_pJournalManager->BeginTransaction(handle, hJournal) : nullptr;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::EndTransaction(HANDLE hTransaction)
{
    return m_pJournalManager ? m_pJournalManager->EndTransaction(hTransaction) : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::SetParameterString(LayerId layerId, HANDLE handle,
                                            const std::string& name, const std::string& text,
                                            CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->SetParameterString(layerId, handle, name, text, pErrorInfo)
                      : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::SetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                                      const void* pData, DWORD size, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->SetParameter(layerId, handle, name, pData, size, pErrorInfo)
                      : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::GetParameterString(LayerId layerId, HANDLE handle,
                                            const std::string& name, std::string* pText,
                                            CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetParameterString(layerId, handle, name, pText, pErrorInfo)
                      : FALSE;
}

template <class I, class M, class D, class J>
BOOL TManagerModelBase<I, M, D, J>::GetParameter(LayerId layerId, HANDLE handle, const std::string& name,
                                      void* pBuffer, DWORD size, CErrorInfo* pErrorInfo)
{
    return m_pManager ? m_pManager->GetParameter(layerId, handle, name, pBuffer, size, pErrorInfo)
                      : FALSE;
}

// The two models' bases.
using ProtocolStackModelBase = TManagerModelBase<ISearchCommunicationModel, CProtocolStackManager,
                                                 CProtocolStackDialogManager, CJournalManager>;
extern template class TManagerModelBase<ISearchCommunicationModel, CProtocolStackManager,
                                        CProtocolStackDialogManager, CJournalManager>;
using VirtualDeviceModelBase = TManagerModelBase<ISearchDeviceModel, CVirtualCommandSet_Manager,
                                                 CVirtualCommandSet_DialogManager, CJournalManagerBase>;
extern template class TManagerModelBase<ISearchDeviceModel, CVirtualCommandSet_Manager,
                                        CVirtualCommandSet_DialogManager, CJournalManagerBase>;
