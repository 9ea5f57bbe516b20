/*
 * Finds a project's variable table on disk, reads it into memory and answers lookups by name from
 * it. Load searches the folder tree, then walks the children of the file's root once and appends
 * one owned CVariable for each matching element. FindVariable scans that list from the front, so
 * after two loads an earlier variable hides a later one of the same name. RemoveAll has to run
 * between two loads when the second is to replace the first.
 */
#include "parameters/VariableInfoFile.h"

#include "parameters/XmlDocumentHelper.h"
#include "platform/FolderListing.h"

namespace
{
constexpr char k_FileNameEnd[] = "VariableInfo.xml";
constexpr char k_VariableElement[] = "Variable";

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test must come first: for a text shorter than the end, the subtraction would wrap
    // and compare would throw on a start beyond the text.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

CVariableInfoFile::CVariableInfoFile() = default;

CVariableInfoFile::~CVariableInfoFile() = default;

BOOL CVariableInfoFile::FindVariableFile(const std::string& folder, std::string* pPath)
{
    if (folder.empty())
        return FALSE;
    const char lastCharacter = folder.back();
    const std::string prefix =
        lastCharacter == '/' || lastCharacter == '\\' ? folder : folder + "/";
    std::vector<SFolderEntry> entries;
    // A folder that cannot be listed counts as one without the file, so the search goes on with
    // the parent's next entry.
    if (!ListFolder(folder, &entries))
        return FALSE;
    for (const SFolderEntry& entry : entries)
    {
        const std::string path = prefix + entry.name;
        // A subfolder is searched at once, before the entries after it.
        if (entry.isFolder)
        {
            if (FindVariableFile(path, pPath))
                return TRUE;
        }
        else if (EndsWith(path, k_FileNameEnd))
        {
            *pPath = path;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CVariableInfoFile::Load(const std::string& projectFolder)
{
    std::string path;
    if (!FindVariableFile(projectFolder, &path))
        return FALSE;
    CXmlDocumentHelper document;
    if (!document.Load(path.c_str()) || !document.GoToRoot())
        return FALSE;
    // One walk along the root's children: looking each one up by its number from the root would
    // pass every element before it again.
    for (bool found = document.GoToChild(k_VariableElement, 0); found;
         found = document.GoToNextSibling(k_VariableElement))
    {
        auto pVariable = std::make_unique<CVariable>();
        std::string text;
        if (document.GetAttribute("Name", text))
            pVariable->SetName(text);
        text.clear();
        if (document.GetAttribute("Type", text))
            pVariable->SetType(text);
        // Starts at 0 for each variable because the result of the read below is not tested.
        UINT64 selectionAddress = 0;
        document.GetAttributeHex64("SelectionAddress", selectionAddress);
        pVariable->SetSelectionAddress(selectionAddress);
        m_variables.push_back(std::move(pVariable));
    }
    return TRUE;
}

BOOL CVariableInfoFile::FindVariable(const std::string& name, UINT64* pSelectionAddress, DWORD* pWidth) const
{
    for (const auto& pVariable : m_variables)
    {
        if (pVariable->GetName() == name)
        {
            if (pSelectionAddress)
                *pSelectionAddress = pVariable->GetSelectionAddress();
            if (pWidth)
                *pWidth = pVariable->GetWidth();
            return TRUE;
        }
    }
    return FALSE;
}

void CVariableInfoFile::RemoveAll()
{
    m_variables.clear();
}
