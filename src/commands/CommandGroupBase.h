#pragma once
// Bases of the command groups: named collections of command sets, one group per virtual device
// or device. A group that binds nothing reports success.

#include <string>

#include "commands/CommandDescription.h"
#include "commands/CommandSetBase.h"

// What the groups of both layers have: a name and members that do nothing. Set is the layer's
// base of command sets.
template <class Set>
class TCommandGroupBase : public CCommandCollectionBase
{
public:
    virtual BOOL InitGateway(CGateway*) { return TRUE; }

    // Appends the "CommandGroup" element below the parent and returns it; null without file or
    // parent. The base has no sets, so its element stays empty.
    virtual CXXMLFile::CElement* WriteCommandGroupXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                                      BOOL /*visibleOnly*/ = FALSE)
    {
        return AppendNamedElement(pFile, pParent, "CommandGroup", m_strName);
    }

    // The sets in member order; absent sets read as null.
    virtual int GetCommandSetCount() const { return 0; }
    virtual Set* GetCommandSet(int) const { return nullptr; }
};

class CCommandGroupBase_VCS : public TCommandGroupBase<CCommandSetBase_VCS>
{
    DECLARE_SERIAL(CCommandGroupBase_VCS)

public:
    CCommandGroupBase_VCS();
    ~CCommandGroupBase_VCS() override;

    std::string GetName() const;
};

class CCommandGroupBase_DCS : public TCommandGroupBase<CCommandSetBase_DCS>
{
    DECLARE_SERIAL(CCommandGroupBase_DCS)

public:
    CCommandGroupBase_DCS();
    ~CCommandGroupBase_DCS() override;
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
