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

// A set of virtual commands (layer 4). The base holds nothing but the name; a set that binds
// nothing reports failure.
class CCommandSetBase_VCS : public CObject
{
    DECLARE_SERIAL(CCommandSetBase_VCS)

public:
    CCommandSetBase_VCS();
    ~CCommandSetBase_VCS() override;

    virtual void InitJournalManager(CJournalManagerBase* pJournalManager);
    virtual void ResetJournalManager();
    virtual BOOL InitGateway(CGateway* pGateway);

    // Appends the set's element below the parent and returns it; null when the set is not
    // described or nothing could be written.
    virtual CXXMLFile::CElement* WriteCommandSetXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                                    BOOL visibleOnly);

    // What the set holds, in declaration order; absent members read as null.
    virtual int GetCommandCount() const;
    virtual CCommandRoot* GetCommand(int member) const;
    virtual int GetSubSetCount() const;
    virtual CCommandSetBase_VCS* GetSubSet(int position) const;

    std::string GetName() const;

protected:
    std::string m_strName;
};

// A set of device commands (layer 3), with the same shape.
class CCommandSetBase_DCS : public CObject
{
    DECLARE_SERIAL(CCommandSetBase_DCS)

public:
    CCommandSetBase_DCS();
    ~CCommandSetBase_DCS() override;

    virtual void InitJournalManager(CJournalManagerBase* pJournalManager);
    virtual void ResetJournalManager();
    virtual BOOL InitGateway(CGateway* pGateway);

    virtual CXXMLFile::CElement* WriteCommandSetXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                                    BOOL visibleOnly);

    virtual int GetCommandCount() const;
    virtual CCommandRoot* GetCommand(int member) const;
    virtual int GetSubSetCount() const;
    virtual CCommandSetBase_DCS* GetSubSet(int position) const;

    std::string GetName() const;

protected:
    std::string m_strName;
};
