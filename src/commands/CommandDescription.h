#pragma once
// The elements that sets and groups add to a command description.

#include <string>

#include "core/XXMLFile.h"

// Appends an element of the given name with the attribute "Name" below the parent; null without
// file or parent, or when the parent takes no child.
CXXMLFile::CElement* AppendNamedElement(CXXMLFile* pFile, CXXMLFile::CElement* pParent, const char* elementName,
                                        const std::string& name);

// The start of a "CommandInfo" text: a "CommandInfo" element below the file's root, holding a
// "CommandGroup" element with the attribute "Name"; returns the group, null when an element
// cannot be added.
CXXMLFile::CElement* AppendCommandInfoGroup(CXXMLFile* pFile, const std::string& groupName);
