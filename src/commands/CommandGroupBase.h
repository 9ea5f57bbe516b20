#pragma once
// Bases of the command groups: named collections of command sets, one group per virtual device
// or device. A group that binds nothing reports success.

#include <string>

#include "commands/CommandSetBase.h"

class CCommandGroupBase_VCS : public CObject
{
    DECLARE_SERIAL(CCommandGroupBase_VCS)

public:
    CCommandGroupBase_VCS();
    ~CCommandGroupBase_VCS() override;

    std::string GetName() const;
    virtual void InitJournalManager(CJournalManagerBase* pJournalManager);
    virtual void ResetJournalManager();
    virtual BOOL InitGateway(CGateway* pGateway);

    // Appends the "CommandGroup" element below the parent and returns it; null without file or
    // parent. The base has no sets, so its element stays empty.
    virtual CXXMLFile::CElement* WriteCommandGroupXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                                      BOOL visibleOnly = FALSE);

    // The sets in member order; absent sets read as null.
    virtual int GetCommandSetCount() const;
    virtual CCommandSetBase_VCS* GetCommandSet(int member) const;

protected:
    std::string m_strName;
};

class CCommandGroupBase_DCS : public CObject
{
    DECLARE_SERIAL(CCommandGroupBase_DCS)

public:
    CCommandGroupBase_DCS();
    ~CCommandGroupBase_DCS() override;

    virtual void InitJournalManager(CJournalManagerBase* pJournalManager);
    virtual void ResetJournalManager();
    virtual BOOL InitGateway(CGateway* pGateway);

    virtual CXXMLFile::CElement* WriteCommandGroupXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                                      BOOL visibleOnly = FALSE);

    virtual int GetCommandSetCount() const;
    virtual CCommandSetBase_DCS* GetCommandSet(int member) const;

protected:
    std::string m_strName;
};

// The "CommandInfo" text of a device or virtual device: a "CommandInfo" element holding the
// group's "CommandGroup" element. FALSE for a null text or when the group writes nothing; a
// missing group counts as written.
template <class TGroup>
BOOL WriteCommandInfoText(TGroup* pGroup, std::string* pText)
{
    if (!pText)
        return FALSE;
    CXXMLFile file;
    CXXMLFile::CElement* pRoot = file.GetRoot();
    if (!CXXMLFile::IsElement(pRoot))
        return FALSE;
    CXXMLFile::CElement* pInfo = file.AddElement(pRoot);
    if (!pInfo)
        return FALSE;
    file.SetElementName(pInfo, "CommandInfo");
    BOOL result = TRUE;
    if (pGroup)
        result = pGroup->WriteCommandGroupXml(&file, pInfo) != nullptr ? TRUE : FALSE;
    pText->clear();
    file.WriteText(pText);
    return result;
}
