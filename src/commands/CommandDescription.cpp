/*
 * Builds named XML elements and the CommandInfo/CommandGroup pair that heads a command
 * description.
 */
#include "commands/CommandDescription.h"

CXXMLFile::CElement* AppendNamedElement(CXXMLFile* pFile, CXXMLFile::CElement* pParent, const char* elementName,
                                        const std::string& name)
{
    // A null parent yields null, so a failed append can be passed straight in as the next parent.
    if (!pFile || !pParent)
        return nullptr;
    CXXMLFile::CElement* pElement = pFile->AddElement(pParent);
    if (!pElement)
        return nullptr;
    pFile->SetElementName(pElement, elementName);
    pElement->m_attributes["Name"] = name;
    return pElement;
}

CXXMLFile::CElement* AppendCommandInfoGroup(CXXMLFile* pFile, const std::string& groupName)
{
    CXXMLFile::CElement* pInfo = pFile->AddElement(pFile->GetRoot());
    if (!pInfo)
        return nullptr;
    pFile->SetElementName(pInfo, "CommandInfo");
    // The caller gets the inner CommandGroup, not the CommandInfo around it.
    return AppendNamedElement(pFile, pInfo, "CommandGroup", groupName);
}
