/*
 * Builds the tree of recorded commands from the bottom up and writes it as nested XML elements.
 * Each layer has a list of waiting events; recording a command of an upper layer moves one whole
 * lower list under the new event, and TakeTransaction finally hands out the newest event of the
 * uppermost layer in use. Commands must therefore be recorded after the lower-layer commands they
 * caused. Layer events own a copy of their command, while copies of nodes are plain and keep only
 * text and shape.
 */
#include "core/TransactionEventData.h"

#include <exception>
#include <initializer_list>

#include "core/CommandRoot.h"
#include "core/Transaction.h"

CTransactionEventData::CTransactionEventData() = default;

CTransactionEventData::~CTransactionEventData()
{
    m_children.clear();
    m_text.clear();
}

CTransactionEventData::CTransactionEventData(const CTransactionEventData& other)
{
    *this = other;
}

CTransactionEventData& CTransactionEventData::operator=(const CTransactionEventData& other)
{
    if (&other == this)
        return *this;
    // Built aside first: a node assigned from its own descendant still reads an intact tree.
    CTransactionEventList children;
    children.reserve(other.m_children.size());
    // The explicit type makes a plain node of each child, whatever its class, and its copy
    // constructor comes back here for the next level down.
    for (const auto& pChild : other.m_children)
        if (pChild)
            children.push_back(std::make_unique<CTransactionEventData>(*pChild));
    // Copied before the children are replaced: other may lie in the old subtree, which the next
    // step destroys.
    m_text = other.m_text;
    m_children = std::move(children);
    return *this;
}

void CTransactionEventData::SetText(const char* pText)
{
    if (pText != nullptr)
        m_text = pText;
}

// A plain node has nowhere to keep a command; the layer events override this.
void CTransactionEventData::SetCommand(const CCommandRoot*) {}

CCommandRoot* CTransactionEventData::GetCommand()
{
    return nullptr;
}

CXXMLFile::CElement* CTransactionEventData::WriteEventXml(CXXMLFile*, CXXMLFile::CElement*)
{
    return nullptr;
}

void CTransactionEventData::AdoptChildren(CTransactionEventList* pList)
{
    if (pList == nullptr)
        return;
    // The old children go even when the list is empty; only a null list leaves them in place.
    m_children.clear();
    m_children.reserve(pList->size()); // the only step that can fail, before anything moves
    for (auto& pEvent : *pList)
        if (pEvent)
            m_children.push_back(std::move(pEvent));
    pList->clear();
}

CXXMLFile::CElement* CTransactionEventData::WriteXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent)
{
    if (pFile == nullptr || pParent == nullptr)
        return nullptr;
    CXXMLFile::CElement* pElement = WriteEventXml(pFile, pParent);
    if (pElement == nullptr)
        return nullptr;
    // A child that writes nothing returns null, which is ignored, so its siblings are still
    // written.
    for (const auto& pChild : m_children)
        pChild->WriteXml(pFile, pElement);
    return pElement;
}

std::unique_ptr<CTransactionEventData> CTransactionEventData::Clone(const CTransactionEventData* pNode)
{
    if (pNode == nullptr)
        return nullptr;
    return std::make_unique<CTransactionEventData>(*pNode);
}

CTransactionEventDataLayer::CTransactionEventDataLayer() = default;

CTransactionEventDataLayer::~CTransactionEventDataLayer() = default;

// The text goes into the command copy and not into the base's text, so GetText does not show it.
void CTransactionEventDataLayer::SetText(const char* pText)
{
    if (m_pCommand && pText != nullptr)
        m_pCommand->ReadCommandXmlString(pText);
}

void CTransactionEventDataLayer::SetCommand(const CCommandRoot* pCommand)
{
    m_pCommand.reset();
    if (pCommand == nullptr)
        return;
    // What Clone makes, held from the start so that a copy failing half-way is not lost.
    auto pCopy = std::make_unique<CCommandRoot>();
    *pCopy = *pCommand;
    m_pCommand = std::move(pCopy);
}

CCommandRoot* CTransactionEventDataLayer::GetCommand()
{
    return m_pCommand.get();
}

CXXMLFile::CElement* CTransactionEventDataLayer::WriteEventXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent)
{
    if (!m_pCommand)
        return nullptr;
    return m_pCommand->WriteCommandXml(pFile, pParent, FALSE);
}

