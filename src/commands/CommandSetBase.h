#pragma once
// Bases of the command sets: named collections of command objects of one layer. A set executes
// nothing; it hands a journal manager and a gateway to all of its commands at once and writes its
// part of the command description.

#include <string>

#include "core/XXMLFile.h"
#include "platform/Object.h"

class CCommandRoot;
class CGateway;
class CJournalManagerBase;

// What the sets and the groups of both layers have: a name and journal hooks that do nothing.
class CCommandCollectionBase : public CObject
{
public:
    virtual void InitJournalManager(CJournalManagerBase*) {}
    virtual void ResetJournalManager() {}

protected:
    std::string m_strName;
};

// What the sets of both layers have: a name and do-nothing members. The base holds nothing but
// the name; a set that binds nothing reports failure. Set is the layer's base, which sub-sets have.
template <class Set>
class TCommandSetBase : public CCommandCollectionBase
{
public:
    virtual BOOL InitGateway(CGateway*) { return FALSE; }

    // Appends the set's element below the parent and returns it; null when the set is not
    // described or nothing could be written.
    virtual CXXMLFile::CElement* WriteCommandSetXml(CXXMLFile*, CXXMLFile::CElement*, BOOL)
    {
        return nullptr;
    }

    // What the set holds, in declaration order; absent members read as null.
    virtual int GetCommandCount() const { return 0; }
    virtual CCommandRoot* GetCommand(int) const { return nullptr; }
    virtual int GetSubSetCount() const { return 0; }
    virtual Set* GetSubSet(int) const { return nullptr; }

    std::string GetName() const { return m_strName; }
};

// A set of virtual commands (layer 4).
class CCommandSetBase_VCS : public TCommandSetBase<CCommandSetBase_VCS>
{
    DECLARE_SERIAL(CCommandSetBase_VCS)

public:
    CCommandSetBase_VCS();
    ~CCommandSetBase_VCS() override;
};

// A set of device commands (layer 3).
class CCommandSetBase_DCS : public TCommandSetBase<CCommandSetBase_DCS>
{
    DECLARE_SERIAL(CCommandSetBase_DCS)

public:
    CCommandSetBase_DCS();
    ~CCommandSetBase_DCS() override;
};
