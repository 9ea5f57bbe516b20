/*
 * Supplies the answers for journal operations that a manager leaves out, and routes a command to
 * the recording operation of its layer. Callers can use a manager through this interface alone and
 * read FALSE or a null handle as "not done".
 */
#include "core/JournalManagerBase.h"

CJournalManagerBase::~CJournalManagerBase() = default;

void CJournalManagerBase::NoOperation() {}
BOOL CJournalManagerBase::ResetJournalTime() { return FALSE; }
BOOL CJournalManagerBase::StartJournalTime() { return FALSE; }
BOOL CJournalManagerBase::StartCommandTime(CJournalTime*) { return FALSE; }
BOOL CJournalManagerBase::StopCommandTime(CJournalTime*) { return FALSE; }
// A manager that does not override this, such as the host wrapper, reports a list that is not
// empty, whatever the host holds.
BOOL CJournalManagerBase::IsJournalListEmpty() { return FALSE; }
BOOL CJournalManagerBase::CloseJournal(HANDLE) { return FALSE; }
HANDLE CJournalManagerBase::OpenEventJournal(HANDLE, IJournalEventSink*) { return nullptr; }
HANDLE CJournalManagerBase::OpenFileJournal(HANDLE, const std::string&) { return nullptr; }
HANDLE CJournalManagerBase::OpenCallbackJournal(HANDLE, JournalCallback) { return nullptr; }
HANDLE CJournalManagerBase::BeginTransaction(HANDLE, HANDLE) { return nullptr; }
BOOL CJournalManagerBase::EndTransaction(HANDLE) { return FALSE; }
BOOL CJournalManagerBase::AddCommand_VCS(HANDLE, CCommandRoot*) { return FALSE; }
BOOL CJournalManagerBase::AddCommand_VCS(HANDLE, const std::string&) { return FALSE; }
BOOL CJournalManagerBase::AddCommand_DCS(HANDLE, CCommandRoot*) { return FALSE; }
BOOL CJournalManagerBase::AddCommand_DCS(HANDLE, const std::string&) { return FALSE; }
BOOL CJournalManagerBase::AddCommand_PS(HANDLE, CCommandRoot*) { return FALSE; }
BOOL CJournalManagerBase::AddCommand_PS(HANDLE, const std::string&) { return FALSE; }
BOOL CJournalManagerBase::AddCommand_I(HANDLE, CCommandRoot*) { return FALSE; }
BOOL CJournalManagerBase::AddCommand_I(HANDLE, const std::string&) { return FALSE; }

BOOL CJournalManagerBase::AddCommand(LayerId layerId, HANDLE hTransaction, CCommandRoot* pCommand)
{
    // The four operations are virtual, so the manager's own override runs although this method is
    // not virtual itself. A further layer id needs a case here, or its commands are refused with
    // FALSE.
    switch (layerId)
    {
    case INTERFACE_LAYER:
        return AddCommand_I(hTransaction, pCommand);
    case PROTOCOL_STACK_LAYER:
        return AddCommand_PS(hTransaction, pCommand);
    case DEVICE_COMMAND_SET_LAYER:
        return AddCommand_DCS(hTransaction, pCommand);
    case VIRTUAL_COMMAND_SET_LAYER:
        return AddCommand_VCS(hTransaction, pCommand);
    default:
        return FALSE;
    }
}
