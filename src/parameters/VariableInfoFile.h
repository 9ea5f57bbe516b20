#pragma once
// The variable table of a compiled PLC project: the "Variable" elements of the project's
// variable-information file ("VariableInfo.xml", found anywhere below the project folder), each
// a name, a type and the 64-bit selection address by which the controller selects the variable.

#include <memory>
#include <string>
#include <vector>

#include "commands/Variable.h"
#include "core/NonCopyable.h"
#include "platform/Types.h"

class CVariableInfoFile : private CNonCopyable
{
public:
    CVariableInfoFile();
    virtual ~CVariableInfoFile();

    // Appends the variables of the first file below the folder (depth first, entries in name
    // order) whose name ends in "VariableInfo.xml", case-sensitive. FALSE when there is none or
    // it is no XML document; the variables read before a failure stay. A missing "Name" or
    // "Type" reads as empty, a missing "SelectionAddress" (hexadecimal, "0x" allowed) as 0.
    BOOL Load(const std::string& projectFolder);
    // The selection address of the first variable of exactly that name (case-sensitive), and the
    // width of its value (CVariable::GetWidth) when asked; FALSE, leaving the outputs alone, when
    // there is none.
    BOOL FindVariable(const std::string& name, UINT64* pSelectionAddress, DWORD* pWidth = nullptr) const;
    void RemoveAll();

private:
    static BOOL FindVariableFile(const std::string& folder, std::string* pPath);

    std::vector<std::unique_ptr<CVariable>> m_variables;
};
