#include "commands/CommandSetBase.h"

#include "commands/CommandDescription.h"

IMPLEMENT_SERIAL(CCommandSetBase_VCS, CObject, 1)
IMPLEMENT_SERIAL(CCommandSetBase_DCS, CObject, 1)

CCommandSetBase_VCS::CCommandSetBase_VCS() = default;
CCommandSetBase_VCS::~CCommandSetBase_VCS() = default;

void CCommandSetBase_VCS::InitJournalManager(CJournalManagerBase*) {}
void CCommandSetBase_VCS::ResetJournalManager() {}
BOOL CCommandSetBase_VCS::InitGateway(CGateway*) { return FALSE; }

CXXMLFile::CElement* CCommandSetBase_VCS::WriteCommandSetXml(CXXMLFile*, CXXMLFile::CElement*, BOOL)
{
    return nullptr;
}

int CCommandSetBase_VCS::GetCommandCount() const { return 0; }
CCommandRoot* CCommandSetBase_VCS::GetCommand(int) const { return nullptr; }
int CCommandSetBase_VCS::GetSubSetCount() const { return 0; }
CCommandSetBase_VCS* CCommandSetBase_VCS::GetSubSet(int) const { return nullptr; }
std::string CCommandSetBase_VCS::GetName() const { return m_strName; }

CCommandSetBase_DCS::CCommandSetBase_DCS() = default;
CCommandSetBase_DCS::~CCommandSetBase_DCS() = default;

void CCommandSetBase_DCS::InitJournalManager(CJournalManagerBase*) {}
void CCommandSetBase_DCS::ResetJournalManager() {}
BOOL CCommandSetBase_DCS::InitGateway(CGateway*) { return FALSE; }

CXXMLFile::CElement* CCommandSetBase_DCS::WriteCommandSetXml(CXXMLFile*, CXXMLFile::CElement*, BOOL)
{
    return nullptr;
}

int CCommandSetBase_DCS::GetCommandCount() const { return 0; }
CCommandRoot* CCommandSetBase_DCS::GetCommand(int) const { return nullptr; }
int CCommandSetBase_DCS::GetSubSetCount() const { return 0; }
CCommandSetBase_DCS* CCommandSetBase_DCS::GetSubSet(int) const { return nullptr; }
std::string CCommandSetBase_DCS::GetName() const { return m_strName; }
