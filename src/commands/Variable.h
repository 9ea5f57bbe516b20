#pragma once
// One variable of a programmable controller's program, as its variable description lists it.

#include <string>

#include "platform/Types.h"

class CVariable
{
public:
    CVariable() = default;
    virtual ~CVariable() = default;

    // Looked up by exact, case-sensitive comparison.
    void SetName(const std::string& name);
    std::string GetName() const;

    // As the description spells it.
    void SetType(const std::string& type);
    std::string GetType() const;

    // The bytes of its value for an elementary type of IEC 61131-3 (BOOL, BYTE, SINT, USINT 1;
    // WORD, INT, UINT 2; DWORD, DINT, UDINT, REAL 4; LWORD, LINT, ULINT, LREAL 8); 0 for any other
    // type (a string, an array, a structure, a type of the program's own), whose width the
    // description does not tell.
    DWORD GetWidth() const;

    // The full 64 bits by which the controller selects the variable.
    void SetSelectionAddress(UINT64 selectionAddress);
    UINT64 GetSelectionAddress() const;

private:
    std::string m_name;
    std::string m_type;
    UINT64 m_selectionAddress = 0;
};
