#include "commands/CommandGroupBase.h"

#include "commands/CommandDescription.h"

IMPLEMENT_SERIAL(CCommandGroupBase_VCS, CObject, 1)
IMPLEMENT_SERIAL(CCommandGroupBase_DCS, CObject, 1)

CCommandGroupBase_VCS::CCommandGroupBase_VCS() = default;
CCommandGroupBase_VCS::~CCommandGroupBase_VCS() = default;

std::string CCommandGroupBase_VCS::GetName() const { return m_strName; }
void CCommandGroupBase_VCS::InitJournalManager(CJournalManagerBase*) {}
void CCommandGroupBase_VCS::ResetJournalManager() {}
BOOL CCommandGroupBase_VCS::InitGateway(CGateway*) { return TRUE; }

CXXMLFile::CElement* CCommandGroupBase_VCS::WriteCommandGroupXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                                                 BOOL)
{
    return AppendNamedElement(pFile, pParent, "CommandGroup", m_strName);
}

int CCommandGroupBase_VCS::GetCommandSetCount() const { return 0; }
CCommandSetBase_VCS* CCommandGroupBase_VCS::GetCommandSet(int) const { return nullptr; }

CCommandGroupBase_DCS::CCommandGroupBase_DCS() = default;
CCommandGroupBase_DCS::~CCommandGroupBase_DCS() = default;

void CCommandGroupBase_DCS::InitJournalManager(CJournalManagerBase*) {}
void CCommandGroupBase_DCS::ResetJournalManager() {}
BOOL CCommandGroupBase_DCS::InitGateway(CGateway*) { return TRUE; }

CXXMLFile::CElement* CCommandGroupBase_DCS::WriteCommandGroupXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                                                 BOOL)
{
    return AppendNamedElement(pFile, pParent, "CommandGroup", m_strName);
}

int CCommandGroupBase_DCS::GetCommandSetCount() const { return 0; }
CCommandSetBase_DCS* CCommandGroupBase_DCS::GetCommandSet(int) const { return nullptr; }
