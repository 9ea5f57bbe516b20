#pragma once
// How a layer object runs a command through its own gateway: the gateway and the journal are
// bound to the command for that one run and taken off again, whatever the run returns.

#include "core/CommandRoot.h"

inline BOOL RunWithGateway(CCommandRoot& command, CGateway* pGateway,
                           CJournalManagerBase* pJournalManager, CLayerManagerBase* pLowerManager,
                           HANDLE hLowerHandle, HANDLE hTransaction)
{
    command.SetGateway(pGateway);
    command.SetJournalManager(pJournalManager);
    const BOOL result = command.Execute(pLowerManager, hLowerHandle, hTransaction);
    command.ResetGateway();
    command.ResetJournalManager();
    return result;
}
