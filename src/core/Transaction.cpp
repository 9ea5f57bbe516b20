/*
 * Carries a recorded command tree to XML text and to the journals. A running transaction passes
 * commands to its event handler, which links them into a tree, and End moves the top of that tree
 * into a local CTransaction that the journals see one after another. That object dies when End
 * returns, so a journal that needs the tree later must take a Clone of it during the call.
 */
#include "core/Transaction.h"

#include "core/Journal.h"

CTransaction::CTransaction() = default;

CTransaction::~CTransaction() = default;

void CTransaction::SetEventData(std::unique_ptr<CTransactionEventData> pEventTree)
{
    if (pEventTree)
        m_pEventTree = std::move(pEventTree);
}

BOOL CTransaction::GetXmlText(std::string* pText) const
{
    if (pText == nullptr || !m_pEventTree)
        return FALSE;
    CXXMLFile file;
    CXXMLFile::CElement* pRoot = file.GetRoot();
    if (!CXXMLFile::IsElement(pRoot))
        return FALSE;
    if (m_pEventTree->WriteXml(&file, pRoot) == nullptr)
        return FALSE;
    // Filled aside because WriteText empties its target before it writes; the caller's string
    // changes only on success.
    std::string text;
    if (!file.WriteText(&text))
        return FALSE;
    *pText = std::move(text);
    return TRUE;
}

std::unique_ptr<CTransaction> CTransaction::Clone() const
{
    auto pCopy = std::make_unique<CTransaction>();
    // A null tree clones to null, so the copy of an empty transaction is empty too.
    pCopy->m_pEventTree = CTransactionEventData::Clone(m_pEventTree.get());
    return pCopy;
}

CRunningTransaction::CRunningTransaction() : m_pEventHandler(std::make_unique<CTransactionEventHandler>()) {}

CRunningTransaction::~CRunningTransaction() = default;

void CRunningTransaction::AddJournal(CJournal* pJournal)
{
    if (pJournal != nullptr)
        m_journals.push_back(pJournal);
}

BOOL CRunningTransaction::HasJournals() const
{
    return m_journals.empty() ? FALSE : TRUE;
}

BOOL CRunningTransaction::HasJournal(HANDLE journalHandle) const
{
    for (const CJournal* pJournal : m_journals)
        if (pJournal->GetJournalHandle() == journalHandle)
            return TRUE;
    return FALSE;
}

BOOL CRunningTransaction::ClearEvents()
{
    if (!m_pEventHandler)
        return FALSE;
    m_pEventHandler->Clear();
    return TRUE;
}

BOOL CRunningTransaction::AddCommand_VCS(const CCommandRoot* pCommand)
{
    return m_pEventHandler ? m_pEventHandler->AddCommand_VCS(pCommand) : FALSE;
}

BOOL CRunningTransaction::AddCommand_DCS(const CCommandRoot* pCommand)
{
    return m_pEventHandler ? m_pEventHandler->AddCommand_DCS(pCommand) : FALSE;
}

BOOL CRunningTransaction::AddCommand_PS(const CCommandRoot* pCommand)
{
    return m_pEventHandler ? m_pEventHandler->AddCommand_PS(pCommand) : FALSE;
}

BOOL CRunningTransaction::AddCommand_I(const CCommandRoot* pCommand)
{
    return m_pEventHandler ? m_pEventHandler->AddCommand_I(pCommand) : FALSE;
}

BOOL CRunningTransaction::End()
{
    m_ending = true;
    CTransaction transaction;
    if (!m_pEventHandler)
        return FALSE;
    if (m_pEventHandler->TakeTransaction(&transaction))
    {
        // The list must not change during this walk: an AddJournal from within it could invalidate
        // the iterators.
        for (CJournal* pJournal : m_journals)
            pJournal->AddTransaction(&transaction);
        // Drops what was not under the top, such as earlier events of the same layer.
        m_pEventHandler->Clear();
    }
    return TRUE;
}