CTransactionEventHandler::CTransactionEventHandler() = default;

CTransactionEventHandler::~CTransactionEventHandler() = default;

namespace
{
// Running out of memory while recording drops the event; the caller is executing a command and
// must not see an exception.
template <class Event, class Body> BOOL Guarded(Body body)
{
    try
    {
        // The event is created inside the try, so that a failed allocation of the event itself
        // also ends in FALSE.
        return body(std::make_unique<Event>());
    }
    catch (const std::exception&)
    {
        return FALSE;
    }
}

// The order of the arguments is the priority: the first list with events wins and the others are
// left alone.
CTransactionEventList* FirstNonEmpty(std::initializer_list<CTransactionEventList*> lists)
{
    for (CTransactionEventList* pList : lists)
        if (!pList->empty())
            return pList;
    return nullptr;
}
} // namespace

template <class Event>
BOOL CTransactionEventHandler::Record(const CCommandRoot* pCommand,
                                      CTransactionEventList* pAdopted, CTransactionEventList& own)
{
    // The steps that can run out of memory come before the adopted events move: the command copy,
    // the room in own, then the reservation in AdoptChildren. With that room made, push_back
    // cannot fail, so a failure leaves both lists as they were.
    return Guarded<Event>([&](std::unique_ptr<Event> pEvent) {
        pEvent->SetCommand(pCommand);
        own.reserve(own.size() + 1);
        pEvent->AdoptChildren(pAdopted);
        own.push_back(std::move(pEvent));
        return TRUE;
    });
}

BOOL CTransactionEventHandler::AddCommand_I(const CCommandRoot* pCommand)
{
    if (pCommand == nullptr)
        return FALSE;
    return Record<CTransactionEventData_Interface>(pCommand, nullptr, m_events_I);
}

BOOL CTransactionEventHandler::AddCommand_PS(const CCommandRoot* pCommand)
{
    if (pCommand == nullptr)
        return FALSE;
    if (m_events_I.empty())
        return TRUE; // nothing below it to adopt: discarded
    // Two waiting interface events become the two children of one new protocol stack event, and
    // m_events_I is empty again for the next command.
    return Record<CTransactionEventData_ProtocolStack>(pCommand, &m_events_I, m_events_PS);
}

BOOL CTransactionEventHandler::AddCommand_DCS(const CCommandRoot* pCommand)
{
    if (pCommand == nullptr)
        return FALSE;
    // Once device events wait, a device command adopts protocol stack events only.
    CTransactionEventList* pAdopted =
        m_events_DCS.empty() ? FirstNonEmpty({&m_events_PS, &m_events_I}) : FirstNonEmpty({&m_events_PS});
    // With one device event and only interface events waiting, pAdopted is null: the command is
    // dropped with TRUE and the interface events go on waiting.
    return pAdopted ? Record<CTransactionEventData_DCS>(pCommand, pAdopted, m_events_DCS) : TRUE;
}

BOOL CTransactionEventHandler::AddCommand_VCS(const CCommandRoot* pCommand)
{
    if (pCommand == nullptr)
        return FALSE;
    // Only the uppermost waiting layer is adopted. With device and interface events both waiting,
    // the device events move and the interface events stay.
    CTransactionEventList* pAdopted = FirstNonEmpty({&m_events_DCS, &m_events_PS, &m_events_I});
    return pAdopted ? Record<CTransactionEventData_VCS>(pCommand, pAdopted, m_events_VCS) : TRUE;
}

BOOL CTransactionEventHandler::TakeTransaction(CTransaction* pTransaction)
{
    if (pTransaction == nullptr)
        return FALSE;
    CTransactionEventList* pList = FirstNonEmpty({&m_events_VCS, &m_events_DCS, &m_events_PS, &m_events_I});
    if (pList == nullptr)
        return FALSE;
    // Only the last event leaves. Of two waiting device events with no VCS event, the second is
    // taken and the first stays until Clear.
    std::unique_ptr<CTransactionEventData> pTop = std::move(pList->back());
    pList->pop_back();
    pTransaction->SetEventData(std::move(pTop));
    return TRUE;
}

void CTransactionEventHandler::Clear()
{
    m_events_VCS.clear();
    m_events_DCS.clear();
    m_events_PS.clear();
    m_events_I.clear();
}
