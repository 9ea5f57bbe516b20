#include "commands/CommandDescription.h"

CXXMLFile::CElement* AppendNamedElement(CXXMLFile* pFile, CXXMLFile::CElement* pParent, const char* elementName,
                                        const std::string& name)
{
    if (!pFile || !pParent)
        return nullptr;
    CXXMLFile::CElement* pElement = pFile->AddElement(pParent);
    if (!pElement)
        return nullptr;
    pFile->SetElementName(pElement, elementName);
    pElement->m_attributes["Name"] = name;
    return pElement;
}
