#pragma once
// The commands a running transaction has recorded, as a tree: each event of an upper layer holds
// the events of the lower-layer commands that its command caused, in the order they ran.

#include <memory>
#include <string>
#include <vector>

#include "core/NonCopyable.h"
#include "core/XXMLFile.h"
#include "platform/Types.h"

class CCommandRoot;
class CTransaction;
class CTransactionEventData;

using CTransactionEventList = std::vector<std::unique_ptr<CTransactionEventData>>;

// One node of the tree. A plain node carries only a text and its children and writes no XML;
// the layer events below also carry a copy of the command they recorded.
class CTransactionEventData
{
public:
    CTransactionEventData();
    virtual ~CTransactionEventData();

    CTransactionEventData(const CTransactionEventData& other);
    // Copies the text and, as plain nodes, the whole subtree; the commands are not copied.
    CTransactionEventData& operator=(const CTransactionEventData& other);

    // A null text is ignored.
    virtual void SetText(const char* pText);
    virtual void SetCommand(const CCommandRoot* pCommand);
    virtual CCommandRoot* GetCommand();
    // This node's own "Command" element under the parent, or null.
    virtual CXXMLFile::CElement* WriteEventXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent);

    // Replaces the children by the events of the list, head first, and leaves the list empty.
    void AdoptChildren(CTransactionEventList* pList);
    // This node's element with the elements of its subtree inside; null when this node writes
    // none (its subtree is then not written either).
    CXXMLFile::CElement* WriteXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent);

    // A new plain node assigned from the given one; null for none.
    static std::unique_ptr<CTransactionEventData> Clone(const CTransactionEventData* pNode);

    const std::string& GetText() const { return m_text; }
    const CTransactionEventList& GetChildren() const { return m_children; }

private:
    std::string m_text;
    CTransactionEventList m_children;
};

// The events of the four layers, alike apart from their class, which tells the layer.
class CTransactionEventDataLayer : public CTransactionEventData
{
public:
    ~CTransactionEventDataLayer() override;

    // With a command copy held: reads the copy back from a "Command" text; otherwise nothing.
    void SetText(const char* pText) override;
    // Keeps a CCommandRoot copy of the command (none for null), dropping the old one.
    void SetCommand(const CCommandRoot* pCommand) override;
    CCommandRoot* GetCommand() override;
    // The copy's "Command" element with every parameter; null without a copy.
    CXXMLFile::CElement* WriteEventXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent) override;

protected:
    CTransactionEventDataLayer();

private:
    std::unique_ptr<CCommandRoot> m_pCommand;
};

class CTransactionEventData_VCS : public CTransactionEventDataLayer
{
};

class CTransactionEventData_DCS : public CTransactionEventDataLayer
{
};

class CTransactionEventData_ProtocolStack : public CTransactionEventDataLayer
{
};

class CTransactionEventData_Interface : public CTransactionEventDataLayer
{
};

// Links the commands of a transaction into a tree as they are recorded, bottom-up: a command is
// kept only when lower-layer commands of the same transaction wait to be adopted by it (an
// interface command is always kept).
class CTransactionEventHandler : private CNonCopyable
{
public:
    CTransactionEventHandler();
    virtual ~CTransactionEventHandler();

    // FALSE for a null command (or no memory to record it); TRUE otherwise, also when the
    // command is discarded for want of lower-layer events.
    BOOL AddCommand_VCS(const CCommandRoot* pCommand);
    BOOL AddCommand_DCS(const CCommandRoot* pCommand);
    BOOL AddCommand_PS(const CCommandRoot* pCommand);
    BOOL AddCommand_I(const CCommandRoot* pCommand);

    // Moves the event recorded last of the uppermost non-empty layer into the transaction.
    // FALSE for a null transaction or when nothing was recorded.
    BOOL TakeTransaction(CTransaction* pTransaction);
    void Clear();

    const CTransactionEventList& GetEvents_VCS() const { return m_events_VCS; }
    const CTransactionEventList& GetEvents_DCS() const { return m_events_DCS; }
    const CTransactionEventList& GetEvents_PS() const { return m_events_PS; }
    const CTransactionEventList& GetEvents_I() const { return m_events_I; }

private:
    // Records the command as a new event of the layer in own, adopting the events waiting in
    // pAdopted (none for an interface command).
    template <class Event>
    BOOL Record(const CCommandRoot* pCommand, CTransactionEventList* pAdopted,
                CTransactionEventList& own);

    CTransactionEventList m_events_VCS;
    CTransactionEventList m_events_DCS;
    CTransactionEventList m_events_PS;
    CTransactionEventList m_events_I;
};
