#pragma once
// The current handle that both models add to their forwarding layer: one handle the model can open
// and then use without naming it. Each operation here is the base model's operation of the same
// name, given the current handle; what opens, closes and searches into the handle stays with each
// model, since they differ in what a handle is.

#include <string>

#include "core/CoreTypes.h"
#include "platform/Types.h"

class CCommandRoot;
class CErrorInfo;

template <class Base>
class TCurrentHandleModel : public Base
{
public:
    virtual BOOL GetCurrentProtocolStackSettings(DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo* pErrorInfo)
    {
        return this->GetProtocolStackSettings(m_hCurrent, pBaudrate, pTimeout, pErrorInfo);
    }
    virtual BOOL SetCurrentProtocolStackSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                                                 CErrorInfo* pErrorInfo)
    {
        return this->SetProtocolStackSettings(m_hCurrent, baudrate, timeout, onlyIfChanged, pErrorInfo);
    }
    virtual BOOL GetCurrentProtocolStackName(std::string* pName, CErrorInfo* pErrorInfo)
    {
        return this->GetProtocolStackName(m_hCurrent, pName, pErrorInfo);
    }
    virtual BOOL GetCurrentInterfaceName(std::string* pName, CErrorInfo* pErrorInfo)
    {
        return this->GetInterfaceName(m_hCurrent, pName, pErrorInfo);
    }
    virtual BOOL GetCurrentPortName(std::string* pName, CErrorInfo* pErrorInfo)
    {
        return this->GetPortName(m_hCurrent, pName, pErrorInfo);
    }
    virtual BOOL ExecuteCurrentCommand(CCommandRoot* pCommand, HANDLE hTransaction)
    {
        return this->ExecuteCommand(pCommand, m_hCurrent, hTransaction);
    }
    virtual BOOL GetCurrentCommandInfo(LayerId layerId, std::string* pCommandInfo)
    {
        return this->GetCommandInfo(m_hCurrent, layerId, pCommandInfo);
    }
    virtual BOOL CloseCurrentJournal(HANDLE hJournal) { return this->CloseJournal(m_hCurrent, hJournal); }
    virtual HANDLE BeginCurrentTransaction(HANDLE hJournal) { return this->BeginTransaction(m_hCurrent, hJournal); }
    virtual BOOL SetCurrentHandle(HANDLE handle)
    {
        m_hCurrent = handle;
        return TRUE;
    }
    virtual BOOL GetCurrentHandle(HANDLE* pHandle)
    {
        if (!pHandle)
            return FALSE;
        *pHandle = m_hCurrent;
        return TRUE;
    }

protected:
    HANDLE m_hCurrent = nullptr; // 0 when none is set
};
